#pragma once

#include "WorkerPool.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

// Deflate on several threads into one stream, the way parallel gzip tools do it: the data is cut
// into pieces of a fixed size, each piece is compressed on its own deflate state primed with the
// 32 KiB of data before it (so matches may reach back into the previous piece as they would in
// one stream), ended on a byte boundary with a sync flush (an empty stored block, 00 00 FF FF),
// and the pieces are written one after the other. The last piece is finished with a final block.
// The Adler-32 of the whole data is joined from the pieces' values. Where the pieces start
// depends only on the data, so the output does not depend on the number of threads.
//
// Settings are a collection file's: level -1 (zlib's 6), window bits 15, memory level 8, the
// default strategy; the pieces are raw deflate data, without zlib header and trailer.

/** The 32 KiB window of deflate: the most a piece looks back into the data before it. */
constexpr std::size_t deflateWindowBytes = 32768;

/** The uncompressed size of a piece. */
constexpr std::size_t deflatePieceBytes = 256 * 1024;

/** One piece compressed. */
struct DeflatedPiece
{
    /** Raw deflate data, ending on a byte boundary. */
    std::string bytes;

    /** Adler-32 of the piece's uncompressed bytes. */
    std::uint32_t adler = 1;

    /** The number of uncompressed bytes. */
    std::uint64_t length = 0;
};

/** Compresses `data` as one piece: primed with `dictionary` (the data just before it, at most the
    last 32 KiB are used), ended with a sync flush, or with a final block when `last`. Never fails
    for input that fits in memory.
*/
DeflatedPiece deflatePiece (std::string_view data, std::string_view dictionary, bool last);

/** Adler-32 of the data whose first part has `first` and whose second part, `secondLength` bytes
    long, has `second`.
*/
std::uint32_t combineAdler (std::uint32_t first, std::uint32_t second, std::uint64_t secondLength);

/** A stream that compresses what is written into it as pieces on a WorkerPool and writes the raw
    deflate data of the pieces, in order, into a destination stream.

    write() is for one thread (the one that owns the deflater); it blocks while too many pieces are
    in flight, so memory stays bounded however much is written. The destination is written by the
    pool's threads, one at a time.
*/
class ParallelDeflater : public juce::OutputStream
{
public:
    /** `destination` must outlive the deflater. */
    ParallelDeflater (juce::OutputStream& destination, WorkerPool& pool,
                      std::size_t pieceBytes = deflatePieceBytes);

    /** Drops the pieces not yet written and waits for the pool to let go of them. */
    ~ParallelDeflater() override;

    /** Compresses the rest as the last piece (with the final block), waits until every piece is in
        the destination and returns false when a write into the destination failed. Write nothing
        after it.
    */
    bool finish();

    /** Stops compressing: pieces in flight are dropped. Any thread. */
    void cancel();

    /** True once a write into the destination failed (or after cancel). Any thread. */
    bool failed() const { return writeFailed.load(); }

    /** Adler-32 of all data written; valid after finish(). */
    std::uint32_t adler() const { return checksum; }

    /** The number of pieces handed to the pool so far. */
    int piecesStarted() const { return started; }

    bool write (const void* data, std::size_t numBytes) override;
    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return static_cast<juce::int64> (written); }

private:
    void startPiece (bool last);
    void store (int index, DeflatedPiece piece);
    void waitUntilInFlightBelow (int count);

    juce::OutputStream& destination;
    WorkerPool& pool;
    const std::size_t pieceBytes;
    const int maxInFlight;

    // The writing thread's own: the piece being filled, the window before it, counters.
    std::string current;
    std::string window;
    std::uint64_t written = 0;
    int started = 0;

    // Shared with the pool's threads, under `lock`: finished pieces waiting for their turn, the
    // next piece to write, the pieces in flight, the checksum so far.
    std::mutex lock;
    std::condition_variable changed;
    std::map<int, DeflatedPiece> waiting;
    int nextToWrite = 0;
    int inFlight = 0;
    std::uint32_t checksum = 1;
    std::atomic<bool> writeFailed{false};
};
