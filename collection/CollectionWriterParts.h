#pragma once

#include <juce_core/juce_core.h>

// Pieces the streamed writer and the plain reference writer share: the root's texts, the rules for
// the output path, and a stream that remembers failed writes.
namespace collectionwriter
{
constexpr const char* collectionType = "VELKOR_COLLECTION";
constexpr const char* instrumentName = "Quorvell";

/** The index of the last path separator of either kind ('\\' or '/'), or -1. */
inline int lastSeparatorIndex (const juce::String& path)
{
    return juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
}

/** The text after the last path separator; the whole path when it has none. */
inline juce::String fileNameOf (const juce::String& path)
{
    return path.substring (lastSeparatorIndex (path) + 1);
}

/** True when the last "." of `path` comes after its last separator. */
inline bool hasExtension (const juce::String& path)
{
    return path.lastIndexOfChar ('.') > lastSeparatorIndex (path);
}

/** Passes everything on to the destination and remembers whether any write into it failed: the
    compressor and the tree writers above it do not report failed writes themselves.
*/
class CheckedOutputStream : public juce::OutputStream
{
public:
    explicit CheckedOutputStream (juce::OutputStream& destinationToUse) : destination (destinationToUse) {}

    bool failed() const { return writeFailed; }

    void flush() override { destination.flush(); }
    bool setPosition (juce::int64 newPosition) override { return destination.setPosition (newPosition); }
    juce::int64 getPosition() override { return destination.getPosition(); }

    bool write (const void* data, size_t numBytes) override
    {
        if (writeFailed)
            return false;
        writeFailed = !destination.write (data, numBytes);
        return !writeFailed;
    }

private:
    juce::OutputStream& destination;
    bool writeFailed = false;
};
} // namespace collectionwriter
