#pragma once

#include <filesystem>

/** What an interrupted command leaves behind: nothing of its own.

    Once installed, SIGINT, SIGTERM, SIGHUP (the terminal closed) and SIGPIPE (standard output or
    error read by nobody any more), on Windows Ctrl-C, Ctrl-Break and closing the console, remove
    every file registered here and end the process at once with exit code 128 + the signal's
    number: 130 (SIGINT, Ctrl-C), 143 (SIGTERM and the rest on Windows), 129 (SIGHUP), 141
    (SIGPIPE, while a file is registered: otherwise it is ignored, and the write that met a
    closed pipe fails as any failed write does). SIGQUIT removes them too, then ends the process
    as its default action does, core dump included. The collection writer registers its temporary file for as long as it exists.
    The registry is a fixed set of slots holding the paths as the platform's own bytes, so that the
    handler only reads them and calls unlink (DeleteFileW).
*/
namespace interrupts
{
/** Installs the handlers and registers the collection writer's temporary files from now on. */
void install();

/** Registers `path` for removal on an interrupt; false when it is too long or every slot is taken. */
bool add (const std::filesystem::path& path);

/** Forgets `path` (one registration of it); nothing when it is not registered. */
void remove (const std::filesystem::path& path);
} // namespace interrupts
