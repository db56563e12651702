#include "files/NewFolder.h"

#include "files/SystemPath.h"
#include "files/SystemReason.h"

#include <vector>

#include "files/SystemHeaders.h"

namespace files
{
namespace
{
namespace fs = std::filesystem;

/** Makes the one folder `path` (in the system's form) below a folder that exists; the system's
    reason when it is not a folder afterwards.
*/
juce::String makeOneFolder (const fs::path& path)
{
#if defined(_WIN32)
    const auto made = CreateDirectoryW (path.c_str(), nullptr) != 0;
#else
    const auto made = ::mkdir (path.c_str(), 0777) == 0;
#endif
    const auto code = lastSystemError();
    std::error_code ignored;
    return made || fs::is_directory (path, ignored) ? juce::String() : systemReason (code);
}
} // namespace

juce::String createFolder (const fs::path& folder)
{
    std::error_code ignored;
    std::vector<fs::path> missing; // the deepest first
    auto above = systemPath (folder);
    for (; !above.empty() && !fs::exists (fs::status (above, ignored)); above = above.parent_path())
    {
        missing.push_back (above);
        if (above == above.parent_path()) // a root that is not there: its drive
            break;
    }
    if (!above.empty() && fs::exists (fs::status (above, ignored)) && !fs::is_directory (above, ignored))
        return "Not a directory";
    for (auto path = missing.rbegin(); path != missing.rend(); ++path)
        if (const auto reason = makeOneFolder (*path); reason.isNotEmpty())
            return reason;
    return {};
}
} // namespace files
