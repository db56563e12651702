#include "CollectionWriter.h"

#include "CollectionStreamWriter.h"
#include "CollectionWriterParts.h"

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

    bool written = false;
    if (filter)
    {
        if (auto filtered = filter (fileStream))
            written = writeData (*filtered);
    }
    else
    {
        written = writeData (fileStream);
    }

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

CollectionResult collectionwriter::writeMatchedCollection (int matched, const juce::File& outputFile,
                                                           const CollectionDataWriter& writeData)
{
    if (matched == 0)
        return failedCollection ("No patches could be matched after conversion.");

    const auto file =
        hasExtension (outputFile.getFullPathName()) ? outputFile : outputFile.withFileExtension ("qvelCol");
    const auto path = file.getFullPathName();

    // writeCollectionFile creates the parent directory of the file it writes.
    if (path.isEmpty() || !writeCollectionFile (writeData, file, {}) || !file.existsAsFile())
        return failedCollection ("Failed to write " + path);

    CollectionResult result;
    result.success = true;
    result.outputPath = path;
    result.message = "Wrote " + juce::String (matched) + " patch(es) to " + fileNameOf (path);
    return result;
}

CollectionResult buildCollection (juce::Array<PatchEntry> entries, juce::String collectionName,
                                  juce::File outputFile, const CollectionOptions& options)
{
    if (const auto error = collectionInputError (entries, collectionName); error.isNotEmpty())
        return failedCollection (error);

    // Each patch goes into the file as the bytes of its value tree, made once from its XML; the
    // tree of the whole collection is never built (prepareCollection, writePreparedCollection).
    const auto prepared = prepareCollection (entries);
    if (prepared.error.isNotEmpty())
        return failedCollection (prepared.error);

    auto result = options.refuseLeftOut && !prepared.leftOut.empty()
                      ? failedCollection (juce::String (prepared.leftOut.size()) +
                                          " patch(es) would be left out; nothing written")
                      : writeMatchedCollection (
                            prepared.childCount(), outputFile,
                            [&] (juce::OutputStream& out)
                            { return writePreparedCollection (prepared, entries, collectionName, out); });
    result.leftOut = prepared.leftOut;
    result.warnings = prepared.warnings;
    return result;
}
