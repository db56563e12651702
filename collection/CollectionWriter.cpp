#include "CollectionWriter.h"

#include "CollectionStreamWriter.h"
#include "CollectionWriterParts.h"
#include "ConversionSchedule.h"
#include "ParallelDeflate.h"
#include "WorkerPool.h"

#include "dumps/DumpSource.h"
#include "dumps/PathNames.h"
#include "dumps/ShownText.h"
#include "files/NewFolder.h"
#include "files/ReplacingFile.h"
#include "files/ScratchFile.h"
#include "files/SystemPath.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>
#include <vector>

namespace
{
using namespace collectionwriter;

namespace fs = std::filesystem;

/** The folder of a collection, created with any missing folder above it; the folders it made are
    removed again when it goes, as far as they are empty, unless keep() was called: a write that
    failed leaves no folder behind.
*/
class CollectionFolder
{
public:
    explicit CollectionFolder (const fs::path& folder)
    {
        std::error_code ignored;
        for (auto path = systemPath (folder);
             !path.empty() && path != path.parent_path() && !fs::exists (fs::symlink_status (path, ignored));
             path = path.parent_path())
            made.push_back (path);
        failure = files::createFolder (folder);
    }

    ~CollectionFolder()
    {
        std::error_code ignored;
        for (const auto& folder : made) // the deepest first
            if (!kept && std::filesystem::is_empty (folder, ignored))
                std::filesystem::remove (folder, ignored);
    }

    CollectionFolder (const CollectionFolder&) = delete;
    CollectionFolder& operator= (const CollectionFolder&) = delete;

    void keep() { kept = true; }

    /** Why the folder could not be made; empty when it exists. */
    juce::String failure;

private:
    std::vector<std::filesystem::path> made;
    bool kept = false;
};

/** The outcome of writing one file: whether it was written, and when not, the reason (empty when
    none is known, e.g. a test's stream refused the data).
*/
struct FileWrite
{
    bool written = false;
    juce::String reason;
};
} // namespace

void setPatchMetadata (juce::XmlElement& patchElement, const juce::String& collectionName,
                       const PatchEntry& entry)
{
    for (auto* child : patchElement.getChildIterator())
    {
        if (child->hasTagName ("metadata"))
        {
            child->setAttribute ("name", entry.name);
            child->setAttribute ("collection", collectionName);
            child->setAttribute ("instrument", instrumentName);
            return;
        }
    }
}

bool writeCollectionStream (const juce::ValueTree& tree, juce::OutputStream& destination)
{
    CheckedOutputStream checked (destination);
    {
        juce::GZIPCompressorOutputStream compressor (checked, -1);
        tree.writeToStream (compressor);
        compressor.flush(); // finishes the zlib stream: final block and Adler-32
    }
    return !checked.failed();
}

namespace
{
/** A collection file being written: the checks that come first, then the temporary file that
    becomes the file when the write is committed, and the stream into it (through `filter`).
*/
class CollectionFileWrite
{
public:
    CollectionFileWrite (const fs::path& file, const CollectionStreamFilter& filter)
    {
        const auto target = files::writtenThrough (file);
        if (target.empty())
            return;
        if (reason = files::whyNotReplaceable (target); reason.isNotEmpty())
            return;
        if (reason = files::createFolder (target.parent_path()); reason.isNotEmpty())
            return;

        // Until it is committed, the temporary file is removed when this object goes, and the
        // target is untouched.
        temporary.emplace (target);
        if (temporary->openedOk())
            filtered.emplace (temporary->output(), filter);
    }

    /** Where the data goes; null when the file cannot be written. */
    juce::OutputStream* stream() const { return filtered ? filtered->get() : nullptr; }

    /** Copies `size` bytes at `offset` of what went into the file so far into `out`; false when
        they are not all there or cannot be read.
    */
    bool copyTo (juce::int64 offset, juce::int64 size, juce::OutputStream& out)
    {
        if (stream() == nullptr)
            return false;
        stream()->flush();
        return temporary->copyTo (offset, size, out);
    }

    /** Makes the data written the file's content; `dataWritten` false when writing it failed. */
    FileWrite commit (bool dataWritten)
    {
        if (stream() != nullptr && dataWritten && temporary->commit())
            return {true, {}};
        return {false, temporary ? temporary->failure() : reason};
    }

    /** The system's reason for the temporary file's first failure; empty when none is known. */
    juce::String failure() const { return temporary ? temporary->failure() : reason; }

