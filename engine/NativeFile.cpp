/*
 * Converts between juce strings and filesystem paths, and reads files as streams of bytes. Outside
 * Windows a file name may be stored as UTF-8 or Latin-1, so pathText decides by the bytes of each
 * component, while nativePath looks on disk for the form that exists. The stream takes its length
 * once on opening and keeps its own position, which read and setPosition share.
 */
#include "engine/NativeFile.h"

#include <system_error>

namespace nativefile
{
juce::String pathText (const std::filesystem::path& path)
{
#if JUCE_WINDOWS
    return juce::String (path.wstring().c_str());
#else
    // Component by component, so that a Latin-1 name leaves the UTF-8 names around it as they are.
    const auto& raw = path.native();
    juce::String text;
    std::size_t start = 0;
    // The end itself is included, so a path ending in "/" yields one last empty component. For
    // "a/b", start goes 0, 2, 4 and the loop ends.
    while (start <= raw.size())
    {
        auto end = raw.find ('/', start);
        if (end == std::string::npos)
            end = raw.size();
        const auto* part = raw.data() + start;
        const auto length = (int)(end - start);
        if (juce::CharPointer_UTF8::isValidString (part, length))
            text << juce::String::fromUTF8 (part, length);
        else
            for (int i = 0; i < length; ++i)
                text << juce::String::charToString ((juce::juce_wchar) static_cast<unsigned char> (part[i]));
        if (end < raw.size())
            text << "/";
        start = end + 1;
    }
    return text;
#endif
}

namespace
{
#if !JUCE_WINDOWS
bool entryExists (const std::filesystem::path& path)
{
    // symlink_status does not follow links, so a dangling link still counts as an entry. With the
    // error code, a failure is not thrown.
    std::error_code error;
    return std::filesystem::exists (std::filesystem::symlink_status (path, error));
}

/** The Latin-1 bytes of `text`, or an empty string when it holds a character beyond U+00FF or none
    beyond U+007F (then the UTF-8 bytes are the same).
*/
std::string latinOneBytes (const juce::String& text)
{
    std::string bytes;
    bool beyondAscii = false;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c > 0xff)
            return {};
        beyondAscii = beyondAscii || c > 0x7f;
        bytes += static_cast<char> (c);
    }
    return beyondAscii ? bytes : std::string();
}
#endif
} // namespace

std::filesystem::path nativePath (const juce::String& fullPath)
{
#if JUCE_WINDOWS
    return std::filesystem::path (fullPath.toWideCharPointer());
#else
    const std::filesystem::path direct (fullPath.toStdString());
    if (entryExists (direct))
        return direct;

    // Component by component, so a Latin-1 name below a UTF-8 folder is found as well.
    std::filesystem::path built = fullPath.startsWithChar ('/') ? "/" : "";
    for (const auto& component : juce::StringArray::fromTokens (fullPath, "/", ""))
    {
        if (component.isEmpty())
            continue;
        auto next = built / component.toStdString();
        // UTF-8 wins when both forms exist. When neither does, the UTF-8 form stays, so a path to
        // a file not yet created still comes out whole.
        if (!entryExists (next))
            if (const auto latin = latinOneBytes (component); !latin.empty() && entryExists (built / latin))
                next = built / latin;
        built = next;
    }
    return built;
#endif
}

std::filesystem::file_status statusOf (const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::status (path, error);
}

juce::int64 readAtMost (juce::InputStream& in, juce::int64 limit, juce::MemoryBlock& bytes)
{
    constexpr int chunkSize = 64 * 1024;
    juce::MemoryOutputStream out (bytes, false);
    juce::HeapBlock<char> chunk (chunkSize);
    juce::int64 total = 0;
    while (total <= limit)
    {
        // Reads up to one byte past the limit, so a result above limit tells the caller that the
        // input is longer. With limit 10 and 50 bytes of input, 11 are stored and returned.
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
        // tellg gives -1 after a failed seek; the length then becomes 0 and the good() check below
        // marks the stream as not opened.
        length = juce::jmax ((juce::int64)0, (juce::int64)in.tellg());
        in.seekg (0, std::ios::beg);
        opened = in.good();
    }
}

int NativeFileInputStream::read (void* destBuffer, int maxBytesToRead)
{
    if (!opened || maxBytesToRead <= 0)
        return 0;
    // A read that ran into the end leaves the fail bit set, which would make the seek and all
    // later reads fail. The seek is needed because setPosition changes only the member.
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
