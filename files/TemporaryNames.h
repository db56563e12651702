#pragma once

#include <filesystem>

namespace files
{
/** How many names a write tries for one file of its own beside a target: N of temporaryName runs
    from 0 to one below this.
*/
constexpr int temporaryNamesToTry = 1000;

/** The name of this process's `n`th file of `kind` ("partial" or "pieces") beside a file named
    `targetName`: ".NAME.PID.N.KIND". Every such name fits the file system's limit of 255 bytes
    (255 UTF-16 units on Windows) whatever NAME's length: a NAME too long for that is cut to its
    first 222 units (never inside a character) and followed by "~" and 8 hexadecimal digits of a
    hash of all of NAME, so that it stays recognisable and two long names that start alike get
    different files.
*/
std::filesystem::path temporaryName (const std::filesystem::path& targetName, int n, const char* kind);

/** True when `name` is the name temporaryName gives some process's file of either kind for
    `targetName` (whatever its PID and N): a file that a write of that target made beside it.
*/
bool isTemporaryNameOf (const std::filesystem::path& name, const std::filesystem::path& targetName);
} // namespace files
