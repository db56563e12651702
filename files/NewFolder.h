#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>

namespace files
{
/** Creates `folder` and any missing folder above it, the one nearest the root first; why it is
    not a folder afterwards ("Not a directory" when a file stands in its way, else the system's
    reason for the first folder it could not make, such as a drive that is not there), or an empty
    text. A folder that appears meanwhile is as good as one made.
*/
juce::String createFolder (const std::filesystem::path& folder);
} // namespace files
