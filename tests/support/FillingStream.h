#pragma once

#include "collection/CollectionWriterParts.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace testsupport
{
/** A stream that takes `capacity` bytes and then refuses every write, like a disk that fills up. */
class FillingStream : public juce::OutputStream
{
public:
    FillingStream (juce::OutputStream& destination, size_t capacity)
        : destination (destination), room (capacity)
    {
    }

    void flush() override { destination.flush(); }
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return destination.getPosition(); }

    bool write (const void* data, size_t numBytes) override
    {
        const auto taken = juce::jmin (numBytes, room);
        room -= taken;
        destination.write (data, taken);
        return taken == numBytes;
    }

private:
    juce::OutputStream& destination;
    size_t room;
};

/** A writer's stream filter that puts a FillingStream of `capacity` bytes before every file. */
inline collectionwriter::CollectionStreamFilter fillsAfter (size_t capacity)
{
    return [capacity] (juce::OutputStream& fileStream) -> std::unique_ptr<juce::OutputStream>
    { return std::make_unique<FillingStream> (fileStream, capacity); };
}
} // namespace testsupport
