#pragma once

// Builders for engine test fixtures: SysEx messages made from payload values, so a test shows
// only the values that matter; and the reader's failure texts the tests expect.

#include "engine/SysexReader.h"

#include "support/SysexBytes.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace enginetest
{
/** The failure text of a file without any F0 byte. */
inline const std::string noStartByteText =
    "no SysEx message found (no F0 start byte): not an Oberheim patch file";

/** The failure text of a file whose messages hold no single or multi patch. */
inline const std::string noPatchText =
    "no Xpander/Matrix-12 single or multi patch found in file.\n"
    "       expected F0 10 02|04 01 00 (single) and/or F0 10 02|04 01 01 (multi)";

/** A message of exactly the given bytes. */
inline SysexMessage makeMessage (std::initializer_list<int> bytes)
{
    SysexMessage message;
    for (auto b : bytes)
        message.push_back (static_cast<std::uint8_t> (b));
    return message;
}

inline SysexMessage makeMessage (const std::vector<int>& bytes)
{
    SysexMessage message;
    for (auto b : bytes)
        message.push_back (static_cast<std::uint8_t> (b));
    return message;
}

using testsupport::appendPayloadValue;
using testsupport::concat;

/** The payload bytes of the given values, two bytes per value. */
inline SysexMessage encodePayload (const std::vector<int>& values)
{
    SysexMessage bytes;
    for (auto v : values)
        appendPayloadValue (bytes, v);
    return bytes;
}

/** F0 10 device 01 type program, the payload of values, F7. */
inline SysexMessage makePatchMessage (int type, const std::vector<int>& values, int program, int device)
{
    return testsupport::patchMessage (device, type, program, values);
}

/** 196 zero values with the name field (values 188-195) set from text, padded with blanks. */
inline std::vector<int> singleValues (const std::string& name = {})
{
    std::vector<int> values (sysex::singlePatchValueCount, 0);
    for (int i = 0; i < 8; ++i)
        values[188 + (size_t)i] = i < (int)name.size() ? (unsigned char)name[(size_t)i] : ' ';
    return values;
}

/** A single patch message (399 bytes when values holds 196 values). */
inline SysexMessage makeSingleMessage (const std::vector<int>& values, int program = 0,
                                       int device = sysex::xpanderDevice)
{
    return makePatchMessage (sysex::singlePatchType, values, program, device);
}

/** A single patch of zero values with a name, the shortest way to a valid single. */
inline SysexMessage makeNamedSingle (const std::string& name, int program = 0,
                                     int device = sysex::xpanderDevice)
{
    return makeSingleMessage (singleValues (name), program, device);
}

/** A multi patch message: 58 values make an Xpander multi (123 bytes), 118 a Matrix-12 multi
    (243 bytes) with device 04. */
inline SysexMessage makeMultiMessage (const std::vector<int>& values, int program = 0,
                                      int device = sysex::xpanderDevice)
{
    return makePatchMessage (sysex::multiPatchType, values, program, device);
}
} // namespace enginetest
