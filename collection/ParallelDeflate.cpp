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
} // namespace

DeflatedPiece deflatePiece (std::string_view data, std::string_view dictionary, bool last)
{
    DeflatedPiece piece;
    piece.length = data.size();
    piece.adler = static_cast<std::uint32_t> (adler32 (adler32 (0, nullptr, 0),
                                                       reinterpret_cast<const Bytef*> (data.data()),
                                                       static_cast<uInt> (data.size())));

    z_stream stream{};
    // Negative window bits: raw deflate, the header and trailer are the caller's.
    if (deflateInit2 (&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return piece;

    const auto primer = windowOf (dictionary);
    if (!primer.empty())
        deflateSetDictionary (&stream, reinterpret_cast<const Bytef*> (primer.data()),
                              static_cast<uInt> (primer.size()));

    stream.next_in = reinterpret_cast<Bytef*> (const_cast<char*> (data.data()));
    stream.avail_in = static_cast<uInt> (data.size());
    // The bound covers the data; the flush marker or the final block come on top.
    piece.bytes.resize (deflateBound (&stream, static_cast<uLong> (data.size())) + 16);
    std::size_t used = 0;
    const auto flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;)
    {
        stream.next_out = reinterpret_cast<Bytef*> (&piece.bytes[used]);
        stream.avail_out = static_cast<uInt> (piece.bytes.size() - used);
        const auto status = deflate (&stream, flush);
        used = piece.bytes.size() - stream.avail_out;
        const auto done = last ? status == Z_STREAM_END : stream.avail_out > 0;
        if (done || (status != Z_OK && status != Z_BUF_ERROR))
            break;
        piece.bytes.resize (piece.bytes.size() * 2);
    }
    piece.bytes.resize (used);
    deflateEnd (&stream);
    return piece;
}

std::uint32_t combineAdler (std::uint32_t first, std::uint32_t second, std::uint64_t secondLength)
{
    // The combination depends on the length only modulo the Adler base; passing the remainder keeps
    // it right where z_off_t is 32 bits wide.
    return static_cast<std::uint32_t> (
        adler32_combine (first, second, static_cast<z_off_t> (secondLength % adlerBase)));
}

ParallelDeflater::ParallelDeflater (juce::OutputStream& destinationToUse, WorkerPool& poolToUse,
                                    std::size_t bytesPerPiece)
    : destination (destinationToUse), pool (poolToUse),
      pieceBytes (std::max (bytesPerPiece, deflateWindowBytes)),
      // Enough pieces to keep every thread busy while finished ones wait for their turn.
      maxInFlight (2 * poolToUse.size() + 2)
{
    current.reserve (pieceBytes);
}

ParallelDeflater::~ParallelDeflater()
{
    cancel();
    waitUntilInFlightBelow (1);
}

void ParallelDeflater::cancel()
{
    writeFailed = true;
    changed.notify_all();
}

bool ParallelDeflater::write (const void* data, std::size_t numBytes)
{
    const auto* bytes = static_cast<const char*> (data);
    while (numBytes > 0 && !failed())
    {
        const auto taken = std::min (numBytes, pieceBytes - current.size());
        current.append (bytes, taken);
        bytes += taken;
        numBytes -= taken;
        written += taken;
        if (current.size() == pieceBytes)
            startPiece (false);
    }
    return !failed();
}

bool ParallelDeflater::finish()
{
    startPiece (true);
    waitUntilInFlightBelow (1);
    return !failed();
}

void ParallelDeflater::waitUntilInFlightBelow (int count)
{
    std::unique_lock<std::mutex> guard (lock);
    changed.wait (guard, [&] { return inFlight < count; });
}

void ParallelDeflater::startPiece (bool last)
{
    {
        // Pieces dropped after a failure still leave the pool; wait for them only to bound memory.
        std::unique_lock<std::mutex> guard (lock);
        changed.wait (guard, [this] { return inFlight < maxInFlight; });
        ++inFlight;
    }

    std::string data;
    data.swap (current);
    current.reserve (pieceBytes);

    // The piece's dictionary is the window before it; the window after it ends with its own data.
    std::string dictionary = window;
    if (data.size() >= deflateWindowBytes)
        window.assign (windowOf (data));
    else
        window = std::string (windowOf (window + data));

    const auto index = started++;
    pool.submit ([this, index, last, data = std::move (data), dictionary = std::move (dictionary)]
                 { store (index, failed() ? DeflatedPiece{} : deflatePiece (data, dictionary, last)); });
}

void ParallelDeflater::store (int index, DeflatedPiece piece)
{
    std::lock_guard<std::mutex> guard (lock);
    waiting.emplace (index, std::move (piece));
    // Whichever thread finishes the next piece in order writes it and every one after it that is done.
    for (auto next = waiting.find (nextToWrite); next != waiting.end(); next = waiting.find (nextToWrite))
    {
        auto& ready = next->second;
        if (!failed())
        {
            if (!destination.write (ready.bytes.data(), ready.bytes.size()))
                writeFailed = true;
            checksum = combineAdler (checksum, ready.adler, ready.length);
        }
        waiting.erase (next);
        ++nextToWrite;
        --inFlight;
    }
    changed.notify_all();
}
