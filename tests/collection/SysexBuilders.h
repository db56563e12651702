#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <vector>

// Builders of Oberheim patch messages and dump files for the collection tests: a test names only
// the bytes that matter, the rest of the payload is zero.
namespace sysex
{
using Bytes = std::vector<juce::uint8>;

constexpr juce::uint8 xpander = 0x02;
constexpr juce::uint8 matrixTwelve = 0x04;

/** A patch message: F0 10 device 01 type program, the values two bytes each (low seven bits,
    then bit 7), F7.
*/
inline Bytes makeMessage (juce::uint8 device, juce::uint8 type, juce::uint8 program,
                          const std::vector<int>& values)
{
    Bytes message{0xf0, 0x10, device, 0x01, type, program};
    for (const auto value : values)
    {
        message.push_back ((juce::uint8) (value & 0x7f));
        message.push_back ((juce::uint8) ((value >> 7) & 1));
    }
    message.push_back (0xf7);
    return message;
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

inline Bytes concat (std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());
    return all;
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

/** A fresh directory under the system's temporary folder, removed with the object. The random part
    of its name keeps test processes that run at the same time apart.
*/
struct TempDir
{
    TempDir()
        : dir (juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile (
                       "quorvell-test-" +
                           juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()),
                       ""))
    {
        dir.createDirectory();
    }
    ~TempDir() { dir.deleteRecursively(); }

    juce::File file (const juce::String& relativePath) const { return dir.getChildFile (relativePath); }

    juce::File dir;
};
} // namespace sysex
