#pragma once

#include <juce_core/juce_core.h>

/** The largest dump file that is loaded. A full Matrix-12 dump (100 singles and 100 multis) is
    about 64 KiB; anything beyond 16 MiB is not a patch dump and is refused unread rather than
    loaded whole into memory.
*/
constexpr juce::int64 maxSyxFileBytes = 16 * 1024 * 1024;

/** The bytes of one dump as the SysEx reader takes them: its messages F0 ... F7 one after the
    other, as a .syx file holds them.
*/
struct DumpBytes
{
    /** Why the dump could not be read; empty when it was. */
    juce::String error;

    /** True when the file was refused for its size (error then says so). */
    bool tooLarge = false;

    /** The dump's bytes; empty unless the dump was read. */
    juce::MemoryBlock bytes;

    /** The name of the file the dump came from, without directories. */
    juce::String fileName;

    bool ok() const { return error.isEmpty(); }
};

/** The file a path names: an absolute path as it is, a relative one from the working directory. */
juce::File dumpFileFor (const juce::String& path);

/** Reads the dump at `path`. Only a regular file is opened: a directory, FIFO, socket or device
    is refused without opening it, so a pipe among the given paths cannot block the read.

    Fails with "file not found: " + path when the path is empty or names nothing that is a file,
    with "could not read: " + path when the file cannot be opened or read, with the file's name +
    " is larger than 16 MiB: not a patch dump" (tooLarge set) when it holds more than
    maxSyxFileBytes, and with "file is empty: " + path when it has no bytes.
*/
DumpBytes readDumpFile (const juce::String& path);
