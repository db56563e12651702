#pragma once

#include "support/SysexBytes.h"
#include "support/TempDir.h"

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <vector>

// Builders of Oberheim patch messages and dump files for the collection tests: a test names only
// the bytes that matter, the rest of the payload is zero.
namespace sysex
{
using testsupport::Bytes;
using testsupport::concat;

constexpr juce::uint8 xpander = 0x02;
constexpr juce::uint8 matrixTwelve = 0x04;

/** A patch message: F0 10 device 01 type program, the values two bytes each (low seven bits,
    then bit 7), F7.
*/
inline Bytes makeMessage (juce::uint8 device, juce::uint8 type, juce::uint8 program,
                          const std::vector<int>& values)
{
    return testsupport::patchMessage (device, type, program, values);
}

/** Payload values with `name` (up to eight codes) at `offset`, padded with zero values. */
inline std::vector<int> valuesWithName (int count, int offset, const std::vector<int>& name)
{
    std::vector<int> values ((size_t)count, 0);
    for (size_t i = 0; i < name.size() && i < 8; ++i)
        values[(size_t)offset + i] = name[i];
    return values;
}

inline std::vector<int> codes (const char* text)
{
    std::vector<int> result;
    for (auto* c = text; *c != 0; ++c)
        result.push_back ((juce::uint8)*c);
    return result;
}

/** A 399-byte single patch message. */
inline Bytes makeSingle (juce::uint8 program, const std::vector<int>& name, juce::uint8 device = xpander)
{
    return makeMessage (device, 0x00, program, valuesWithName (196, 188, name));
}

inline Bytes makeSingle (juce::uint8 program, const char* name, juce::uint8 device = xpander)
{
    return makeSingle (program, codes (name), device);
}

/** A multi patch message: 123 bytes for the Xpander, 243 for the Matrix-12. */
inline Bytes makeMulti (juce::uint8 device, juce::uint8 program, const char* name)
{
    const auto matrix = device == matrixTwelve;
    return makeMessage (device, 0x01, program,
                        valuesWithName (matrix ? 118 : 58, matrix ? 110 : 50, codes (name)));
}

/** The message with `extra` zero bytes inserted before its F7 (a negative count removes bytes). */
inline Bytes resized (Bytes message, int extra)
{
    const auto f7 = message.back();
    message.pop_back();
    message.resize ((size_t)((int)message.size() + extra), 0);
    message.push_back (f7);
    return message;
}

inline juce::MemoryBlock block (const Bytes& bytes)
{
    return juce::MemoryBlock (bytes.data(), bytes.size());
}

inline juce::File writeFile (const juce::File& file, const Bytes& bytes)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.data(), bytes.size()); // deletes the file when there are no bytes
    if (bytes.empty())
        file.create();
    return file;
}

using testsupport::TempDir;
} // namespace sysex
