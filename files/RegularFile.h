#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

/** A regular file opened for reading, checked on the open descriptor (handle), never by its path
    before the open: whatever the path names when it is opened is what is checked and read, so a
    FIFO, socket or device swapped in for a dump can neither block the open nor be read.

    On Linux the file is opened with O_RDONLY | O_NONBLOCK | O_CLOEXEC (a FIFO opens at once
    instead of waiting for a writer) and fstat decides; on Windows CreateFileW opens it and
    GetFileType and GetFileInformationByHandle decide, with a path of any length (systemPath).
    Reads are positioned (pread, or ReadFile
    with an offset), so one open file may be read from several threads at once.
*/
class RegularFile
{
public:
    /** What opening found. */
    enum class Status
    {
        ok,         ///< a regular file, open
        notFound,   ///< nothing at the path, or a directory
        notRegular, ///< a FIFO, socket, device or other non-file; closed again unread
        unreadable  ///< there, but it could not be opened or examined
    };

    /** Not open; status() is notFound. */
    RegularFile() = default;

    /** Opens `path` (relative paths from the working directory) and checks what was opened. */
    explicit RegularFile (const std::filesystem::path& path);

    ~RegularFile();
    RegularFile (RegularFile&& other) noexcept;
    RegularFile& operator= (RegularFile&& other) noexcept;
    RegularFile (const RegularFile&) = delete;
    RegularFile& operator= (const RegularFile&) = delete;

    Status status() const { return openStatus; }
    bool isOpen() const { return openStatus == Status::ok; }

    /** The size the file had when it was opened. */
    std::int64_t size() const { return length; }

    /** The file's modification time when it was opened, in nanoseconds of the platform's clock. */
    std::int64_t modified() const { return modifiedTime; }

    /** The file's identity: device and inode on Linux, volume serial number and file index on
        Windows. Equal for two open files exactly when they are the same file.
    */
    const std::string& identity() const { return fileIdentity; }

    /** Reads exactly `size` bytes at `offset` into `buffer`; false when the file holds fewer bytes
        there or cannot be read.
    */
    bool readAt (std::int64_t offset, void* buffer, std::size_t size) const;

    /** Reads the file from its start until it ends or has given one byte more than `limit`, so
        that a file that grows meanwhile is judged by what it gives, not by its size at the open.
        Returns false when a read fails.
    */
    bool readAtMost (std::int64_t limit, std::vector<std::uint8_t>& bytes) const;

private:
    /** Reads up to `size` bytes at `offset`; the number read, 0 at the end, -1 on failure. */
    long long readSome (std::int64_t offset, void* buffer, std::size_t size) const;
    void close();

    Status openStatus = Status::notFound;
    std::int64_t length = 0;
    std::int64_t modifiedTime = 0;
    std::string fileIdentity;
#if defined(_WIN32)
    using Native = void*; // a HANDLE
    static constexpr Native closed = nullptr;
#else
    using Native = int; // a descriptor
    static constexpr Native closed = -1;
#endif
    Native native = closed;
};
