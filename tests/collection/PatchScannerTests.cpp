/*
 * Writes small dumps into a temporary folder, runs the two stages of the patch scanner on them,
 * and compares what comes back. collectSyxFiles turns paths into a sorted list of dump sources,
 * and scanSyxFile or scanSyxFiles turns those sources into patch entries, with optional problem
 * texts and a count of damaged messages. Tests of message rules skip the first stage through
 * scanBytes; tests of folders and archives often stop after it. Each test that writes files has
 * its own TempDir, so no state passes between tests. Two tests also read real hardware dumps,
 * whose patch counts are fixed numbers.
 */
#include "SysexBuilders.h"
#include "collection/PatchScanner.h"
#include "support/TestData.h"
#include "support/ZipFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#if !JUCE_WINDOWS
#include <sys/stat.h>
#endif

using namespace sysex;

namespace
{
// Tests call this many times with one folder and one name, so each call must replace the bytes of
// the call before. The default name matters: the fallback names expected below, such as
// "Strings_07", come from it.
juce::Array<PatchEntry> scanBytes (const TempDir& temp, const Bytes& bytes, const char* name = "Strings.syx")
{
    return scanSyxFile (testdata::source (writeFile (temp.file (name), bytes)));
}

// Keeps the order of the sources, so a comparison checks the sorting as well as the names.
juce::StringArray fileNames (const std::vector<DumpSource>& sources)
{
    juce::StringArray names;
    for (const auto& source : sources)
        names.add (source.ownFileName());
    return names;
}

/** collectSyxFiles of full paths, as their texts. */
juce::StringArray collected (const juce::StringArray& paths, bool recursive = false)
{
    return testdata::givenNames (collectSyxFiles (paths, recursive));
}
} // namespace

