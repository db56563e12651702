#pragma once

// The byte layout of Oberheim patch messages, written out for test fixtures:
//
//   F0 10 device 01 type program  payload...  F7
//
// Each payload value takes two bytes: its low seven bits, then its bit 7 in bit 0.

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace testsupport
{
using Bytes = std::vector<std::uint8_t>;

/** Appends the two payload bytes of one 8-bit value to `bytes`. Negative values are stored as
    two's complement (-1 -> 7F 01); bits above bit 7 are dropped.
*/
inline void appendPayloadValue (Bytes& bytes, int value)
{
    const auto v = value & 0xff;
    bytes.push_back (static_cast<std::uint8_t> (v & 0x7f));
    bytes.push_back (static_cast<std::uint8_t> (v >> 7));
}

/** A patch message: the header F0 10 device 01 type program, the values two bytes each, F7. */
inline Bytes patchMessage (int device, int type, int program, const std::vector<int>& values)
{
    Bytes message{0xf0,
                  0x10,
                  static_cast<std::uint8_t> (device),
                  0x01,
                  static_cast<std::uint8_t> (type),
                  static_cast<std::uint8_t> (program)};
    for (const auto value : values)
        appendPayloadValue (message, value);
    message.push_back (0xf7);
    return message;
}

/** The parts one after another, as a dump file holds its messages. */
inline Bytes concat (std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());
    return all;
}
} // namespace testsupport
