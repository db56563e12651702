#pragma once

#include "CollectionWriter.h"
#include "ConversionSchedule.h"
#include "WorkerPool.h"

#include "../engine/FileConversion.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

// Pieces the streamed writer and the plain reference writer share: the root's texts, a stream that
// remembers failed writes, and the checks and output step around the conversion; and
// buildCollection with the choices that tests make in its place.
namespace collectionwriter
{
constexpr const char* collectionType = "VELKOR_COLLECTION";
constexpr const char* instrumentName = "Quorvell";

/** Passes everything on to the destination and remembers whether any write into it failed: the
    compressor and the tree writers above it do not report failed writes themselves.
*/
class CheckedOutputStream : public juce::OutputStream
{
public:
    explicit CheckedOutputStream (juce::OutputStream& destinationToUse) : destination (destinationToUse) {}

    bool failed() const { return writeFailed; }

    void flush() override { destination.flush(); }
    bool setPosition (juce::int64 newPosition) override { return destination.setPosition (newPosition); }
    juce::int64 getPosition() override { return destination.getPosition(); }

    bool write (const void* data, size_t numBytes) override
    {
        if (writeFailed)
            return false;
        writeFailed = !destination.write (data, numBytes);
        return !writeFailed;
    }

private:
    juce::OutputStream& destination;
    bool writeFailed = false;
};

/** Puts a stream between the compressor and a file: it receives the file's stream and returns the
    stream to write into. Tests use one to simulate a disk that fills up.
*/
using CollectionStreamFilter =
    std::function<std::unique_ptr<juce::OutputStream> (juce::OutputStream& fileStream)>;

/** writeCollectionTree with `filter` (may be empty) between the data and the file. */
bool writeCollectionTreeThrough (const juce::ValueTree& tree, const std::filesystem::path& file,
                                 const CollectionStreamFilter& filter);
inline bool writeCollectionTreeThrough (const juce::ValueTree& tree, const juce::File& file,
                                        const CollectionStreamFilter& filter)
{
    return writeCollectionTreeThrough (tree, platformPathOf (file), filter);
}

/** Writes the compressed collection into the stream it is given; false when a write failed. */
using CollectionDataWriter = std::function<bool (juce::OutputStream&)>;

/** A failed CollectionResult carrying `message`. */
CollectionResult failedCollection (const juce::String& message);

/** "No patches to convert." when `entries` is empty, "Collection name is empty." when the name is
    blank; an empty text when a collection can be made of them.
*/
juce::String collectionInputError (const juce::Array<PatchEntry>& entries,
                                   const juce::String& collectionName);

/** True when the entries of a file converted to `conversion` go into the collection or are left
    out one by one; false when the file fails the collection ("Failed converting"). A file read
    whose patch messages the engine all refuses counts as read: its entries are left out.
*/
inline bool conversionIsUsable (const FileConversionResult& conversion)
{
    return conversion.success || conversion.noConvertiblePatch;
}

/** Why `entry`, whose source file converted to `conversion`, matched none of its patches. */
juce::String leftOutReason (const FileConversionResult& conversion, const PatchEntry& entry);

/** The reason given for an entry whose converted patch XML does not read back as a patch. */
constexpr const char* unreadablePatchReason = "its converted patch could not be read back";

/** The engine's "WARNING: " log lines of one file, each as "FILE: text", the text shown
    (shownText: a patch name it quotes keeps no control character, a NUL included).
*/
juce::StringArray fileWarnings (const FileConversionResult& conversion, const juce::String& fileName);

/** Writes the collection of `matched` patches with `writeData` to `outputFile` (".qvelCol"
    appended when the path has no extension) as writeCollectionTree writes a tree, `filter` (for
    tests; may be empty) between the data and the file. Fails with
    "No patches could be matched after conversion." when `matched` is 0, or "Failed to write " +
    full path; on success the message is "Wrote N patch(es) to " + the file name.
*/
CollectionResult writeMatchedCollection (int matched, const std::filesystem::path& outputFile,
                                         const CollectionDataWriter& writeData,
                                         const CollectionStreamFilter& filter = {});

/** `fileStream`, or the stream that `filter` (may be empty) puts before it; null when the filter
    gives none.
*/
class FilteredStream
{
public:
    FilteredStream (juce::OutputStream& fileStream, const CollectionStreamFilter& filter)
        : owned (filter ? filter (fileStream) : nullptr), stream (filter ? owned.get() : &fileStream)
    {
    }

    juce::OutputStream* get() const { return stream; }

private:
    std::unique_ptr<juce::OutputStream> owned;
    juce::OutputStream* stream;
};

/** What tests choose in place of buildCollection; every default is buildCollection's own choice. */
struct WriterSeams
{
    /** How the streamed writer cuts and bounds its work; empty: streamTuningFor the entries. */
    std::optional<StreamTuning> tuning;

    /** Starts the pool's threads (tests make it fail); empty: a plain std::thread. */
    WorkerPool::ThreadStarter threadStarter;

    /** Put between every file stream the writer opens (its scratch file and the collection's
        temporary file) and the data, e.g. to simulate a disk that fills up; empty: nothing.
    */
    CollectionStreamFilter fileFilter;
};

/** buildCollection with the tuning, thread starter and file filter of `seams`. */
CollectionResult buildCollectionWith (juce::Array<PatchEntry> entries, juce::String collectionName,
                                      const std::filesystem::path& outputFile,
                                      const CollectionOptions& options, const WriterSeams& seams);
CollectionResult buildCollectionWith (juce::Array<PatchEntry> entries, juce::String collectionName,
                                      const juce::File& outputFile, const CollectionOptions& options,
                                      const WriterSeams& seams);
} // namespace collectionwriter