    /** Leaves the file as it was and removes the temporary file now. */
    void discard()
    {
        filtered.reset();
        temporary.reset();
    }

private:
    juce::String reason;
    std::optional<files::ReplacingFile> temporary;
    std::optional<FilteredStream> filtered;
};

/** writeCollectionTree for any writer of the compressed data. */
FileWrite writeCollectionFile (const CollectionDataWriter& writeData, const fs::path& file,
                               const CollectionStreamFilter& filter)
{
    CollectionFileWrite write (file, filter);
    return write.commit (write.stream() != nullptr && writeData (*write.stream()));
}

/** The outcome of writing the collection of `matched` patches to `file`. */
CollectionResult writtenCollection (int matched, const fs::path& file, const FileWrite& written)
{
    const auto path = pathText (file);
    std::error_code error;
    if (!written.written || !fs::is_regular_file (systemPath (file), error))
        return failedCollection (failedToWrite (path, written.reason));

    CollectionResult result;
    result.success = true;
    result.outputPath = path;
    result.message = "Wrote " + juce::String (matched) + " patch(es) to " +
                     shownText (lastComponent (path, PathSeparators::slashOrBackslash));
    return result;
}
} // namespace

std::filesystem::path platformPathOf (const juce::File& file)
{
    return nativePathOf (file.getFullPathName());
}

bool writeCollectionTree (const juce::ValueTree& tree, const juce::File& file)
{
    return writeCollectionTreeThrough (tree, platformPathOf (file), {});
}

bool collectionwriter::writeCollectionTreeThrough (const juce::ValueTree& tree, const fs::path& file,
                                                   const CollectionStreamFilter& filter)
{
    return writeCollectionFile (
               [&tree] (juce::OutputStream& out) { return writeCollectionStream (tree, out); }, file, filter)
        .written;
}

juce::String failedToWrite (const juce::String& fullPath, const juce::String& reason)
{
    return "Failed to write " + shownText (fullPath) + (reason.isEmpty() ? juce::String() : ": " + reason);
}

CollectionResult collectionwriter::failedCollection (const juce::String& message)
{
    CollectionResult result;
    result.message = message;
    return result;
}

juce::String collectionwriter::collectionInputError (const juce::Array<PatchEntry>& entries,
                                                     const juce::String& collectionName)
{
    if (entries.isEmpty())
        return "No patches to convert.";
    if (collectionName.trim().isEmpty())
        return "Collection name is empty.";
    return {};
}

fs::path collectionFileFor (const fs::path& outputFile)
{
    if (extensionOf (pathText (outputFile)).isNotEmpty())
        return outputFile;
    auto named = outputFile;
    named += ".qvelCol";
    return named;
}

juce::File collectionFileFor (const juce::File& outputFile)
{
    return juce::File (pathText (collectionFileFor (platformPathOf (outputFile))));
}

juce::String withThousands (int value)
{
    const auto digits = juce::String (std::abs ((juce::int64)value));
    juce::String grouped;
    for (int i = 0; i < digits.length(); ++i)
    {
        if (i > 0 && (digits.length() - i) % 3 == 0)
            grouped << ",";
        grouped << digits[i];
    }
    return value < 0 ? "-" + grouped : grouped;
}

juce::String progressText (int done, int total)
{
    if (total <= 0)
        return "Converting...";
    return "Converting... " + withThousands (done) + " of " + withThousands (total) + " patch(es)";
}

CollectionResult collectionwriter::writeMatchedCollection (int matched, const fs::path& outputFile,
                                                           const CollectionDataWriter& writeData,
                                                           const CollectionStreamFilter& filter)
{
    if (matched == 0)
        return failedCollection ("No patches could be matched after conversion.");

    // writeCollectionFile creates the parent directory of the file it writes.
    const auto file = collectionFileFor (outputFile);
    return writtenCollection (matched, file, writeCollectionFile (writeData, file, filter));
}

namespace
{
/** Takes every write and keeps nothing. */
class DiscardingStream : public juce::OutputStream
{
public:
    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return 0; }
    bool write (const void*, size_t) override { return true; }
};

/** The collection's children compressed into a scratch file. */
struct CompressedChildren
{
    StreamedChildren streamed;
    /** True when every piece is in the scratch file. */
    bool written = false;
};

