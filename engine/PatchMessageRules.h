#pragma once

#include <cstddef>
#include <cstdint>

/** How a dump is split into SysEx messages, and what the engine's reader and the window's scanner
    each take from them. Both split with forEachSysexMessage; their rules stand here side by side,
    so that a message the scanner lists and the engine does not convert is always one the engine
    gives a reason for.
*/
namespace patchrules
{
/** Calls visit (start, size) for every message of `data`, in order: a message runs from an F0 to
    the first F7 after it, both included, and the next search starts after that F7. Bytes outside
    messages are ignored; an F0 before the F7 starts no message of its own (a cut-off message runs
    into the next one); an F0 without a later F7 ends the walk. Nothing is copied.
*/
template <typename Visitor>
void forEachSysexMessage (const std::uint8_t* data, std::size_t size, Visitor&& visit)
{
    if (data == nullptr)
        return;
    std::size_t pos = 0;
    while (pos < size)
    {
        auto start = pos;
        while (start < size && data[start] != 0xf0)
            ++start;
        auto end = start + 1;
        while (end < size && data[end] != 0xf7)
            ++end;
        if (end >= size)
            return;
        visit (data + start, end - start + 1);
        pos = end + 1;
    }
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

ReaderTakes readerTakes (const std::uint8_t* message, std::size_t size);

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

    /** A patch header of the wrong length (a cut-off single, a multi shorter than its device's):
        counted as damaged, not listed.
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
    device 02 or 04 at least as long as that device's multi, which it cuts to that length.
*/
ScannerListing scannerListing (const std::uint8_t* message, std::size_t size, bool matrixTwelveFile);

/** A message that makes the scanner call a file's singles Matrix-12 singles: at least 6 bytes,
    byte 1 = 10, byte 2 = 04, byte 4 = 01 (bytes 3 and 5 are not looked at).
*/
bool scannerSeesMatrixTwelve (const std::uint8_t* message, std::size_t size);

/** True when the scanner lists the message; the engine keeps the reason of every such message
    it does not convert.
*/
inline bool scannerLists (const std::uint8_t* message, std::size_t size)
{
    return scannerListing (message, size, false).kind != ScannerListing::Kind::none;
}
} // namespace patchrules
