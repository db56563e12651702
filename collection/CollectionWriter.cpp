#include "CollectionWriter.h"

#include "CollectionStreamWriter.h"
#include "CollectionWriterParts.h"
#include "ParallelDeflate.h"
#include "WorkerPool.h"

#include <filesystem>
#include <system_error>

namespace
{
using namespace collectionwriter;

constexpr int fileBufferSize = 0x8000;

/** True when `file` is a regular file (not a device, pipe or socket); false when it does not exist. */
bool isRegularFile (const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file (std::filesystem::u8path (file.getFullPathName().toRawUTF8()),
                                             error);
}

/** Opens `file` (a new temporary file) and writes the compressed collection into it; true only
    when every write and the final flush succeeded.
*/
bool writeToFile (const CollectionDataWriter& writeData, const juce::File& file,
                  const CollectionStreamFilter& filter)
{
    juce::FileOutputStream fileStream (file, fileBufferSize);
    if (!fileStream.openedOk())
        return false;

    const FilteredStream out (fileStream, filter);
    const auto written = out.get() != nullptr && writeData (*out.get());
    fileStream.flush();
    return written && fileStream.getStatus().wasOk();
}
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
/** writeCollectionTree for any writer of the compressed data. */
bool writeCollectionFile (const CollectionDataWriter& writeData, const juce::File& file,
                          const CollectionStreamFilter& filter)
{
    // Write through a link to the file it names rather than replace the link.
    const auto target = file.isSymbolicLink() ? file.getLinkedTarget() : file;
    if (target.getFullPathName().isEmpty() || target.isDirectory())
        return false;

    target.getParentDirectory().createDirectory();
    if (!target.getParentDirectory().isDirectory())
        return false;

    // Only a regular file is replaced: renaming the finished file over a device or pipe would put
    // a regular file where /dev/null was, and writing into it in place cannot keep the old state.
    if (target.exists() && !isRegularFile (target))
        return false;

    // A file the user may not write stays as it is, as it would if it were opened for writing:
    // renaming over it only needs the directory to be writable.
    if (target.exists() && !target.hasWriteAccess())
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    // On failure the temporary file is deleted when `temporary` goes, and the target is untouched.
    return writeToFile (writeData, temporary.getFile(), filter) &&
           temporary.overwriteTargetFileWithTemporary();
}
} // namespace