TEST (PatchScannerFiles, AcceptsSyxExtensionInAnyCaseOnExistingFilesOnly)
{
    TempDir temp;
    // On a file system that ignores letter case, a.syx and A.SYX are one file; the expectations
    // hold there too, since both paths still exist. "syx" has no dot and so no extension, and in
    // "archive.syx.bak" only the last extension counts.
    for (const auto* name : {"a.syx", "A.SYX", "b.Syx", "notes.txt", "syx", "archive.syx.bak"})
        writeFile (temp.file (name), {0xf0, 0xf7});
    // The extension alone is not enough: a folder that carries it must be refused.
    temp.file ("folder.syx").createDirectory();

    const struct
    {
        juce::String path;
        bool expected;
    } cases[] = {
        {temp.file ("a.syx").getFullPathName(), true},
        {temp.file ("A.SYX").getFullPathName(), true},
        {temp.file ("b.Syx").getFullPathName(), true},
        {temp.file ("notes.txt").getFullPathName(), false},
        {temp.file ("syx").getFullPathName(), false},
        {temp.file ("archive.syx.bak").getFullPathName(), false},
        {temp.file ("folder.syx").getFullPathName(), false},
        {temp.file ("missing.syx").getFullPathName(), false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (isSyxFile (c.path), c.expected) << c.path;
}

TEST (PatchScannerFiles, CollectsFolderFilesOneLevelDeepDeduplicatedAndSorted)
{
    TempDir temp;
    // sub/deep.syx lies one level too deep and must stay out of the list.
    for (const auto* name : {"b.syx", "A.SYX", "c.Syx", "readme.txt", "sub/deep.syx"})
        writeFile (temp.file (name), {0xf0, 0xf7});
    // This file is also below the given folder, one level down, so it is found only because its
    // own path is given.
    const auto loose = writeFile (temp.file ("other/Zed.syx"), {0xf0, 0xf7});

    // The folder's own b.syx given again, in another letter case of its path, counts once.
    const auto bAgain = temp.file ("b.syx").getFullPathName().replace ("b.syx", "B.SYX");
    // b.syx is reached through its folder and by its own path. Where letter case counts, the B.SYX
    // path names no file and must add nothing; elsewhere it is a third way to the same file.
    const auto files = collectSyxFiles (juce::StringArray{
        loose.getFullPathName(), temp.dir.getFullPathName(), temp.file ("b.syx").getFullPathName(), bAgain,
        temp.file ("readme.txt").getFullPathName(), temp.file ("nothing-here").getFullPathName()});

    // The order follows the full path without regard to case: Zed.syx is last because its path
    // goes through "other", which sorts after "c.Syx".
    EXPECT_EQ (fileNames (files), juce::StringArray ({"A.SYX", "b.syx", "c.Syx", "Zed.syx"}));
    // Strictly less, so two paths that differ only in letter case would fail here as well as a
    // wrong order.
    for (std::size_t i = 1; i < files.size(); ++i)
        EXPECT_LT (files[i - 1].givenName().compareIgnoreCase (files[i].givenName()), 0);
}

TEST (PatchScannerFiles, CollectsNothingFromPathsWithoutSyxFiles)
{
    TempDir temp;
    writeFile (temp.file ("notes.txt"), {1});
    temp.file ("empty").createDirectory();
    EXPECT_TRUE (collectSyxFiles (juce::StringArray{temp.file ("notes.txt").getFullPathName(),
                                                    temp.file ("empty").getFullPathName(), ""})
                     .empty());
}

TEST (PatchScannerMessages, ListsSinglesAndXpanderMultiInFileOrder)
{
    TempDir temp;
    // Placed before the last single, so that a list grouped by kind instead of file order would
    // fail.
    const auto multi = makeMulti (xpander, 5, "SPLIT");
    // The two stray bytes after the first single belong to no message; the walk must step over
    // them and still find the next F0.
    const auto entries = scanBytes (temp, concat ({makeSingle (0, "BRASS"),
                                                   {0x01, 0x02},
                                                   makeSingle (1, "PAD 1"),
                                                   multi,
                                                   makeSingle (2, "BELLS")}));

    ASSERT_EQ (entries.size(), 4);
    const struct
    {
        const char* name;
        PatchKind kind;
        int program;
    } expected[] = {{"BRASS", PatchKind::single, 0},
                    {"PAD 1", PatchKind::single, 1},
                    {"SPLIT", PatchKind::multi, 5},
                    {"BELLS", PatchKind::single, 2}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (entries[i].name, expected[i].name);
        EXPECT_EQ (entries[i].kind, expected[i].kind);
        EXPECT_EQ (entries[i].program, expected[i].program);
        EXPECT_EQ (entries[i].model, SynthModel::xpander);
        EXPECT_EQ (entries[i].sourceFile, testdata::source (temp.file ("Strings.syx")));
    }
    // An entry keeps its message byte for byte, for a multi and for a single.
    EXPECT_EQ (entries[2].sysex, block (multi));
    EXPECT_EQ (entries[0].sysex, block (makeSingle (0, "BRASS")));
}

TEST (PatchScannerMessages, MatrixTwelveMultiAnywhereInTheFileMakesEverySingleMatrixTwelve)
{
    TempDir temp;
    // The singles carry device 02, as in real Matrix-12 dumps; the multi comes last.
    const auto entries = scanBytes (
        temp, concat ({makeSingle (0, "ONE"), makeSingle (1, "TWO"), makeMulti (matrixTwelve, 0, "STACK")}));
    // Since the multi comes last, the model of the singles cannot be settled as they are met; the
    // whole file has to be looked at for a multi first.
    ASSERT_EQ (entries.size(), 3);
    for (const auto& entry : entries)
        EXPECT_EQ (entry.model, SynthModel::matrixTwelve);
    EXPECT_EQ (entries[2].kind, PatchKind::multi);
    // A Matrix-12 multi keeps 243 bytes, an Xpander multi 123.
    EXPECT_EQ (entries[2].sysex.getSize(), 243u);
}

TEST (PatchScannerMessages, MatrixTwelveMultiPreScanLooksOnlyAtBytesOneTwoAndFour)
{
    // With F0 as byte 0, the mark is 10, 04 and 01 in bytes 1, 2 and 4. The first case has all
    // three although its byte 3 is 00; the last has a valid byte 3 but 02 in byte 4, so it marks
    // nothing.
    const struct
    {
        const char* what;
        Bytes marker;
        SynthModel singlesModel;
    } cases[] = {
        // Not a patch message itself (byte 3 is 00), and too short to be listed, yet it marks the file.
        {"six bytes F0 10 04 00 01 F7", {0xf0, 0x10, 0x04, 0x00, 0x01, 0xf7}, SynthModel::matrixTwelve},
        {"cut-off Matrix-12 multi", resized (makeMulti (matrixTwelve, 0, "CUT"), -100),
         SynthModel::matrixTwelve},
        {"Xpander multi", makeMulti (xpander, 0, "X"), SynthModel::xpander},
        {"byte 4 is 02", {0xf0, 0x10, 0x04, 0x01, 0x02, 0x00, 0xf7}, SynthModel::xpander},
    };

    TempDir temp;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The single goes first, so entry 0 is the single in each case, whether or not the marker
        // is listed too.
        const auto entries = scanBytes (temp, concat ({makeSingle (0, "ONE"), c.marker}));
        // At least one, not exactly one: the whole Xpander multi is listed as a second entry, the
        // other markers are not.
        ASSERT_GE (entries.size(), 1);
        EXPECT_EQ (entries[0].model, c.singlesModel);
    }
}

TEST (PatchScannerMessages, AcceptsOnlyTheLengthsDevicesAndTypesOfPatchMessages)
{
    // Takes the message by value, so the change is made in a copy and the result can go straight
    // into the table.
    const auto withByte = [] (Bytes message, size_t index, juce::uint8 value)
    {
        message[index] = value;
        return message;
    };
    // A single must have exactly 399 bytes, while a multi may be longer than its model needs and
    // is cut down: 250 bytes become 243, and 130 become 123. The device rule differs as well: 03
    // passes for a single but not for a multi. In the five-byte message, byte 4 is already the
    // closing F7, so there is no patch type to read.
    const struct
    {
        const char* what;
        Bytes message;
        int expectedEntries;
        size_t keptSize;
    } cases[] = {
        {"single of 399 bytes", makeSingle (0, "A"), 1, 399},
        {"single of 398 bytes", resized (makeSingle (0, "A"), -1), 0, 0},
        {"single of 400 bytes", resized (makeSingle (0, "A"), 1), 0, 0},
        {"single with device 03 (listed, though the engine ignores it)", makeSingle (0, "A", 0x03), 1, 399},
        {"Matrix-12 multi of 250 bytes", resized (makeMulti (matrixTwelve, 0, "M"), 7), 1, 243},
        {"Matrix-12 multi of 242 bytes", resized (makeMulti (matrixTwelve, 0, "M"), -1), 0, 0},
        {"Xpander multi of 130 bytes", resized (makeMulti (xpander, 0, "M"), 7), 1, 123},
        {"Xpander multi of 122 bytes", resized (makeMulti (xpander, 0, "M"), -1), 0, 0},
        {"multi with device 03", withByte (makeMulti (xpander, 0, "M"), 2, 0x03), 0, 0},
        {"opcode 02", withByte (makeSingle (0, "A"), 3, 0x02), 0, 0},
        {"patch type 02", withByte (makeSingle (0, "A"), 4, 0x02), 0, 0},
        {"another manufacturer", withByte (makeSingle (0, "A"), 1, 0x11), 0, 0},
        {"five-byte message", {0xf0, 0x10, 0x02, 0x01, 0xf7}, 0, 0},
    };

    TempDir temp;
    for (const auto& c : cases)
    {
        const auto entries = scanBytes (temp, c.message);
        ASSERT_EQ (entries.size(), c.expectedEntries) << c.what;
        if (c.expectedEntries == 1)
        {
            // What is kept is the front of the message: for the 250-byte multi the last seven
            // bytes are dropped.
            EXPECT_EQ (entries[0].sysex.getSize(), c.keptSize) << c.what;
            EXPECT_EQ (entries[0].sysex,
                       block (Bytes (c.message.begin(), c.message.begin() + (long)c.keptSize)))
                << c.what;
        }
    }
}

TEST (PatchScannerMessages, DecodesNamesAndFallsBackToFileAndProgram)
{
    // Names are given as number codes because zeros, control codes and codes above 7F have to be
    // planted in them. "X _" pins the order of the steps: spaces are trimmed while the underscore
    // still stands at the end, then the underscore goes, which leaves "X ". The other order would
    // give "X". A name with nothing left falls back to the file name and the program.
    const struct
    {
        std::vector<int> nameCodes;
        const char* expected;
    } cases[] = {
        {codes ("PAD 1___"), "PAD 1"},
        {codes ("  LEAD  "), "LEAD"},
        {codes ("        "), "Strings_07"},
        {{}, "Strings_07"}, // eight zero bytes
        {codes ("____"), "Strings_07"},
        {{'A', 'B', 0, 'C', 'D'}, "AB"},                  // stops at the first 0
        {{'A', 0x01, 'B', 0x7f, 'C', 0xc1, 'D'}, "ABCD"}, // control, DEL and 8-bit codes dropped
        {codes ("X _"), "X "},                            // space before the trailing "_" stays
        {codes ("NINECHARS"), "NINECHAR"},
    };

    TempDir temp;
    for (const auto& c : cases)
    {
        // Program 7 is what gives the "_07" in the fallback names of the table.
        const auto entries = scanBytes (temp, makeSingle (7, c.nameCodes));
        ASSERT_EQ (entries.size(), 1);
        EXPECT_EQ (entries[0].name, juce::String (c.expected));
    }

    const auto multi = scanBytes (temp, makeMulti (matrixTwelve, 112, ""));
    ASSERT_EQ (multi.size(), 1);
    EXPECT_EQ (multi[0].name, "Strings_M112");
    // The trailing underscore is dropped from the name of a multi just as from that of a single.
    EXPECT_EQ (scanBytes (temp, makeMulti (xpander, 3, "XMULTI_"))[0].name, "XMULTI");
}

TEST (PatchScannerMessages, SurvivesEmptyRandomAndCutOffData)
{
    TempDir temp;
    // No bytes, no file and a folder in place of a file each give an empty list, not a failure.
    EXPECT_TRUE (scanBytes (temp, {}).isEmpty());
    EXPECT_TRUE (scanSyxFile (testdata::source (temp.file ("missing.syx"))).isEmpty());
    EXPECT_TRUE (scanSyxFile (testdata::source (temp.dir)).isEmpty());

    // A cut-off message is dropped, at the end or cut by the next message, which stays whole.
    const auto single = makeSingle (1, "KEEP");
    // 200 of the 399 bytes, without the closing F7. When another message follows, its F0 is what
    // ends this one, and the walk must begin again at that F0 rather than after it.
    const Bytes cut (single.begin(), single.begin() + 200);
    EXPECT_EQ (scanBytes (temp, concat ({single, cut})).size(), 1);
    EXPECT_EQ (scanBytes (temp, concat ({cut, single})).size(), 1);
    EXPECT_EQ (scanBytes (temp, concat ({cut, single, single})).size(), 2);

    // The fixed seed gives the same noise on every run, so a failing round can be repeated.
    juce::Random random (20261222);
    for (int round = 0; round < 20; ++round)
    {
        // From 1 to 19999 bytes: the upper bound is not included, and the size is never zero,
        // which the random position below needs as its limit.
        Bytes noise ((size_t)random.nextInt ({1, 20000}));
        for (auto& b : noise)
            b = (juce::uint8)random.nextInt (256);
        // Plant headers so that the walk meets partial patch messages too.
        for (int i = 0; i < 10; ++i)
        {
            const auto at = (size_t)random.nextInt ((int)noise.size());
            // Byte 4 is 0 or 1 at random, so both singles and multis are begun.
            const juce::uint8 header[] = {0xf0, 0x10, 0x04, 0x01, (juce::uint8)random.nextInt (2)};
            // A header planted near the end is cut off by the end of the noise, which gives the
            // walk a message that stops within its first bytes.
            for (size_t k = 0; k < 5 && at + k < noise.size(); ++k)
                noise[at + k] = header[k];
        }
        for (const auto& entry : scanBytes (temp, noise))
        {
            // The bytes are random, but an entry can still have only the length of a single or of
            // one of the two multis, and the fallback keeps its name from being empty.
            const auto size = entry.sysex.getSize();
            EXPECT_TRUE (size == 399 || size == 243 || size == 123);
            EXPECT_FALSE (entry.name.isEmpty());
        }
    }
}

TEST (PatchScannerMessages, RefusesFilesLargerThanTheLimitWithoutLoadingThem)
{
    TempDir temp;
    // Growing the file fills it with zeros, so it still begins with one whole single and has
    // exactly the size of the limit.
    const auto atLimit = writeFile (temp.file ("atLimit.syx"), makeSingle (3, "EDGE"));
    std::filesystem::resize_file (atLimit.getFullPathName().toStdString(), (std::uintmax_t)maxSyxFileBytes);
    // One byte over the limit, with the same valid single at its start: only the size can be the
    // reason for refusing it.
    const auto tooLarge = writeFile (temp.file ("Huge.syx"), makeSingle (3, "EDGE"));
    std::filesystem::resize_file (tooLarge.getFullPathName().toStdString(),
                                  (std::uintmax_t)maxSyxFileBytes + 1);

    // The limit itself is allowed, and an empty text from checkSyxFileSize means that there is no
    // problem.
    EXPECT_EQ (scanSyxFile (testdata::source (atLimit)).size(), 1);
    EXPECT_TRUE (checkSyxFileSize (atLimit.getFullPathName()).isEmpty());

    EXPECT_TRUE (scanSyxFile (testdata::source (tooLarge)).isEmpty());
    EXPECT_EQ (checkSyxFileSize (tooLarge.getFullPathName()),
               "Huge.syx is larger than 16 MiB: not a patch dump");

    // The refused file comes first in the list and must not keep the one after it from being read.
    juce::StringArray problems;
    const auto entries =
        scanSyxFiles (testdata::sources ({tooLarge.getFullPathName(), atLimit.getFullPathName()}), &problems);
    EXPECT_EQ (entries.size(), 1);
    EXPECT_EQ (problems, juce::StringArray ("Huge.syx is larger than 16 MiB: not a patch dump"));
}

TEST (PatchScannerNames, FallbackName)
{
    // The kind is not set before the first check, which relies on a new entry being a single. No
    // file is made either: the name comes from the fields of the entry alone.
    PatchEntry entry;
    entry.sourceFile = DumpSource ("Strings.syx");
    entry.program = 7;
    EXPECT_EQ (fallbackPatchName (entry), "Strings_07");
    entry.kind = PatchKind::multi;
    // Programs are padded to at least two digits, so 7 becomes "07" and 112 stays as it is; a
    // multi has an M in front.
    entry.program = 112;
    EXPECT_EQ (fallbackPatchName (entry), "Strings_M112");
}

TEST (PatchScannerRealDumps, ListsEveryPatchOfTheHardwareDumps)
{
    const struct
    {
        const char* file;
        int singles;
        int multis;
        SynthModel model;
    } dumps[] = {
        {"rubidium_FACTORY1_XP.syx", 100, 0, SynthModel::xpander},
        {"rubidium_XP_94.syx", 100, 100, SynthModel::xpander},
        {"rubidium_SANCHEZ.syx", 98, 100, SynthModel::matrixTwelve}, // two cut-off singles left out
        {"rubidium_single_09_weirdlfo.syx", 1, 0, SynthModel::xpander},
    };

    for (const auto& dump : dumps)
    {
        const auto entries = scanSyxFile (testdata::source (testdata::realDump (dump.file)));
        int singles = 0, multis = 0;
        // The conditional in the loop picks which of the two counters goes up: multis for a multi,
        // singles for anything else.
        for (const auto& entry : entries)
        {
            (entry.kind == PatchKind::multi ? multis : singles)++;
            EXPECT_EQ (entry.model, dump.model) << dump.file;
            EXPECT_FALSE (entry.name.isEmpty());
        }
        EXPECT_EQ (singles, dump.singles) << dump.file;
        EXPECT_EQ (multis, dump.multis) << dump.file;
    }

    const auto weird =
        scanSyxFile (testdata::source (testdata::realDump ("rubidium_single_09_weirdlfo.syx")));
    ASSERT_EQ (weird.size(), 1);
    // The program is read from the message: the only patch in the file is number 99, not 0.
    EXPECT_EQ (weird[0].program, 99);
}

TEST (PatchScannerFiles, CollectsMidiFilesAndTheDumpMembersOfArchives)
{
    SKIP_WITHOUT_ZIP_WRITER();
    TempDir temp;
    // Kept in src, outside the dumps folder, so that only the copies inside the archive can turn
    // up in the results.
    const auto single = writeFile (temp.file ("src/one.syx"), makeSingle (1, "ONE"));
    // The text file and the file in sub must not be listed: one has the wrong extension, the other
    // lies too deep.
    for (const auto* name :
         {"dumps/a.mid", "dumps/B.SMF", "dumps/c.Syx", "dumps/notes.txt", "dumps/sub/deep.syx"})
        writeFile (temp.file (name), {0xf0, 0xf7});
    const auto inner =
        testsupport::writeZip (temp.file ("src/inner.zip"), {"x.syx=" + single.getFullPathName()});
    // Each item is the name of the member, then "=", then the file it is filled from. The inner
    // archive holds a dump as well, but an archive inside an archive is not opened.
    const auto zip =
        testsupport::writeZip (temp.file ("dumps/Bank.zip"),
                               {"Sub/X.SYX=" + single.getFullPathName(), "a.mid=" + single.getFullPathName(),
                                "nested.zip=" + inner, "notes.txt=" + single.getFullPathName()});
    ASSERT_TRUE (zip.isNotEmpty());

    const auto dumps = temp.file ("dumps").getFullPathName();
    const auto sep = juce::File::getSeparatorString();
    // A member sorts as if the archive were a folder. B.SMF comes before Bank.zip because "."
    // sorts before "a". Items 2 and 3, the members, are used again below.
    const juce::StringArray expected{
        dumps + sep + "a.mid", dumps + sep + "B.SMF", dumps + sep + "Bank.zip" + sep + "a.mid",
        dumps + sep + "Bank.zip" + sep + "Sub" + sep + "X.SYX", dumps + sep + "c.Syx"};
    EXPECT_EQ (collected ({dumps}), expected);

    // Given alone, an archive or one of its members stands for itself.
    EXPECT_EQ (collected ({zip}), juce::StringArray (expected[2], expected[3]));
    EXPECT_EQ (collected ({expected[3]}), juce::StringArray (expected[3]));

    // The member is named with "/" as in the archive, while its given name has the separator of
    // the platform.
    const auto member = testdata::member (zip, "Sub/X.SYX");
    const auto entries = scanSyxFiles ({member});
    ASSERT_EQ (entries.size(), 1);
    EXPECT_EQ (entries[0].name, "ONE");
    EXPECT_EQ (entries[0].sourceFile, member);
    EXPECT_EQ (entries[0].sourceFile.givenName(), expected[3]);
}

// Symbolic links, FIFOs and names that are bytes: what the POSIX file systems have.
#if !JUCE_WINDOWS
TEST (PatchScannerFiles, RecursiveReadsEveryRealFolderOnce)
{
    TempDir temp;
    for (const auto* name : {"top.syx", "a/one.syx", "a/b/two.mid", "c/three.syx"})
        writeFile (temp.file (name), {0xf0, 0xf7});
    // A link back to the top and a second way into a/b: each real folder is read once.
    std::filesystem::create_directory_symlink (temp.dir.getFullPathName().toStdString(),
                                               temp.file ("a/b/up").getFullPathName().toStdString());
    // two.mid can now be reached as a/b/two.mid and as c/b-again/two.mid, but must be listed once.
    std::filesystem::create_directory_symlink (temp.file ("a/b").getFullPathName().toStdString(),
                                               temp.file ("c/b-again").getFullPathName().toStdString());

    EXPECT_EQ (fileNames (collectSyxFiles (juce::StringArray{temp.dir.getFullPathName()})),
               juce::StringArray ("top.syx"));

    const auto all = collectSyxFiles (juce::StringArray{temp.dir.getFullPathName()}, true);
    // Sorted by bare name, so the test does not depend on which of the two ways to two.mid was
    // taken.
    auto names = fileNames (all);
    names.sort (true);
    EXPECT_EQ (names, juce::StringArray ({"one.syx", "three.syx", "top.syx", "two.mid"}));
}

TEST (PatchScannerProblems, NamesWhatCouldNotBeReadAndReadsLatinOneNames)
{
    SKIP_WITHOUT_ZIP_WRITER();
    TempDir temp;
    writeFile (temp.file ("dumps/good.syx"), makeSingle (1, "GOOD"));
    // A sysex message under a zip name: the extension gets it collected, and reading it then
    // fails.
    writeFile (temp.file ("dumps/Noise.zip"), makeSingle (2, "NOISE"));
    // The header is whole: length 6, format 0, one track, 96 ticks. The track length bytes 0, 0,
    // 1, 0 make 256, but the file ends right after them.
    writeFile (temp.file ("dumps/Cut.mid"),
               {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 1, 0});
    // An empty dump is collected, yet it gives neither an entry nor a problem.
    writeFile (temp.file ("dumps/empty.syx"), {});
    // A plain open of a FIFO for reading waits until something writes to it, and nothing does
    // here, so the scan must report it without such a wait.
    const auto pipe = temp.file ("dumps/pipe.syx").getFullPathName();
    ASSERT_EQ (mkfifo (pipe.toRawUTF8(), 0600), 0);
    // "B\xf6se.syx", a Latin-1 name that is not valid UTF-8, holding one unnamed single.
    const auto raw = std::filesystem::path (temp.file ("dumps").getFullPathName().toStdString()) /
                     std::string ("B\xf6se.syx");
    const auto unnamed = makeSingle (4, "");
    std::ofstream (raw, std::ios::binary)
        .write (reinterpret_cast<const char*> (unnamed.data()), (std::streamsize)unnamed.size());

    const auto files = collectSyxFiles (juce::StringArray{temp.file ("dumps").getFullPathName()});
    // Good, noise, cut, empty, pipe and the Latin-1 name make six: what cannot be read is still
    // collected, so that the scan can name it.
    ASSERT_EQ (files.size(), 6u) << testdata::givenNames (files).joinIntoString ("\n");

    juce::StringArray problems;
    const auto entries = scanSyxFiles (files, &problems);
    problems.sort (true);
    EXPECT_EQ (problems,
               juce::StringArray ("could not read: " + pipe,
                                  "Cut.mid is a damaged Standard MIDI File: a chunk length of 256 runs past "
                                  "the end of the file",
                                  "Noise.zip is not a readable zip archive"));

    ASSERT_EQ (entries.size(), 2);
    // The Latin-1 byte F6 has the same number as its Unicode character, so the decoded name can be
    // built from it directly.
    const auto bose = "B" + juce::String::charToString (0xf6) + "se";
    EXPECT_EQ (entries[0].name, bose + "_04");
    EXPECT_EQ (entries[1].name, "GOOD");

    // Below a folder with a UTF-8 name, only the Latin-1 component is read as Latin-1.
    const auto jurgen = juce::String::fromUTF8 ("J\xc3\xbcrgen");
    // The folder name has one letter made of two UTF-8 bytes; reading the whole path as Latin-1
    // would turn it into two letters.
    ASSERT_TRUE (temp.file (jurgen).createDirectory().wasOk());
    std::filesystem::copy_file (raw,
                                std::filesystem::path (temp.file (jurgen).getFullPathName().toStdString()) /
                                    std::string ("B\xf6se.syx"));
    const auto inFolder = collectSyxFiles (juce::StringArray{temp.file (jurgen).getFullPathName()});
    EXPECT_EQ (testdata::givenNames (inFolder),
               juce::StringArray (temp.file (jurgen).getFullPathName() + "/" + bose + ".syx"));
    // The source must still lead to the raw bytes of the name on disk, although its given name is
    // decoded text.
    EXPECT_EQ (scanSyxFiles (inFolder).size(), 1);
}

#endif

TEST (PatchScannerProblems, CountsPatchMessagesSkippedAsDamaged)
{
    TempDir temp;
    // A cut single, a long single, a short Matrix-12 and a short Xpander multi are damaged; a short
    // multi of another device and a message of another type are not patches at all.
    const auto dump = writeFile (
        temp.file ("Odd.syx"),
        concat ({makeSingle (1, "CUT"), resized (makeSingle (2, "SHORT"), -1),
                 resized (makeSingle (3, "LONG"), 1), resized (makeMulti (matrixTwelve, 4, "M12"), -10),
                 resized (makeMulti (xpander, 5, "XP"), -10),
                 resized (makeMessage (0x03, 0x01, 6, std::vector<int> (58, 0)), -10),
                 makeMessage (xpander, 0x02, 7, std::vector<int> (3, 0))}));
    // Starts at a value no count can have, so a count that was never set shows up.
    int damaged = -1;
    // The single named CUT is the whole one and the only entry. The 398-byte and 400-byte singles
    // and the two multis that lack ten bytes make up the four damaged.
    EXPECT_EQ (scanSyxFiles ({testdata::source (dump)}, nullptr, &damaged).size(), 1);
    EXPECT_EQ (damaged, 4);

    // The real dump with two cut-off singles (377 and 398 bytes), together with a clean one.
    EXPECT_EQ (scanSyxFiles ({testdata::source (testdata::realDump ("rubidium_SANCHEZ.syx")),
                              testdata::source (testdata::realDump ("rubidium_XP_94.syx"))},
                             nullptr, &damaged)
                   .size(),
               398);
    // The count is set anew by each scan, not added to: the 4 from before is gone. The 398 entries
    // are 98 + 100 from the first dump and 100 + 100 from the second.
    EXPECT_EQ (damaged, 2);
}
