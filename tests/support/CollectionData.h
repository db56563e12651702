#pragma once

// Helpers for the data of collection files: a collection file is a value tree in JUCE's binary
// form, compressed with zlib; each patch child holds a "metadata" child with its "name".

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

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

/** The names in the patches' metadata of a collection tree, in order. */
inline juce::StringArray patchNames (const juce::ValueTree& collection)
{
    juce::StringArray names;
    for (const auto& patch : collection)
        names.add (patch.getChildWithName ("metadata").getProperty ("name").toString());
    return names;
}
} // namespace testsupport
