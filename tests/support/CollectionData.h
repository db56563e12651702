#pragma once

// Helpers for the data of collection files: a collection file is a value tree in JUCE's binary
// form, compressed with zlib; each patch child holds a "metadata" child with its "name".

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <zlib.h>

#include <vector>

namespace testsupport
{
/** The bytes compressed as a collection file holds them (zlib at the default level). */
inline juce::MemoryBlock compress (const void* data, size_t size)
{
    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream zip (out, -1);
        zip.write (data, size);
    }
    return out.getMemoryBlock();
}

inline juce::MemoryBlock compress (const juce::MemoryBlock& data)
{
    return compress (data.getData(), data.getSize());
}

/** The data of one zlib stream, inflated by zlib itself; empty when it is not exactly one whole
    stream (bad data, a wrong checksum, bytes after its end).
*/
inline juce::MemoryBlock inflate (const juce::MemoryBlock& compressed)
{
    z_stream stream{};
    if (inflateInit (&stream) != Z_OK)
        return {};
    stream.next_in = (Bytef*)compressed.getData();
    stream.avail_in = (uInt)compressed.getSize();

    juce::MemoryOutputStream out;
    std::vector<Bytef> chunk (65536);
    int status = Z_OK;
    while (status == Z_OK)
    {
        stream.next_out = chunk.data();
        stream.avail_out = (uInt)chunk.size();
        status = inflate (&stream, Z_NO_FLUSH);
        out.write (chunk.data(), chunk.size() - stream.avail_out);
    }
    const auto whole = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd (&stream);
    return whole ? out.getMemoryBlock() : juce::MemoryBlock();
}

/** The names in the patches' metadata of a collection tree, in order. */
inline juce::StringArray patchNames (const juce::ValueTree& collection)
{
    juce::StringArray names;
    for (const auto& patch : collection)
        names.add (patch.getChildWithName ("metadata").getProperty ("name").toString());
    return names;
}
} // namespace testsupport
