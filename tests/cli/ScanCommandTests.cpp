/*
 * Runs the scan command on dumps built in temporary folders, and on real hardware dumps, then
 * compares the exit code, the listing on standard output and the messages on standard error. A
 * listing row has five fields parted by tabs: name, model, kind, program and path; the helpers
 * build the expected rows. The exit codes follow one pattern: 0 once a patch is listed, even
 * beside warnings, 1 when none is found, 2 for wrong usage. Tests that write files do so in a
 * temporary folder of their own, so they do not depend on each other.
 */
#include "CliTestSupport.h"
#include "collection/PatchScanner.h"
#include "support/ZipFixture.h"

#include "support/TestData.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace sysex;

namespace
{
/** A line of the listing, naming the dump by `path` as it was given or found. */
juce::String line (const char* name, const char* model, const char* kind, int program,
                   const juce::String& path)
{
    return juce::String (name) + "\t" + model + "\t" + kind + "\t" + juce::String (program) + "\t" + path;
}

/** A path found in a folder given as `folder`: the platform joins the two with its separator. */
juce::String found (const juce::String& folder, const juce::String& name)
{
    // A folder given with a slash at its end, such as "../dumps/", keeps that slash and gets no
    // second separator. Rows for such a folder are therefore spelled out in the tests.
    return folder + juce::File::getSeparatorString() + name;
}

// For dumps given, or found in a folder given, by absolute path.
juce::String line (const char* name, const char* model, const char* kind, int program, const juce::File& file)
{
    return line (name, model, kind, program, file.getFullPathName());
}
} // namespace

TEST (ScanCommand, ListsEveryPatchWithNameModelKindProgramAndFile)
{
    TempDir temp;
    // The underscores that end "PAD 1___" do not show in the listing, which has "PAD 1".
    const auto xpanderFile = writeFile (
        temp.file ("Bank.syx"),
        concat ({makeSingle (1, "BRASS"), makeSingle (2, "PAD 1___"), makeMulti (xpander, 5, "SPLIT")}));
    // The single here is built just like those in the other bank, yet it is listed as Matrix-12:
    // the multi in the same file decides. Where a file has no multi, as in the tests below, its
    // singles are listed as Xpander. The empty name is replaced by the file's name and the program
    // in two digits, "Stack_07". The ending in capitals is accepted as well.
    const auto matrixFile = writeFile (temp.file ("m12/Stack.SYX"),
                                       concat ({makeSingle (7, ""), makeMulti (matrixTwelve, 112, "STACK")}));

    const auto result =
        cli::run ({"scan", xpanderFile.getFullPathName(), temp.file ("m12").getFullPathName()});
    EXPECT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (result.err, "");
    // The rows follow the files, and within a file the order of its messages.
    EXPECT_EQ (cli::lines (result.out),
               juce::StringArray (line ("BRASS", "Xpander", "Single", 1, xpanderFile),
                                  line ("PAD 1", "Xpander", "Single", 2, xpanderFile),
                                  line ("SPLIT", "Xpander", "Multi", 5, xpanderFile),
                                  line ("Stack_07", "Matrix-12", "Single", 7, matrixFile),
                                  line ("STACK", "Matrix-12", "Multi", 112, matrixFile)));
}

TEST (ScanCommand, CollectsFoldersOneLevelDeepOnceAndSortedAndListsPathsAsGiven)
{
    TempDir temp;
    writeFile (temp.file ("dumps/b.syx"), makeSingle (2, "BEE"));
    writeFile (temp.file ("dumps/A.syx"), makeSingle (1, "AY"));
    // This file and the next hold good singles, so their absence from the listing is due to the
    // depth of the one and the ending of the other, not to their content.
    writeFile (temp.file ("dumps/deeper/c.syx"), makeSingle (3, "SEA"));
    writeFile (temp.file ("dumps/notes.txt"), makeSingle (4, "TEXT"));
    temp.file ("cli").createDirectory();

    // The file given again beside its folder is scanned once; "dumps" is relative to the working
    // directory, and the listed paths are the paths given, joined with the names found in a
    // folder: neither made absolute nor with ".." folded.
    const auto result = cli::run ({"scan", "dumps/b.syx", "dumps", "missing.syx"}, temp.dir);
    // The missing file does not change the exit code, since others gave patches. b.syx comes first
    // among the arguments but second in the listing, which is sorted. Its row keeps the spelling
    // of the argument that named it, not the one found through the folder.
    EXPECT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (cli::lines (result.out),
               juce::StringArray (line ("AY", "Xpander", "Single", 1, found ("dumps", "A.syx")),
                                  line ("BEE", "Xpander", "Single", 2, "dumps/b.syx")));

    // Two spellings of the same place, "./../dumps" and "../dumps", still count b.syx once, and
    // each row keeps its own spelling.
    const auto fromBeside = cli::run ({"scan", "./../dumps/b.syx", "../dumps/"}, temp.file ("cli"));
    EXPECT_EQ (fromBeside.exitCode, 0) << fromBeside.err;
    EXPECT_EQ (cli::lines (fromBeside.out),
               juce::StringArray (line ("AY", "Xpander", "Single", 1, "../dumps/A.syx"),
                                  line ("BEE", "Xpander", "Single", 2, "./../dumps/b.syx")));
}

