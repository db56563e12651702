// The files a collection write makes beside its output: a scratch file nobody sees, a temporary
// file that is announced, synced and renamed, and what killed writes left, removed by the next.

#include "collection/CollectionWriter.h"
#include "collection/CollectionWriterParts.h"
#include "collection/PatchScanner.h"
#include "collection/SysexBuilders.h"
#include "files/ReplacingFile.h"
#include "files/ScratchFile.h"
#include "support/FillingStream.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#if JUCE_WINDOWS
#include <process.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace sysex;
using collectionwriter::buildCollectionWith;
using collectionwriter::writeCollectionTreeThrough;
using collectionwriter::WriterSeams;

namespace
{
/** Every name in `folder`, hidden ones too, sorted. */
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

juce::Array<PatchEntry> realEntries()
{
    return scanSyxFile (testdata::source (testdata::realDump ("rubidium_FACTORY1_XP.syx").getFullPathName()));
}

int ownProcessId()
{
#if JUCE_WINDOWS
    return _getpid();
#else
    return (int)getpid();
#endif
}

/** What the temporary file hook was told, in order. */
std::mutex toldLock;
std::vector<std::pair<std::string, bool>> told;

void recordTemporaryFile (const std::filesystem::path& path, bool exists)
{
    const std::lock_guard<std::mutex> guard (toldLock);
    told.emplace_back (path.filename().u8string(), exists);
}
} // namespace

TEST (CollectionFiles, TheScratchFileHasNoNameAndTheTemporaryFileOneOnlyWhileTheCollectionIsWritten)
{
    TempDir temp;
    const auto target = temp.file ("new/folder/Set.qvelCol");
    std::vector<juce::StringArray> listings;
    juce::StringArray folderExisted;

    // Called as each of the two files is opened: first the scratch file, then the temporary one.
    WriterSeams seams;
    seams.fileFilter = [&] (juce::OutputStream& stream) -> std::unique_ptr<juce::OutputStream>
    {
        listings.push_back (namesIn (target.getParentDirectory()));
        return std::make_unique<testsupport::FillingStream> (stream, std::numeric_limits<size_t>::max());
    };
    const auto result = buildCollectionWith (realEntries(), "Set", target, {}, seams);
    ASSERT_TRUE (result.success) << result.message;

    ASSERT_EQ (listings.size(), 2u);
    const auto partial = ".Set.qvelCol." + juce::String (ownProcessId()) + ".0.partial";
#if JUCE_WINDOWS
    // Deleted when closed: until then it keeps its hidden name.
    const auto scratch = ".Set.qvelCol." + juce::String (ownProcessId()) + ".0.pieces";
    EXPECT_EQ (listings[0], juce::StringArray (scratch));
    EXPECT_EQ (listings[1], juce::StringArray (partial, scratch));
#else
    // The scratch file is open in the folder made for the collection, and has no name there.
    EXPECT_EQ (listings[0], juce::StringArray());
    EXPECT_EQ (listings[1], juce::StringArray (partial));
#endif
    EXPECT_EQ (namesIn (target.getParentDirectory()), juce::StringArray ("Set.qvelCol"));
}