bool writeCollectionTree (const juce::ValueTree& tree, const juce::File& file,
                          const CollectionStreamFilter& filter)
{
    return writeCollectionFile (
        [&tree] (juce::OutputStream& out) { return writeCollectionStream (tree, out); }, file, filter);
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

juce::File collectionFileFor (const juce::File& outputFile)
{
    return hasExtension (outputFile.getFullPathName()) ? outputFile
                                                       : outputFile.withFileExtension ("qvelCol");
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

CollectionResult collectionwriter::writeMatchedCollection (int matched, const juce::File& outputFile,
                                                           const CollectionDataWriter& writeData,
                                                           const CollectionStreamFilter& filter)
{
    if (matched == 0)
        return failedCollection ("No patches could be matched after conversion.");

    const auto file = collectionFileFor (outputFile);
    const auto path = file.getFullPathName();

    // writeCollectionFile creates the parent directory of the file it writes.
    if (path.isEmpty() || !writeCollectionFile (writeData, file, filter) || !file.existsAsFile())
        return failedCollection ("Failed to write " + path);

    CollectionResult result;
    result.success = true;
    result.outputPath = path;
    result.message = "Wrote " + juce::String (matched) + " patch(es) to " + fileNameOf (path);
    return result;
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

CompressedChildren compressChildren (const juce::Array<PatchEntry>& entries,
                                     const juce::String& collectionName, const CollectionOptions& options,
                                     const juce::File& scratch, WorkerPool& pool, const StreamTuning& tuning)
{
    CompressedChildren children;
    juce::FileOutputStream scratchStream (scratch, fileBufferSize);
    const FilteredStream filtered (scratchStream, options.fileFilter);

    // Without a scratch file there is no collection to write, but the files are still converted:
    // a failed conversion or an empty result is reported before a failed write.
    DiscardingStream nowhere;
    const auto opened = scratchStream.openedOk() && filtered.get() != nullptr;
    children.streamed = compressCollectionChildren (
        entries, collectionName, pool, opened ? *filtered.get() : nowhere, options.progress, tuning);
    scratchStream.flush();
    children.streamed.scratchFailed =
        children.streamed.scratchFailed || (opened && !scratchStream.getStatus().wasOk());
    children.written = opened && !children.streamed.scratchFailed;
    return children;
}

/** The zlib stream of the collection: its header, the root's head as a piece of its own (its child
    count is known only now), the children's pieces copied from the scratch file in order, the
    final block and the Adler-32 of it all.
*/
bool writeCollectionData (juce::OutputStream& destination, const juce::String& collectionName,
                          const StreamedChildren& children, const juce::File& scratch)
{
    CheckedOutputStream out (destination);
    const unsigned char header[] = {0x78, 0x9c}; // deflate, 32 KiB window, default level, no dictionary
    out.write (header, sizeof (header));

    const auto head = collectionRootHead (collectionName, children.childCount);
    const auto headPiece =
        deflatePiece ({static_cast<const char*> (head.getData()), head.getSize()}, {}, false);
    if (!headPiece.ok)
        return false;
    out.write (headPiece.bytes.data(), headPiece.bytes.size());

    juce::FileInputStream pieces (scratch);
    if (!pieces.openedOk())
        return false;
    for (const auto& piece : children.pieces)
        if (!pieces.setPosition (piece.offset) || out.writeFromInputStream (pieces, piece.size) != piece.size)
            return false;

    const auto end = ParallelDeflate::finalBlock();
    out.write (end.data(), end.size());

    const auto adler = combineAdler (headPiece.adler, children.adler, children.length);
    const unsigned char trailer[] = {
        static_cast<unsigned char> (adler >> 24), static_cast<unsigned char> (adler >> 16),
        static_cast<unsigned char> (adler >> 8), static_cast<unsigned char> (adler)};
    out.write (trailer, sizeof (trailer));
    return !out.failed();
}
} // namespace

CollectionResult buildCollection (juce::Array<PatchEntry> entries, juce::String collectionName,
                                  juce::File outputFile, const CollectionOptions& options)
{
    const auto tuning = streamTuningFor (entries.size());
    return buildCollectionTuned (std::move (entries), std::move (collectionName), std::move (outputFile),
                                 options, tuning);
}

CollectionResult buildCollectionTuned (juce::Array<PatchEntry> entries, juce::String collectionName,
                                       juce::File outputFile, const CollectionOptions& options,
                                       const StreamTuning& tuning, const WorkerPool::ThreadStarter& starter)
{
    if (const auto error = collectionInputError (entries, collectionName); error.isNotEmpty())
        return failedCollection (error);

    // Threads that cannot be made fail the write before anything is read; those that started are
    // joined when the pool goes.
    WorkerPool pool (WorkerPool::threadCountFor (options.jobs), starter);
    if (!pool.ok())
        return failedCollection ("Failed to write " + collectionFileFor (outputFile).getFullPathName() +
                                 ": could not start " + juce::String (pool.size()) + " threads");

    // The root's child count comes before the children, and is known only once every file is
    // converted. The children are therefore compressed first, into a scratch file beside the
    // collection (on the same disk; in the temporary folder while the collection's folder does
    // not exist yet), and the collection's temporary file is written from it at the end. No
    // patch is held in memory longer than it takes to compress it.
    const auto folder = outputFile.getParentDirectory();
    const auto scratchFolder =
        folder.isDirectory() ? folder : juce::File::getSpecialLocation (juce::File::tempDirectory);
    juce::TemporaryFile scratch (scratchFolder.getChildFile (outputFile.getFileName() + ".pieces"),
                                 juce::TemporaryFile::useHiddenFile);

    const auto children =
        compressChildren (entries, collectionName, options, scratch.getFile(), pool, tuning);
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
        auto result =
            failedCollection ("Failed to write " + collectionFileFor (outputFile).getFullPathName());
        result.warnings = streamed.warnings;
        return result;
    }

    auto result = options.refuseLeftOut && !streamed.leftOut.empty()
                      ? failedCollection (juce::String (streamed.leftOut.size()) +
                                          " patch(es) would be left out; nothing written")
                      : writeMatchedCollection (
                            streamed.childCount, outputFile,
                            [&] (juce::OutputStream& out) {
                                return children.written &&
                                       writeCollectionData (out, collectionName, streamed, scratch.getFile());
                            },
                            options.fileFilter);
    if (result.success && options.progress)
        options.progress (entries.size(), entries.size());
    result.leftOut = streamed.leftOut;
    result.warnings = streamed.warnings;
    return result;
}
