/*
 * Wraps a system file handle or descriptor for appending, reading at an offset, punching holes and
 * syncing, and puts a buffered JUCE stream on top. Failed calls go through fail(), which stores
 * one error code and returns false so that callers can return it directly. The stream collects
 * small writes and passes them on when the buffer would overflow, so drain() or flush() must run
 * before the file is synced or closed.
 */
#include "files/NativeFile.h"

#include "files/SystemPath.h"
#include "files/SystemReason.h"

#include <algorithm>

#include "files/SystemHeaders.h"

namespace files
{
namespace
{
constexpr size_t bufferSize = 0x8000;
} // namespace

#if defined(_WIN32)
bool NativeFile::isOpen() const
{
    return handle != INVALID_HANDLE_VALUE;
}

bool NativeFile::create (const std::filesystem::path& path, unsigned long access, unsigned long share,
                         unsigned long flags)
{
    handle = CreateFileW (systemPath (path).c_str(), access, share, nullptr, CREATE_NEW, flags, nullptr);
    return isOpen() || fail();
}
#else
bool NativeFile::isOpen() const
{
    return fd >= 0;
}

bool NativeFile::adopt (int descriptor)
{
    fd = descriptor;
    return isOpen() || fail();
}
#endif

bool NativeFile::writeAll (const char* data, size_t size)
{
    while (size > 0)
    {
#if defined(_WIN32)
        // At the end of what is written, not at the file pointer, which a read at an offset
        // moves.
        OVERLAPPED at{};
        // The 64-bit offset is split into two halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
        at.Offset = (DWORD)(bytesWritten & 0xffffffff);
        at.OffsetHigh = (DWORD)(bytesWritten >> 32);
        DWORD written = 0;
        // WriteFile takes a 32-bit length, so larger data goes out in pieces of at most 1 GiB, one
        // for each turn of the loop.
        const auto chunk = (DWORD)std::min<size_t> (size, 1u << 30);
        if (!WriteFile (handle, data, chunk, &written, &at) || written == 0)
            return fail();
#else
        const auto written = ::write (fd, data, size);
        // A signal interrupted the call before anything was written, so the same bytes are tried
        // again.
        if (written < 0 && errno == EINTR)
            continue;
        // A write that returns 0 sets no errno, so a full disk is recorded explicitly.
        if (written <= 0)
            return written < 0 ? fail() : fail (ENOSPC);
#endif
        data += written;
        size -= (size_t)written;
        bytesWritten += written;
    }
#if !defined(_WIN32)
    // A file that is to be synced starts reaching the disk while the rest is still written,
    // so that sync() waits for its last few MiB only.
    if (syncsLater && bytesWritten - writtenBack >= writeBehindBytes)
    {
        ::sync_file_range (fd, writtenBack, bytesWritten - writtenBack, SYNC_FILE_RANGE_WRITE);
        // Advances whatever sync_file_range returned: the call only gives the disk a head start,
        // and sync() still does the real flush.
        writtenBack = bytesWritten;
    }
#endif
    return true;
}

juce::int64 NativeFile::readAt (juce::int64 offset, char* data, size_t size)
{
#if defined(_WIN32)
    OVERLAPPED at{};
    at.Offset = (DWORD)(offset & 0xffffffff);
    at.OffsetHigh = (DWORD)(offset >> 32);
    DWORD got = 0;
    // Reading past the end is an error on Windows but 0 bytes from pread; both are reported as 0
    // here.
    if (!ReadFile (handle, data, (DWORD)std::min<size_t> (size, 1u << 30), &got, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : (fail(), -1);
    return got;
#else
    for (;;)
    {
        // pread leaves the descriptor's position alone, so a reader does not disturb where the
        // writer appends.
        const auto got = ::pread (fd, data, size, (off_t)offset);
        if (got >= 0)
            return got;
        if (errno != EINTR)
            return fail(), -1;
    }
#endif
}

void NativeFile::release (juce::int64 offset, juce::int64 size)
{
#if defined(__linux__)
    // After the first refusal no further hole is tried. The refusal is not recorded in error,
    // since the data itself is intact.
    if (punchesHoles && ::fallocate (fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, offset, size) != 0)
        punchesHoles = false;
#else
    juce::ignoreUnused (offset, size);
#endif
}

bool NativeFile::sync()
{
#if defined(_WIN32)
    return FlushFileBuffers (handle) || fail();
#else
    return ::fsync (fd) == 0 || fail();
#endif
}

void NativeFile::close()
{
#if defined(_WIN32)
    if (isOpen())
        CloseHandle (handle);
    handle = INVALID_HANDLE_VALUE;
#else
    if (isOpen())
        ::close (fd);
    // Resetting the descriptor makes a second close, such as the destructor's, do nothing.
    fd = -1;
#endif
}

bool NativeFile::fail (int code)
{
    auto none = 0;
    // The exchange succeeds only while error is still 0, so when several threads fail, the first
    // code stays.
    error.compare_exchange_strong (none, code != 0 ? code : lastSystemError());
    return false;
}

//==============================================================================
NativeFileOutput::NativeFileOutput (NativeFile& fileToUse) : file (fileToUse)
{
    buffer.reserve (bufferSize);
}

bool NativeFileOutput::write (const void* data, size_t size)
{
    if (failed || !file.isOpen())
        return false;
    const auto* bytes = static_cast<const char*> (data);
    // With 30000 bytes waiting, 5000 more would exceed 32768, so the 30000 are written first and
    // the 5000 then start an empty buffer. This keeps the bytes in order.
    if (buffer.size() + size > bufferSize && !drain())
        return false;
    // Data this large skips the buffer, which is empty here: anything waiting in it would have
    // forced the drain above.
    if (size >= bufferSize)
        failed = !file.writeAll (bytes, size);
    else
        buffer.insert (buffer.end(), bytes, bytes + size);
    position += (juce::int64)size;
    return !failed;
}

bool NativeFileOutput::drain()
{
    if (!failed && !buffer.empty() && file.isOpen())
        failed = !file.writeAll (buffer.data(), buffer.size());
    // Emptied after a failure too; those bytes are not tried again.
    buffer.clear();
    return !failed && file.isOpen();
}

bool copyOut (NativeFile& file, juce::int64 offset, juce::int64 size, juce::OutputStream& out)
{
    // At most 1 MiB is held at a time. A size of zero or less gives an empty buffer, skips the
    // loop and returns true.
    std::vector<char> buffer ((size_t)juce::jlimit<juce::int64> (0, 1 << 20, size));
    while (size > 0)
    {
        const auto got = file.readAt (offset, buffer.data(),
                                      (size_t)std::min<juce::int64> (size, (juce::int64)buffer.size()));
        // Zero bytes means the file ends before the requested range does, which counts as failure;
        // what was copied so far stays in out.
        if (got <= 0 || !out.write (buffer.data(), (size_t)got))
            return false;
        offset += got;
        size -= got;
    }
    return true;
}
} // namespace files
