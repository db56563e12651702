#pragma once

#include "CollectionWriter.h"
#include "../engine/PatchXmlWriter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The collection streamed: every patch is turned into its bytes of the binary value-tree form
// once, put together from the template's own bytes or read from its patch XML, and the collection's children are written patch by patch,
// each file's by its own worker, into the pieces of one deflate stream (ParallelDeflate). No
// XmlElement or ValueTree of a whole patch is built, and the tree of the whole collection never
// exists in memory. The bytes are those that ValueTree::writeToStream gives for
// the tree that XmlDocument::parse and ValueTree::fromXml make of the same texts; a patch XML
// outside the plain layout the engine writes (comments, entities, text, CDATA, non-ASCII outside
// the metadata, ...) goes through XmlDocument and ValueTree for that patch alone.

/** A patch's "metadata" element as XmlDocument reads it: its tag and its attributes in order
    (duplicates kept), each value with its references decoded, UTF-8.
*/
struct MetadataNode
{
    std::string type;
    std::vector<std::pair<std::string, std::string>> attributes;
};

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

    /** Streamed: the first "metadata" child, stamped for every entry; empty when there is none. */
    std::optional<MetadataNode> metadata;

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

/** What preparePatch makes of writePatchXml's text for the same set, name and notes, put
    together from the embedded template's own bytes, without the text, wherever that gives the same
    (otherwise by the text). `written` gets writePatchXml's outcome, its text left empty.
*/
PreparedPatch prepareWrittenPatch (const ParameterSet& parameterSet, const juce::String& name,
                                   const juce::String& notes, PatchXmlResult& written);

/** Writes the binary value-tree form of one collection child: the prepared patch with its metadata
    stamped by setPatchMetadata for `entry` and `collectionName`. Writes nothing for a skipped patch.
*/
void writePreparedPatch (const PreparedPatch& patch, const juce::String& collectionName,
                         const PatchEntry& entry, juce::OutputStream& out);

/** The root node's head: its type, its "name" and "instrument" properties and the child count;
    the children follow it.
*/
juce::MemoryBlock collectionRootHead (const juce::String& collectionName, int childCount);

/** The reference path, kept for comparison: the whole collection tree built in memory from parsed
    XML (XmlDocument::parse, setPatchMetadata, ValueTree::fromXml), then written as writeCollectionTree
    writes a tree. Same checks, messages and output file as buildCollection.
*/
CollectionResult buildCollectionPlain (juce::Array<PatchEntry> entries, juce::String collectionName,
                                       juce::File outputFile);
