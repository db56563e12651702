#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <memory>

namespace files
{
/** Replaces `target` by way of a temporary file in its folder (which must exist): the data goes to
    output(), and commit() makes it the target's content in one step. Until then, and whenever
    commit() fails, the target stays as it was; the temporary file is removed when this object goes
    unless it was committed.

    The temporary file (TemporaryNames.h: ".NAME.PID.N.partial") is owned by the write while it
    lasts: on Linux by an exclusive lock (flock) on it, taken right after it is created (a file that
    a clean-up locked first is left to it, and another name taken); on Windows by its open handle,
    which no other process can open exclusively. It is renamed over the target once complete and
    synced, still locked; the folder is synced after the rename. Only a process killed outright
    (SIGKILL, a power cut) while it writes leaves one behind: opening first removes such files of
    `target` whose owner is gone (their lock can be taken), and never one that a write anywhere
    still owns, in another PID namespace or on another machine sharing the folder. Process ids are
    not looked at.
*/
class ReplacingFile
{
public:
    explicit ReplacingFile (const std::filesystem::path& target);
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

/** The file a write of `file` replaces: the file a symbolic link at `file` names (read once; a
    relative link from the link's own folder), so that the link stays and what it names is
    written; otherwise `file` itself.
*/
std::filesystem::path writtenThrough (const std::filesystem::path& file);

/** Why `target` must not be replaced; empty when it may be (a regular file the user may write, or
    nothing yet): "Is a directory"; "not a regular file" for a device, pipe or socket, for renaming
    over it would put a regular file where /dev/null was, and writing into it in place cannot keep
    the old state; "Permission denied" for a file the user may not write, which stays as it would
    if it were opened for writing (renaming over it needs only the folder to be writable).
*/
juce::String whyNotReplaceable (const std::filesystem::path& target);

/** Removes the temporary and scratch files of `target` (TemporaryNames.h) that writes killed
    outright left in its folder: those whose owner is gone, as ReplacingFile tells them. Anything
    else stays.
*/
void removeLeftovers (const std::filesystem::path& target);

/** Told of each temporary file of a write by its platform path: `exists` true right after it is
    created, false once it is renamed or removed. Called on the writing thread; must not throw.
*/
using TemporaryFileHook = void (*) (const std::filesystem::path& path, bool exists);

/** Sets the one hook (null: none) that every later write tells of its temporary file. */
void setTemporaryFileHook (TemporaryFileHook hook);
} // namespace files
