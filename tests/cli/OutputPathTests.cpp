// The collection's OUT is the file the user named: kept as the bytes given, however long, refused
// when it names a folder or (on Windows) a stream inside another file, failing with the system's
// reason; folders of any depth read on every platform.

#include "CliTestSupport.h"
#include "collection/CollectionReader.h"
#include "dumps/DumpSource.h"
#include "files/RegularFile.h"
#include "files/SystemPath.h"
#include "files/SystemReason.h"
#include "support/CollectionData.h"
#include "support/LongPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace sysex;

namespace
{
namespace fs = std::filesystem;
using testsupport::patchNames;

/** The folder's names, as the platform's bytes, sorted. */
std::vector<std::string> bytesIn (const juce::File& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator (fs::u8path (folder.getFullPathName().toStdString())))
        names.push_back (entry.path().filename().string());
    std::sort (names.begin(), names.end());
    return names;
}
} // namespace

TEST (CollectionOutput, AnOutThatNamesAFolderIsRefusedAndNothingIsWritten)
{
    TempDir temp;
    writeFile (temp.file ("Bank.syx"), makeSingle (1, "BRASS"));
    temp.file ("Dumps").createDirectory();
    const struct
    {
        const char* out;
        const char* reason;
    } cases[] = {
        {"newdir/", "it ends like a folder's path"},
        {"Dumps/", "it ends like a folder's path"},
        {"newdir/.", "it ends like a folder's path"},
        {"Dumps/..", "it ends like a folder's path"},
        {"Dumps", "it is a folder"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.out);
        const auto run = cli::run ({"collection", c.out, "Bank.syx"}, temp.dir);
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_EQ (run.err, "refusing to write the collection to " + juce::String (c.out) + ": " + c.reason +
                                "; OUT is the collection file to write\n");
        EXPECT_EQ (run.out, "");
    }
    EXPECT_EQ (bytesIn (temp.dir), (std::vector<std::string>{"Bank.syx", "Dumps"}));
    EXPECT_EQ (bytesIn (temp.file ("Dumps")), std::vector<std::string>{});
}

TEST (CollectionOutput, OutNamesOfEveryLengthUpToTheLimitAreWritten)
{
    TempDir temp;
    writeFile (temp.file ("Bank.syx"), makeSingle (1, "BRASS"));
    // 237 to 255 bytes once failed: the temporary name beside them passed the limit.
    for (const int length : {200, 237, 246, 255})
    {
        SCOPED_TRACE (length);
        const auto out = juce::String::repeatedString ("n", length - 8) + ".qvelCol";
        const auto run = cli::run ({"collection", out, "Bank.syx"}, temp.dir);
        EXPECT_EQ (run.exitCode, 0) << run.err;
        EXPECT_EQ (run.out, "Wrote 1 patch(es) to " + out + "\n");
        EXPECT_EQ (patchNames (readCollectionFile (temp.file (out)).tree), juce::StringArray ("BRASS"));
        temp.file (out).deleteFile();
    }
    EXPECT_EQ (bytesIn (temp.dir), std::vector<std::string>{"Bank.syx"});
}

TEST (CollectionOutput, FoldersDeeperThanThePlainPathLimitAreReadWhole)
{
    TempDir temp;
    // Past the 260 characters of a plain Windows path: every dump is found, at every depth.
    auto folder = juce::String ("dumps");
    juce::StringArray names;
    for (int depth = 0; depth < 7; ++depth)
    {
        const auto name = "Dump" + juce::String (depth) + ".syx";
        const auto path = temp.dir.getFullPathName() + "/" + folder + "/" + name;
        const auto bytes = makeSingle (depth + 1, ("DEEP " + juce::String (depth)).toRawUTF8());
        testsupport::writeLongPathFile (fs::u8path (path.toStdString()),
                                        std::string (bytes.begin(), bytes.end()));
        names.add ("DEEP " + juce::String (depth));
        folder += "/" + juce::String::repeatedString ("f", 50);
    }
    const auto scan = cli::run ({"scan", "-r", "dumps"}, temp.dir);
    EXPECT_EQ (scan.exitCode, 0) << scan.err;
    EXPECT_EQ (scan.err, "");
    juce::StringArray listed;
    for (const auto& line : cli::lines (scan.out))
        listed.add (line.upToFirstOccurrenceOf ("\t", false, false));
    listed.sort (false);
    EXPECT_EQ (listed, names);

    std::error_code ignored;
    fs::remove_all (systemPath (fs::u8path ((temp.dir.getFullPathName() + "/dumps").toStdString())), ignored);
}

TEST (CollectionOutput, AnOutDeeperThanThePlainPathLimitIsWrittenWithItsFolders)
{
    TempDir temp;
    writeFile (temp.file ("Bank.syx"), makeSingle (1, "BRASS"));
    // Past the 260 characters of a plain Windows path, in folders that do not exist yet.
    juce::String out ("deep");
    while (temp.dir.getFullPathName().length() + out.length() < 300)
        out += "/" + juce::String::repeatedString ("f", 50);
    out += "/Set.qvelCol";
    const auto run = cli::run ({"collection", out, "Bank.syx"}, temp.dir);
    EXPECT_EQ (run.exitCode, 0) << run.err;
    EXPECT_EQ (run.out, "Wrote 1 patch(es) to Set.qvelCol\n");
    const auto written = fs::u8path ((temp.dir.getFullPathName() + "/" + out).toStdString());
    EXPECT_EQ (RegularFile (written).status(), RegularFile::Status::ok);

    std::error_code ignored;
    fs::remove_all (systemPath (fs::u8path ((temp.dir.getFullPathName() + "/deep").toStdString())), ignored);
}

