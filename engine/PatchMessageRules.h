#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** How a dump is split into SysEx messages, and what the engine's reader and the window's scanner
    each take from them. Both split with forEachSysexMessage; their rules stand here side by side,
    so that a message the scanner lists and the engine does not convert is always one the engine
    gives a reason for.
*/
namespace patchrules
{
/** One message of a dump as forEachSysexMessage hands it over. */
struct FramedMessage
{
    /** The message's bytes, F0 first, without the real-time bytes that stood inside it. */
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;

    /** True when a new F0 or the end of the data came before the message's F7: it then holds
        every byte from its F0 up to the cut, and no F7.
    */
    bool cut = false;
};

/** Whether a byte is a MIDI real-time message (F8 to FF): one byte that may stand anywhere, inside
    a system-exclusive message too, and belongs to no message.
*/
constexpr bool isRealTimeByte (std::uint8_t byte)
{
    return byte >= 0xf8;
}

/** Calls visit (FramedMessage) for every message of `data`, in order, and returns how many
    real-time bytes were dropped from inside messages.

    An F0 opens a message and the first F7 after it closes it, both included. Real-time bytes
    inside a message are dropped from it and do not end it; every other byte stays part of it.
    A new F0 while a message is open ends the open one as cut and opens the next; so does the end
    of the data. Bytes outside messages, real-time bytes among them, are ignored. A message is
    handed over in place; only one that held real-time bytes is copied (without them) into a
    buffer that lives until visit returns.
*/
template <typename Visitor>
std::size_t forEachSysexMessage (const std::uint8_t* data, std::size_t size, Visitor&& visit)
{
    constexpr std::uint8_t start = 0xf0, end = 0xf7;
    if (data == nullptr)
        return 0;
    std::size_t realTimeBytes = 0;
    std::vector<std::uint8_t> kept;
    std::size_t pos = 0;
    while (pos < size)
    {
        if (data[pos] != start)
        {
            ++pos;
            continue;
        }
        const auto first = pos++;
        std::size_t dropped = 0;
        while (pos < size && data[pos] != end && data[pos] != start)
            dropped += isRealTimeByte (data[pos++]) ? 1 : 0;
        const bool cut = pos == size || data[pos] == start;
        if (!cut)
            ++pos; // the F7 belongs to the message

        FramedMessage message{data + first, pos - first, cut};
        if (dropped > 0)
        {
            kept.clear();
            for (auto i = first; i < pos; ++i)
                if (!isRealTimeByte (data[i]))
                    kept.push_back (data[i]);
            message.bytes = kept.data();
            message.size = kept.size();
            realTimeBytes += dropped;
        }
        visit (message);
    }
    return realTimeBytes;
}

/** The length a multi patch message of this device has: 123 for the Xpander (02), 243 for the
    Matrix-12 (04); 0 for another device.
*/
std::size_t multiLength (std::uint8_t device);

/** What the engine's reader does with one message. */
enum class ReaderTakes
{
    nothing,           ///< not a patch message of an Oberheim: ignored without a word
    single,            ///< F0 10 02|04 01 00, exactly 399 bytes
    multi,             ///< F0 10 02|04 01 01, any length (the multi conversion judges it)
    wrongLengthSingle, ///< F0 10 02|04 01 00 of another length: warned about, skipped
    otherDevice        ///< F0 10 dd 01 00|01 with another device: skipped without a warning
};

/** What the reader does with a message of `size` bytes; `cut` as FramedMessage::cut. A cut single
    is one of the wrong length; a cut multi goes on to the multi conversion, whose length check
    names it; a message cut before its program byte (byte 5) is no patch message.
*/
ReaderTakes readerTakes (const std::uint8_t* message, std::size_t size, bool cut = false);

/** What the scanner does with one message; `matrixTwelveFile` is scannerSeesMatrixTwelve of any
    message of the file.
*/
struct ScannerListing
{
    enum class Kind
    {
        none,
        single,
        multi
    };

    Kind kind = Kind::none;

    /** A patch header of the wrong length (a cut-off single, a multi shorter than its device's)
        or of a cut message: counted as damaged, not listed.
    */
    bool damaged = false;

    bool matrixTwelve = false;

    /** The bytes the entry keeps from F0 on: 399, or the first 123 / 243 of a multi. */
    std::size_t keptSize = 0;

    /** The payload value index of the name's first of 8 characters. */
    int nameOffset = 0;
};

/** The scanner lists a message with at least 6 bytes, byte 1 = 10 and byte 3 = 01 when it is
    a single (byte 4 = 00) of exactly 399 bytes, whatever its device, or a multi (byte 4 = 01) of
    device 02 or 04 at least as long as that device's multi, which it cuts to that length. Such a
    message that was `cut` (FramedMessage::cut) is damaged, however long it is.
*/
ScannerListing scannerListing (const std::uint8_t* message, std::size_t size, bool matrixTwelveFile,
                               bool cut = false);

/** A message that makes the scanner call a file's singles Matrix-12 singles: at least 6 bytes,
    byte 1 = 10, byte 2 = 04, byte 4 = 01 (bytes 3 and 5 are not looked at).
*/
bool scannerSeesMatrixTwelve (const std::uint8_t* message, std::size_t size);

/** True when the scanner lists the message; the engine keeps the reason of every such message
    it does not convert.
*/
inline bool scannerLists (const std::uint8_t* message, std::size_t size, bool cut = false)
{
    return scannerListing (message, size, false, cut).kind != ScannerListing::Kind::none;
}
} // namespace patchrules
