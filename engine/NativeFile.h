#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <fstream>

/** Files by the names the platform gives them. On Linux a file name is a byte string that need not
    be valid UTF-8 (old archives unpacked with Latin-1 names, such as "B\xf6se.syx"); such a name is
    shown as its Latin-1 reading ("Böse.syx") and found again from it.
*/
namespace nativefile
{
/** The text of a platform path: the UTF-8 reading of each component, or its Latin-1 reading when
    the component's bytes are not valid UTF-8.
*/
juce::String pathText (const std::filesystem::path& path);

/** The platform path of a full path's text: the UTF-8 bytes of every component, or, for a component
    that names nothing so and holds only characters up to U+00FF, its Latin-1 bytes when those name
    an existing entry (the reverse of pathText).
*/
std::filesystem::path nativePath (const juce::String& fullPath);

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
