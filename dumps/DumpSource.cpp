#include "dumps/DumpSource.h"

#include "dumps/PathNames.h"
#include "dumps/ShownText.h"
#include "files/SystemPath.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#if !JUCE_WINDOWS
#include <sys/stat.h>
#endif

namespace
{
/** The length of the shortest-form UTF-8 sequence starting at `bytes[0]`, or 0 when the bytes there
    are not one: a stray continuation byte, an overlong form (C0, C1, E0 80-9F, F0 80-8F), a
    surrogate (ED A0-BF), a code point beyond U+10FFFF (F4 90-BF, F5-FF) or a sequence cut short.
*/
std::size_t utf8SequenceLength (const unsigned char* bytes, std::size_t available)
{
    const auto lead = bytes[0];
    if (lead < 0x80)
        return 1;

    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf; // the allowed range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0;
        else if (lead == 0xed)
            high = 0x9f;
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f;
    }
    else
        return 0;

    if (length > available || bytes[1] < low || bytes[1] > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((bytes[i] & 0xc0) != 0x80)
            return 0;
    return length;
}

bool isShortestFormUtf8 (const char* bytes, std::size_t size)
{
    const auto* data = reinterpret_cast<const unsigned char*> (bytes);
    for (std::size_t i = 0; i < size;)
    {
        const auto length = utf8SequenceLength (data + i, size - i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

#if !JUCE_WINDOWS
bool entryExists (const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists (std::filesystem::symlink_status (systemPath (path), error));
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

/** The identity of the file at `path`: its device and inode when it can be found (Linux), else (and
    on Windows) its absolute path, upper-cased on Windows, where names are equal ignoring case.
*/
std::string fileIdentity (const std::filesystem::path& path)
{
#if JUCE_WINDOWS
    std::error_code error;
    auto absolute = std::filesystem::absolute (path, error);
    if (error)
        absolute = path;
    return "p:" + pathText (absolute.lexically_normal()).toUpperCase().toStdString();
#else
    struct stat status;
    if (::stat (path.c_str(), &status) == 0)
        return "i:" + std::to_string ((unsigned long long)status.st_dev) + ":" +
               std::to_string ((unsigned long long)status.st_ino);
    std::error_code error;
    auto absolute = std::filesystem::absolute (path, error);
    if (error)
        absolute = path;
    return "p:" + absolute.lexically_normal().native();
#endif
}
} // namespace

juce::String nameText (const char* bytes, std::size_t size)
{
    // No juce::String holds a NUL: it reads as the text "\x00", so that no name is cut short at one.
    constexpr const char* nul = "\\x00";
    juce::String text;
    if (isShortestFormUtf8 (bytes, size))
    {
        for (std::size_t start = 0;;)
        {
            const auto* found = static_cast<const char*> (std::memchr (bytes + start, 0, size - start));
            const auto end = found == nullptr ? size : (std::size_t) (found - bytes);
            text += juce::String::fromUTF8 (bytes + start, (int)(end - start));
            if (found == nullptr)
                return text;
            text += nul;
            start = end + 1;
        }
    }

    text.preallocateBytes (size * 2);
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] == 0)
            text += nul;
        else
            text += juce::String::charToString ((juce::juce_wchar) static_cast<unsigned char> (bytes[i]));
    return text;
}

juce::String pathText (const std::filesystem::path& path)
{
#if JUCE_WINDOWS
    return juce::String (path.wstring().c_str());
#else
    // Component by component, so that a Latin-1 name leaves the UTF-8 names around it as they are.
    const auto& raw = path.native();
    juce::String text;
    std::size_t start = 0;
    while (start <= raw.size())
    {
        auto end = raw.find ('/', start);
        if (end == std::string::npos)
            end = raw.size();
        text << nameText (raw.data() + start, end - start);
        if (end < raw.size())
            text << "/";
        start = end + 1;
    }
    return text;
#endif
}

std::filesystem::path nativePathOf (const juce::String& text)
{
#if JUCE_WINDOWS
    return std::filesystem::path (text.toWideCharPointer());
#else
    const std::filesystem::path direct (text.toStdString());
    if (entryExists (direct))
        return direct;

    // Component by component, so a Latin-1 name below a UTF-8 folder is found as well.
    std::filesystem::path built = text.startsWithChar ('/') ? "/" : "";
    for (const auto& component : juce::StringArray::fromTokens (text, "/", ""))
    {
        if (component.isEmpty())
            continue;
        auto next = built / component.toStdString();
        if (!entryExists (next))
            if (const auto latin = latinOneBytes (component); !latin.empty() && entryExists (built / latin))
                next = built / latin;
        built = next;
    }
    return built;
#endif
}

const DumpSource::Names& DumpSource::none()
{
    static const Names empty;
    return empty;
}

DumpSource::DumpSource (std::filesystem::path pathToUse)
{
    if (pathToUse.empty())
        return;
    auto key = fileIdentity (pathToUse);
    names = std::make_shared<const Names> (Names{std::move (pathToUse), {}, {}, std::move (key)});
}

DumpSource DumpSource::archiveMember (const DumpSource& archive, std::string rawMemberName)
{
    auto text = nameText (rawMemberName);
    return archiveMember (archive, std::move (rawMemberName), std::move (text));
}

DumpSource DumpSource::archiveMember (const DumpSource& archive, std::string rawMemberName,
                                      juce::String memberText)
{
    // A NUL ends no member name in a zip directory's length-counted records, so it can part the two.
    auto key = archive.identity() + '\0' + rawMemberName;
    return DumpSource (std::make_shared<const Names> (
        Names{archive.file(), std::move (rawMemberName), std::move (memberText), std::move (key)}));
}

juce::String DumpSource::fileText() const
{
    return pathText (file());
}

juce::String DumpSource::memberText() const
{
    return held().memberText;
}

juce::String DumpSource::ownFileName() const
{
    return isArchiveMember() ? lastComponent (memberText(), PathSeparators::slash)
                             : lastComponent (fileText(), PathSeparators::platform);
}

juce::String DumpSource::displayName() const
{
    const auto fileName = lastComponent (fileText(), PathSeparators::platform);
    return shownText (isArchiveMember() ? fileName + "/" + memberText() : fileName);
}

juce::String DumpSource::givenName() const
{
    return shownText (isArchiveMember() ? fileText() + "/" + memberText() : fileText());
}

DumpSource givenSource (const std::filesystem::path& path)
{
    std::error_code error;
    if (std::filesystem::exists (std::filesystem::symlink_status (systemPath (path), error)))
        return DumpSource (path);

    // The longest leading part that is an archive, so that a folder named "x.zip" leads on.
    const auto& raw = path.native();
    using Char = std::filesystem::path::value_type;
#if JUCE_WINDOWS
    const Char separators[] = L"\\/";
#else
    const Char separators[] = "/";
#endif
    for (auto end = raw.size(); end > 0;)
    {
        end = raw.find_last_of (separators, end - 1);
        if (end == std::string::npos || end == 0)
            break;
        const std::filesystem::path archive (raw.substr (0, end));
        if (!pathText (archive).endsWithIgnoreCase (".zip") ||
            !std::filesystem::is_regular_file (std::filesystem::status (systemPath (archive), error)))
            continue;

        auto rest = raw.substr (end + 1);
        if (rest.empty())
            break;
        std::replace (rest.begin(), rest.end(), (Char)std::filesystem::path::preferred_separator, (Char)'/');
#if JUCE_WINDOWS
        return DumpSource::archiveMember (DumpSource (archive), std::filesystem::path (rest).u8string());
#else
        return DumpSource::archiveMember (DumpSource (archive), rest);
#endif
    }
    return DumpSource (path);
}

std::vector<std::filesystem::path> nativePathsOf (const juce::StringArray& texts)
{
    std::vector<std::filesystem::path> paths;
    for (const auto& text : texts)
        paths.push_back (nativePathOf (text));
    return paths;
}
