/*
 * Rewrites and inspects paths mostly as text, without checking that anything exists at them. Long
 * Windows paths are first made absolute, since the "\\?\" form switches off the system's own
 * resolving; elsewhere paths come back unchanged.
 */
#include "files/SystemPath.h"

#include "files/SystemHeaders.h"

#include <string>
#include <string_view>

std::filesystem::path systemPath (const std::filesystem::path& path)
{
#if defined(_WIN32)
    // Below this a folder's path and any name in it still reach the plain calls.
    constexpr std::size_t plainLimit = 240;
    const auto& given = path.native();
    if (given.size() < plainLimit || given.rfind (L"\\\\?\\", 0) == 0 || given.rfind (L"\\\\.\\", 0) == 0)
        return path;

    // GetFullPathNameW resolves "." and ".." and turns "/" into "\", which the "\\?\" form takes
    // literally.
    std::wstring full (given.size() + MAX_PATH, L'\0');
    // On success the length excludes the final null; when the buffer is too small it is the size
    // needed, including it. Only a smaller length therefore means the path fitted.
    for (;;)
    {
        const auto length = GetFullPathNameW (given.c_str(), (DWORD)full.size(), full.data(), nullptr);
        if (length == 0)
            return path;
        if (length < full.size())
        {
            full.resize (length);
            break;
        }
        full.resize (length + 1);
    }
    if (full.rfind (L"\\\\?\\", 0) == 0 || full.rfind (L"\\\\.\\", 0) == 0)
        return full;
    // A share's two leading backslashes are replaced: "\\server\share" becomes
    // "\\?\UNC\server\share".
    if (full.rfind (L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr (2);
    return L"\\\\?\\" + full;
#else
    return path;
#endif
}

std::filesystem::path folderOf (const std::filesystem::path& file)
{
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path (".");
}

bool namesAStream (const std::filesystem::path& path)
{
#if defined(_WIN32)
    std::wstring_view rest (path.native());
    if (rest.rfind (L"\\\\?\\", 0) == 0 || rest.rfind (L"\\\\.\\", 0) == 0)
        rest.remove_prefix (4);
    // Setting bit 0x20 folds case, so "C:" and "c:" are both skipped. "C:\a.txt:s" leaves
    // "\a.txt:s", whose colon marks a stream.
    if (rest.size() >= 2 && rest[1] == L':' && (rest[0] | 0x20) >= L'a' && (rest[0] | 0x20) <= L'z')
        rest.remove_prefix (2);
    return rest.find (L':') != std::wstring_view::npos;
#else
    (void)path;
    return false;
#endif
}
