/*
 * Reads bytes from files and streams named by platform path. The stream class keeps its own
 * position and seeks to it before each read, so setPosition only records a number.
 */
#include "dumps/NativeFile.h"

#include <system_error>

namespace nativefile
{
std::filesystem::file_status statusOf (const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::status (path, error);
}

juce::int64 readAtMost (juce::InputStream& in, juce::int64 limit, juce::MemoryBlock& bytes)
{
    constexpr int chunkSize = 64 * 1024;
    // Passing false replaces what `bytes` held instead of appending to it.
    juce::MemoryOutputStream out (bytes, false);
    juce::HeapBlock<char> chunk (chunkSize);
    juce::int64 total = 0;
    while (total <= limit)
    {
        // With a limit of 65536, the first round asks for 65536 bytes and the second for 1; a
        // total of 65537 tells the caller the source is too long.
        const auto wanted = (int)juce::jmin ((juce::int64)chunkSize, limit + 1 - total);
        const auto got = in.read (chunk.get(), wanted);
        if (got <= 0)
            break;
        out.write (chunk.get(), (size_t)got);
        total += got;
    }
    return total;
}

NativeFileInputStream::NativeFileInputStream (const std::filesystem::path& path) : in (path, std::ios::binary)
{
    opened = in.is_open();
    if (opened)
    {
        in.seekg (0, std::ios::end);
        // tellg gives -1 when the seek failed, which counts here as length 0.
        length = juce::jmax ((juce::int64)0, (juce::int64)in.tellg());
        in.seekg (0, std::ios::beg);
        opened = in.good();
    }
}

int NativeFileInputStream::read (void* destBuffer, int maxBytesToRead)
{
    if (!opened || maxBytesToRead <= 0)
        return 0;
    // A read that met the end of the file leaves the fail bit set, and seekg would then do nothing
    // even after a move back.
    in.clear();
    in.seekg (position);
    in.read (static_cast<char*> (destBuffer), maxBytesToRead);
    const auto got = (int)in.gcount();
    position += got;
    return got;
}

bool NativeFileInputStream::setPosition (juce::int64 newPosition)
{
    position = juce::jlimit ((juce::int64)0, length, newPosition);
    return true;
}
} // namespace nativefile
