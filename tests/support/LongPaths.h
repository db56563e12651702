#pragma once

// Folders and files at paths longer than the platform's plain calls take, made through the file
// layer's own form of such paths (systemPath), one level at a time.

#include "files/SystemPath.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace testsupport
{
/** Makes `folder` and every folder above it that is missing; paths of any length. */
inline void makeFolders (const std::filesystem::path& folder)
{
    std::error_code ignored;
    std::filesystem::path level;
    for (const auto& part : folder)
    {
        level /= part;
        std::filesystem::create_directory (systemPath (level), ignored);
    }
}

/** Writes `bytes` as the file at `path` (any length), making its folders first. */
inline void writeLongPathFile (const std::filesystem::path& path, const std::string& bytes)
{
    makeFolders (path.parent_path());
    std::ofstream (systemPath (path), std::ios::binary) << bytes;
}
} // namespace testsupport
