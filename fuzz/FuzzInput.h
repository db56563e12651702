#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzinput
{
using Bytes = std::vector<std::uint8_t>;

/** A fuzz input read byte by byte as a recipe; past its end every byte is 0. */
struct Input
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;

    bool empty() const { return pos >= size; }
    std::uint8_t byte() { return pos < size ? data[pos++] : 0; }
    Bytes take (std::size_t count)
    {
        count = std::min (count, size - std::min (pos, size));
        Bytes bytes (data + pos, data + pos + count);
        pos += count;
        return bytes;
    }
};

/** An Oberheim dump message of `length` bytes in all: F0 10 dd 01 tt pp (device, type, program),
    data bytes made from `fill`, F7.
*/
inline Bytes oberheimMessage (std::uint8_t device, std::uint8_t type, std::uint8_t program, std::uint8_t fill,
                              std::size_t length)
{
    Bytes message{0xF0, 0x10, device, 0x01, type, program};
    for (std::size_t i = message.size(); i + 1 < length; ++i)
        message.push_back ((std::uint8_t) ((fill * 7u + i * (fill | 1u) + i / 9) & 0x7F));
    message.push_back (0xF7);
    return message;
}
} // namespace fuzzinput
