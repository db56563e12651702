#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace files
{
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

    bool isOpen() const;

#if defined(_WIN32)
    /** Creates a new file at `path` (any length: systemPath); `access`, `share` and `flags` as
        CreateFileW takes them.
    */
    bool create (const std::filesystem::path& path, unsigned long access, unsigned long share,
                 unsigned long flags);
#else
    /** Takes over an open descriptor; -1 records errno as the failure. */
    bool adopt (int descriptor);

    /** The open descriptor; -1 when closed. */
    int descriptor() const
    {
        return fd;
    }
#endif

    /** Writes all of `data` at the end of what is written; false (the failure kept) when it cannot. */
    bool writeAll (const char* data, size_t size);

    /** Reads up to `size` bytes at `offset`; the number read, or -1. */
    juce::int64 readAt (juce::int64 offset, char* data, size_t size);

    /** Makes `size` bytes at `offset` a hole: the file system frees the whole blocks among them
        and zeroes the rest; the bytes around them stay as they are. Linux only; elsewhere, and
        where the file system cannot, the bytes stay until the file is closed.
    */
    void release (juce::int64 offset, juce::int64 size);

    bool sync();
    void close();

    /** Records the system's latest error (or `code`) as the failure unless one is recorded; false. */
    bool fail (int code = 0);

    /** The first failure's error code; 0 when none. */
    std::atomic<int> error{0};

    /** Set for a file that sync() is called on once it is written. */
    bool syncsLater = false;

private:
#if defined(_WIN32)
    void* handle = reinterpret_cast<void*> (static_cast<std::intptr_t> (-1)); // INVALID_HANDLE_VALUE
    juce::int64 bytesWritten = 0;
#else
    static constexpr long long writeBehindBytes = 4 << 20;
    int fd = -1;
    long long bytesWritten = 0, writtenBack = 0;
    std::atomic<bool> punchesHoles{true};
#endif
};

/** Buffered writing into a NativeFile; after the first failed write every later one fails too. */
class NativeFileOutput : public juce::OutputStream
{
public:
    explicit NativeFileOutput (NativeFile& fileToUse);

    void flush() override { drain(); }
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return position; }
    bool write (const void* data, size_t size) override;

    /** Writes the buffer out; false once any write failed. */
    bool drain();

    bool hasFailed() const { return failed; }

private:
    NativeFile& file;
    std::vector<char> buffer;
    juce::int64 position = 0;
    bool failed = false;
};

/** Copies `size` bytes at `offset` of `file` into `out`; false when reading or writing failed. */
bool copyOut (NativeFile& file, juce::int64 offset, juce::int64 size, juce::OutputStream& out);
} // namespace files
