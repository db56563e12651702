#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <fstream>

/** Files by the paths the platform gives them (see DumpSource.h for their texts). */
namespace nativefile
{
/** What a path names, following symbolic links; never throws. */
std::filesystem::file_status statusOf (const std::filesystem::path& path);

/** Reads `in` into `bytes` until it ends or has given one byte more than `limit`, so that a source
    that claims one size and gives more (a growing file, a zip member that inflates beyond its
    record) is judged by what it gives. Returns the number of bytes read.
*/
juce::int64 readAtMost (juce::InputStream& in, juce::int64 limit, juce::MemoryBlock& bytes);

/** A juce::InputStream over a file opened by its platform path, for readers that take a stream
    (such as juce::ZipFile). openedOk is false when the file could not be opened.
*/
class NativeFileInputStream : public juce::InputStream
{
public:
    explicit NativeFileInputStream (const std::filesystem::path& path);

    bool openedOk() const { return opened; }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    std::ifstream in;
    bool opened = false;
    juce::int64 length = 0;
    juce::int64 position = 0;
};
} // namespace nativefile
