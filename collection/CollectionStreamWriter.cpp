/*
 * Builds a collection the direct way: every source is converted first, then each list entry is
 * matched to a converted patch, parsed, stamped and added to one in-memory tree, which is
 * compressed to the file at the end. Entries are handled in list order, so the children keep that
 * order. The root head is also made here on its own, for callers that write the children
 * separately.
 */
#include "CollectionStreamWriter.h"

#include "CollectionWriterParts.h"

#include "../engine/FileConversion.h"

#include <utility>
#include <vector>

namespace
{
using namespace collectionwriter;

/** The first converted patch of the entry's kind with the entry's message bytes, or -1. */
int findPatchIndex (const FileConversionResult& result, const PatchEntry& entry)
{
    const auto wantMulti = entry.kind == PatchKind::multi;
    // The lowest index wins, so identical entries all resolve to the same patch.
    for (std::size_t i = 0; i < result.patches.size(); ++i)
        if (result.patches[i].isMulti == wantMulti && result.patches[i].sysex == entry.sysex)
            return static_cast<int> (i);
    return -1;
}

} // namespace

juce::MemoryBlock collectionRootHead (const juce::String& collectionName, int childCount)
{
    juce::ValueTree root (collectionType);
    // Properties are serialised in the order they are set; buildCollectionPlain sets the same two
    // in the same order, which keeps both root heads alike.
    root.setProperty ("name", collectionName, nullptr);
    root.setProperty ("instrument", instrumentName, nullptr);

    // A node without children ends in its child count 0, a single 00 byte; the real count goes
    // in its place.
    juce::MemoryOutputStream head;
    root.writeToStream (head);
    head.setPosition (static_cast<juce::int64> (head.getDataSize()) - 1);
    // A count of 300 is written as 02 2C 01: the first byte overwrites the 00 and the stream grows
    // by two.
    head.writeCompressedInt (childCount);
    return head.getMemoryBlock();
}

CollectionResult buildCollectionPlain (juce::Array<PatchEntry> entries, juce::String collectionName,
                                       juce::File outputFile)
{
    if (const auto error = collectionInputError (entries, collectionName); error.isNotEmpty())
        return failedCollection (error);

    std::vector<std::pair<DumpSource, FileConversionResult>> conversions;
    for (const auto& source : sourceFilesOf (entries).files)
    {
        auto converted = convertSysexFile (source, {});
        // One unusable conversion ends the call before any output is touched.
        if (!conversionIsUsable (converted))
            return failedCollection ("Failed converting " + source.displayName() + "\n" + converted.error);
        conversions.emplace_back (source, std::move (converted));
    }

    juce::ValueTree tree (collectionType);
    tree.setProperty ("name", collectionName, nullptr);
    tree.setProperty ("instrument", instrumentName, nullptr);

    int matched = 0;
    for (const auto& entry : entries)
    {
        for (const auto& [file, conversion] : conversions)
        {
            if (file != entry.sourceFile)
                continue;

            const auto p = findPatchIndex (conversion, entry);
            // Leaving the inner loop here drops this entry without counting it; the next entry
            // still runs.
            if (p < 0)
                break;

            const auto& xml = conversion.patches[static_cast<std::size_t> (p)].xml;
            // Parsed afresh for every entry, since stamping changes the element and entries
            // sharing a patch may differ in name.
            auto root =
                juce::XmlDocument::parse (juce::String::fromUTF8 (xml.data(), static_cast<int> (xml.size())));
            if (root == nullptr || !root->hasTagName ("patch"))
                break;

            // Must come before fromXml, which copies the attributes into the tree.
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

    // With matched at 0 this fails before the lambda is called.
    return writeMatchedCollection (matched, platformPathOf (outputFile),
                                   [&tree] (juce::OutputStream& out)
                                   { return writeCollectionStream (tree, out); });
}
