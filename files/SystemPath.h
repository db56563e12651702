#pragma once

#include <filesystem>

/** The path to hand the system's calls for `path`, a path as it was given.

    On Windows a path that a plain call may refuse for its length (about 260 characters) is made
    absolute and given the "\\?\" form ("\\?\UNC\" for a network share), which reaches names of
    any length; a path in that form already, a device path and a short one stay as they are. On
    Linux, where the system takes the bytes as they are, `path` itself.

    Messages keep naming the path as it was given; only the calls see this form.
*/
std::filesystem::path systemPath (const std::filesystem::path& path);

/** The folder `file` is in: its parent, or "." for a bare name. */
std::filesystem::path folderOf (const std::filesystem::path& file);

/** True on Windows when a name in `path` holds a ':' other than a drive's ("C:"): the system
    takes "name:stream" for an alternate data stream of the file "name" (or refuses the name where
    files have no streams), never for a file of that name. False on Linux, where ':' is a character
    of names like any other.
*/
bool namesAStream (const std::filesystem::path& path);
