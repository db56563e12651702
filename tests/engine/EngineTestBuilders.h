#pragma once

// Builders for engine test fixtures: SysEx messages made from payload values, so a test shows
// only the values that matter.

#include "engine/SysexReader.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace enginetest
{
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

/** The two payload bytes of one 8-bit value: low seven bits, then bit 7 in bit 0. Negative values
    are stored as two's complement (-1 -> 255). */
inline void appendPayloadValue (SysexMessage& message, int value)
{
    const auto v = value & 0xff;
    message.push_back (static_cast<std::uint8_t> (v & 0x7f));
    message.push_back (static_cast<std::uint8_t> (v >> 7));
}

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
    SysexMessage message{sysex::startByte,
                         sysex::oberheimId,
                         static_cast<std::uint8_t> (device),
                         sysex::dumpOpcode,
                         static_cast<std::uint8_t> (type),
                         static_cast<std::uint8_t> (program)};
    for (auto v : values)
        appendPayloadValue (message, v);
    message.push_back (sysex::endByte);
    return message;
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

/** The concatenation of messages and loose bytes, as a file holds them. */
inline std::vector<std::uint8_t> concat (std::initializer_list<SysexMessage> parts)
{
    std::vector<std::uint8_t> bytes;
    for (auto& part : parts)
        bytes.insert (bytes.end(), part.begin(), part.end());
    return bytes;
}
} // namespace enginetest
