#pragma once

#include "WorkerPool.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Deflate on several threads into one stream, the way parallel gzip tools do it: the data is cut
// into pieces, each piece is compressed on its own deflate state primed with the 32 KiB of data
// before it (so matches reach back into the previous piece as they would in one stream) and ended
// on a byte boundary with a sync flush (an empty stored block, 00 00 FF FF); the pieces then
// follow one another, and a final empty block ends the data. The Adler-32 of the whole data is
// joined from the pieces' values. Where pieces start depends only on the data, so the output
// does not depend on the number of threads or on timing.
//
// The data comes in segments, consecutive parts that different threads write at the same time,
// each segment in order. A segment is cut into pieces of a fixed size from its start. Its first
// piece waits until every segment before it has ended, since its dictionary is their last 32 KiB;
// the others are compressed at once, ahead of any other work of the pool. Compressed pieces go
// into a scratch stream in the order they finish; pieces() tells where each one is, in the order
// of the data. A follower (follow()) also gets the pieces in the order of the data as they come:
// each run of pieces is copied out of the scratch stream as soon as every piece before it is
// there, by whichever thread stored the piece that completed it, one thread at a time.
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

    /** False when zlib failed (no memory for its state): bytes are then no deflate data. */
    bool ok = false;
};

/** Compresses `data` as one piece: primed with `dictionary` (the data just before it; at most the
    last 32 KiB are used), ended with a sync flush, or with a final block when `last`.
*/
DeflatedPiece deflatePiece (std::string_view data, std::string_view dictionary, bool last);

/** Adler-32 of data whose first part has `first` and whose second part, `secondLength` bytes
    long, has `second`.
*/
std::uint32_t combineAdler (std::uint32_t first, std::uint32_t second, std::uint64_t secondLength);

/** Where a compressed piece was put in the scratch stream. */
struct StoredPiece
{
    juce::int64 offset = 0;
    juce::int64 size = 0;
};

/** Copies `size` bytes at `offset` of a scratch stream, written and flushed, into `out`; false
    when reading or writing failed. Called on any thread while the scratch stream is written
    further on. A stretch is copied once: once copied, it is not read from the scratch stream again.
*/
using ScratchCopier = std::function<bool (juce::int64 offset, juce::int64 size, juce::OutputStream& out)>;

/** Where a ParallelDeflate puts the pieces in the order of the data while it compresses them:
    `out`, written by one thread at a time, and how pieces are read back from the scratch stream.
*/
struct InOrderOutput
{
    juce::OutputStream& out;
    ScratchCopier copy;
};

/** A deflate state kept from piece to piece. */
class Deflater;

/** Compresses the segments of one deflate stream on a pool into a scratch stream. */
class ParallelDeflate
{
public:
    /** `scratch` must outlive this object; it is written by one thread at a time. */
    ParallelDeflate (juce::OutputStream& scratch, WorkerPool& pool,
                     std::size_t pieceBytes = deflatePieceBytes);

    /** Waits until the pool has let go of every piece. */
    ~ParallelDeflate();

    /** From now on, every piece also goes into `follower.out`, in the order of the data, as soon as
        it and every piece before it are in the scratch stream. `follower` must outlive this
        object. Called before the first segment is written.
    */
    void follow (const InOrderOutput& follower);

    /** The writer of one segment: a stream to write the segment's data into, in order, on one
        thread. end() hands the rest over; every segment number must be ended once, an empty
        one too, or the segments after it are never finished.
    */
    class Segment : public juce::OutputStream
    {
    public:
        Segment (ParallelDeflate& owner, int index);

        /** The segment's data is complete. */
        void end();

        /** The number of pieces cut so far. */
        int piecesCut() const { return cut; }

        bool write (const void* data, std::size_t numBytes) override;
        void flush() override {}
        bool setPosition (juce::int64) override { return false; }
        juce::int64 getPosition() override { return static_cast<juce::int64> (length); }

    private:
        void cutPiece();

        ParallelDeflate& owner;
        const int index;
        std::string current, first, tail;
        std::uint64_t length = 0;
        int cut = 0;
    };

    /** Waits until segments 0 to count - 1 have ended and every piece is in the scratch stream,
        and with a follower, until every piece is in its stream too; false when a write into the
        scratch stream failed.
    */
    bool finish (int segmentCount);

    /** After finish(): the number of pieces, from the first in the order of the data, that went
        into the follower's stream; all of them when every copy succeeded.
    */
    std::size_t piecesFollowed() const;

    /** True once a write into the scratch stream failed. Any thread. */
    bool failed() const { return scratchFailed.load(); }

    /** The bytes held for ended segments whose first piece waits for the segments before them
        (the piece and the last 32 KiB of the segment). Any thread.
    */
    std::size_t parkedSize() const { return parked.load(); }

    /** The most uncompressed bytes held by pieces handed to the pool and not yet compressed. */
    std::size_t inFlightLimit() const { return static_cast<std::size_t> (maxInFlight) * pieceBytes; }

    /** After finish(): the pieces in the order of the data; copied in this order after a zlib
        header and followed by finalBlock(), they are the compressed data.
    */
    std::vector<StoredPiece> pieces() const;

    /** After finish(): the Adler-32 and the length of all the data. */
    std::uint32_t adler() const { return checksum; }
    std::uint64_t length() const { return total; }

    /** The final empty block that ends the deflate data. */
    static std::string finalBlock();

private:
    using Key = std::pair<int, int>; // segment, piece within it

    struct Ended
    {
        std::string first, tail;
        std::uint64_t length = 0;
        int pieces = 0;
    };

    struct Done
    {
        StoredPiece stored;
        std::uint32_t adler = 1;
        std::uint64_t length = 0;
    };

    void compress (Key key, std::string data, std::string dictionary);
    void deflateAndStore (Key key, const std::string& data, const std::string& dictionary);
    void store (Key key, const DeflatedPiece& piece);
    void segmentEnded (int index, Ended ended);
    void skipEnded (Key& key) const;
    void recycle (std::string& buffer);
    std::string spareBuffer();
    void catchUp();

    juce::OutputStream& scratch;
    WorkerPool& pool;
    const std::size_t pieceBytes;
    const int maxInFlight;

    // Touched by every thread, under `lock`: the ended segments waiting for the ones before them,
    // the last 32 KiB before the next segment to start, pieces in flight, the pieces stored, the
    // scratch stream's position. The scratch stream itself is written under `lock` too.
    mutable std::mutex lock;
    std::condition_variable changed;
    std::map<int, Ended> waiting;
    int nextSegment = 0;
    std::string window;
    int inFlight = 0;
    int handing = 0;                 // first pieces taken from `waiting`, not yet compressed
    std::vector<std::string> spares; // buffers of pieces already compressed, for the next ones
    std::vector<std::unique_ptr<Deflater>> deflaters; // one for each thread that compressed at once
    std::map<Key, Done> done;
    juce::int64 position = 0;
    std::uint32_t checksum = 1;
    std::uint64_t total = 0;
    std::atomic<bool> scratchFailed{false};
    std::size_t parkedBytes = 0; // under `lock`; published in `parked`
    std::atomic<std::size_t> parked{0};

    // The follower, under `lock`: each ended segment's number of pieces, the first piece not yet
    // handed to the follower, whether a thread is copying (only one at a time, outside the lock)
    // and whether a copy failed.
    const InOrderOutput* follower = nullptr;
    std::map<int, int> piecesOf;
    Key nextToFollow{0, 0};
    std::size_t followedCount = 0;
    bool copying = false;
    bool followFailed = false;
};
