#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The most uncompressed data a collection file may hold. A converted patch takes roughly
    100 KiB in the binary tree form, so this leaves room for a few thousand patches, while a
    damaged or hostile file (a "zip bomb") cannot make the reader allocate without bound.
*/
constexpr size_t maxCollectionDataBytes = (size_t)256 * 1024 * 1024;

/** Nodes nested deeper than this are refused: a collection is six levels deep (collection,
    patch, parameter_data, PARAM, MODULATION, MAPPING), and JUCE's tree reader recurses once per
    level.
*/
constexpr int maxCollectionTreeDepth = 64;

/** What reading a collection file gave. */
struct CollectionReadResult
{
    /** True when the file held a complete, undamaged "VELKOR_COLLECTION" tree. */
    bool success = false;

    /** Why the file could not be read; empty on success. */
    juce::String error;

    /** The collection tree; invalid unless success. */
    juce::ValueTree tree;
};

/** Reads a .qvelCol file: inflates its zlib stream (at most maxCollectionDataBytes), checks the
    binary value-tree data and reads the tree. Any file may be handed in: a file that is not a
    collection, or a damaged one, gives a failure with a clear error text.
*/
CollectionReadResult readCollectionFile (const juce::File& file);

/** The same on the compressed bytes of a file already in memory. */
CollectionReadResult readCollectionData (const void* compressed, size_t size);

/** Inflates the one zlib stream that `source` holds into `result`, refusing more than `limit`
    bytes of output and any bytes after the end of the stream. Returns an empty string on success,
    otherwise the reason ("not zlib-compressed data", "the compressed data ends early (truncated
    file)", ...).
*/
juce::String inflateZlibStream (juce::InputStream& source, juce::MemoryBlock& result,
                                size_t limit = maxCollectionDataBytes);

/** Checks that `data` is exactly one value tree in JUCE's binary form whose every count and length
    fits in the bytes that follow it, so that ValueTree::readFromStream reads exactly these bytes.
    Returns an empty string when it is, otherwise the reason.
*/
juce::String checkValueTreeData (const void* data, size_t size);
