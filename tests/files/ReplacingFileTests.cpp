// Writing beside a file and renaming over it through the platform file layer: names and paths of
// any length the system can reach, and leftovers removed only when no write owns them.

#include "files/FolderWalk.h"
#include "files/RegularFile.h"
#include "files/ReplacingFile.h"
#include "files/SystemPath.h"
#include "files/TemporaryNames.h"
#include "support/LongPaths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using testsupport::TempDir;

fs::path pathOf (const juce::File& file)
{
    return fs::u8path (file.getFullPathName().toStdString());
}

/** Every name in `folder`, sorted. */
std::set<fs::path> namesIn (const fs::path& folder)
{
    std::set<fs::path> names;
    for (const auto& entry : files::listFolder (folder).entries)
        names.insert (entry.path.filename());
    return names;
}

void writeText (const fs::path& path, const std::string& text)
{
    std::ofstream (path, std::ios::binary) << text;
}

/** Replaces `target` with `text`; true when the commit succeeded. */
bool replaceWith (const fs::path& target, const std::string& text)
{
    files::ReplacingFile file (target);
    return file.openedOk() && file.output().write (text.data(), text.size()) && file.commit();
}

/** The whole content of the regular file at `path`; "(unreadable)" when it cannot be read. */
std::string contentOf (const fs::path& path)
{
    const RegularFile file (path);
    std::vector<std::uint8_t> bytes;
    if (!file.isOpen() || !file.readAtMost (1 << 20, bytes))
        return "(unreadable)";
    return std::string (bytes.begin(), bytes.end());
}

/** A folder inside `top` whose path is more than `length` characters long. */
fs::path deepFolder (const fs::path& top, std::size_t length)
{
    auto folder = top;
    while (folder.native().size() <= length)
        folder /= std::string (60, 'd');
    testsupport::makeFolders (folder);
    return folder;
}
} // namespace

TEST (ReplacingFiles, ATargetWithTheLongestNameIsWrittenAndReplaced)
{
    TempDir temp;
    // 255 units: the most a name may have; its temporary name is shortened to fit beside it.
    const auto target = pathOf (temp.dir) / (std::string (247, 'n') + ".qvelCol");
    ASSERT_TRUE (replaceWith (target, "first"));
    ASSERT_TRUE (replaceWith (target, "second"));
    EXPECT_EQ (contentOf (target), "second");
    EXPECT_EQ (namesIn (pathOf (temp.dir)), std::set<fs::path>{target.filename()});
}

TEST (ReplacingFiles, PathsLongerThanThePlainCallsTakeAreWrittenReadAndWalked)
{
    TempDir temp;
    // Past Windows' 260 characters and its 248 for a folder; Linux takes such paths as they are.
    const auto folder = deepFolder (pathOf (temp.dir), 300);
    const auto target = folder / "Set.qvelCol";
    ASSERT_TRUE (replaceWith (target, "collection"));
    EXPECT_EQ (contentOf (target), "collection");
    EXPECT_EQ (namesIn (folder), std::set<fs::path>{"Set.qvelCol"});

    std::vector<fs::path> visited;
    juce::StringArray refusals;
    files::walkFolder (
        pathOf (temp.dir), true, [&] (const fs::path& path) { visited.push_back (path); },
        [&] (const fs::path&, const juce::String& reason) { refusals.add (reason); });
    EXPECT_EQ (visited, std::vector<fs::path>{target});
    EXPECT_TRUE (refusals.isEmpty()) << refusals.joinIntoString ("; ");

    std::error_code ignored;
    fs::remove_all (systemPath (pathOf (temp.dir) / std::string (60, 'd')), ignored);
}

TEST (ReplacingFiles, AFolderThatCannotBeListedIsNamedWithTheSystemsReason)
{
    TempDir temp;
    temp.file ("file.syx").replaceWithText ("x");
    for (const auto* name : {"gone", "file.syx"})
    {
        SCOPED_TRACE (name);
        std::vector<fs::path> refused;
        juce::StringArray reasons;
        files::walkFolder (
            pathOf (temp.file (name)), true, [] (const fs::path& path) { FAIL() << path; },
            [&] (const fs::path& folder, const juce::String& reason)
            {
                refused.push_back (folder);
                reasons.add (reason);
            });
        EXPECT_EQ (refused, std::vector<fs::path>{pathOf (temp.file (name))});
        ASSERT_EQ (reasons.size(), 1);
        EXPECT_TRUE (reasons[0].isNotEmpty());
#if !JUCE_WINDOWS
        EXPECT_EQ (reasons[0],
                   juce::String (name) == "gone" ? "No such file or directory" : "Not a directory");
#endif
    }
}

TEST (ReplacingFiles, ALeftoverIsRemovedOnlyWhenNoWriteOwnsIt)
{
    TempDir temp;
    const auto folder = pathOf (temp.dir);
    const auto target = folder / "Set.qvelCol";

    // A write that runs: its temporary file is owned (locked on Linux, open on Windows) while it lasts.
    files::ReplacingFile running (target);
    ASSERT_TRUE (running.openedOk());
    ASSERT_TRUE (running.output().write ("busy", 4));
    running.output().flush();
    const auto owned = namesIn (folder);
    ASSERT_EQ (owned.size(), 1u);

    // Whatever process ids their names hold: a PID tells nothing of a write in another PID
    // namespace or on another machine.
    const std::vector<std::string> leftovers{".Set.qvelCol.1.0.partial", ".Set.qvelCol.4194304.3.partial",
                                             ".Set.qvelCol.77.0.pieces"};
    const std::vector<std::string> kept{".Other.qvelCol.77.0.partial", ".Set.qvelCol.77.0.partial.bak",
                                        "Set.qvelCol.77.0.partial"};
    for (const auto& name : leftovers)
        writeText (folder / name, "left");
    for (const auto& name : kept)
        writeText (folder / name, "kept");
    // Killed before it wrote a byte.
    writeText (folder / ".Set.qvelCol.77.1.partial", "");

    files::removeLeftovers (target);
    auto expected = owned;
    for (const auto& name : kept)
        expected.insert (name);
    EXPECT_EQ (namesIn (folder), expected);

    ASSERT_TRUE (running.commit());
    EXPECT_EQ (contentOf (target), "busy");
}