/** Compresses the children into `scratchStream`, the scratch file's stream through the test's
    filter (null when there is none), and with `inOrder` into that too.
*/
CompressedChildren compressChildren (const juce::Array<PatchEntry>& entries,
                                     const juce::String& collectionName, const CollectionOptions& options,
                                     const WriterSeams& seams, files::ScratchFile& scratch,
                                     juce::OutputStream* scratchStream, WorkerPool& pool,
                                     const InOrderOutput* inOrder)
{
    CompressedChildren children;
    const auto tuning = seams.tuning.value_or (streamTuningFor (entries.size()));

    // Without a scratch file there is no collection to write, but the files are still converted:
    // a failed conversion or an empty result is reported before a failed write.
    DiscardingStream nowhere;
    const auto opened = scratch.openedOk() && scratchStream != nullptr;
    children.streamed =
        compressCollectionChildren (entries, collectionName, pool, opened ? *scratchStream : nowhere,
                                    options.progress, tuning, opened ? inOrder : nullptr);
    scratch.output().flush();
    children.streamed.scratchFailed = children.streamed.scratchFailed || (opened && scratch.failed());
    children.written = opened && !children.streamed.scratchFailed;
    return children;
}

/** The start of the collection's zlib stream: its header and the root's head for `childCount`
    children, compressed as a piece of its own, with the Adler-32 of the head.
*/
struct DataHead
{
    std::string bytes;
    std::uint32_t adler = 1;
    bool ok = false;
};

DataHead collectionDataHead (const juce::String& collectionName, int childCount)
{
    const auto head = collectionRootHead (collectionName, childCount);
    const auto piece = deflatePiece ({static_cast<const char*> (head.getData()), head.getSize()}, {}, false);
    DataHead start;
    start.bytes = {'\x78', '\x9c'}; // deflate, 32 KiB window, default level, no dictionary
    start.bytes += piece.bytes;
    start.adler = piece.adler;
    start.ok = piece.ok;
    return start;
}

/** The end of the collection's zlib stream after the children: the final block and the Adler-32
    of the head and the children together.
*/
std::string collectionDataEnd (const DataHead& head, const StreamedChildren& children)
{
    auto end = ParallelDeflate::finalBlock();
    const auto adler = combineAdler (head.adler, children.adler, children.length);
    for (const auto shift : {24, 16, 8, 0})
        end += static_cast<char> ((adler >> shift) & 0xff);
    return end;
}

/** Copies the children's compressed pieces, in the order of the data, into `out`; false when
    reading or writing failed.
*/
using PiecesCopier = std::function<bool (juce::OutputStream& out)>;

/** The zlib stream of the collection: its head (the child count is known only now), the
    children's pieces in order, and its end.
*/
bool writeCollectionData (juce::OutputStream& destination, const juce::String& collectionName,
                          const StreamedChildren& children, const PiecesCopier& copyPieces)
{
    CheckedOutputStream out (destination);
    const auto head = collectionDataHead (collectionName, children.childCount);
    if (!head.ok)
        return false;
    out.write (head.bytes.data(), head.bytes.size());
    if (!copyPieces (out))
        return false;

    const auto end = collectionDataEnd (head, children);
    out.write (end.data(), end.size());
    return !out.failed();
}
} // namespace

CollectionResult buildCollection (juce::Array<PatchEntry> entries, juce::String collectionName,
                                  juce::File outputFile, const CollectionOptions& options)
{
    return buildCollectionWith (std::move (entries), std::move (collectionName), platformPathOf (outputFile),
                                options, {});
}

CollectionResult buildCollection (juce::Array<PatchEntry> entries, juce::String collectionName,
                                  const fs::path& outputFile, const CollectionOptions& options)
{
    return buildCollectionWith (std::move (entries), std::move (collectionName), outputFile, options, {});
}

CollectionResult collectionwriter::buildCollectionWith (juce::Array<PatchEntry> entries,
                                                        juce::String collectionName,
                                                        const juce::File& outputFile,
                                                        const CollectionOptions& options,
                                                        const WriterSeams& seams)
{
    return buildCollectionWith (std::move (entries), std::move (collectionName), platformPathOf (outputFile),
                                options, seams);
}