TEST (ScanCommand, TellsWhenThereIsNoSyxFileOrNoPatch)
{
    TempDir temp;
    // The content is a valid single, so the refusal below rests on the ending of the name alone.
    writeFile (temp.file ("notes.txt"), makeSingle (1, "TEXT"));
    temp.file ("empty").createDirectory();
    // Three ways to hold no patch: no bytes, bytes that are not a message, and a patch message of
    // the wrong length. The last one alone adds to the damaged count.
    writeFile (temp.file ("nothing/empty.syx"), {});
    writeFile (temp.file ("nothing/text.syx"), {'h', 'e', 'l', 'l', 'o'});
    writeFile (temp.file ("nothing/short.syx"), resized (makeSingle (1, "SHORT"), -1));

    // How a path was given decides what is said about it. A file named on the command line gets a
    // line of its own, while files found in the folder "nothing" share the closing summary. An
    // empty folder gets no line either, so the second case names two of its three paths.
    const cli::FailingRun cases[] = {
        {"no path", {}, 2, "no PATH given\nusage: syx2qvel scan [-r] PATH...\n"},
        {"no dump file",
         {temp.file ("notes.txt").getFullPathName(), temp.file ("empty").getFullPathName(),
          temp.file ("gone.syx").getFullPathName()},
         1,
         temp.file ("notes.txt").getFullPathName() + ": not a dump (.syx, .mid, .smf or .zip)\n" +
             temp.file ("gone.syx").getFullPathName() + ": no such file or folder\nNo dump files found.\n"},
        {"given files without patches",
         {temp.file ("nothing/empty.syx").getFullPathName(),
          temp.file ("nothing/text.syx").getFullPathName()},
         1,
         temp.file ("nothing/empty.syx").getFullPathName() + ": no Xpander or Matrix-12 patch found\n" +
             temp.file ("nothing/text.syx").getFullPathName() +
             ": no Xpander or Matrix-12 patch found\nNo Matrix-12 / Xpander patches found in the files "
             "given.\n"},
        {".syx files without patches, one with a single cut short",
         {temp.file ("nothing").getFullPathName()},
         1,
         "1 damaged patch message(s) skipped\nNo Matrix-12 / Xpander patches found in the files given.\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // The cases leave out the command's name, so the one without a path runs "scan" by itself.
        juce::StringArray args ("scan");
        args.addArray (c.args);
        const auto result = cli::run (args);
        EXPECT_EQ (result.exitCode, c.exitCode);
        EXPECT_EQ (result.err, c.err);
        EXPECT_EQ (result.out, "");
    }
}

TEST (ScanCommand, AFolderOfFoldersSaysHowManySubfoldersWereNotRead)
{
    TempDir temp;
    writeFile (temp.file ("Archive/a/x.syx"), makeSingle (1, "X"));
    writeFile (temp.file ("Archive/b/y.syx"), makeSingle (2, "Y"));
    temp.file ("Archive/empty").createDirectory();
    writeFile (temp.file ("Archive/notes.txt"), makeSingle (3, "TEXT"));
    temp.file ("Flat").createDirectory();
    writeFile (temp.file ("Mixed/top.syx"), makeSingle (4, "TOP"));
    temp.file ("Mixed/sub").createDirectory();

    // The three are "a", "b" and "empty": a subfolder counts whether or not it holds a dump, and
    // notes.txt does not count.
    const auto note = "Archive: 3 subfolder(s) not read (use -r to read them)\nNo dump files found.\n";
    // The note appears when nothing was found to read. Mixed has an unread subfolder too but stays
    // silent, because top.syx was found beside it. Flat has no subfolder to tell of and gets the
    // summary alone.
    const cli::FailingRun cases[] = {
        {"scan", {"scan", "Archive"}, 1, note},
        {"collection", {"collection", "out.qvelCol", "Archive"}, 1, note},
        {"a folder without subfolders beside it", {"scan", "Flat", "Archive"}, 1, note},
        {"only a folder without subfolders", {"scan", "Flat"}, 1, "No dump files found.\n"},
        {"read to any depth", {"scan", "-r", "Archive"}, 0, ""},
        {"a dump found beside the subfolder", {"scan", "Mixed"}, 0, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto result = cli::run (c.args, temp.dir);
        EXPECT_EQ (result.exitCode, c.exitCode);
        EXPECT_EQ (result.err, c.err);
    }
    // The collection case above ended with 1 and must not leave an output file behind.
    EXPECT_FALSE (temp.file ("out.qvelCol").exists());
}

TEST (ScanCommand, SurvivesAnyFileContent)
{
    TempDir temp;
    // The fixed seed gives the same noise in each run, so a failure can be repeated.
    juce::Random random (4);
    for (int i = 0; i < 8; ++i)
    {
        // The upper bound is exclusive: 1 to 49,999 bytes, never an empty file.
        Bytes noise ((size_t)random.nextInt ({1, 50000}));
        // One byte in four is drawn from F0 to FF, which includes F0 and F7, the start and end of
        // a SysEx message. Evenly spread bytes would seldom produce either, and the scanner would
        // have few messages to look at.
        for (auto& b : noise)
            b = (juce::uint8) (random.nextInt (4) == 0 ? 0xf0 + random.nextInt (16) : random.nextInt (256));
        writeFile (temp.file ("noise/n" + juce::String (i) + ".syx"), noise);
    }
    // Headers of patch messages with no end, cut-off messages, a message as long as the file.
    writeFile (temp.file ("noise/open.syx"), {0xf0, 0x10, 0x04, 0x01, 0x01, 0x00});
    const auto single = makeSingle (9, "CUT");
    writeFile (temp.file ("noise/cut.syx"), Bytes (single.begin(), single.begin() + 250));
    writeFile (temp.file ("noise/long.syx"), resized (makeMulti (matrixTwelve, 1, "LONG"), 1 << 20));

    const auto result = cli::run ({"scan", temp.file ("noise").getFullPathName()});
    // A crash would show as a signal here, apart from the ordinary exit codes checked next.
    EXPECT_EQ (result.signal, 0);
    EXPECT_TRUE (result.exitCode == 0 || result.exitCode == 1) << result.exitCode;
    // The overlong multi is still listed, so the noise files beside it did not stop the scan.
    EXPECT_TRUE (cli::lines (result.out)
                     .contains (line ("LONG", "Matrix-12", "Multi", 1, temp.file ("noise/long.syx"))));
    // Names read out of noise can hold any byte. Five fields in each row show that none of them
    // brought a tab or a line break into the listing.
    for (const auto& listed : cli::lines (result.out))
        EXPECT_EQ (juce::StringArray::fromTokens (listed, "\t", "").size(), 5) << listed;
}

TEST (ScanCommand, RefusesAFileTooLargeToBeADumpAndScansTheRest)
{
    TempDir temp;
    const auto huge = writeFile (temp.file ("Huge.syx"), makeSingle (1, "HUGE"));
    // Growing the file keeps the good single at its start and fills the rest with zeros, to one
    // byte over the limit. A scan that read it would find HUGE, so the refusal must come from the
    // size.
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), (std::uintmax_t)maxSyxFileBytes + 1);

    const auto alone = cli::run ({"scan", huge.getFullPathName()});
    EXPECT_EQ (alone.exitCode, 1);
    // The size message stands in place of the usual "no Xpander or Matrix-12 patch found" line for
    // a file given by name.
    EXPECT_EQ (alone.err, "Huge.syx is larger than 16 MiB: not a patch dump\n"
                          "No Matrix-12 / Xpander patches found in the files given.\n");

    const auto small = writeFile (temp.file ("Small.syx"), makeSingle (2, "SMALL"));
    // The refused file still gets its message, but the patch from the other one makes the scan a
    // success.
    const auto both = cli::run ({"scan", temp.dir.getFullPathName()});
    EXPECT_EQ (both.exitCode, 0);
    EXPECT_EQ (both.err, "Huge.syx is larger than 16 MiB: not a patch dump\n");
    EXPECT_EQ (cli::lines (both.out), juce::StringArray (line ("SMALL", "Xpander", "Single", 2, small)));
}

