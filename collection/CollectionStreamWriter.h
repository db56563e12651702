#pragma once

#include "CollectionWriter.h"

#include <memory>
#include <string>
#include <vector>

// The collection streamed: every patch is turned into its bytes of the binary value-tree form
// once, straight from its patch XML, and the collection is written patch by patch into the zlib
// stream. No XmlElement or ValueTree of a whole patch is built, and the tree of the whole
// collection never exists in memory. The bytes are those that ValueTree::writeToStream gives for
// the tree that XmlDocument::parse and ValueTree::fromXml make of the same texts; a patch XML
// outside the plain layout the engine writes (comments, entities, text, CDATA, non-ASCII outside
// the metadata, ...) goes through XmlDocument and ValueTree for that patch alone.

/** One converted patch, ready to be written as a child of the collection. */
struct PreparedPatch
{
    enum class Form
    {
        /** The XML does not parse to a "patch" element: entries of this patch are left out. */
        skipped,
        /** The patch's bytes are in bytes and metadata. */
        streamed,
        /** Kept as XML text, parsed again for every entry that uses it. */
        parsed
    };

    Form form = Form::skipped;

    /** Streamed: the patch's bytes without its metadata node, which goes in at metadataOffset
        (after the "patch" node's head and the children before the metadata element). */
    std::string bytes;
    std::size_t metadataOffset = 0;

    /** Streamed: the first "metadata" child, stamped for every entry; null when there is none. */
    std::shared_ptr<const juce::XmlElement> metadata;

    /** Parsed: the patch XML text. */
    std::string xml;

    /** True unless skipped: entries matched to this patch go into the collection. */
    bool isUsable() const { return form != Form::skipped; }
};

/** Prepares one patch XML text (UTF-8) for writing. Never fails: a text that the streaming encoder
    does not take is kept for XmlDocument (Form::parsed), one that does not parse to an element
    tagged "patch" (ignoring letter case) gives Form::skipped.
*/
PreparedPatch preparePatch (const std::string& patchXml);

/** Writes the binary value-tree form of one collection child: the prepared patch with its metadata
    stamped by setPatchMetadata for `entry` and `collectionName`. Writes nothing for a skipped patch.
*/
void writePreparedPatch (const PreparedPatch& patch, const juce::String& collectionName,
                         const PatchEntry& entry, juce::OutputStream& out);

/** The list's source files converted (each distinct file once, paths compared ignoring letter case,
    in order of first appearance) and every entry matched to its converted patch.
*/
struct PreparedCollection
{
    /** "Failed converting " + file name + "\n" + the engine's error; empty when all converted. */
    juce::String error;

    /** The distinct converted patches that entries matched, each prepared once. */
    std::vector<PreparedPatch> patches;

    /** For every entry, the index of its patch in patches, or -1 when it matched none. */
    std::vector<int> entryPatch;

    /** The entries that go not into the collection, in list order, with their reasons. */
    std::vector<LeftOutEntry> leftOut;

    /** The engine's warnings, "FILE: text", in conversion order. */
    juce::StringArray warnings;

    /** The number of entries that go into the collection. */
    int childCount() const;
};

/** Converts and matches as buildCollection does: stops at the first file that fails to convert.
    The XML texts of a file's patches are released once its patches are prepared.
*/
PreparedCollection prepareCollection (const juce::Array<PatchEntry>& entries);

/** Writes the "VELKOR_COLLECTION" tree of `entries` (its "name" and "instrument" properties, then
    every usable matched entry's patch in list order) through a zlib compressor (level -1, default
    window) into `destination`, and finishes the zlib stream. Returns false when a write into
    `destination` failed.
*/
bool writePreparedCollection (const PreparedCollection& prepared, const juce::Array<PatchEntry>& entries,
                              const juce::String& collectionName, juce::OutputStream& destination);

/** The reference path, kept for comparison: the whole collection tree built in memory from parsed
    XML (XmlDocument::parse, setPatchMetadata, ValueTree::fromXml), then written as writeCollectionTree
    writes a tree. Same checks, messages and output file as buildCollection.
*/
CollectionResult buildCollectionPlain (juce::Array<PatchEntry> entries, juce::String collectionName,
                                       juce::File outputFile);
