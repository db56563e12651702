#pragma once

#include "CollectionWriter.h"
#include "ParallelDeflate.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The schedule of a collection's files: which file converts when, on which of the pool's threads,
// within one memory budget. Each file's entries are streamed by their own FileEntriesWriter into
// the pieces of one ParallelDeflate.

class WorkerPool;

/** How the streamed writer cuts and bounds its work. The file written does not depend on the
    budget; tests make both small to reach the paths that wait.
*/
struct StreamTuning
{
    /** The uncompressed size of a deflate piece (at least the 32 KiB window). */
    std::size_t pieceBytes = deflatePieceBytes;

    /** What the files converting at one time, the pieces handed to the pool and those waiting for
        their dictionary may hold together; one file is converted whatever its size.
    */
    std::size_t budgetBytes = 96 * 1024 * 1024;
};

/** The tuning for a list of `entries` entries: a budget of 8 KiB per entry, between 24 and 96 MiB. */
StreamTuning streamTuningFor (int entries);

/** The distinct source files of a list and each entry's file among them. */
struct SourceFiles
{
    /** Each source once, in order of first appearance, as its first entry names it. */
    std::vector<DumpSource> files;

    /** For each entry, the index of its file in files. */
    std::vector<int> entryFile;
};

/** The entries' sources, each once: two entries share a source when their sources name the same
    dump (DumpSource's identity).
*/
SourceFiles sourceFilesOf (const juce::Array<PatchEntry>& entries);

/** A collection's children compressed: raw deflate pieces in a scratch stream, and the outcome. */
struct StreamedChildren
{
    /** "Failed converting " + file name + "\n" + the engine's error, for the first file in list
        order that failed; empty when every file converted.
    */
    juce::String error;

    /** True when a write into the scratch stream failed; the writing stopped there. */
    bool scratchFailed = false;

    /** The entries that go not into the collection, in list order, with their reasons. */
    std::vector<LeftOutEntry> leftOut;

    /** The engine's warnings, "FILE: text", in conversion order. */
    juce::StringArray warnings;

    /** The number of children written. */
    int childCount = 0;

    /** Where the compressed pieces are in the scratch stream, in the order of the data; then the
        Adler-32 and the length of the uncompressed children.
    */
    std::vector<StoredPiece> pieces;
    std::uint32_t adler = 1;
    std::uint64_t length = 0;

    /** The number of pieces, from the first, that also went into the in-order output. */
    std::size_t piecesFollowed = 0;
};

/** Converts the source files of `entries` on `pool` (each distinct dump once, by DumpSource's
    identity) and compresses the children of the "VELKOR_COLLECTION" tree, every usable matched
    entry's patch in list order, as pieces into `scratch` (ParallelDeflate). Files convert at the
    same time as far as the pool and tuning.budgetBytes allow, the patches of one file in batches
    on the threads the others leave free; each file writes its own entries as its patches come,
    and a patch goes as soon as its file's last entry using it is written. A file that fails to
    convert stops the conversions not yet begun; the error names the first file in list order
    that failed. `progress` (may be empty) gets (entries done, entries in all) from the pool's
    threads, about once per file or piece, one call at a time; a thread that finds another one
    reporting skips its report rather than wait. With `inOrder`, the pieces also go there in the
    order of the data as they come (ParallelDeflate::follow).
*/
StreamedChildren compressCollectionChildren (const juce::Array<PatchEntry>& entries,
                                             const juce::String& collectionName, WorkerPool& pool,
                                             juce::OutputStream& scratch,
                                             const std::function<void (int, int)>& progress,
                                             const StreamTuning& tuning = {},
                                             const InOrderOutput* inOrder = nullptr);
