#include "CollectionStreamWriter.h"

#include "CollectionWriterParts.h"

#include "../engine/FileConversion.h"

#include <utility>

namespace
{
using namespace collectionwriter;

/** The distinct source files of the entries (ignoring letter case, the first spelling kept). */
juce::StringArray distinctSourceFiles (const juce::Array<PatchEntry>& entries)
{
    juce::StringArray files;
    for (const auto& entry : entries)
        if (!files.contains (entry.sourceFile, true))
            files.add (entry.sourceFile);
    return files;
}

/** The first converted patch of the entry's kind with the entry's message bytes, or -1. */
int findPatchIndex (const FileConversionResult& result, const PatchEntry& entry)
{
    const auto wantMulti = entry.kind == PatchKind::multi;
    for (std::size_t i = 0; i < result.patches.size(); ++i)
        if (result.patches[i].isMulti == wantMulti && result.patches[i].sysex == entry.sysex)
            return static_cast<int> (i);
    return -1;
}

/** The root node's head: its type, its two properties and the child count that follows. */
juce::MemoryBlock rootHead (const juce::String& collectionName, int childCount)
{
    juce::ValueTree root (collectionType);
    root.setProperty ("name", collectionName, nullptr);
    root.setProperty ("instrument", instrumentName, nullptr);

    // A node without children ends in its child count 0, a single 00 byte; the real count goes
    // in its place.
    juce::MemoryOutputStream head;
    root.writeToStream (head);
    head.setPosition (static_cast<juce::int64> (head.getDataSize()) - 1);
    head.writeCompressedInt (childCount);
    return head.getMemoryBlock();
}
} // namespace

int PreparedCollection::childCount() const
{
    int count = 0;
    for (const auto index : entryPatch)
        if (index >= 0 && patches[static_cast<std::size_t> (index)].isUsable())
            ++count;
    return count;
}

PreparedCollection prepareCollection (const juce::Array<PatchEntry>& entries)
{
    PreparedCollection prepared;
    prepared.entryPatch.assign (static_cast<std::size_t> (entries.size()), -1);

    const auto files = distinctSourceFiles (entries);
    std::vector<juce::String> reasons (static_cast<std::size_t> (entries.size()));
    std::vector<int> entryFile;
    entryFile.reserve (static_cast<std::size_t> (entries.size()));
    for (const auto& entry : entries)
        entryFile.push_back (files.indexOf (entry.sourceFile, true));

    for (int f = 0; f < files.size(); ++f)
    {
        auto converted = convertSysexFile (files[f], {});
        if (!converted.success)
        {
            prepared.error = "Failed converting " + fileNameOf (files[f]) + "\n" + converted.error;
            prepared.patches.clear();
            prepared.leftOut.clear();
            return prepared;
        }
        prepared.warnings.addArray (fileWarnings (converted, fileNameOf (files[f])));

        // Each converted patch is prepared once, however many entries use it; the file's XML
        // texts go when `converted` does.
        std::vector<int> preparedIndex (converted.patches.size(), -1);
        for (int e = 0; e < entries.size(); ++e)
        {
            if (entryFile[static_cast<std::size_t> (e)] != f)
                continue;
            const auto p = findPatchIndex (converted, entries.getReference (e));
            if (p < 0)
            {
                reasons[static_cast<std::size_t> (e)] = leftOutReason (converted, entries.getReference (e));
                continue;
            }

            auto& index = preparedIndex[static_cast<std::size_t> (p)];
            if (index < 0)
            {
                index = static_cast<int> (prepared.patches.size());
                auto& xml = converted.patches[static_cast<std::size_t> (p)].xml;
                prepared.patches.push_back (preparePatch (xml));
                std::string().swap (xml); // the prepared form replaces the text
            }
            prepared.entryPatch[static_cast<std::size_t> (e)] = index;
        }
    }

    for (std::size_t e = 0; e < prepared.entryPatch.size(); ++e)
    {
        const auto index = prepared.entryPatch[e];
        if (index < 0)
            prepared.leftOut.push_back ({static_cast<int> (e), reasons[e]});
        else if (!prepared.patches[static_cast<std::size_t> (index)].isUsable())
            prepared.leftOut.push_back ({static_cast<int> (e), unreadablePatchReason});
    }
    return prepared;
}

bool writePreparedCollection (const PreparedCollection& prepared, const juce::Array<PatchEntry>& entries,
                              const juce::String& collectionName, juce::OutputStream& destination)
{
    CheckedOutputStream checked (destination);
    {
        juce::GZIPCompressorOutputStream compressor (checked, -1);
        const auto head = rootHead (collectionName, prepared.childCount());
        compressor.write (head.getData(), head.getSize());

        for (int e = 0; e < entries.size() && !checked.failed(); ++e)
        {
            const auto index = prepared.entryPatch[static_cast<std::size_t> (e)];
            if (index >= 0)
                writePreparedPatch (prepared.patches[static_cast<std::size_t> (index)], collectionName,
                                    entries.getReference (e), compressor);
        }
        compressor.flush(); // finishes the zlib stream: final block and Adler-32
    }
    return !checked.failed();
}

CollectionResult buildCollectionPlain (juce::Array<PatchEntry> entries, juce::String collectionName,
                                       juce::File outputFile)
{
    if (const auto error = collectionInputError (entries, collectionName); error.isNotEmpty())
        return failedCollection (error);

    std::vector<std::pair<juce::String, FileConversionResult>> conversions;
    for (const auto& path : distinctSourceFiles (entries))
    {
        auto converted = convertSysexFile (path, {});
        if (!converted.success)
            return failedCollection ("Failed converting " + fileNameOf (path) + "\n" + converted.error);
        conversions.emplace_back (path, std::move (converted));
    }

    juce::ValueTree tree (collectionType);
    tree.setProperty ("name", collectionName, nullptr);
    tree.setProperty ("instrument", instrumentName, nullptr);

    int matched = 0;
    for (const auto& entry : entries)
    {
        for (const auto& [file, conversion] : conversions)
        {
            if (!file.equalsIgnoreCase (entry.sourceFile))
                continue;

            const auto p = findPatchIndex (conversion, entry);
            if (p < 0)
                break;

            const auto& xml = conversion.patches[static_cast<std::size_t> (p)].xml;
            auto root =
                juce::XmlDocument::parse (juce::String::fromUTF8 (xml.data(), static_cast<int> (xml.size())));
            if (root == nullptr || !root->hasTagName ("patch"))
                break;

            setPatchMetadata (*root, collectionName, entry);
            auto child = juce::ValueTree::fromXml (*root);
            if (child.isValid())
            {
                tree.appendChild (child, nullptr);
                ++matched;
            }
            break;
        }
    }

    return writeMatchedCollection (
        matched, outputFile, [&tree] (juce::OutputStream& out) { return writeCollectionStream (tree, out); });
}
