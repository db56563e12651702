#include "ParallelDeflate.h"

#include <zlib.h>

#include <algorithm>

namespace
{
/** The modulus of Adler-32. */
constexpr std::uint64_t adlerBase = 65521;

/** The last `deflateWindowBytes` of `text`. */
std::string_view windowOf (std::string_view text)
{
    return text.substr (text.size() - std::min (text.size(), deflateWindowBytes));
}

/** The last 32 KiB of `before` followed by `after`. */
std::string windowAfter (const std::string& before, std::string_view after)
{
    if (after.size() >= deflateWindowBytes)
        return std::string (windowOf (after));
    std::string joined (windowOf (before));
    joined.append (after);
    return std::string (windowOf (joined));
}
} // namespace

/** A deflate state of the collection's settings and an output buffer, reset for every piece: a
    ParallelDeflate keeps one for each thread compressing at a time, so that the allocator sees no
    block of half a megabyte come and go for each piece, which with many threads costs page faults
    on every one.
*/
class Deflater
{
public:
    Deflater()
    {
        // Negative window bits: raw deflate, the header and trailer are the caller's.
        ready = deflateInit2 (&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                              Z_DEFAULT_STRATEGY) == Z_OK;
    }

    ~Deflater()
    {
        if (ready)
            deflateEnd (&stream);
    }

    Deflater (const Deflater&) = delete;
    Deflater& operator= (const Deflater&) = delete;

    DeflatedPiece deflate (std::string_view data, std::string_view dictionary, bool last)
    {
        DeflatedPiece piece;
        piece.length = data.size();
        piece.adler = static_cast<std::uint32_t> (adler32 (adler32 (0, nullptr, 0),
                                                           reinterpret_cast<const Bytef*> (data.data()),
                                                           static_cast<uInt> (data.size())));
        if (!ready || deflateReset (&stream) != Z_OK)
            return piece;

        const auto primer = windowOf (dictionary);
        if (!primer.empty())
            deflateSetDictionary (&stream, reinterpret_cast<const Bytef*> (primer.data()),
                                  static_cast<uInt> (primer.size()));

        stream.next_in = reinterpret_cast<Bytef*> (const_cast<char*> (data.data()));
        stream.avail_in = static_cast<uInt> (data.size());
        // The bound covers the data; the flush marker or the final block come on top.
        out.resize (std::max<std::size_t> (out.size(),
                                           deflateBound (&stream, static_cast<uLong> (data.size())) + 16));
        std::size_t used = 0;
        const auto flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;)
        {
            stream.next_out = reinterpret_cast<Bytef*> (&out[used]);
            stream.avail_out = static_cast<uInt> (out.size() - used);
            const auto status = ::deflate (&stream, flush);
            used = out.size() - stream.avail_out;
            const auto complete = last ? status == Z_STREAM_END : stream.avail_out > 0;
            piece.ok = complete && (status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR);
            if (complete || (status != Z_OK && status != Z_BUF_ERROR))
                break;
            out.resize (out.size() * 2);
        }
        piece.bytes.assign (out.data(), used);
        return piece;
    }

private:
    z_stream stream{};
    bool ready = false;
    std::string out;
};

DeflatedPiece deflatePiece (std::string_view data, std::string_view dictionary, bool last)
{
    return Deflater().deflate (data, dictionary, last);
}

std::uint32_t combineAdler (std::uint32_t first, std::uint32_t second, std::uint64_t secondLength)
{
    // The combination depends on the length only modulo the Adler base; passing the remainder keeps
    // it right where z_off_t is 32 bits wide.
    return static_cast<std::uint32_t> (
        adler32_combine (first, second, static_cast<z_off_t> (secondLength % adlerBase)));
}

ParallelDeflate::ParallelDeflate (juce::OutputStream& scratchToUse, WorkerPool& poolToUse,
                                  std::size_t bytesPerPiece)
    : scratch (scratchToUse), pool (poolToUse), pieceBytes (std::max (bytesPerPiece, deflateWindowBytes)),
      // Enough pieces queued to keep every thread busy; more are compressed by their writer.
      maxInFlight (poolToUse.size() + 2)
{
}

ParallelDeflate::~ParallelDeflate()
{
    std::unique_lock<std::mutex> guard (lock);
    changed.wait (guard, [this] { return inFlight == 0 && handing == 0 && !copying; });
}

