/*
 * Opens a path once and puts every later question to the resulting handle, so the size, time,
 * identity and bytes all belong to one file even if the path is renamed or replaced meanwhile. A
 * constructor ends either with status ok and a live handle, or with another status and the handle
 * closed; the read methods rely on this and test the status alone. Each platform supplies a
 * readSome that may deliver fewer bytes than asked, and readAt and readAtMost loop over it. Both
 * pass explicit offsets, so they depend on no current file position.
 */
#include "files/RegularFile.h"
#include "files/SystemPath.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "files/SystemHeaders.h"

namespace
{
constexpr std::size_t chunkSize = 64 * 1024;

#if !defined(_WIN32)
int openForReading (const char* path)
{
    // A signal can interrupt the open before it finishes; that says nothing about the file, so it
    // is tried again.
    int fd;
    do
        fd = ::open (path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}
#endif
} // namespace

#if defined(_WIN32)
RegularFile::RegularFile (const std::filesystem::path& path)
{
    const auto reached = systemPath (path);
    const auto h =
        CreateFileW (reached.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
    {
        const auto error = GetLastError();
        // A folder is refused by CreateFileW without the backup flag.
        const auto attributes = GetFileAttributesW (reached.c_str());
        const bool folder =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // The folder test comes first because a folder's refusal arrives as an access error, which
        // would otherwise count as unreadable. A file that another process holds without sharing
        // stays unreadable.
        openStatus = folder || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                             error == ERROR_INVALID_NAME
                         ? Status::notFound
                         : Status::unreadable;
        return;
    }
    native = h;

    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType (h) != FILE_TYPE_DISK)
        openStatus = Status::notRegular;
    else if (!GetFileInformationByHandle (h, &info))
        openStatus = Status::unreadable;
    else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        openStatus = Status::notFound;
    else
        openStatus = Status::ok;

    // Closing resets native, so the destructor's own close then does nothing.
    if (openStatus != Status::ok)
    {
        close();
        return;
    }
    // The size comes in two 32-bit halves: high 1 and low 5 give 4294967301. Widening before the
    // shift keeps the high half from being lost.
    length = (std::int64_t) (((std::uint64_t)info.nFileSizeHigh << 32) | info.nFileSizeLow);
    modifiedTime = (std::int64_t) (((std::uint64_t)info.ftLastWriteTime.dwHighDateTime << 32) |
                                   info.ftLastWriteTime.dwLowDateTime);
    fileIdentity = std::to_string (info.dwVolumeSerialNumber) + ":" +
                   std::to_string (((std::uint64_t)info.nFileIndexHigh << 32) | info.nFileIndexLow);
}

long long RegularFile::readSome (std::int64_t offset, void* buffer, std::size_t size) const
{
    // The offset travels in two halves as well: 5368709120 (5 GiB) becomes OffsetHigh 1 and Offset
    // 1073741824.
    OVERLAPPED at{};
    at.Offset = (DWORD)((std::uint64_t)offset & 0xffffffffu);
    at.OffsetHigh = (DWORD)((std::uint64_t)offset >> 32);
    DWORD got = 0;
    // ReadFile counts in 32 bits, so a request of exactly 4 GiB would wrap to 0 and look like the
    // end of the file. Capping it at 1 GiB gives a short read instead, which the callers continue.
    const auto wanted = (DWORD)std::min (size, (std::size_t)0x40000000);
    // With an explicit offset, reading at the end is reported as an error; it is turned into the 0
    // that the callers expect there.
    if (!ReadFile (native, buffer, wanted, &got, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return (long long)got;
}

void RegularFile::close()
{
    if (native != closed)
        CloseHandle (native);
    native = closed;
}

#else
RegularFile::RegularFile (const std::filesystem::path& path)
{
    native = openForReading (path.c_str());
    if (native < 0)
    {
        // errno is read before any other call can overwrite it. A path that cannot lead to a file,
        // such as a loop of links or an overlong name, counts as nothing there.
        openStatus = errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == ELOOP
                         ? Status::notFound
                     : errno == EISDIR ? Status::notFound
                                       : Status::unreadable;
        return;
    }

    struct stat info
    {
    };
    if (fstat (native, &info) != 0)
        openStatus = Status::unreadable;
    else if (S_ISDIR (info.st_mode))
        openStatus = Status::notFound;
    else if (!S_ISREG (info.st_mode))
        openStatus = Status::notRegular;
    else
        openStatus = Status::ok;

    if (openStatus != Status::ok)
    {
        close();
        return;
    }

    // Regular files never block; clearing the flag keeps the reads plain ones all the same.
    const auto flags = fcntl (native, F_GETFL);
    if (flags >= 0)
        fcntl (native, F_SETFL, flags & ~O_NONBLOCK);

    length = (std::int64_t)info.st_size;
    // Seconds are scaled before the remainder is added: 2 s and 5 ns give 2000000005.
    modifiedTime = (std::int64_t)info.st_mtim.tv_sec * 1000000000 + (std::int64_t)info.st_mtim.tv_nsec;
    fileIdentity = std::to_string ((unsigned long long)info.st_dev) + ":" +
                   std::to_string ((unsigned long long)info.st_ino);
}

long long RegularFile::readSome (std::int64_t offset, void* buffer, std::size_t size) const
{
    ssize_t got;
    do
        got = pread (native, buffer, size, (off_t)offset);
    while (got < 0 && errno == EINTR);
    return (long long)got;
}

void RegularFile::close()
{
    if (native != closed)
        ::close (native);
    native = closed;
}

#endif

RegularFile::RegularFile (RegularFile&& other) noexcept
    : openStatus (other.openStatus), length (other.length), modifiedTime (other.modifiedTime),
      fileIdentity (std::move (other.fileIdentity)), native (std::exchange (other.native, closed))
{
    // The source keeps its old size and time, but its status makes both read methods refuse and
    // its handle now belongs to this object.
    other.openStatus = Status::notFound;
}

RegularFile& RegularFile::operator= (RegularFile&& other) noexcept
{
    // Without this test, moving an object onto itself would close the very handle it is meant to
    // keep.
    if (this != &other)
    {
        close();
        openStatus = std::exchange (other.openStatus, Status::notFound);
        length = other.length;
        modifiedTime = other.modifiedTime;
        fileIdentity = std::move (other.fileIdentity);
        native = std::exchange (other.native, closed);
    }
    return *this;
}

RegularFile::~RegularFile()
{
    close();
}

// Short reads are joined: for 100 bytes, a read of 60 is followed by one for the other 40 at
// offset + 60. When it returns false, the front of the buffer may already be overwritten. A size
// of 0 succeeds without touching the file.
bool RegularFile::readAt (std::int64_t offset, void* buffer, std::size_t size) const
{
    if (!isOpen() || offset < 0)
        return false;
    auto* out = static_cast<char*> (buffer);
    while (size > 0)
    {
        const auto got = readSome (offset, out, size);
        if (got <= 0)
            return false;
        out += got;
        offset += got;
        size -= (std::size_t)got;
    }
    return true;
}

// Success does not mean the file fits: the caller must compare bytes.size() with the limit. With a
// limit of 100000, a longer file is asked for 65536 and then 34465 bytes, ending at 100001; one of
// exactly 100000 gets a last request for 1 byte, which returns 0.
bool RegularFile::readAtMost (std::int64_t limit, std::vector<std::uint8_t>& bytes) const
{
    bytes.clear();
    if (!isOpen())
        return false;
    bytes.reserve ((std::size_t)std::min (length, limit) + 1);
    std::int64_t total = 0;
    while (total <= limit)
    {
        const auto wanted = (std::size_t)std::min ((std::int64_t)chunkSize, limit + 1 - total);
        // The vector grows before the read, to give it room, and is cut back afterwards to what
        // arrived, so no padding zeros remain after a short read or at the end.
        bytes.resize ((std::size_t)total + wanted);
        const auto got = readSome (total, bytes.data() + total, wanted);
        if (got < 0)
        {
            bytes.clear();
            return false;
        }
        bytes.resize ((std::size_t) (total + got));
        if (got == 0)
            break;
        total += got;
    }
    return true;
}