CollectionResult collectionwriter::buildCollectionWith (juce::Array<PatchEntry> entries,
                                                        juce::String collectionName,
                                                        const fs::path& outputFile,
                                                        const CollectionOptions& options,
                                                        const WriterSeams& seams)
{
    if (const auto error = collectionInputError (entries, collectionName); error.isNotEmpty())
        return failedCollection (error);

    // Threads that cannot be made fail the write before anything is read; those that started are
    // joined when the pool goes.
    WorkerPool pool (WorkerPool::threadCountFor (options.jobs), seams.threadStarter);
    if (!pool.ok())
        return failedCollection (
            failedToWrite (pathText (collectionFileFor (outputFile)),
                           "could not start " + juce::String (pool.size()) + " threads"));

    // The root's child count comes before the children, and is known only once every file is
    // converted. The children are therefore compressed into a scratch file beside the collection
    // (on the same disk, in the folder created for it first), and go on from there into the
    // collection's temporary file in order as soon as they can, behind the root's head for every
    // entry; the scratch file then gives back what they took there, so that it holds only the
    // pieces that wait. When every entry goes in, as it mostly does, that head is the right one
    // and the file is complete with the last piece; otherwise it is written again at the end, with
    // the head for the children there are, from the pieces in that temporary file and those still
    // in the scratch file. No patch is held in memory longer than it takes to compress it.
    const auto file = collectionFileFor (outputFile);
    const auto path = pathText (file);
    // The scratch file goes before the folder, which can then be removed when the write failed.
    CollectionFolder folder (file.parent_path());
    files::ScratchFile scratch (file);
    const auto scratchFailure = folder.failure.isNotEmpty() ? folder.failure : scratch.failure();
    const FilteredStream scratchStream (scratch.output(), seams.fileFilter);

    std::optional<CollectionFileWrite> early;
    std::optional<InOrderOutput> inOrder;
    const auto guessedHead = collectionDataHead (collectionName, entries.size());
    if (folder.failure.isEmpty() && scratch.openedOk() && scratchStream.get() != nullptr && guessedHead.ok)
    {
        early.emplace (file, seams.fileFilter);
        if (auto* out = early->stream();
            out != nullptr && out->write (guessedHead.bytes.data(), guessedHead.bytes.size()))
            inOrder.emplace (
                InOrderOutput{*out, [&scratch] (juce::int64 offset, juce::int64 size, juce::OutputStream& to)
                              {
                                  if (!scratch.copyTo (offset, size, to))
                                      return false;
                                  scratch.release (offset, size);
                                  return true;
                              }});
    }

    const auto children = compressChildren (entries, collectionName, options, seams, scratch,
                                            scratchStream.get(), pool, inOrder ? &*inOrder : nullptr);
    const auto& streamed = children.streamed;
    if (streamed.error.isNotEmpty())
    {
        auto result = failedCollection (streamed.error);
        result.warnings = streamed.warnings;
        return result;
    }

    if (streamed.scratchFailed)
    {
        // The disk is full or gone: the entries after the failure were not even looked at.
        auto result = failedCollection (failedToWrite (path, scratch.failure()));
        result.warnings = streamed.warnings;
        return result;
    }

    auto result = CollectionResult();
    if (options.refuseLeftOut && !streamed.leftOut.empty())
        result = failedCollection (juce::String (streamed.leftOut.size()) +
                                   " patch(es) would be left out; nothing written");
    else if (!children.written && streamed.childCount > 0)
        result = failedCollection (failedToWrite (path, scratchFailure));
    else if (streamed.piecesFollowed == streamed.pieces.size() && inOrder &&
             streamed.childCount == entries.size())
    {
        // Nothing is read from the scratch file any more: a thread of the pool closes it, and the
        // others end, while this one completes, syncs and renames the collection.
        pool.submit ([&scratch] { scratch.close(); });
        const auto end = collectionDataEnd (guessedHead, streamed);
        result = writtenCollection (streamed.childCount, file,
                                    early->commit (early->stream()->write (end.data(), end.size())));
        pool.finish();
    }
    else
    {
        // The pieces that went into the first temporary file (none without it) are read back from
        // there, the rest from the scratch file.
        const auto followed = streamed.piecesFollowed;
        auto followedLost = false;
        const auto copyPieces = [&] (juce::OutputStream& out)
        {
            juce::int64 followedBytes = 0;
            for (std::size_t i = 0; i < followed; ++i)
                followedBytes += streamed.pieces[i].size;
            followedLost =
                followedBytes > 0 &&
                !early->copyTo (static_cast<juce::int64> (guessedHead.bytes.size()), followedBytes, out);
            if (followedLost)
                return false;
            for (auto i = followed; i < streamed.pieces.size(); ++i)
                if (!scratch.copyTo (streamed.pieces[i].offset, streamed.pieces[i].size, out))
                    return false;
            return true;
        };
        result = writeMatchedCollection (
            streamed.childCount, outputFile,
            [&] (juce::OutputStream& out)
            { return writeCollectionData (out, collectionName, streamed, copyPieces); },
            seams.fileFilter);
        // When the first file could not give its part back, the disk failed under it.
        if (followedLost && early->failure().isNotEmpty())
            result = failedCollection (failedToWrite (path, early->failure()));
        if (early)
            early->discard();
    }
    if (result.success && options.progress)
        options.progress (entries.size(), entries.size());
    if (result.success)
        folder.keep();
    result.leftOut = streamed.leftOut;
    result.warnings = streamed.warnings;
    return result;
}
