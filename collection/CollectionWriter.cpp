#include "CollectionWriter.h"

#include "../engine/FileConversion.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace
{
constexpr const char* collectionType = "VELKOR_COLLECTION";
constexpr const char* instrumentName = "Quorvell";
constexpr int fileBufferSize = 0x8000;

int lastSeparatorIndex (const juce::String& path)
{
    return juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
}

/** The text after the last path separator; the whole path when it has none. */
juce::String fileNameOf (const juce::String& path)
{
    return path.substring (lastSeparatorIndex (path) + 1);
}

bool hasExtension (const juce::String& path)
{
    return path.lastIndexOfChar ('.') > lastSeparatorIndex (path);
}

using ConversionResults = std::vector<std::pair<juce::String, FileConversionResult>>;

const FileConversionResult* findResult (const ConversionResults& results, const juce::String& path)
{
    for (const auto& [file, result] : results)
        if (file.equalsIgnoreCase (path))
            return &result;
    return nullptr;
}

const ConvertedPatch* findPatch (const FileConversionResult& result, const PatchEntry& entry)
{
    const auto wantMulti = entry.kind == PatchKind::multi;
    for (const auto& patch : result.patches)
        if (patch.isMulti == wantMulti && patch.sysex == entry.sysex)
            return &patch;
    return nullptr;
}

/** Passes everything on to the destination and remembers whether any write into it failed: the
    compressor and the tree writer do not report failed writes themselves.
*/
class CheckedOutputStream : public juce::OutputStream
{
public:
    explicit CheckedOutputStream (juce::OutputStream& destination) : destination (destination) {}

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

/** True when `file` is a regular file (not a device, pipe or socket); false when it does not exist. */
bool isRegularFile (const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file (std::filesystem::u8path (file.getFullPathName().toRawUTF8()),
                                             error);
}

/** Opens `file` (a new temporary file) and writes the compressed tree into it; true only when
    every write and the final flush succeeded.
*/
bool writeToFile (const juce::ValueTree& tree, const juce::File& file, const CollectionStreamFilter& filter)
{
    juce::FileOutputStream fileStream (file, fileBufferSize);
    if (!fileStream.openedOk())
        return false;

    bool written = false;
    if (filter)
    {
        if (auto filtered = filter (fileStream))
            written = writeCollectionStream (tree, *filtered);
    }
    else
    {
        written = writeCollectionStream (tree, fileStream);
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

bool writeCollectionTree (const juce::ValueTree& tree, const juce::File& file,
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
    return writeToFile (tree, temporary.getFile(), filter) && temporary.overwriteTargetFileWithTemporary();
}

CollectionResult buildCollection (juce::Array<PatchEntry> entries, juce::String collectionName,
                                  juce::File outputFile)
{
    CollectionResult result;
    const auto fail = [&result] (const juce::String& message)
    {
        result.message = message;
        return result;
    };

    if (entries.isEmpty())
        return fail ("No patches to convert.");
    if (collectionName.trim().isEmpty())
        return fail ("Collection name is empty.");

    juce::StringArray sourceFiles;
    for (const auto& entry : entries)
        if (!sourceFiles.contains (entry.sourceFile, true))
            sourceFiles.add (entry.sourceFile);

    ConversionResults conversions;
    for (const auto& path : sourceFiles)
    {
        auto converted = convertSysexFile (path, {});
        if (!converted.success)
            return fail ("Failed converting " + fileNameOf (path) + "\n" + converted.error);
        conversions.emplace_back (path, std::move (converted));
    }

    juce::ValueTree tree (collectionType);
    tree.setProperty ("name", collectionName, nullptr);
    tree.setProperty ("instrument", instrumentName, nullptr);

    int matched = 0;
    for (const auto& entry : entries)
    {
        const auto* conversion = findResult (conversions, entry.sourceFile);
        if (conversion == nullptr)
            continue;

        const auto* patch = findPatch (*conversion, entry);
        if (patch == nullptr)
            continue;

        auto root =
            juce::XmlDocument::parse (juce::String::fromUTF8 (patch->xml.data(), (int)patch->xml.size()));
        if (root == nullptr || !root->hasTagName ("patch"))
            continue;

        setPatchMetadata (*root, collectionName, entry);
        auto child = juce::ValueTree::fromXml (*root);
        if (child.isValid())
        {
            tree.appendChild (child, nullptr);
            ++matched;
        }
    }

    if (matched == 0)
        return fail ("No patches could be matched after conversion.");

    auto file =
        hasExtension (outputFile.getFullPathName()) ? outputFile : outputFile.withFileExtension ("qvelCol");
    const auto path = file.getFullPathName();
    file.getParentDirectory().createDirectory();

    const auto written = writeCollectionTree (tree, file);
    if (path.isEmpty() || !written || !file.existsAsFile())
        return fail ("Failed to write " + path);

    result.success = true;
    result.outputPath = path;
    result.message = "Wrote " + juce::String (matched) + " patch(es) to " + fileNameOf (path);
    return result;
}
