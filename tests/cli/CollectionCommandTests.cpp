/*
 * Runs the `collection` command, and in two places `scan`, through `cli::run` or
 * `cli::runWithBytes`, and checks the exit code, standard output and standard error. The dumps are
 * small ones built in a fresh temporary folder, or real hardware dumps from the test data. Where a
 * collection should have been written, it is read back with `readCollectionFile` and its names and
 * patch order are compared. Exit code 0 goes with a written collection, 1 with a write refused or
 * failed after the command line was understood, and 2 with a bad command line or an OUT that would
 * hit a dump. Relative paths in the arguments are looked up in the folder passed as the second
 * argument, so expected messages can quote short names.
 */
#include "CliTestSupport.h"
#include "collection/CollectionReader.h"
#include "collection/PatchScanner.h"
#include "support/CollectionData.h"
#include "support/ZipFixture.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace sysex;

namespace
{
// Three undamaged singles at programs 1 to 3. Tests that use this dump count on the number 3 in
// "Wrote 3 patch(es)" and on the names coming back in this order, so a change here changes their
// expectations too.
Bytes sampleDump()
{
    return concat ({makeSingle (1, "BRASS"), makeSingle (2, "PAD 1"), makeSingle (3, "BELL")});
}

using testsupport::patchNames;

// Puts the command word in front, so the tables below list only what follows it. Empty strings are
// kept as arguments of their own: `args ({})` passes the command word alone, while `args ({"",
// "Bank.syx"})` passes an OUT that is there but empty, and the two are reported differently.
juce::StringArray args (std::initializer_list<juce::String> items)
{
    juce::StringArray all ("collection");
    for (const auto& item : items)
        all.add (item);
    return all;
}
} // namespace

TEST (CollectionCommand, WritesEveryPatchOfTheHardwareDumpsNamedAfterTheFirstFile)
{
    TempDir temp;
    const auto out = temp.file ("out.qvelCol");
    // Both paths are absolute, so this run needs no working folder. The summary on standard output
    // still shows just the file name of OUT.
    const auto result = cli::run (args ({out.getFullPathName(), testdata::realDumpsDir().getFullPathName()}));
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (result.out, "Wrote 499 patch(es) to out.qvelCol\n");
    // Every listed patch went in: standard error holds only the engine's warnings, here about the
    // two damaged singles of one dump, which the scanner does not list either.
    // The file by its path as given: here the folder's full path and the file's name.
    const auto sanchez = testdata::realDump ("rubidium_SANCHEZ.syx").getFullPathName();
    EXPECT_EQ (cli::lines (result.err),
               juce::StringArray (
                   "warning: " + sanchez + ": skipping truncated single patch (need 399 bytes, got 377)",
                   "warning: " + sanchez + ": skipping truncated single patch (need 399 bytes, got 398)"));

    const auto read = readCollectionFile (out);
    ASSERT_TRUE (read.success) << read.error;
    // The first file in path order, ignoring case, names the collection.
    EXPECT_EQ (read.tree.getProperty ("name").toString(), "rubidium_FACTORY1_XP");
    EXPECT_EQ (read.tree.getProperty ("instrument").toString(), "Quorvell");

    // The expected names come from scanning the same folder, not from a fixed list. This ties the
    // command to the scanner: a patch that one of them drops, renames or puts in another order
    // makes the arrays differ, even if the total stays at 499.
    juce::StringArray expected;
    for (const auto& entry :
         scanSyxFiles (collectSyxFiles (juce::StringArray{testdata::realDumpsDir().getFullPathName()})))
        expected.add (entry.name);
    EXPECT_EQ (patchNames (read.tree), expected);
    // Matching names would not show a patch that was stored with missing parameters, so the
    // parameter count is checked as well. The ASSERT ends the test at the first wrong patch
    // instead of repeating the failure for up to 499 of them.
    for (const auto& patch : read.tree)
        ASSERT_EQ (patch.getChildWithName ("parameter_data").getNumChildren(), 2445);
}

