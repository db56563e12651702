#include "files/ReplacingFile.h"

#include "files/FolderWalk.h"
#include "files/NativeFile.h"
#include "files/SystemPath.h"
#include "files/SystemReason.h"
#include "files/TemporaryNames.h"

#include <atomic>

#include "files/SystemHeaders.h"

namespace files
{
namespace
{
namespace fs = std::filesystem;

std::atomic<TemporaryFileHook> temporaryFileHook{nullptr};

void tellHook (const fs::path& path, bool exists)
{
    if (const auto hook = temporaryFileHook.load())
        hook (path, exists);
}

#if !defined(_WIN32)
/** True when the name `path` still leads to the open file `fd` (no other file took the name). */
bool nameLeadsTo (const fs::path& path, int fd)
{
    struct stat opened
    {
    }, named{};
    return fstat (fd, &opened) == 0 && lstat (path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
           named.st_ino == opened.st_ino;
}
#endif

/** Removes `path` when no write owns it any more; nothing otherwise. */
void removeIfOwnerGone (const fs::path& path)
{
#if defined(_WIN32)
    // A write keeps its file open until it is renamed or removed: an exclusive open succeeds only
    // when nobody has it open. Only a regular file is removed, never a link or what it names.
    const auto handle = CreateFileW (systemPath (path).c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (GetFileInformationByHandle (handle, &info) &&
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0)
        SetFileInformationByHandle (handle, FileDispositionInfo, &disposition, sizeof (disposition));
    CloseHandle (handle);
#else
    const auto fd = ::open (path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened
    {
    };
    // The lock of a live write anywhere (another PID namespace, another machine on a shared file
    // system) refuses this one; a write that finds its new file locked by a clean-up takes another
    // name. The name must still lead to the file locked here.
    if (fstat (fd, &opened) == 0 && S_ISREG (opened.st_mode) && flock (fd, LOCK_EX | LOCK_NB) == 0 &&
        nameLeadsTo (path, fd))
        ::unlink (path.c_str());
    ::close (fd);
#endif
}

#if !defined(_WIN32)
/** Locks the new file `fd` at `path` for this write; false when a clean-up of leftovers took it
    between its creation and the lock (it holds the lock, or has removed the name already), and the
    write must take another name. A file system without locks gives them to nobody: true.
*/
bool ownNewFile (int fd, const fs::path& path)
{
    if (flock (fd, LOCK_EX | LOCK_NB) != 0)
        return errno != EWOULDBLOCK && errno != EINTR;
    return nameLeadsTo (path, fd);
}
#endif
} // namespace

fs::path writtenThrough (const fs::path& file)
{
    std::error_code error;
    if (file.empty() || !fs::is_symlink (fs::symlink_status (systemPath (file), error)))
        return file;
    const auto linked = fs::read_symlink (systemPath (file), error);
    if (error || linked.empty())
        return file;
    return linked.is_absolute() ? linked : (folderOf (file) / linked).lexically_normal();
}

juce::String whyNotReplaceable (const fs::path& target)
{
    std::error_code error;
    const auto status = fs::status (systemPath (target), error);
    if (fs::is_directory (status))
        return "Is a directory";
    if (!fs::exists (status))
        return {};
    if (!fs::is_regular_file (status))
        return "not a regular file";
#if defined(_WIN32)
    const auto attributes = GetFileAttributesW (systemPath (target).c_str());
    const auto writable =
        attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0;
#else
    const auto writable = ::access (target.c_str(), W_OK) == 0;
#endif
    return writable ? juce::String() : juce::String ("Permission denied");
}

void removeLeftovers (const fs::path& target)
{
    const auto targetName = target.filename();
    for (const auto& entry : listFolder (folderOf (target)).entries)
        if (!entry.isFolder && isTemporaryNameOf (entry.path.filename(), targetName))
            removeIfOwnerGone (entry.path);
}

//==============================================================================
struct ReplacingFile::Parts
{
    fs::path target, temporary;
    NativeFile file;
    NativeFileOutput out{file};
    bool created = false;
    bool committed = false;
};

ReplacingFile::ReplacingFile (const fs::path& target) : parts (std::make_unique<Parts>())
{
    parts->file.syncsLater = true;
    removeLeftovers (target);
    parts->target = systemPath (target);
    const auto folder = folderOf (target);
    const auto targetName = target.filename();
    for (int n = 0; n < temporaryNamesToTry && !parts->file.isOpen(); ++n)
    {
        // Told before it exists, so that no moment passes with the file there and nobody knowing.
        parts->temporary = systemPath (folder / temporaryName (targetName, n, "partial"));
        tellHook (parts->temporary, true);
        parts->file.error = 0;
#if defined(_WIN32)
        // Shared for deletion, so that an interrupted command can remove it while it is open; no
        // other process can open it exclusively meanwhile, which is what keeps a clean-up away.
        parts->file.create (parts->temporary, GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_DELETE, FILE_ATTRIBUTE_NORMAL);
        const auto taken = parts->file.error == ERROR_FILE_EXISTS;
#else
        parts->file.adopt (::open (parts->temporary.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666));
        auto taken = parts->file.error == EEXIST;
        // The lock is held until the file is closed.
        if (parts->file.isOpen() && !ownNewFile (parts->file.descriptor(), parts->temporary))
        {
            parts->file.close();
            taken = true;
        }
#endif
        if (!parts->file.isOpen())
            tellHook (parts->temporary, false);
        if (!taken)
            break;
    }
    parts->created = parts->file.isOpen();
}

ReplacingFile::~ReplacingFile()
{
    parts->file.close();
    if (!parts->created || parts->committed)
        return;
    std::error_code ignored;
    fs::remove (parts->temporary, ignored);
    tellHook (parts->temporary, false);
}

bool ReplacingFile::openedOk() const
{
    return parts->file.isOpen();
}

juce::OutputStream& ReplacingFile::output()
{
    return parts->out;
}

bool ReplacingFile::copyTo (juce::int64 offset, juce::int64 size, juce::OutputStream& out)
{
    return parts->out.drain() && copyOut (parts->file, offset, size, out);
}

bool ReplacingFile::commit()
{
    if (!parts->out.drain() || !parts->file.sync())
        return false;
#if defined(_WIN32)
    parts->file.close();
    if (!MoveFileExW (parts->temporary.c_str(), parts->target.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return parts->file.fail();
#else
    // Renamed while still locked, so that no clean-up can take it between the close and the rename.
    if (::rename (parts->temporary.c_str(), parts->target.c_str()) != 0)
    {
        parts->file.fail();
        parts->file.close();
        return false;
    }
    parts->file.close();

    // The rename itself reaches the disk only with the folder. A folder that cannot be synced
    // (some file systems refuse) leaves the file in place all the same.
    const auto folder = ::open (folderOf (parts->target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0)
    {
        ::fsync (folder);
        ::close (folder);
    }
#endif
    parts->committed = true;
    tellHook (parts->temporary, false);
    return true;
}

juce::String ReplacingFile::failure() const
{
    return parts->file.error != 0 ? systemReason (parts->file.error) : juce::String();
}

void setTemporaryFileHook (TemporaryFileHook hook)
{
    temporaryFileHook = hook;
}
} // namespace files
