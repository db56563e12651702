/*
 * Lists single folders and walks folder trees through the platform's own calls, with one branch
 * for Windows and one for POSIX. The walk keeps a stack of folders still to do: it takes one,
 * finds its identity, skips it if that identity was met before, then lists it, handing out files
 * and stacking subfolders. A folder that fails is reported with the system's reason and the walk
 * goes on with the rest.
 */
#include "files/FolderWalk.h"

#include "files/SystemPath.h"
#include "files/SystemReason.h"

#include <set>
#include <string>

#include "files/SystemHeaders.h"

namespace files
{
namespace
{
/** The identity of the folder at `path` (empty when it cannot be examined; `error` then holds
    the system's code).
*/
std::string folderIdentity (const std::filesystem::path& path, int& error)
{
#if defined(_WIN32)
    // Opening a folder with CreateFileW requires FILE_FLAG_BACKUP_SEMANTICS. A link is followed
    // here, so the handle, and with it the identity, belongs to the folder it leads to.
    const auto handle = CreateFileW (systemPath (path).c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return error = lastSystemError(), std::string();
    BY_HANDLE_FILE_INFORMATION info{};
    const auto known = GetFileInformationByHandle (handle, &info);
    // Read before CloseHandle, which may replace the thread's last error.
    error = known ? 0 : lastSystemError();
    CloseHandle (handle);
    if (!known)
        return {};
    // The colon keeps the pairs apart: volume 1 with index 23 gives "1:23", volume 12 with index 3
    // gives "12:3".
    return std::to_string (info.dwVolumeSerialNumber) + ":" +
           std::to_string (((std::uint64_t)info.nFileIndexHigh << 32) | info.nFileIndexLow);
#else
    struct stat info
    {
    };
    if (::stat (path.c_str(), &info) != 0)
        return error = errno, std::string();
    error = 0;
    return std::to_string ((unsigned long long)info.st_dev) + ":" +
           std::to_string ((unsigned long long)info.st_ino);
#endif
}
} // namespace

FolderListing listFolder (const std::filesystem::path& folder)
{
    FolderListing listing;
#if defined(_WIN32)
    WIN32_FIND_DATAW found{};
    auto pattern = systemPath (folder).native();
    while (!pattern.empty() && (pattern.back() == L'\\' || pattern.back() == L'/'))
        pattern.pop_back();
    // "C:" alone is the working folder of drive C, "C:*" its entries; "C:\" is the root.
    pattern += pattern.empty() || pattern.back() == L':' ? L"*" : L"\\*";
    if (pattern == L"*" && !folder.native().empty())
        pattern = L"\\*";
    const auto search = FindFirstFileW (pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
    {
        const auto error = lastSystemError();
        // An empty drive's root has not even "." to give.
        if (error != ERROR_FILE_NOT_FOUND)
            listing.failure = systemReason (error);
        return listing;
    }
    // The search has already delivered its first entry, so the body runs before FindNextFileW is
    // asked for another.
    do
    {
        const std::wstring name (found.cFileName);
        if (name == L"." || name == L"..")
            continue;
        // A link to a folder (a symbolic link or junction) carries the folder's attribute too.
        listing.entries.push_back ({folder / name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW (search, &found));
    // FindNextFileW returns false both at the end and on failure; only this code tells them apart,
    // and it must be taken before FindClose.
    const auto error = lastSystemError();
    FindClose (search);
    if (error != ERROR_NO_MORE_FILES)
        listing.failure = systemReason (error);
#else
    const auto descriptor = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    auto* stream = descriptor >= 0 ? fdopendir (descriptor) : nullptr;
    if (stream == nullptr)
    {
        // The reason is taken before close, which may change errno.
        listing.failure = systemReason (errno);
        if (descriptor >= 0)
            ::close (descriptor);
        return listing;
    }
    for (;;)
    {
        // At the end of the folder readdir returns null and leaves errno alone, so a value left
        // from earlier would look like a failure.
        errno = 0;
        const auto* entry = readdir (stream);
        if (entry == nullptr)
        {
            if (errno != 0)
                listing.failure = systemReason (errno);
            break;
        }
        const std::string name (entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat info
        {
        };
        // What the name leads to: a link to a folder is walked as the folder.
        const auto isFolder = fstatat (descriptor, entry->d_name, &info, 0) == 0 && S_ISDIR (info.st_mode);
        // When fstatat fails, as on a dangling link, isFolder is false and walkFolder passes the
        // entry to visit.
        listing.entries.push_back ({folder / name, isFolder});
    }
    // Closes the descriptor as well, which the stream took over in fdopendir.
    closedir (stream);
#endif
    return listing;
}

void walkFolder (const std::filesystem::path& folder, bool recursive, const EntryVisitor& visit,
                 const RefusalVisitor& refused)
{
    std::set<std::string> visited;
    std::vector<std::filesystem::path> pending{folder};
    while (!pending.empty())
    {
        const auto current = pending.back();
        pending.pop_back();

        int error = 0;
        const auto identity = folderIdentity (current, error);
        if (identity.empty())
        {
            refused (current, systemReason (error));
            continue;
        }
        if (!visited.insert (identity).second)
            continue;

        const auto listing = listFolder (current);
        for (const auto& entry : listing.entries)
        {
            if (!entry.isFolder)
                visit (entry.path);
            else if (recursive)
                pending.push_back (entry.path);
        }
        // A listing that broke off midway has its entries handled first, so one folder can yield
        // visits and a refusal.
        if (listing.failure.isNotEmpty())
            refused (current, listing.failure);
    }
}
} // namespace files
