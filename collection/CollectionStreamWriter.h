#pragma once

#include "CollectionWriter.h"

#include <functional>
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

/** One source file of the list converted, and its entries matched and their patches prepared. */
struct PreparedFile
{
    /** The engine's error when the file did not convert; empty when it did. */
    juce::String error;

    /** The distinct converted patches that the file's entries matched, each prepared once. */
    std::vector<PreparedPatch> patches;

    /** For each of the file's entries, in list order: the index of its patch in patches, or -1. */
    std::vector<int> entryPatch;

    /** For each of the file's entries: why it is left out; empty when it goes in. */
    std::vector<juce::String> reasons;

    /** The engine's warnings for the file, "FILE: text". */
    juce::StringArray warnings;
};

/** Converts the file at `path` and prepares the patches of the entries `fileEntries` (indices into
    `entries`, in list order, all of that file). The XML texts go once the patches are prepared.
*/
PreparedFile prepareFile (const juce::String& path, const juce::Array<PatchEntry>& entries,
                          const std::vector<int>& fileEntries);

class WorkerPool;

/** The outcome of streaming a collection's children. */
struct StreamedChildren
{
    /** "Failed converting " + file name + "\n" + the engine's error, for the first file in list
        order that failed; empty when every file converted.
    */
    juce::String error;

    /** The entries that go not into the collection, in list order, with their reasons. */
    std::vector<LeftOutEntry> leftOut;

    /** The engine's warnings, "FILE: text", in conversion order. */
    juce::StringArray warnings;

    /** The number of children written. */
    int childCount = 0;
};

/** Converts the source files of `entries` on `pool` (each distinct file once, paths compared
    ignoring letter case) and writes the children of the "VELKOR_COLLECTION" tree, every usable
    matched entry's patch in list order, into `children`. Files are converted ahead of the writing
    as far as a bounded amount of memory allows, and a file's prepared patches go as soon as no
    later entry needs them. Stops at a file that fails to convert, once every file before it has
    converted; nothing is written then but what went before. `progress` (may be empty) is called
    on this thread with (entries done, entries in all), about once per file or piece and once
    at the end. `shouldStop` (may be empty) ends the writing early when it returns true.
*/
StreamedChildren streamCollectionChildren (const juce::Array<PatchEntry>& entries,
                                           const juce::String& collectionName, WorkerPool& pool,
                                           juce::OutputStream& children,
                                           const std::function<void (int, int)>& progress,
                                           const std::function<bool()>& shouldStop);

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