#if !JUCE_WINDOWS
TEST (CollectionOutput, ALatinOneOutReplacesTheFileOfThoseBytes)
{
    TempDir temp;
    writeFile (temp.file ("Bank.syx"), makeSingle (1, "BRASS"));
    const auto folder = temp.dir.getFullPathName().toStdString() + "/";
    // "oldé.qvelCol" and "laté/" in Latin-1: the byte E9 alone is not UTF-8.
    std::ofstream (folder + "old\xe9.qvelCol") << "the collection the user already had";
    fs::create_directory (folder + "lat\xe9");

    for (const std::string out : {"old\xe9.qvelCol", "lat\xe9/out.qvelCol"})
    {
        SCOPED_TRACE (out);
        const auto run = cli::runWithBytes ({"collection", out, "Bank.syx"}, temp.dir);
        EXPECT_EQ (run.exitCode, 0) << run.err;
        EXPECT_EQ (run.out, "Wrote 1 patch(es) to " + nameText (fs::path (out).filename().string()) + "\n");
        std::ifstream written (folder + out, std::ios::binary);
        std::string head (2, '\0');
        written.read (head.data(), 2);
        EXPECT_EQ (head, "\x78\x9c"); // a zlib stream: the collection, where the old file was
    }
    // No second file, no second folder under the names' UTF-8 bytes.
    EXPECT_EQ (bytesIn (temp.dir), (std::vector<std::string>{"Bank.syx", "lat\xe9", "old\xe9.qvelCol"}));
}

TEST (CollectionOutput, AnOutPastThePathLimitIsRefusedWithTheSystemsReason)
{
    TempDir temp;
    writeFile (temp.file ("Bank.syx"), makeSingle (1, "BRASS"));
    std::string out;
    while (out.size() <= 4096)
        out += std::string (200, 'b') + "/";
    out += "Set.qvelCol";
    const auto run = cli::runWithBytes ({"collection", out, "Bank.syx"}, temp.dir);
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.err.endsWith (": File name too long\n")) << run.err;
    EXPECT_EQ (bytesIn (temp.dir), std::vector<std::string>{"Bank.syx"});
}
#endif

#if !JUCE_WINDOWS
TEST (CollectionOutput, AFailedWriteNamesTheFileOfABackslashEndedOutAsGiven)
{
    // Here a backslash is a character of the name: OUT "Bank.syx/Set\" is the file "Set\.qvelCol"
    // in a folder that cannot be, for Bank.syx is a file.
    TempDir temp;
    writeFile (temp.file ("Bank.syx"), makeSingle (1, "BRASS"));
    const auto run = cli::run ({"collection", "Bank.syx/Set\\", "Bank.syx"}, temp.dir);
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_EQ (run.err, "Failed to write Bank.syx/Set\\.qvelCol: Not a directory\n");
}
#endif

#if JUCE_WINDOWS
TEST (CollectionOutput, AnOutThatNamesAStreamIsRefusedAndNothingIsWritten)
{
    TempDir temp;
    writeFile (temp.file ("Bank.syx"), makeSingle (1, "BRASS"));
    // "NAME:STREAM" is a stream inside the file NAME, which the write beside it would create.
    for (const char* out : {"ab:c.qvelCol", "sub\\ab:c.qvelCol", "ab:c", "C:sub\\ab:c.qvelCol"})
    {
        SCOPED_TRACE (out);
        const auto run = cli::run ({"collection", out, "Bank.syx"}, temp.dir);
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_EQ (run.err, "refusing to write the collection to " + juce::String (out) +
                                ": a ':' after the drive names a stream inside another file on Windows, "
                                "not a file; OUT is the collection file to write\n");
        EXPECT_EQ (run.out, "");
    }
    EXPECT_EQ (bytesIn (temp.dir), std::vector<std::string>{"Bank.syx"});
}

TEST (CollectionOutput, AnOutOnADriveThatIsNotThereFailsWithTheSystemsReason)
{
    TempDir temp;
    writeFile (temp.file ("Bank.syx"), makeSingle (1, "BRASS"));
    const auto drives = GetLogicalDrives();
    char letter = 'A';
    while (letter <= 'Z' && (drives & (1u << (letter - 'A'))) != 0)
        ++letter;
    ASSERT_LE (letter, 'Z') << "every drive letter is taken";

    // "Q:Set.qvelCol" is Set.qvelCol in drive Q's current folder.
    const auto out = juce::String::charToString (letter) + ":Set.qvelCol";
    const auto run = cli::run ({"collection", out, "Bank.syx"}, temp.dir);
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_EQ (run.err, "Failed to write " + out + ": " + files::systemReason (ERROR_PATH_NOT_FOUND) + "\n");
    EXPECT_EQ (bytesIn (temp.dir), std::vector<std::string>{"Bank.syx"});
}
#endif