TEST (ScanCommand, ListsThePatchesOfTheHardwareDumps)
{
    // The entries stand in the order in which the listing is expected to show the files, since the
    // rows are walked once from top to bottom.
    const struct
    {
        const char* file;
        int singles, multis;
        const char* model;
    } dumps[] = {
        {"rubidium_FACTORY1_XP.syx", 100, 0, "Xpander"},
        {"rubidium_SANCHEZ.syx", 98, 100, "Matrix-12"},
        {"rubidium_single_09_weirdlfo.syx", 1, 0, "Xpander"},
        {"rubidium_XP_94.syx", 100, 100, "Xpander"},
    };

    const auto result = cli::run ({"scan", testdata::realDumpsDir().getFullPathName()});
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto listed = cli::lines (result.out);
    // The table adds up to this: 100 + 198 + 1 + 200 = 499. It is an assertion because the loop
    // below indexes the rows without checking again.
    ASSERT_EQ (listed.size(), 499);

    // The files come sorted by path ignoring case, each with its patches in file order.
    int row = 0;
    for (const auto& dump : dumps)
    {
        SCOPED_TRACE (dump.file);
        const auto path = testdata::realDump (dump.file).getFullPathName();
        // The scanner is also called directly, and its names and programs are compared with the
        // program's rows. The models and the numbers of singles come from the table instead, so a
        // mistake shared by both scans would still show there.
        const auto entries = scanSyxFile (testdata::source (path));
        // A different number of entries would shift the rows of all later files, so the test stops
        // here.
        ASSERT_EQ (entries.size(), dump.singles + dump.multis);
        int singles = 0;
        for (const auto& entry : entries)
        {
            const auto fields = juce::StringArray::fromTokens (listed[row++], "\t", "");
            ASSERT_EQ (fields.size(), 5);
            EXPECT_EQ (fields[0], entry.name);
            EXPECT_EQ (fields[1], dump.model);
            singles += fields[2] == "Single" ? 1 : 0;
            EXPECT_EQ (fields[3], juce::String (entry.program));
            EXPECT_EQ (fields[4], path);
        }
        // With the total already checked, the right number of singles leaves the right number of
        // multis.
        EXPECT_EQ (singles, dump.singles);
    }
}