TEST (CollectionCommand, TakesTheNameFromTheOptionTrimmedAndAppendsTheExtension)
{
    TempDir temp;
    writeFile (temp.file ("dumps/Bank.syx"), sampleDump());

    // The extension is added only where OUT has none: "Out/Pads" becomes "Out/Pads.qvelCol", but
    // "Keys.bin" stays as it is. The test does not create "Out" or "Deep/er" itself, so the
    // command has to. In the "--name first" row the option takes "Keys" as its value, which leaves
    // "Keys.bin" as OUT. Without the option, "Bank.syx" gives the name "Bank".
    const struct
    {
        const char* label;
        juce::StringArray args;
        juce::String written, name;
    } cases[] = {
        {"--name after the paths", args ({"Out/Pads", "dumps", "--name", "  My Pads \t"}), "Out/Pads.qvelCol",
         "My Pads"},
        {"--name first", args ({"--name", "Keys", "Keys.bin", "dumps/Bank.syx"}), "Keys.bin", "Keys"},
        {"--name=", args ({"Deep/er/Set.qvelCol", "dumps", "--name=Set"}), "Deep/er/Set.qvelCol", "Set"},
        {"no --name", args ({"Plain", "dumps"}), "Plain.qvelCol", "Bank"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto result = cli::run (c.args, temp.dir);
        const auto written = temp.file (c.written);
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_EQ (result.out, "Wrote 3 patch(es) to " + written.getFileName() + "\n");
        const auto read = readCollectionFile (written);
        ASSERT_TRUE (read.success) << read.error;
        EXPECT_EQ (read.tree.getProperty ("name").toString(), c.name);
        EXPECT_EQ (patchNames (read.tree), juce::StringArray ("BRASS", "PAD 1", "BELL"));
        // The collection name is stored twice, on the root and in the metadata of the patches.
        // Both must hold the trimmed name, since a reader may look at either.
        for (const auto& patch : read.tree)
            EXPECT_EQ (patch.getChildWithName ("metadata").getProperty ("collection").toString(), c.name);
    }
}

namespace
{
/** A dump the scanner lists whole and the engine converts in part: a good single, a single of
    device 03 and an erased Xpander multi.
*/
Bytes mixedDump()
{
    // The third argument of the second single is the device byte that the report quotes as 03. The
    // multi carries 58 zeros as its data, which is what makes it count as erased. Of the three
    // messages only EVEN is converted, hence "Wrote 1 patch(es)" where this dump is used alone.
    return concat ({makeSingle (1, "EVEN"), makeSingle (2, "ODD", 0x03),
                    makeMessage (xpander, 0x01, 4, std::vector<int> (58, 0))});
}

// These lines fit only a dump written as "Mixed.syx" and passed by that bare name: the file name
// is part of each line, and the multi's listed name "Mixed_M04" is built from it and program 4.
// The order matters as well. The engine's warning comes first and the two patches left out follow,
// and the strict test picks entries 1 and 2 by index. ODD causes no engine warning, so two lost
// patches give three lines.
const juce::StringArray mixedDumpReport{
    "warning: Mixed.syx: skipping erased/unprogrammed Xpander multi at program 4",
    "left out: ODD (Mixed.syx, program 2): device byte 03 is neither Xpander nor Matrix-12",
    "left out: Mixed_M04 (Mixed.syx, program 4): erased or unprogrammed Xpander multi patch",
};
} // namespace

TEST (CollectionCommand, TellsWhichPatchesWereLeftOutAndWhyUnlessQuiet)
{
    TempDir temp;
    writeFile (temp.file ("Mixed.syx"), mixedDump());

    const auto told = cli::run (args ({"Mixed", "Mixed.syx"}), temp.dir);
    ASSERT_EQ (told.exitCode, 0) << told.err;
    EXPECT_EQ (told.out, "Wrote 1 patch(es) to Mixed.qvelCol\n");
    // Not a terminal: the report and nothing else, no progress line.
    EXPECT_EQ (cli::lines (told.err), mixedDumpReport);
    EXPECT_EQ (patchNames (readCollectionFile (temp.file ("Mixed.qvelCol")).tree),
               juce::StringArray ("EVEN"));

    // Leaving patches out is no failure without `--strict`, so the exit code stays 0. `--quiet`
    // empties standard error but keeps the summary on standard output. A second output name keeps
    // this run apart from the file of the first.
    const auto quiet = cli::run (args ({"Quiet", "Mixed.syx", "--quiet"}), temp.dir);
    ASSERT_EQ (quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ (quiet.out, "Wrote 1 patch(es) to Quiet.qvelCol\n");
    EXPECT_EQ (quiet.err, "");
}

TEST (CollectionCommand, StrictWritesNothingWhenAPatchWouldBeLeftOut)
{
    TempDir temp;
    writeFile (temp.file ("Mixed.syx"), mixedDump());
    writeFile (temp.file ("Good.syx"), sampleDump());
    const auto out = temp.file ("Out.qvelCol");
    // The old text serves as a marker for the refused runs below. It is read back at once, so that
    // finding it again later really shows the file was left alone and not that the marker was
    // never there.
    ASSERT_TRUE (out.replaceWithText ("the collection from before"));
    ASSERT_TRUE (out.loadFileAsString() == "the collection from before");

    // "Good.syx" converts whole and comes first, yet nothing of it may be written: the decision is
    // made for the run as a whole, before OUT is touched.
    const auto strict = cli::run (args ({"Out", "Good.syx", "Mixed.syx", "--strict"}), temp.dir);
    EXPECT_EQ (strict.exitCode, 1);
    EXPECT_EQ (strict.out, "");
    auto expected = mixedDumpReport;
    expected.add ("2 patch(es) would be left out; nothing written");
    EXPECT_EQ (cli::lines (strict.err), expected);
    EXPECT_TRUE (out.loadFileAsString() == "the collection from before") << "the old file was replaced";

    // Quiet, the engine's warnings go, but not what the write was refused for.
    const auto quiet = cli::run (args ({"Out", "Mixed.syx", "--strict", "--quiet"}), temp.dir);
    EXPECT_EQ (quiet.exitCode, 1);
    EXPECT_EQ (cli::lines (quiet.err), juce::StringArray (mixedDumpReport[1], mixedDumpReport[2],
                                                          "2 patch(es) would be left out; nothing written"));
    EXPECT_TRUE (out.loadFileAsString() == "the collection from before") << "the old file was replaced";

    // Nothing to leave out: --strict writes as usual.
    const auto clean = cli::run (args ({"Out", "Good.syx", "--strict"}), temp.dir);
    ASSERT_EQ (clean.exitCode, 0) << clean.err;
    EXPECT_EQ (clean.out, "Wrote 3 patch(es) to Out.qvelCol\n");
    EXPECT_EQ (patchNames (readCollectionFile (out).tree), juce::StringArray ("BRASS", "PAD 1", "BELL"));
}

TEST (CollectionCommand, StrictWritesNothingWhenAMessageWasDamaged)
{
    // This hardware dump holds two singles cut short (377 and 398 bytes) beside 198 good patches.
    TempDir temp;
    const auto dump = testdata::realDump ("rubidium_SANCHEZ.syx").getFullPathName();
    const auto out = temp.file ("Sanchez.qvelCol");
    ASSERT_TRUE (out.replaceWithText ("the collection from before"));
    ASSERT_TRUE (out.loadFileAsString() == "the collection from before");

    // Damaged messages are reported per dump as a count, not one by one: the cuts to 377 and 398
    // bytes of the 399 needed become "2 damaged patch message(s)". The whole text is compared, so
    // an engine warning appearing here as well would fail the test.
    const auto strict = cli::run (args ({out.getFullPathName(), dump, "--strict"}));
    EXPECT_EQ (strict.exitCode, 1);
    EXPECT_EQ (strict.out, "");
    EXPECT_EQ (strict.err, dump + ": 2 damaged patch message(s) skipped\n"
                                  "2 damaged patch message(s) skipped; nothing written\n");
    EXPECT_TRUE (out.loadFileAsString() == "the collection from before") << "the old file was replaced";

#if !JUCE_WINDOWS
    // Every file it refuses for is named, by the path as given, before the one-line summary;
    // also when quiet.
    writeFile (temp.file ("dumps/Good.syx"), sampleDump());
    // `resized` with -1 takes the last byte off, so the second single has 398 of its 399 bytes.
    // One missing byte is enough to count as damaged.
    writeFile (temp.file ("dumps/Cut.syx"),
               concat ({makeSingle (1, "ONE"), resized (makeSingle (2, "CUT"), -1)}));
    // Entries are given as the name inside the zip, "=", and the file to pack, so both files must
    // be on disk before this call. "Cut.syx" goes into a folder "In" of the zip, which gives the
    // longer name "dumps/Bank.zip/In/Cut.syx" in the report.
    testsupport::writeZip (temp.file ("dumps/Bank.zip"),
                           {"In/Cut.syx=" + temp.file ("dumps/Cut.syx").getFullPathName(),
                            "Good.syx=" + temp.file ("dumps/Good.syx").getFullPathName()});
    // The first round passes `--strict` twice, which must act like passing it once; the second
    // adds `--quiet`. Both expect the same text, so one list of lines serves for the two.
    for (const auto* quiet : {"--strict", "--quiet"})
    {
        const auto named = cli::run (args ({"Out", "dumps", "gone.syx", "--strict", quiet}), temp.dir);
        EXPECT_EQ (named.exitCode, 1);
        EXPECT_EQ (named.out, "");
        // Paths that could not be read come first, then the damaged dumps in path order, with
        // "Bank.zip" before "Cut.syx". The summary adds them up by kind: 1 path for "gone.syx",
        // and 1 + 1 = 2 damaged messages from the loose file and its copy in the zip.
        EXPECT_EQ (
            cli::lines (named.err),
            juce::StringArray ("gone.syx: no such file or folder",
                               "dumps/Bank.zip/In/Cut.syx: 1 damaged patch message(s) skipped",
                               "dumps/Cut.syx: 1 damaged patch message(s) skipped",
                               "1 path(s) or dump(s) not read in full; 2 damaged patch message(s) skipped; "
                               "nothing written"))
            << quiet;
    }
    EXPECT_FALSE (temp.file ("Out.qvelCol").exists());
#endif

    // Without --strict the file is written, the damage told as the engine's warnings.
    const auto written = cli::run (args ({out.getFullPathName(), dump}));
    ASSERT_EQ (written.exitCode, 0) << written.err;
    EXPECT_EQ (written.out, "Wrote 198 patch(es) to Sanchez.qvelCol\n");
    const auto warnings = cli::lines (written.err);
    // The two known cuts must come first and in the order they have in the dump. Further lines are
    // allowed, but the loop below holds them to being warnings about this same dump.
    ASSERT_GE (warnings.size(), 2);
    EXPECT_EQ (warnings[0],
               "warning: " + dump + ": skipping truncated single patch (need 399 bytes, got 377)");
    EXPECT_EQ (warnings[1],
               "warning: " + dump + ": skipping truncated single patch (need 399 bytes, got 398)");
    for (const auto& line : warnings)
        EXPECT_TRUE (line.startsWith ("warning: " + dump + ": ")) << line;
}

TEST (CollectionCommand, JobsTakesAWholeNumberOfAtLeastOneAndDoesNotChangeTheFile)
{
    TempDir temp;
    writeFile (temp.file ("Bank.syx"), sampleDump());
    const juce::String usage =
        "usage: syx2qvel collection OUT PATH... [-r] [--name NAME] [--jobs N] [--quiet] [--strict]\n";

    // "3x", " 2" and "1.5" begin with or contain a usable digit and must still be refused as a
    // whole. "99999999999" is beyond a 32-bit integer; it has to be told as over the limit of 256
    // threads, neither wrapped to a small number nor called no number at all.
    for (const auto* bad : {"0", "-1", "two", "3x", "", " 2", "1.5", "99999999999"})
    {
        SCOPED_TRACE (bad);
        // Both spellings of the option must give the same error. With the empty value, "--jobs"
        // followed by "" and "--jobs=" alike count as a bad number, unlike "--jobs" as the last
        // word, which has no value at all and gets its own message below.
        for (const auto& jobs :
             {juce::StringArray ("--jobs", bad), juce::StringArray ("--jobs=" + juce::String (bad))})
        {
            auto all = args ({"Out", "Bank.syx"});
            all.addArray (jobs);
            const auto result = cli::run (all, temp.dir);
            EXPECT_EQ (result.exitCode, 2);
            EXPECT_EQ (result.err, juce::String (juce::String (bad) == "99999999999"
                                                     ? "--jobs allows at most 256 threads\n"
                                                     : "--jobs needs a whole number of at least 1\n") +
                                       usage);
            EXPECT_EQ (result.out, "");
        }
    }
    const auto missing = cli::run (args ({"Out", "Bank.syx", "--jobs"}), temp.dir);
    EXPECT_EQ (missing.exitCode, 2);
    EXPECT_EQ (missing.err, "--jobs needs a value\n" + usage);
    // Checked once after all 17 refused runs, 8 values in 2 spellings and the missing one, and
    // before the valid runs below create this very file.
    EXPECT_FALSE (temp.file ("Out.qvelCol").exists());

    // Holds the bytes of the run with one thread, against which the runs with 3 and 64 are
    // compared. With 64 threads there are far more than the 3 patches to convert. Equal bytes mean
    // that neither the order in which threads finish nor anything else that differs between runs
    // may reach the file.
    juce::MemoryBlock first;
    for (const auto& jobs : {juce::StringArray ("--jobs", "1"), juce::StringArray ("--jobs=3"),
                             juce::StringArray ("--jobs", "64")})
    {
        SCOPED_TRACE (jobs.joinIntoString (" "));
        auto all = args ({"Out", "Bank.syx"});
        all.addArray (jobs);
        const auto result = cli::run (all, temp.dir);
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_EQ (result.out, "Wrote 3 patch(es) to Out.qvelCol\n");
        juce::MemoryBlock written;
        ASSERT_TRUE (temp.file ("Out.qvelCol").loadFileAsData (written));
        if (first.isEmpty())
            first = written;
        EXPECT_EQ (written, first);
    }
}

TEST (CollectionCommand, DrawsAProgressLineOnlyOnATerminalAndWipesItBeforeTheReport)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << "the test runner gives no terminal here";
#endif
    TempDir temp;
    writeFile (temp.file ("Mixed.syx"), mixedDump());

    // The last argument runs the command with a terminal, which is the one difference from the
    // plain run of the same dump in the test of the report.
    const auto shown = cli::run (args ({"Mixed", "Mixed.syx"}), temp.dir, true);
    ASSERT_EQ (shown.exitCode, 0) << shown.err;
    EXPECT_EQ (shown.out, "Wrote 1 patch(es) to Mixed.qvelCol\n");
    // "\rConverting..." and maybe counts, each drawn over the last, then blanks over the line and
    // the cursor back at its start; the report follows on a clean line.
    ASSERT_TRUE (shown.err.startsWith ("\rConverting...")) << shown.err;
    // The last carriage return marks the end of the wipe. In the shortest case the text is
    // "\rConverting...\r", 13 blanks and "\r": the returns stand at 0, 14 and 28, so `wiped` is
    // 28, `drawn` is what comes before it and `blanks` the 13 characters after index 14. This
    // works only while the report itself holds no carriage return. A result of 0 would mean that
    // the line was drawn and never wiped.
    const auto wiped = shown.err.lastIndexOf ("\r");
    ASSERT_GT (wiped, 0);
    const auto drawn = shown.err.substring (0, wiped);
    const auto blanks = drawn.substring (drawn.lastIndexOf ("\r") + 1);
    EXPECT_TRUE (blanks.isNotEmpty() && blanks.containsOnly (" ")) << drawn;
    // Fewer blanks than the drawn text would leave its tail visible behind the report.
    EXPECT_GE (blanks.length(), juce::String ("Converting...").length());
    // The text starts with a carriage return, so splitting at it gives an empty first piece, which
    // is why empty frames are let through.
    for (const auto& frame :
         juce::StringArray::fromTokens (drawn.substring (0, drawn.lastIndexOf ("\r")), "\r", ""))
        EXPECT_TRUE (frame.isEmpty() || frame.startsWith ("Converting...")) << frame;
    EXPECT_EQ (cli::lines (shown.err.substring (wiped + 1)), mixedDumpReport);

    const auto quiet = cli::run (args ({"Quiet", "Mixed.syx", "--quiet"}), temp.dir, true);
    ASSERT_EQ (quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ (quiet.err, "");
}

TEST (CollectionCommand, ReportsFailuresWithTheirTextsAndExitCodes)
{
    TempDir temp;
    writeFile (temp.file ("Bank.syx"), sampleDump());
    writeFile (temp.file ("Odd.syx"), makeSingle (1, "ODD", 0x03));
    writeFile (temp.file ("notes.txt"), {'x'});
    // OUT "Taken" gets the extension and so meets this folder, which makes the write itself fail
    // after the conversion has succeeded.
    temp.file ("Taken.qvelCol").createDirectory();

    // Rows with exit code 2 have a wrong command line and repeat the usage; rows with 1 were
    // understood but gave no collection. A name of blanks is trimmed to nothing and refused,
    // rather than replaced by the name of the first dump. "Odd.syx" is readable and its patch is
    // listed, but its device byte leaves the engine nothing to convert.
    const cli::FailingRun cases[] = {
        {"nothing", args ({}), 2,
         "OUT and PATH are needed\nusage: syx2qvel collection OUT PATH... [-r] [--name NAME] [--jobs N] "
         "[--quiet] [--strict]\n"},
        {"only OUT", args ({"Out"}), 2,
         "no PATH given after OUT\nusage: syx2qvel collection OUT PATH... [-r] [--name NAME] [--jobs N] "
         "[--quiet] [--strict]\n"},
        {"--name without a value", args ({"Out", "Bank.syx", "--name"}), 2,
         "--name needs a value\nusage: syx2qvel collection OUT PATH... [-r] [--name NAME] [--jobs N] "
         "[--quiet] [--strict]\n"},
        {"empty OUT", args ({"", "Bank.syx"}), 2,
         "OUT is empty\nusage: syx2qvel collection OUT PATH... [-r] [--name NAME] [--jobs N] [--quiet] "
         "[--strict]\n"},
        {"no dump file", args ({"Out", "notes.txt", "gone.syx"}), 1,
         "notes.txt: not a dump (.syx, .mid, .smf or .zip)\ngone.syx: no such file or folder\nNo dump files "
         "found.\n"},
        {"blank name", args ({"Out", "Bank.syx", "--name", "   "}), 1, "Collection name is empty.\n"},
        {"engine converts nothing", args ({"Out", "Odd.syx"}), 1,
         "left out: ODD (Odd.syx, program 1): device byte 03 is neither Xpander nor Matrix-12\n"
         "No patches could be matched after conversion.\n"},
        {"directory in the way", args ({"Taken", "Bank.syx"}), 1,
         "Failed to write Taken.qvelCol: Is a directory\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto result = cli::run (c.args, temp.dir);
        EXPECT_EQ (result.exitCode, c.exitCode);
        EXPECT_TRUE (result.err.startsWith (c.err)) << result.err;
        EXPECT_EQ (result.out, "");
    }
    EXPECT_FALSE (temp.file ("Out.qvelCol").exists());
    // An empty OUT resolved against the working folder is that folder itself, and adding the
    // extension would put a file beside it, outside the place the other check looks at.
    EXPECT_FALSE (temp.dir.getSiblingFile (temp.dir.getFileName() + ".qvelCol").exists());
}

TEST (CollectionCommand, RecursiveTakesTheDumpsOfSubFoldersWhereverTheFlagStands)
{
    TempDir temp;
    writeFile (temp.file ("dumps/Top.syx"), makeSingle (1, "TOP"));
    writeFile (temp.file ("dumps/old/1994/Deep.syx"), makeSingle (2, "DEEP"));

    // Without the flag only the dump directly in the folder is taken, 1 of 2.
    EXPECT_EQ (cli::run (args ({"one.qvelCol", "dumps"}), temp.dir).out,
               "Wrote 1 patch(es) to one.qvelCol\n");
    // Standing first, "-r" must not be mistaken for OUT.
    EXPECT_EQ (cli::run (args ({"-r", "all.qvelCol", "dumps"}), temp.dir).out,
               "Wrote 2 patch(es) to all.qvelCol\n");
    const auto last = cli::run (args ({"last.qvelCol", "dumps", "--recursive"}), temp.dir);
    EXPECT_EQ (last.out, "Wrote 2 patch(es) to last.qvelCol\n") << last.err;
    // DEEP comes first because the order ignores case: "dumps/old" sorts before "dumps/Top.syx" as
    // o comes before t. Compared by character code, the capital T would come before the small o
    // and TOP would lead.
    EXPECT_EQ (patchNames (readCollectionFile (temp.file ("last.qvelCol")).tree),
               juce::StringArray ("DEEP", "TOP"));
}

TEST (CollectionCommand, NeverWritesOverADump)
{
    TempDir temp;
    writeFile (temp.file ("bank1.syx"), sampleDump());
    writeFile (temp.file ("bank2.syx"), makeSingle (4, "KEYS"));
    writeFile (temp.file ("dumps/Deep.syx"), makeSingle (5, "DEEP"));
#if !JUCE_WINDOWS
    // Both links end in ".qvelCol" and so pass the check of the name's ending. Only comparing the
    // files themselves shows that the symbolic link leads to "Deep.syx" and that the hard link is
    // "bank2.syx" under a second name.
    ASSERT_TRUE (temp.file ("dumps/Deep.syx").createSymbolicLink (temp.file ("Linked.qvelCol"), true));
    ASSERT_EQ (link (temp.file ("bank2.syx").getFullPathName().toRawUTF8(),
                     temp.file ("Hard.qvelCol").getFullPathName().toRawUTF8()),
               0);
#endif
    // Lists the files of the folder and its subfolders with their content, to be compared after
    // the refused runs. It is sorted because the order in which a folder is listed is not fixed. A
    // collection written under a new name would show up as an extra entry.
    juce::StringArray before;
    for (const auto& file : temp.dir.findChildFiles (juce::File::findFiles, true))
        before.add (file.getFileName() + "=" + file.loadFileAsString());
    before.sort (false);

    // The first row is what a forgotten OUT looks like: the first dump lands in its place.
    // "new.SYX" does not exist, so the ending alone is reason enough to refuse, and its case does
    // not matter. The message repeats the ending as it was typed.
    const struct
    {
        juce::StringArray args;
        juce::String err;
    } cases[] = {
        {args ({"bank1.syx", "bank2.syx"}),
         "refusing to write the collection to bank1.syx: its name ends in .syx"},
        {args ({"new.SYX", "bank2.syx"}),
         "refusing to write the collection to new.SYX: its name ends in .SYX"},
        {args ({"take.Mid", "bank2.syx"}),
         "refusing to write the collection to take.Mid: its name ends in .Mid"},
        {args ({"x.smf", "bank2.syx"}), "its name ends in .smf"},
        {args ({"Bank.ZIP", "bank2.syx"}), "its name ends in .ZIP"},
#if !JUCE_WINDOWS
        {args ({"Linked.qvelCol", "-r", "dumps"}),
         "refusing to write the collection to Linked.qvelCol: it is one of the dumps read"},
        {args ({"Hard.qvelCol", "bank1.syx", "bank2.syx"}),
         "refusing to write the collection to Hard.qvelCol: it is one of the dumps read"},
#endif
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto result = cli::run (c.args, temp.dir);
        EXPECT_EQ (result.exitCode, 2);
        EXPECT_EQ (result.out, "");
        EXPECT_TRUE (result.err.startsWith ("refusing to write the collection to ") &&
                     result.err.contains (c.err))
            << result.err;
        // These refusals share exit code 2 with usage errors but are a single line, without the
        // usage text.
        EXPECT_EQ (cli::lines (result.err).size(), 1) << result.err;
    }

    juce::StringArray after;
    for (const auto& file : temp.dir.findChildFiles (juce::File::findFiles, true))
        after.add (file.getFileName() + "=" + file.loadFileAsString());
    after.sort (false);
    EXPECT_EQ (after, before);
}

TEST (CollectionCommand, NamesEveryPathItCouldNotReadAndStrictWritesNothingThen)
{
    TempDir temp;
    // The files fail in different ways. "empty.syx" and "text.syx" can be read but hold no patch.
    // "Broken.zip" has the bytes of a single under a zip name. "Broken.mid" announces a header of
    // 6 bytes and ends after 1. "notes.txt" holds a good single and is turned down for its name
    // alone.
    writeFile (temp.file ("Good.syx"), sampleDump());
    writeFile (temp.file ("empty.syx"), {});
    writeFile (temp.file ("text.syx"), {'h', 'e', 'l', 'l', 'o'});
    writeFile (temp.file ("Broken.zip"), makeSingle (3, "NOPE"));
    writeFile (temp.file ("Broken.mid"), {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0});
    writeFile (temp.file ("notes.txt"), makeSingle (4, "TEXT"));

    // Without --strict everything readable goes in, and each of the others is named as given.
    const auto told =
        cli::run (args ({"Out", "Good.syx", "gone.syx", "empty.syx", "text.syx", "notes.txt"}), temp.dir);
    ASSERT_EQ (told.exitCode, 0) << told.err;
    EXPECT_EQ (told.out, "Wrote 3 patch(es) to Out.qvelCol\n");
    // Paths refused before reading come first, then the dumps in which nothing was found, so
    // "notes.txt" stands ahead of "empty.syx" although it was given last.
    EXPECT_EQ (cli::lines (told.err), juce::StringArray ("gone.syx: no such file or folder",
                                                         "notes.txt: not a dump (.syx, .mid, .smf or .zip)",
                                                         "empty.syx: no Xpander or Matrix-12 patch found",
                                                         "text.syx: no Xpander or Matrix-12 patch found"));

    // With --strict, anything given that was not read in full stops the write.
    const struct
    {
        const char* what;
        juce::String unread, told;
    } cases[] = {
        {"a missing path", "gone.syx", "gone.syx: no such file or folder"},
        {"a file that is not a dump", "notes.txt", "notes.txt: not a dump (.syx, .mid, .smf or .zip)"},
        {"a damaged zip", "Broken.zip", "Broken.zip"},
        {"a damaged Standard MIDI File", "Broken.mid", "Broken.mid"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Writes to another name than the run above, which left "Out.qvelCol" behind, so the check
        // that no file exists means something.
        const auto strict = cli::run (args ({"Strict", "Good.syx", c.unread, "--strict"}), temp.dir);
        EXPECT_EQ (strict.exitCode, 1);
        EXPECT_EQ (strict.out, "");
        const auto lines = cli::lines (strict.err);
        ASSERT_EQ (lines.size(), 2) << strict.err;
        // For the zip and the MIDI file just the leading name is compared; the reason after it is
        // left open.
        EXPECT_TRUE (lines[0].startsWith (c.told)) << lines[0];
        EXPECT_EQ (lines[1], "1 path(s) or dump(s) not read in full; nothing written");
        EXPECT_FALSE (temp.file ("Strict.qvelCol").exists());
    }

    // A file that was read whole and held nothing loses nothing: --strict names it and writes.
    const auto empty = cli::run (args ({"Strict", "Good.syx", "empty.syx", "--strict"}), temp.dir);
    EXPECT_EQ (empty.exitCode, 0) << empty.err;
    EXPECT_EQ (empty.err, "empty.syx: no Xpander or Matrix-12 patch found\n");
}

TEST (CollectionCommand, NamesEachDumpByThePathAsGivenSoThatCopiesCanBeToldApart)
{
    TempDir temp;
    // The two folders get the same file names with the same content, so the path is the only thing
    // in the report that can tell them apart.
    for (const auto* copy : {"a", "b"})
    {
        writeFile (temp.file (juce::String (copy) + "/Mixed.syx"), mixedDump());
        writeFile (temp.file (juce::String (copy) + "/Cut.syx"),
                   concat ({makeSingle (1, "KEEP"), resized (makeSingle (2, "CUT"), -1)}));
    }

    const auto result = cli::run (args ({"Out", "./a", "b", "--name", "Copies"}), temp.dir);
    // Each dump as its folder was given, then the platform's separator and the dump's name.
    const auto inA = juce::String ("./a") + juce::File::getSeparatorString();
    const auto inB = juce::String ("b") + juce::File::getSeparatorString();
    ASSERT_EQ (result.exitCode, 0) << result.err;
    // Each folder adds two patches, KEEP from "Cut.syx" and EVEN from "Mixed.syx".
    EXPECT_EQ (result.out, "Wrote 4 patch(es) to Out.qvelCol\n");
    // The engine's warnings for both folders come before the first patch left out. CUT has a
    // warning but no "left out" line, because the scanner does not list a truncated single. The
    // "./" of the first folder is kept as typed.
    EXPECT_EQ (cli::lines (result.err),
               juce::StringArray (
                   "warning: " + inA + "Cut.syx: skipping truncated single patch (need 399 bytes, got 398)",
                   "warning: " + inA + "Mixed.syx: skipping erased/unprogrammed Xpander multi at program 4",
                   "warning: " + inB + "Cut.syx: skipping truncated single patch (need 399 bytes, got 398)",
                   "warning: " + inB + "Mixed.syx: skipping erased/unprogrammed Xpander multi at program 4",
                   "left out: ODD (" + inA +
                       "Mixed.syx, program 2): device byte 03 is neither Xpander nor Matrix-12",
                   "left out: Mixed_M04 (" + inA +
                       "Mixed.syx, program 4): erased or unprogrammed Xpander multi patch",
                   "left out: ODD (" + inB +
                       "Mixed.syx, program 2): device byte 03 is neither Xpander nor Matrix-12",
                   "left out: Mixed_M04 (" + inB +
                       "Mixed.syx, program 4): erased or unprogrammed Xpander multi patch"));
}

#if !JUCE_WINDOWS
TEST (CollectionCommand, ReadsAFileArgumentWhoseNameIsNotUtf8)
{
    TempDir temp;
    // "Café.syx" in Latin-1: the byte E9 alone is not UTF-8.
    const std::string latin1 ("Caf\xe9.syx");
    const auto bytes = makeSingle (1, "CAFE");
    {
        // Written through a standard stream because the name has to reach the disk as raw bytes,
        // and a `juce::String` holds Unicode text, not a lone E9. The inner block closes the file,
        // so its bytes are flushed before the command reads it.
        std::ofstream file (temp.dir.getFullPathName().toStdString() + "/" + latin1, std::ios::binary);
        file.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize)bytes.size());
    }

    // Passes the arguments as bytes for the same reason. An empty standard error shows that the
    // file was found under exactly this name.
    const auto given = cli::runWithBytes ({"collection", "Out", latin1}, temp.dir);
    ASSERT_EQ (given.exitCode, 0) << given.err;
    EXPECT_EQ (given.out, "Wrote 1 patch(es) to Out.qvelCol\n");
    EXPECT_EQ (given.err, "");
    EXPECT_EQ (patchNames (readCollectionFile (temp.file ("Out.qvelCol")).tree), juce::StringArray ("CAFE"));

    // The same as the folder gives it.
    const auto listed = cli::runWithBytes ({"scan", latin1}, temp.dir);
    EXPECT_EQ (listed.exitCode, 0) << listed.err;
    EXPECT_EQ (cli::lines (listed.out).size(), 1) << listed.out;
}
#endif

TEST (CollectionCommand, TakesFileArgumentsNamedInAnyScript)
{
    // Greek and Japanese letters in one name: no ANSI code page of Windows holds both.
    const juce::String dump (juce::CharPointer_UTF8 ("\xce\x9b\xcf\x8d\xcf\x81\xce\xb1 \xe9\x9f\xb3.syx"));
    // The same bytes as the first word of the dump's name, so OUT needs the extension added to a
    // name outside ASCII. `CharPointer_UTF8` is needed because the plain `const char*` constructor
    // of `juce::String` expects ASCII.
    const juce::String out (juce::CharPointer_UTF8 ("\xce\x9b\xcf\x8d\xcf\x81\xce\xb1"));
    TempDir temp;
    writeFile (temp.file (dump), makeSingle (1, "LYRA"));

    const auto given = cli::run (args ({out, dump}), temp.dir);
    ASSERT_EQ (given.exitCode, 0) << given.err;
    // The name has to survive the whole way round: in as an argument, to the disk as a file name
    // and back out on standard output.
    EXPECT_EQ (given.out, "Wrote 1 patch(es) to " + out + ".qvelCol\n");
    EXPECT_EQ (given.err, "");
    EXPECT_EQ (patchNames (readCollectionFile (temp.file (out + ".qvelCol")).tree),
               juce::StringArray ("LYRA"));

    const auto listed = cli::run (juce::StringArray ("scan", dump), temp.dir);
    EXPECT_EQ (listed.exitCode, 0) << listed.err;
    // The line ending is trimmed first, so that the dump's name can be matched at the very end of
    // the listing.
    EXPECT_TRUE (listed.out.trimEnd().endsWith (dump)) << listed.out;
}
