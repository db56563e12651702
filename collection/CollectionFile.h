#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <memory>

/** The two files a collection write makes beside its output, and what is left of them when the
    write is cut short.

    The scratch file holds the compressed pieces in the order they are made, until they can go
    into the collection in the order of the data; on Linux, what went on gives its blocks back at
    once, so that the file holds little more than the pieces that wait. It is nameless
    from the start (Linux: opened with O_TMPFILE, or unlinked right after it is opened; Windows:
    opened delete-on-close), so the system removes it however the process ends, and it is never
    synced: it is thrown away.

    The temporary file ".NAME.PID.N.partial" receives the collection as it is written and is
    renamed over NAME once it is complete and synced; the folder is synced after the rename. A
    failed write removes it, and the command line removes it when interrupted
    (setTemporaryFileHook). Only a process killed outright (SIGKILL, a power cut) while it writes
    the collection leaves one behind: the next write of NAME in that folder removes every such file
    whose process is gone.
*/
namespace collectionfile
{
/** The system's text for error `code` (errno; GetLastError() on Windows): "Permission denied",
    "No space left on device".
*/
juce::String systemReason (int code);

/** A file nobody else can open, beside `besideFile` in its folder (which must exist), removed by
    the system when this object goes or the process ends.
*/
class ScratchFile
{
public:
    explicit ScratchFile (const juce::File& besideFile);
    ~ScratchFile();

    /** Closes the file, which the system then frees; nothing is read or written after. */
    void close();

    /** False when the file could not be created; failure() says why. */
    bool openedOk() const;

    /** Where the data goes, through a 32 KiB buffer; flush() writes the buffer out (no sync). */
    juce::OutputStream& output();

    /** True once creating the file or a write into it failed. */
    bool failed() const;

    /** The system's reason for the first failure; empty when there was none or it is unknown. */
    juce::String failure() const;

    /** Copies `size` bytes at `offset` of what output() has written and flushed into `out`; false
        when reading or writing failed. Any thread, while another one writes on.
    */
    bool copyTo (juce::int64 offset, juce::int64 size, juce::OutputStream& out);

    /** The `size` bytes at `offset` are not needed any more: the disk and memory they take go back
        to the system as far as it can (the whole blocks among them; Linux only), and reading them
        afterwards may give zeros. The bytes around them stay as they are. Any thread.
    */
    void release (juce::int64 offset, juce::int64 size);

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
};

/** Replaces `target` by way of a temporary file in its folder (which must exist): the data goes to
    output(), and commit() makes it the target's content in one step. Until then, and whenever
    commit() fails, the target stays as it was; the temporary file is removed when this object goes
    unless it was committed. Opening first removes what killed earlier writes of `target` left.
*/
class ReplacingFile
{
public:
    explicit ReplacingFile (const juce::File& target);
    ~ReplacingFile();

    /** False when the temporary file could not be created; failure() says why. */
    bool openedOk() const;

    /** Where the data goes, through a 32 KiB buffer. */
    juce::OutputStream& output();

    /** Writes out the buffer, then copies `size` bytes at `offset` of what output() has written
        into `out`; false when writing, reading or the copy failed. On the writing thread.
    */
    bool copyTo (juce::int64 offset, juce::int64 size, juce::OutputStream& out);

    /** Writes out the buffer, syncs the file to the disk, closes it and renames it over the target,
        then syncs the folder. False when any step before the rename failed (failure() says why);
        the target is then untouched.
    */
    bool commit();

    /** The system's reason for the first failure; empty when there was none or it is unknown. */
    juce::String failure() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
};

/** Told of each temporary file of a collection by its platform path: `exists` true right after it
    is created, false once it is renamed or removed. Called on the writing thread; must not throw.
*/
using TemporaryFileHook = void (*) (const std::filesystem::path& path, bool exists);

/** Sets the one hook (null: none) that every later collection write tells of its temporary file. */
void setTemporaryFileHook (TemporaryFileHook hook);
} // namespace collectionfile