void ParallelDeflate::follow (const InOrderOutput& followerToUse)
{
    std::lock_guard<std::mutex> guard (lock);
    follower = &followerToUse;
}

std::string ParallelDeflate::finalBlock()
{
    return deflatePiece ({}, {}, true).bytes;
}

void ParallelDeflate::compress (Key key, std::string data, std::string dictionary)
{
    if (failed())
        return;
    {
        std::lock_guard<std::mutex> guard (lock);
        if (inFlight < maxInFlight)
        {
            ++inFlight;
            pool.submitUrgent (
                [this, key, data = std::move (data), dictionary = std::move (dictionary)]() mutable
                {
                    if (!failed())
                        deflateAndStore (key, data, dictionary);
                    std::lock_guard<std::mutex> done (lock);
                    recycle (data);
                    --inFlight;
                    changed.notify_all();
                });
            return;
        }
    }
    // Every thread is busy: the writer compresses the piece itself, which also holds it back.
    deflateAndStore (key, data, dictionary);
    std::lock_guard<std::mutex> guard (lock);
    recycle (data);
}

void ParallelDeflate::deflateAndStore (Key key, const std::string& data, const std::string& dictionary)
{
    std::unique_ptr<Deflater> deflater;
    {
        std::lock_guard<std::mutex> guard (lock);
        if (!deflaters.empty())
        {
            deflater = std::move (deflaters.back());
            deflaters.pop_back();
        }
    }
    if (deflater == nullptr)
        deflater = std::make_unique<Deflater>();
    store (key, deflater->deflate (data, dictionary, false));
    std::lock_guard<std::mutex> guard (lock);
    deflaters.push_back (std::move (deflater));
}

void ParallelDeflate::recycle (std::string& buffer)
{
    if (buffer.capacity() >= pieceBytes && spares.size() < static_cast<std::size_t> (pool.size()))
    {
        buffer.clear();
        spares.push_back (std::move (buffer));
    }
}

std::string ParallelDeflate::spareBuffer()
{
    std::string buffer;
    {
        std::lock_guard<std::mutex> guard (lock);
        if (!spares.empty())
        {
            buffer = std::move (spares.back());
            spares.pop_back();
        }
    }
    buffer.reserve (pieceBytes);
    return buffer;
}

void ParallelDeflate::store (Key key, const DeflatedPiece& piece)
{
    std::unique_lock<std::mutex> guard (lock);
    // A piece zlib could not make fails the collection as a failed write would.
    if (!scratchFailed && (!piece.ok || !scratch.write (piece.bytes.data(), piece.bytes.size())))
        scratchFailed = true;
    done[key] = {{position, static_cast<juce::int64> (piece.bytes.size())}, piece.adler, piece.length};
    position += static_cast<juce::int64> (piece.bytes.size());
    changed.notify_all();
    if (follower != nullptr && key == nextToFollow)
    {
        guard.unlock();
        catchUp();
    }
}

void ParallelDeflate::skipEnded (Key& key) const
{
    for (auto count = piecesOf.find (key.first); count != piecesOf.end() && key.second >= count->second;
         count = piecesOf.find (key.first))
        key = {key.first + 1, 0};
}

void ParallelDeflate::catchUp()
{
    std::unique_lock<std::mutex> guard (lock);
    if (follower == nullptr || copying)
        return; // the thread that is copying looks again before it stops
    copying = true;
    for (;;)
    {
        // The run of stored pieces from the next one to follow, as stretches of the scratch
        // stream, each with its number of pieces.
        std::vector<std::pair<StoredPiece, std::size_t>> run;
        for (auto at = done.find (nextToFollow); at != done.end(); at = done.find (nextToFollow))
        {
            const auto& stored = at->second.stored;
            if (!run.empty() && run.back().first.offset + run.back().first.size == stored.offset)
                run.back().first.size += stored.size, ++run.back().second;
            else
                run.push_back ({stored, 1});
            ++nextToFollow.second;
            skipEnded (nextToFollow);
        }
        if (run.empty() || followFailed || failed())
            break;
        // Written under the lock, like every piece: the run reaches the file before it is read.
        scratch.flush();
        guard.unlock();
        std::size_t copied = 0;
        auto failedCopy = false;
        for (const auto& [stretch, count] : run)
        {
            failedCopy = !follower->copy (stretch.offset, stretch.size, follower->out);
            if (failedCopy)
                break;
            copied += count;
        }
        guard.lock();
        followedCount += copied;
        followFailed = followFailed || failedCopy;
    }
    copying = false;
    changed.notify_all();
}

