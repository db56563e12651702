#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace files
{
/** One entry of a folder: its path (the folder's path as given, then the entry's name) and
    whether it is a folder itself (symbolic links followed).
*/
struct FolderEntry
{
    std::filesystem::path path;
    bool isFolder = false;
};

/** What listing a folder gave: its entries in the system's order, and why it could not be listed
    (the system's reason, systemReason) when it could not, or not to its end; empty when it was.
*/
struct FolderListing
{
    std::vector<FolderEntry> entries;
    juce::String failure;
};

/** The entries of `folder` ("." and ".." left out), a path of any length (systemPath). */
FolderListing listFolder (const std::filesystem::path& folder);

/** Called for each entry of a walk that is not a folder. */
using EntryVisitor = std::function<void (const std::filesystem::path& path)>;

/** Called for each folder of a walk that could not be listed, with the system's reason. */
using RefusalVisitor = std::function<void (const std::filesystem::path& folder, const juce::String& reason)>;

/** Walks `folder`: `visit` gets each entry that is not a folder, and with `recursive` the walk goes
    into the folders inside at any depth, each real folder (the same device and inode on Linux,
    volume and file index on Windows) once, so that a symbolic link back to a parent ends. A folder
    that cannot be listed or examined is told to `refused`, never passed over in silence.
*/
void walkFolder (const std::filesystem::path& folder, bool recursive, const EntryVisitor& visit,
                 const RefusalVisitor& refused);
} // namespace files
