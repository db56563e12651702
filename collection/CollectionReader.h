#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <vector>

/** The most bytes one patch (a child of the collection) may take in the binary tree form, and
    the most the collection's own type and properties may take. A converted patch takes roughly
    100 KiB; a damaged or hostile file cannot make the reader hold more than this at a time.
*/
constexpr size_t maxCollectionElementBytes = (size_t)8 * 1024 * 1024;

/** The most nodes one patch may hold, itself included (a converted patch holds a few thousand:
    one per parameter, and its modulation), so that the tree built for it stays small.
*/
constexpr int maxPatchNodes = 65536;

/** The most properties one node may have (a converted patch's metadata has about a dozen). */
constexpr int maxNodeProperties = 256;

/** Nodes nested deeper than this are refused: a collection is six levels deep (collection,
    patch, parameter_data, PARAM, MODULATION, MAPPING), and JUCE's tree reader recurses once per
    level.
*/
constexpr int maxCollectionTreeDepth = 64;

/** What a listing shows of one patch, read without building its tree. */
struct PatchSummary
{
    /** The patch node's type ("patch" in a collection the writer made). */
    juce::String type;

    /** True when it has a "metadata" child, and the first such child a "name" property. */
    bool hasMetadata = false;
    bool hasName = false;

    /** That property's value as text. */
    juce::String name;
};

/** Reads a collection file patch by patch, so that memory does not grow with the collection: its
    zlib stream is inflated as it is read, and one patch at a time is checked and built.

    Every count and length is checked against the limits above before anything is allocated by
    it, every property name of a node must be distinct, every text valid UTF-8; whatever the file
    holds, a failure is a text (error()), never an exception, and the work is linear in the bytes
    read.

    Call readHeader() once, then readPatch() or skimPatch() numPatches() times, then finish().
*/
class CollectionFileReader
{
public:
    /** Reads from `compressed`, which must outlive the reader. When `compressed` is false, the
        stream holds the uncompressed tree data itself.
    */
    explicit CollectionFileReader (juce::InputStream& source, bool compressed = true);
    ~CollectionFileReader();

    /** Reads the collection's type and properties up to its patches. False when the data is not a
        "VELKOR_COLLECTION" tree (with `requireCollection`) or is damaged.
    */
    bool readHeader (bool requireCollection = true);

    /** The collection's type and properties, once readHeader() succeeded. */
    const juce::ValueTree& header() const { return root; }

    /** The number of patches the collection says it holds, once readHeader() succeeded. */
    int numPatches() const { return childCount; }

    /** Reads the next patch into `patch` (a tree of its own). False when it is damaged or breaks a
        limit, or when every patch was read.
    */
    bool readPatch (juce::ValueTree& patch);

    /** Reads the next patch as readPatch does, checking it whole, but keeps only its summary. */
    bool skimPatch (PatchSummary& summary);

    /** After the last patch: true when nothing follows the tree and the data ends as it should. */
    bool finish();

    /** Why the last call failed: "not a collection file: " and the reason. */
    const juce::String& error() const { return problem; }

private:
    class Parser;
    std::unique_ptr<Parser> parser;
    juce::ValueTree root;
    int childCount = 0;
    int childrenRead = 0;
    juce::String problem;

    bool failed();
    bool nextPatch (std::vector<juce::uint8>* bytes, PatchSummary* summary);
};

/** What reading a whole collection file gave. */
struct CollectionReadResult
{
    /** True when the file held a complete, undamaged "VELKOR_COLLECTION" tree. */
    bool success = false;

    /** Why the file could not be read; empty on success. */
    juce::String error;

    /** The collection tree; invalid unless success. */
    juce::ValueTree tree;
};

/** Reads a .qvelCol file whole, through CollectionFileReader: the tree grows with the collection,
    each patch checked as that reader checks it. Any file may be handed in: a file that is not a
    collection, or a damaged one, gives a failure with a clear error text.
*/
CollectionReadResult readCollectionFile (const juce::File& file);

/** The same on the compressed bytes of a file already in memory. */
CollectionReadResult readCollectionData (const void* compressed, size_t size);

/** Checks that `data` is exactly one value tree in JUCE's binary form within the limits above (of
    any root type), so that ValueTree::readFromStream reads exactly these bytes. Returns an empty
    string when it is, otherwise the reason.
*/
juce::String checkValueTreeData (const void* data, size_t size);

/** Opens `file` for reading: its stream, or nullptr with `error` set ("no such file", "cannot open
    it: reason"; the caller names the file, as its user gave it).
*/
std::unique_ptr<juce::FileInputStream> openCollectionFile (const juce::File& file, juce::String& error);