void ParallelDeflate::segmentEnded (int index, Ended ended)
{
    std::vector<std::pair<int, std::string>> ready; // first pieces with their dictionaries
    std::vector<std::string> firsts;
    {
        std::lock_guard<std::mutex> guard (lock);
        // Held until the segments before it end: only what it uses, not the piece's buffer.
        ended.first.shrink_to_fit();
        ended.tail.shrink_to_fit();
        parkedBytes += ended.first.size() + ended.tail.size();
        piecesOf[index] = ended.pieces;
        skipEnded (nextToFollow); // an empty segment has no piece to wait for
        waiting.emplace (index, std::move (ended));
        // Segments end in any order; each one's first piece starts once all before it have ended.
        for (auto next = waiting.find (nextSegment); next != waiting.end(); next = waiting.find (nextSegment))
        {
            if (!next->second.first.empty())
            {
                ready.emplace_back (nextSegment, window);
                firsts.push_back (std::move (next->second.first));
            }
            window = windowAfter (window, next->second.tail);
            parkedBytes -= next->second.first.size() + next->second.tail.size();
            waiting.erase (next);
            ++nextSegment;
        }
        handing += static_cast<int> (ready.size());
        parked.store (parkedBytes);
    }
    // Compressed outside the lock; `handing` keeps finish() waiting for them meanwhile.
    for (std::size_t i = 0; i < ready.size(); ++i)
    {
        compress ({ready[i].first, 0}, std::move (firsts[i]), std::move (ready[i].second));
        std::lock_guard<std::mutex> guard (lock);
        --handing;
        changed.notify_all();
    }
    // With its number of pieces known, the pieces after the segment may follow now.
    catchUp();
}

bool ParallelDeflate::finish (int segmentCount)
{
    std::unique_lock<std::mutex> guard (lock);
    changed.wait (guard,
                  [&] { return failed() || (nextSegment >= segmentCount && inFlight == 0 && handing == 0); });
    for (const auto& [key, piece] : done)
    {
        checksum = combineAdler (checksum, piece.adler, piece.length);
        total += piece.length;
    }
    if (follower != nullptr)
    {
        // No piece comes any more: what a worker is still copying, then the rest on this thread.
        changed.wait (guard, [this] { return !copying; });
        guard.unlock();
        catchUp();
    }
    return !failed();
}

std::size_t ParallelDeflate::piecesFollowed() const
{
    std::lock_guard<std::mutex> guard (lock);
    return followedCount;
}

std::vector<StoredPiece> ParallelDeflate::pieces() const
{
    std::lock_guard<std::mutex> guard (lock);
    std::vector<StoredPiece> inOrder;
    for (const auto& [key, piece] : done)
        inOrder.push_back (piece.stored);
    return inOrder;
}

ParallelDeflate::Segment::Segment (ParallelDeflate& ownerToUse, int segmentIndex)
    : owner (ownerToUse), index (segmentIndex)
{
}

bool ParallelDeflate::Segment::write (const void* data, std::size_t numBytes)
{
    const auto* bytes = static_cast<const char*> (data);
    while (numBytes > 0)
    {
        if (current.capacity() < owner.pieceBytes)
            current = owner.spareBuffer();
        const auto taken = std::min (numBytes, owner.pieceBytes - current.size());
        current.append (bytes, taken);
        bytes += taken;
        numBytes -= taken;
        length += taken;
        if (current.size() == owner.pieceBytes)
            cutPiece();
    }
    return !owner.failed();
}

void ParallelDeflate::Segment::cutPiece()
{
    std::string data;
    data.swap (current);
    auto dictionary = tail;
    tail = windowAfter (tail, data);
    if (cut++ == 0)
        first = std::move (data); // its dictionary is the data before the segment, not known yet
    else
        owner.compress ({index, cut - 1}, std::move (data), std::move (dictionary));
}

void ParallelDeflate::Segment::end()
{
    if (!current.empty())
        cutPiece();
    Ended ended;
    ended.first = std::move (first);
    ended.tail = tail;
    ended.length = length;
    ended.pieces = cut;
    owner.segmentEnded (index, std::move (ended));
}
