#include "engine/PatchMessageRules.h"

#include "engine/MultiPatchConversion.h"
#include "engine/SysexReader.h"

namespace patchrules
{
namespace
{
constexpr int singleNameOffset = 188;

bool isKnownDevice (std::uint8_t device)
{
    return device == sysex::xpanderDevice || device == sysex::matrixTwelveDevice;
}
} // namespace

std::size_t multiLength (std::uint8_t device)
{
    return isKnownDevice (device) ? (std::size_t)multiPatchFormatOfDevice (device).requiredLength : 0;
}

// The engine's reader: bytes 0-4 F0 10 dd 01 tt decide, and only a single's length is judged here.
ReaderTakes readerTakes (const std::uint8_t* m, std::size_t size, bool cut)
{
    if (size < 5 || (cut && size <= sysex::programOffset) || m[0] != sysex::startByte ||
        m[1] != sysex::oberheimId || m[3] != sysex::dumpOpcode ||
        (m[4] != sysex::singlePatchType && m[4] != sysex::multiPatchType))
        return ReaderTakes::nothing;
    if (!isKnownDevice (m[2]))
        return ReaderTakes::otherDevice;
    if (m[4] == sysex::multiPatchType)
        return ReaderTakes::multi;
    // A message ends at its first F7, so only a message of exactly 399 bytes has one at byte 398;
    // a cut one has none.
    return size >= sysex::singlePatchLength && m[sysex::singlePatchLength - 1] == sysex::endByte
               ? ReaderTakes::single
               : ReaderTakes::wrongLengthSingle;
}

// The scanner: at least six bytes with bytes 1 and 3 = 10 and 01; a single's device plays no part.
ScannerListing scannerListing (const std::uint8_t* m, std::size_t size, bool matrixTwelveFile, bool cut)
{
    ScannerListing listing;
    if (size < sysex::payloadOffset || m[1] != sysex::oberheimId || m[3] != sysex::dumpOpcode)
        return listing;

    if (m[4] == sysex::singlePatchType)
    {
        if (size < sysex::singlePatchLength || m[sysex::singlePatchLength - 1] != sysex::endByte)
        {
            listing.damaged = true;
            return listing;
        }
        listing.kind = ScannerListing::Kind::single;
        listing.matrixTwelve = matrixTwelveFile;
        listing.keptSize = sysex::singlePatchLength;
        listing.nameOffset = singleNameOffset;
    }
    else if (m[4] == sysex::multiPatchType && isKnownDevice (m[2]))
    {
        const auto& format = multiPatchFormatOfDevice (m[2]);
        if (cut || size < (std::size_t)format.requiredLength)
        {
            listing.damaged = true;
            return listing;
        }
        listing.kind = ScannerListing::Kind::multi;
        listing.matrixTwelve = m[2] == sysex::matrixTwelveDevice;
        listing.keptSize = (std::size_t)format.requiredLength;
        listing.nameOffset = format.name;
    }
    return listing;
}

bool scannerSeesMatrixTwelve (const std::uint8_t* m, std::size_t size)
{
    return size >= sysex::payloadOffset && m[1] == sysex::oberheimId && m[2] == sysex::matrixTwelveDevice &&
           m[4] == sysex::multiPatchType;
}
} // namespace patchrules