TEST (CollectionFiles, AStretchOfTheScratchFileGivenBackLeavesEveryByteAroundItAsItWas)
{
    TempDir temp;
    files::ScratchFile scratch (platformPathOf (temp.file ("Set.qvelCol")));
    ASSERT_TRUE (scratch.openedOk());
    std::string data (300000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = (char)('a' + i % 23);
    ASSERT_TRUE (scratch.output().write (data.data(), data.size()));
    scratch.output().flush();

    // Neither end on a block boundary: the blocks it shares with its neighbours keep their bytes.
    const std::size_t start = 5000, end = 200001;
    scratch.release ((juce::int64)start, (juce::int64) (end - start));
    juce::MemoryOutputStream back;
    ASSERT_TRUE (scratch.copyTo (0, (juce::int64)data.size(), back));
    const std::string read (static_cast<const char*> (back.getData()), back.getDataSize());
    ASSERT_EQ (read.size(), data.size());
    EXPECT_EQ (read.substr (0, start), data.substr (0, start));
    EXPECT_EQ (read.substr (end), data.substr (end));
    std::size_t zeros = 0, otherwise = 0;
    for (auto i = start; i < end; ++i)
    {
        if (read[i] == 0)
            ++zeros;
        else if (read[i] != data[i])
            ++otherwise;
    }
    EXPECT_EQ (otherwise, 0u);
#if JUCE_LINUX
    EXPECT_GE (zeros, 180000u); // every whole block of the stretch went back
#else
    EXPECT_EQ (zeros, 0u); // kept until the file is closed
#endif
}

TEST (CollectionFiles, TheTemporaryFileIsAnnouncedBeforeItExistsAndAgainWhenItIsGone)
{
    TempDir temp;
    const auto target = temp.file ("Set.qvelCol");
    const auto partial = ".Set.qvelCol." + std::to_string (ownProcessId()) + ".0.partial";
    files::setTemporaryFileHook (recordTemporaryFile);

    struct Case
    {
        const char* label;
        size_t room;
        bool written;
    } cases[] = {
        {"written", std::numeric_limits<size_t>::max(), true},
        {"the disk fills while the collection is written", 10, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        told.clear();
        juce::ValueTree tree ("VELKOR_COLLECTION");
        tree.setProperty ("name", "Set", nullptr);
        EXPECT_EQ (writeCollectionTreeThrough (tree, target, testsupport::fillsAfter (c.room)), c.written);
        EXPECT_EQ (told, (std::vector<std::pair<std::string, bool>>{{partial, true}, {partial, false}}));
        // The failed write leaves the first one's file.
        EXPECT_EQ (namesIn (temp.dir), juce::StringArray ("Set.qvelCol"));
    }
    files::setTemporaryFileHook (nullptr);
}

TEST (CollectionFiles, AFailedWriteLeavesNoFolderItMade)
{
    TempDir temp;
    temp.file ("had").createDirectory();
    auto gone = realEntries()[0];
    gone.sourceFile = testdata::source (temp.file ("Gone.syx"));

    struct Case
    {
        const char* label;
        juce::Array<PatchEntry> entries;
        size_t room;
    } cases[] = {
        {"a file fails to convert", {gone}, std::numeric_limits<size_t>::max()},
        {"the disk fills", realEntries(), 1000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        WriterSeams seams;
        seams.fileFilter = testsupport::fillsAfter (c.room);
        EXPECT_FALSE (
            buildCollectionWith (c.entries, "Set", temp.file ("had/new/deeper/Set"), {}, seams).success);
        EXPECT_EQ (namesIn (temp.file ("had")), juce::StringArray());
    }
}

#if !JUCE_WINDOWS
TEST (CollectionFiles, TheNextWriteRemovesWhatKilledWritesLeftAndNothingElse)
{
    // A process that has ended: its id names no running process now.
    const auto ended = fork();
    if (ended == 0)
        _exit (0);
    ASSERT_GT (ended, 0);
    waitpid (ended, nullptr, 0);
    const auto gone = juce::String (ended);
    const auto running = juce::String (getppid()); // whoever started this test

    TempDir temp;
    // A file is left over when no write owns it, whether or not a process of its id runs here: the
    // id may be another PID namespace's or another machine's.
    const juce::StringArray leftovers{".Set.qvelCol." + gone + ".0.partial",
                                      ".Set.qvelCol." + gone + ".7.pieces",
                                      ".Set.qvelCol." + running + ".1.partial"};
    const juce::StringArray kept{
        ".Set.qvelCol." + running + ".0.partial", // a write still running: it holds the file's lock
        ".Other.qvelCol." + gone + ".0.partial",  // another collection's
        ".Set.qvelCol." + gone + ".0.partial.bak", ".Set.qvelCol.x" + gone + ".0.partial",
        ".Set.qvelCol." + gone + ".partial",       "Set.qvelCol." + gone + ".0.partial",
    };
    for (const auto& name : leftovers)
        temp.file (name).replaceWithText ("left");
    for (const auto& name : kept)
        temp.file (name).replaceWithText ("kept");
    const auto owner = open (temp.file (kept[0]).getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ (flock (owner, LOCK_EX | LOCK_NB), 0);

    ASSERT_TRUE (buildCollection (realEntries(), "Set", temp.file ("Set")).success);
    close (owner);
    auto expected = kept;
    expected.add ("Set.qvelCol");
    expected.sort (false);
    EXPECT_EQ (namesIn (temp.dir), expected);
}

TEST (CollectionFiles, AMissingFolderIsWrittenWhateverTheTemporaryFolderIs)
{
    TempDir temp;
    const auto* before = std::getenv ("TMPDIR");
    const std::string saved = before != nullptr ? before : "";
    setenv ("TMPDIR", "/proc", 1); // where nothing can be created
    const auto result = buildCollection (realEntries(), "Set", temp.file ("not/yet/Set"));
    if (before != nullptr)
        setenv ("TMPDIR", saved.c_str(), 1);
    else
        unsetenv ("TMPDIR");

    ASSERT_TRUE (result.success) << result.message;
    EXPECT_EQ (namesIn (temp.file ("not/yet")), juce::StringArray ("Set.qvelCol"));
}
#endif
