#include "CollectionFile.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace collectionfile
{
namespace
{
namespace fs = std::filesystem;

constexpr size_t bufferSize = 0x8000;

std::atomic<TemporaryFileHook> temporaryFileHook{nullptr};

void tellHook (const fs::path& path, bool exists)
{
    if (const auto hook = temporaryFileHook.load())
        hook (path, exists);
}

int lastSystemError()
{
#if JUCE_WINDOWS
    return (int)GetLastError();
#else
    return errno;
#endif
}

fs::path nativePath (const juce::File& file)
{
    return fs::u8path (file.getFullPathName().toStdString());
}

int currentProcessId()
{
#if JUCE_WINDOWS
    return (int)GetCurrentProcessId();
#else
    return (int)getpid();
#endif
}

/** False only when no process `pid` runs (one of another user counts as running). */
bool processRuns (long long pid)
{
    if (pid <= 0 || pid > 0x7fffffff)
        return false;
#if JUCE_WINDOWS
    const auto process = OpenProcess (PROCESS_QUERY_LIMITED_INFORMATION, FALSE, (DWORD)pid);
    if (process == nullptr)
        return GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const auto running = !GetExitCodeProcess (process, &code) || code == STILL_ACTIVE;
    CloseHandle (process);
    return running;
#else
    return kill ((pid_t)pid, 0) == 0 || errno != ESRCH;
#endif
}

/** The name of this process's `n`th file of `kind` for `targetName`: ".NAME.PID.N.KIND". */
std::string ownFileName (const std::string& targetName, int n, const char* kind)
{
    return "." + targetName + "." + std::to_string (currentProcessId()) + "." + std::to_string (n) + "." +
           kind;
}

/** The process id in `name` when it is one of ours for `targetName` (".NAME.PID.N.partial" or
    ".NAME.PID.N.pieces"), else -1.
*/
long long ownerOf (const std::string& name, const std::string& targetName)
{
    const auto prefix = "." + targetName + ".";
    if (name.size() <= prefix.size() || name.compare (0, prefix.size(), prefix) != 0)
        return -1;
    const auto rest = name.substr (prefix.size());
    const auto firstDot = rest.find ('.');
    const auto secondDot = firstDot == std::string::npos ? firstDot : rest.find ('.', firstDot + 1);
    if (secondDot == std::string::npos)
        return -1;
    const auto pid = rest.substr (0, firstDot), n = rest.substr (firstDot + 1, secondDot - firstDot - 1);
    const auto kind = rest.substr (secondDot + 1);
    const auto digits = [] (const std::string& s)
    { return !s.empty() && s.size() <= 10 && s.find_first_not_of ("0123456789") == std::string::npos; };
    if (!digits (pid) || !digits (n) || (kind != "partial" && kind != "pieces"))
        return -1;
    return std::stoll (pid);
}

/** Removes the temporary and scratch files of `target` that writes killed outright left in its
    folder: those whose process no longer runs. Files of running processes and anything else stay.
*/
void removeLeftovers (const juce::File& target)
{
    const auto targetName = target.getFileName().toStdString();
    std::error_code error;
    for (fs::directory_iterator it (nativePath (target.getParentDirectory()), error), end;
         !error && it != end; it.increment (error))
    {
        const auto owner = ownerOf (it->path().filename().u8string(), targetName);
        std::error_code ignored;
        if (owner >= 0 && owner != currentProcessId() && !processRuns (owner) &&
            fs::is_regular_file (fs::symlink_status (it->path(), ignored)))
            fs::remove (it->path(), ignored);
    }
}

/** A file opened with the platform's own calls, so that every failure keeps the system's reason.
    One thread writes; others may read what is written meanwhile (readAt), and the first failure of
    any of them is kept.
*/
class NativeFile
{
public:
    NativeFile() = default;
    ~NativeFile() { close(); }
    NativeFile (const NativeFile&) = delete;
    NativeFile& operator= (const NativeFile&) = delete;

#if JUCE_WINDOWS
    bool isOpen() const
    {
        return handle != INVALID_HANDLE_VALUE;
    }

    /** Creates a new file; `flags` as CreateFileW takes them. */
    bool create (const fs::path& path, DWORD access, DWORD share, DWORD flags)
    {
        handle = CreateFileW (path.c_str(), access, share, nullptr, CREATE_NEW, flags, nullptr);
        return isOpen() || fail();
    }
#else
    bool isOpen() const
    {
        return fd >= 0;
    }

    /** Takes over an open descriptor; -1 records errno as the failure. */
    bool adopt (int descriptor)
    {
        fd = descriptor;
        return isOpen() || fail();
    }
#endif

    bool writeAll (const char* data, size_t size)
    {
        while (size > 0)
        {
#if JUCE_WINDOWS
            // At the end of what is written, not at the file pointer, which a read at an offset
            // moves.
            OVERLAPPED at{};
            at.Offset = (DWORD)(bytesWritten & 0xffffffff);
            at.OffsetHigh = (DWORD)(bytesWritten >> 32);
            DWORD written = 0;
            const auto chunk = (DWORD)std::min<size_t> (size, 1u << 30);
            if (!WriteFile (handle, data, chunk, &written, &at) || written == 0)
                return fail();
#else
            const auto written = ::write (fd, data, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return written < 0 ? fail() : fail (ENOSPC);
#endif
            data += written;
            size -= (size_t)written;
            bytesWritten += written;
        }
#if !JUCE_WINDOWS
        // A file that is to be synced starts reaching the disk while the rest is still written,
        // so that sync() waits for its last few MiB only.
        if (syncsLater && bytesWritten - writtenBack >= writeBehindBytes)
        {
            ::sync_file_range (fd, writtenBack, bytesWritten - writtenBack, SYNC_FILE_RANGE_WRITE);
            writtenBack = bytesWritten;
        }
#endif
        return true;
    }

    /** Reads up to `size` bytes at `offset`; the number read, or -1. */
    juce::int64 readAt (juce::int64 offset, char* data, size_t size)
    {
#if JUCE_WINDOWS
        OVERLAPPED at{};
        at.Offset = (DWORD)(offset & 0xffffffff);
        at.OffsetHigh = (DWORD)(offset >> 32);
        DWORD got = 0;
        if (!ReadFile (handle, data, (DWORD)std::min<size_t> (size, 1u << 30), &got, &at))
            return GetLastError() == ERROR_HANDLE_EOF ? 0 : (fail(), -1);
        return got;
#else
        for (;;)
        {
            const auto got = ::pread (fd, data, size, (off_t)offset);
            if (got >= 0)
                return got;
            if (errno != EINTR)
                return fail(), -1;
        }
#endif
    }

    /** Makes `size` bytes at `offset` a hole: the file system frees the whole blocks among them
        and zeroes the rest; the bytes around them stay as they are. Linux only; elsewhere, and
        where the file system cannot, the bytes stay until the file is closed.
    */
    void release (juce::int64 offset, juce::int64 size)
    {
#if JUCE_LINUX
        if (punchesHoles && ::fallocate (fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, offset, size) != 0)
            punchesHoles = false;
#else
        juce::ignoreUnused (offset, size);
#endif
    }

    bool sync()
    {
#if JUCE_WINDOWS
        return FlushFileBuffers (handle) || fail();
#else
        return ::fsync (fd) == 0 || fail();
#endif
    }

    void close()
    {
#if JUCE_WINDOWS
        if (isOpen())
            CloseHandle (handle);
        handle = INVALID_HANDLE_VALUE;
#else
        if (isOpen())
            ::close (fd);
        fd = -1;
#endif
    }

    /** Records the system's latest error (or `code`) as the failure unless one is recorded; false. */
    bool fail (int code = 0)
    {
        auto none = 0;
        error.compare_exchange_strong (none, code != 0 ? code : lastSystemError());
        return false;
    }

    /** The first failure's error code; 0 when none. */
    std::atomic<int> error{0};

    /** Set for a file that sync() is called on once it is written. */
    bool syncsLater = false;

private:
#if JUCE_WINDOWS
    HANDLE handle = INVALID_HANDLE_VALUE;
    juce::int64 bytesWritten = 0;
#else
    static constexpr off_t writeBehindBytes = 4 << 20;
    int fd = -1;
    off_t bytesWritten = 0, writtenBack = 0;
    std::atomic<bool> punchesHoles{true};
#endif
};

/** Buffered writing into a NativeFile; after the first failed write every later one fails too. */
class NativeFileOutput : public juce::OutputStream
{
public:
    explicit NativeFileOutput (NativeFile& fileToUse) : file (fileToUse) { buffer.reserve (bufferSize); }

    void flush() override { drain(); }
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return position; }

    bool write (const void* data, size_t size) override
    {
        if (failed || !file.isOpen())
            return false;
        const auto* bytes = static_cast<const char*> (data);
        if (buffer.size() + size > bufferSize && !drain())
            return false;
        if (size >= bufferSize)
            failed = !file.writeAll (bytes, size);
        else
            buffer.insert (buffer.end(), bytes, bytes + size);
        position += (juce::int64)size;
        return !failed;
    }

    /** Writes the buffer out; false once any write failed. */
    bool drain()
    {
        if (!failed && !buffer.empty() && file.isOpen())
            failed = !file.writeAll (buffer.data(), buffer.size());
        buffer.clear();
        return !failed && file.isOpen();
    }

    bool hasFailed() const { return failed; }

private:
    NativeFile& file;
    std::vector<char> buffer;
    juce::int64 position = 0;
    bool failed = false;
};

/** Copies `size` bytes at `offset` of `file` into `out`; false when reading or writing failed. */
bool copyOut (NativeFile& file, juce::int64 offset, juce::int64 size, juce::OutputStream& out)
{
    std::vector<char> buffer ((size_t)juce::jlimit<juce::int64> (0, 1 << 20, size));
    while (size > 0)
    {
        const auto got = file.readAt (offset, buffer.data(),
                                      (size_t)std::min<juce::int64> (size, (juce::int64)buffer.size()));
        if (got <= 0 || !out.write (buffer.data(), (size_t)got))
            return false;
        offset += got;
        size -= got;
    }
    return true;
}

#if !JUCE_WINDOWS
/** Opens a new file that has no name, in `folder`; -1 with errno set when it cannot. */
int openNameless (const fs::path& folder, const std::string& targetName)
{
#ifdef O_TMPFILE
    const auto fd = ::open (folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
#endif
    // A file system without nameless files: the name lasts only until the unlink below.
    for (int n = 0;; ++n)
    {
        const auto path = folder / ownFileName (targetName, n, "pieces");
        const auto named = ::open (path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (named >= 0)
        {
            ::unlink (path.c_str());
            return named;
        }
        if (errno != EEXIST || n >= 1000)
            return -1;
    }
}
#endif
} // namespace

juce::String systemReason (int code)
{
#if JUCE_WINDOWS
    // The texts the other systems give, for the two a user can act on.
    if (code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT)
        return "Permission denied";
    if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL)
        return "No space left on device";
    wchar_t* buffer = nullptr;
    const auto length = FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, (DWORD)code, 0, (LPWSTR)&buffer, 0, nullptr);
    auto text = length > 0 ? juce::String (buffer, (size_t)length).trim() : "error " + juce::String (code);
    LocalFree (buffer);
#else
    auto text = juce::String (std::strerror (code)).trim();
#endif
    return text.endsWithChar ('.') ? text.dropLastCharacters (1) : text;
}

//==============================================================================
struct ScratchFile::Parts
{
    NativeFile file;
    NativeFileOutput out{file};
};

ScratchFile::ScratchFile (const juce::File& besideFile) : parts (std::make_unique<Parts>())
{
#if JUCE_WINDOWS
    for (int n = 0; n < 1000; ++n)
    {
        const auto path = nativePath (besideFile.getParentDirectory()) /
                          fs::u8path (ownFileName (besideFile.getFileName().toStdString(), n, "pieces"));
        parts->file.error = 0;
        if (parts->file.create (path, GENERIC_READ | GENERIC_WRITE, 0,
                                FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY |
                                    FILE_FLAG_DELETE_ON_CLOSE) ||
            parts->file.error != ERROR_FILE_EXISTS)
            break;
    }
#else
    parts->file.adopt (
        openNameless (nativePath (besideFile.getParentDirectory()), besideFile.getFileName().toStdString()));
#endif
}

ScratchFile::~ScratchFile() = default;

void ScratchFile::close()
{
    parts->file.close();
}

bool ScratchFile::openedOk() const
{
    return parts->file.isOpen();
}

juce::OutputStream& ScratchFile::output()
{
    return parts->out;
}

bool ScratchFile::failed() const
{
    return !parts->file.isOpen() || parts->out.hasFailed();
}

juce::String ScratchFile::failure() const
{
    return parts->file.error != 0 ? systemReason (parts->file.error) : juce::String();
}

bool ScratchFile::copyTo (juce::int64 offset, juce::int64 size, juce::OutputStream& out)
{
    return copyOut (parts->file, offset, size, out);
}

void ScratchFile::release (juce::int64 offset, juce::int64 size)
{
    parts->file.release (offset, size);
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

ReplacingFile::ReplacingFile (const juce::File& target) : parts (std::make_unique<Parts>())
{
    parts->file.syncsLater = true;
    removeLeftovers (target);
    parts->target = nativePath (target);
    const auto folder = nativePath (target.getParentDirectory());
    const auto targetName = target.getFileName().toStdString();
    for (int n = 0; n < 1000 && !parts->file.isOpen(); ++n)
    {
        // Told before it exists, so that no moment passes with the file there and nobody knowing.
        parts->temporary = folder / fs::u8path (ownFileName (targetName, n, "partial"));
        tellHook (parts->temporary, true);
        parts->file.error = 0;
#if JUCE_WINDOWS
        // Shared for deletion, so that an interrupted command can remove it while it is open.
        parts->file.create (parts->temporary, GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_DELETE, FILE_ATTRIBUTE_NORMAL);
        const auto taken = parts->file.error == ERROR_FILE_EXISTS;
#else
        parts->file.adopt (::open (parts->temporary.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666));
        const auto taken = parts->file.error == EEXIST;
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
    parts->file.close();

#if JUCE_WINDOWS
    if (!MoveFileExW (parts->temporary.c_str(), parts->target.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return parts->file.fail();
#else
    if (::rename (parts->temporary.c_str(), parts->target.c_str()) != 0)
        return parts->file.fail();

    // The rename itself reaches the disk only with the folder. A folder that cannot be synced
    // (some file systems refuse) leaves the file in place all the same.
    const auto folder = ::open (parts->target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
} // namespace collectionfile