TEST (ScanCommand, TellsHowManyDamagedPatchMessagesItSkipped)
{
    // Two singles of this hardware dump are cut short (377 and 398 bytes): not listed, but counted.
    const auto dump = testdata::realDump ("rubidium_SANCHEZ.syx").getFullPathName();
    const auto result = cli::run ({"scan", dump});
    ASSERT_EQ (result.exitCode, 0) << result.err;
    // The 98 singles and 100 multis of the table above; the two damaged ones are not among them.
    EXPECT_EQ (cli::lines (result.out).size(), 198);
    EXPECT_EQ (result.err, "2 damaged patch message(s) skipped\n");

    // Damaged messages alone: nothing to list, and the count is still told.
    TempDir temp;
    writeFile (temp.file ("Cut.syx"), resized (makeSingle (1, "CUT"), -22));
    const auto cut = cli::run ({"scan", temp.file ("Cut.syx").getFullPathName()});
    EXPECT_EQ (cut.exitCode, 1);
    // Three messages in a fixed order: the file given by name, the damaged count, then the
    // summary.
    EXPECT_EQ (cut.err, temp.file ("Cut.syx").getFullPathName() +
                            ": no Xpander or Matrix-12 patch found\n"
                            "1 damaged patch message(s) skipped\n"
                            "No Matrix-12 / Xpander patches found in the files given.\n");
}

TEST (ScanCommand, RecursiveReadsFoldersAtAnyDepthAndArchivesShowTheirMembers)
{
    TempDir temp;
    writeFile (temp.file ("dumps/top.syx"), makeSingle (1, "TOP"));
    const auto deep = writeFile (temp.file ("dumps/x/y/deep.syx"), makeSingle (2, "DEEP"));

    // Both spellings of the flag must give the same rows, in the same order.
    for (const auto* flag : {"-r", "--recursive"})
    {
        const auto result = cli::run ({"scan", flag, "dumps"}, temp.dir);
        EXPECT_EQ (result.exitCode, 0) << result.err;
        EXPECT_EQ (cli::lines (result.out),
                   juce::StringArray (line ("TOP", "Xpander", "Single", 1, found ("dumps", "top.syx")),
                                      line ("DEEP", "Xpander", "Single", 2,
                                            found (found (found ("dumps", "x"), "y"), "deep.syx"))))
            << flag;
    }
    // Without the flag the deeper dump is left out, and the single row shows it.
    EXPECT_EQ (cli::lines (cli::run ({"scan", "dumps"}, temp.dir).out),
               juce::StringArray (line ("TOP", "Xpander", "Single", 1, found ("dumps", "top.syx"))));

#if !JUCE_WINDOWS
    // The member's name differs from that of the file it is made from, in folder and capitals, so
    // the path in the row must come from the archive.
    const auto zip =
        testsupport::writeZip (temp.file ("Bank.zip"), {"Sub/Deep.SYX=" + deep.getFullPathName()});
    ASSERT_TRUE (zip.isNotEmpty());
    // A good single under a .zip name is not read as a plain dump: the ending decides how the file
    // is opened. The failure costs a message but not the exit code, because Bank.zip gave a patch.
    writeFile (temp.file ("Broken.zip"), makeSingle (3, "NOPE"));
    const auto result = cli::run ({"scan", "Bank.zip", "Broken.zip"}, temp.dir);
    EXPECT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (result.out, "DEEP\tXpander\tSingle\t2\tBank.zip/Sub/Deep.SYX\n");
    EXPECT_EQ (result.err, "Broken.zip is not a readable zip archive\n");
#endif
}
