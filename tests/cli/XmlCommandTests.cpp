/*
 * Runs the xml command on dumps, folders and archives and checks its exit code, its two output
 * streams and the files it writes. For a plain dump, expectConverted takes the engine's own result
 * as the expected value, so it shows that the command passes that result on unchanged, not that
 * the conversion is right. Failures, wrong arguments, archives and damaged files are checked
 * against literal texts and file names instead.
 */
#include "CliTestSupport.h"

#include "engine/FileConversion.h"
#include "support/MidiFileWriter.h"
#include "support/ZipFixture.h"

#include "support/TestData.h"

#include <gtest/gtest.h>

using namespace sysex;

namespace
{
const juce::String usageText = "usage: syx2qvel xml [-r] PATH OUTDIR\n";

/** An Xpander multi that is not erased: every voice on (pan 3) at volume 63. */
Bytes programmedXpanderMulti (juce::uint8 program, const char* name)
{
    auto values = valuesWithName (58, 50, codes (name));
    // Values 6 to 11 are the volumes and 12 to 17 the pans, so the last round, v = 5, sets 11 and
    // 17.
    for (size_t v = 0; v < 6; ++v)
    {
        values[6 + v] = 63;
        values[12 + v] = 3;
    }
    return makeMessage (xpander, 0x01, program, values);
}

/** A file in a folder. Spelt out: File::getChildFile would take a name beginning with "~" for a
    path of its own. */
juce::File childOf (const juce::File& dir, const juce::String& name)
{
    return juce::File (dir.getFullPathName() + juce::File::getSeparatorString() + name);
}

/** The names of the files in a folder, sorted. */
juce::StringArray fileNamesIn (const juce::File& dir)
{
    // Subfolders are listed as well, so an unexpected one fails a comparison too.
    juce::StringArray names;
    for (const auto& file : dir.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (file.getFileName());
    // Case counts and capitals come first: Strings.xml stands before strings (2).xml, and expected
    // lists must be in that order.
    names.sort (false);
    return names;
}

juce::StringArray logLines (const FileConversionResult& result)
{
    juce::StringArray lines;
    for (const auto& line : result.log)
        lines.add (juce::String::fromUTF8 (line.data(), (int)line.size()));
    return lines;
}

// Compares raw bytes, so a changed encoding or line end shows up as a difference.
std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return {static_cast<const char*> (block.getData()), block.getSize()};
}

/** Runs xml on `dump` into `outDir` and checks what the engine gives for the same file: its log on
    standard output, one file per patch with the patch's XML, nothing else. */
void expectConverted (const juce::File& dump, const juce::File& outDir, const juce::StringArray& args,
                      const juce::File& workingDirectory = {})
{
    const auto expected = convertSysexFile (testdata::source (dump.getFullPathName()));
    // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
    ASSERT_TRUE (expected.success) << expected.error;

    const auto run = cli::run (args, workingDirectory);
    EXPECT_EQ (run.exitCode, 0) << run.err;
    EXPECT_EQ (run.err, "");
    auto lines = logLines (expected);
    // The summary names OUTDIR as it was typed, so `args` has to end with it, while `outDir` is
    // the same folder as a File.
    lines.add (juce::String (expected.patches.size()) + " patch file(s) written to " + args[args.size() - 1] +
               ", " + juce::String (expected.skipped.size()) + " patch message(s) skipped");
    EXPECT_EQ (cli::lines (run.out), lines);
    EXPECT_TRUE (run.out.endsWith ("\n"));

    juce::StringArray names;
    for (const auto& patch : expected.patches)
        names.add (patch.name + ".xml");
    names.sort (false);
    // The whole listing is compared, so beforehand `outDir` may hold nothing but files that the
    // run overwrites.
    EXPECT_EQ (fileNamesIn (outDir), names);

    for (const auto& patch : expected.patches)
        EXPECT_EQ (bytesOf (childOf (outDir, patch.name + ".xml")), patch.xml) << patch.name;
}
} // namespace

TEST (XmlCommand, WritesEveryPatchAndPrintsTheLog)
{
    TempDir temp;
    // Two whole singles, one single a byte short, a multi in use and an erased one: three files
    // and two skipped messages.
    const auto dump = writeFile (
        temp.file ("My Bank.syx"),
        concat ({makeSingle (1, "BRASS"), makeSingle (2, "PAD 1"), resized (makeSingle (3, "CUT"), -1),
                 programmedXpanderMulti (5, "SPLIT"), makeMulti (xpander, 6, "ERASED")}));
    // Neither folder exists yet, so the command has to create both levels.
    const auto outDir = temp.file ("out/deeper");

    expectConverted (dump, outDir, {"xml", dump.getFullPathName(), outDir.getFullPathName()});
    EXPECT_TRUE (outDir.getChildFile ("My_Bank_01_BRASS.xml").existsAsFile());
    // SPLIT has program 5 but gets M01, so the number in a multi's file name is not its program
    // number.
    EXPECT_TRUE (outDir.getChildFile ("My_Bank_M01_SPLIT.xml").existsAsFile());
    EXPECT_EQ (fileNamesIn (outDir).size(), 3);

    // The single cut short and the erased multi both count, not only the multi.
    const auto summary =
        cli::lines (cli::run ({"xml", dump.getFullPathName(), outDir.getFullPathName()}).out);
    EXPECT_EQ (summary[summary.size() - 1],
               "3 patch file(s) written to " + outDir.getFullPathName() + ", 2 patch message(s) skipped");
}

TEST (XmlCommand, TakesPathsRelativeToTheWorkingDirectoryAndOverwrites)
{
    TempDir temp;
    const auto dump = writeFile (temp.file ("Lone.syx"), makeSingle (9, "LONE"));
    const auto outDir = temp.file ("out");
    ASSERT_TRUE (outDir.createDirectory().wasOk());
    // A dump with one patch gives a file named after the dump alone, so the result goes to this
    // very name. The names and bytes compared in expectConverted show that the old file was
    // replaced and no second one put beside it.
    ASSERT_TRUE (outDir.getChildFile ("Lone.xml").replaceWithText ("old"));

    expectConverted (dump, outDir, {"xml", "Lone.syx", "out"}, temp.dir);
}

TEST (XmlCommand, WritesANameBeginningWithATildeIntoTheOutputFolder)
{
    TempDir temp;
    const auto dump = writeFile (childOf (temp.dir, "~Bank.syx"), makeSingle (9, "LONE"));
    ASSERT_TRUE (temp.file ("work").createDirectory().wasOk());

    // The working directory is an empty folder apart from the output, so a file written to the
    // wrong place would show up there.
    expectConverted (dump, temp.file ("out"),
                     {"xml", dump.getFullPathName(), temp.file ("out").getFullPathName()},
                     temp.file ("work"));
    EXPECT_TRUE (childOf (temp.file ("out"), "~Bank.xml").existsAsFile());
    EXPECT_EQ (fileNamesIn (temp.file ("work")).size(), 0);
}

TEST (XmlCommand, ConvertsARealDump)
{
    TempDir temp;
    const auto dump = testdata::realDump ("rubidium_XP_94.syx");
    expectConverted (dump, temp.file ("xp"),
                     {"xml", dump.getFullPathName(), temp.file ("xp").getFullPathName()});
    // A fixed number, because expectConverted would not notice patches that the engine itself
    // lost.
    EXPECT_EQ (fileNamesIn (temp.file ("xp")).size(), 200);
}

TEST (XmlCommand, FailuresPrintTheErrorAndWriteNothing)
{
    TempDir temp;
    const auto empty = temp.file ("empty.syx");
    ASSERT_TRUE (empty.create().wasOk());
    // Ends with F7 but has no F0, so no message starts anywhere in it.
    const auto noF0 = writeFile (temp.file ("text.syx"), {'a', 'b', 0xf7});
    // A complete message from F0 to F7, but its second byte is 43 where a patch has 10.
    const auto noPatch = writeFile (temp.file ("other.syx"), {0xf0, 0x43, 0x01, 0x02, 0xf7});
    // Two bytes short of the 399 of a single, hence the 397 in the warning below.
    const auto onlyCut = writeFile (temp.file ("cut.syx"), resized (makeSingle (3, "CUT"), -2));
    const auto missing = temp.file ("missing.syx").getFullPathName();
    const auto emptyFolder = temp.file ("none").getFullPathName();
    ASSERT_TRUE (temp.file ("none").createDirectory().wasOk());

    const struct
    {
        juce::String file;
        juce::String out;
        juce::String err;
    } cases[] = {
        {missing, "", "error: file not found: " + missing + "\n"},
        // A folder is read for its dumps; this one holds none.
        {emptyFolder, "", "error: no .syx, .mid or .smf dump in " + emptyFolder + "\n"},
        {empty.getFullPathName(), "", "error: file is empty: " + empty.getFullPathName() + "\n"},
        {noF0.getFullPathName(), "",
         "error: no SysEx message found (no F0 start byte): not an Oberheim patch file\n"},
        {noPatch.getFullPathName(), "",
         "error: no Xpander/Matrix-12 single or multi patch found in file.\n"
         "       expected F0 10 02|04 01 00 (single) and/or F0 10 02|04 01 01 (multi)\n"},
        {onlyCut.getFullPathName(), "WARNING: skipping truncated single patch (need 399 bytes, got 397)\n",
         "error: no Xpander/Matrix-12 single or multi patch found in file.\n"
         "       expected F0 10 02|04 01 00 (single) and/or F0 10 02|04 01 01 (multi)\n"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        // The cases can share one folder name, since none of them may create it.
        const auto outDir = temp.file ("out");
        const auto run = cli::run ({"xml", c.file, outDir.getFullPathName()});
        EXPECT_EQ (run.exitCode, 1);
        // The warning about a skipped patch is part of the log and goes to standard output even
        // when the run then fails.
        EXPECT_EQ (run.out, c.out);
        EXPECT_EQ (run.err, c.err);
        EXPECT_FALSE (outDir.exists());
    }
}

TEST (XmlCommand, AnOutputFolderThatIsAFileFails)
{
    TempDir temp;
    const auto dump = writeFile (temp.file ("Lone.syx"), makeSingle (9, "LONE"));
    ASSERT_TRUE (temp.file ("taken").replaceWithText ("a file"));

    // Refused before anything is converted: no log line says a patch was written.
    const auto run = cli::run ({"xml", "Lone.syx", "taken"}, temp.dir);
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_EQ (run.err, "error: could not create directory: taken\n");
    EXPECT_EQ (run.out, "");
    EXPECT_EQ (temp.file ("taken").loadFileAsString(), "a file");
    EXPECT_TRUE (dump.existsAsFile());
}

TEST (XmlCommand, WrongArgumentsPrintTheUsage)
{
    // The second part of each pair is the reason, printed above the usage. An empty string still
    // counts as an argument, so the last case has the right number of them and gets a message of
    // its own.
    const std::pair<juce::StringArray, const char*> cases[] = {
        {{"xml"}, "PATH and OUTDIR are needed"},
        {{"xml", "a.syx"}, "PATH and OUTDIR are needed"},
        {{"xml", "a.syx", "out", "extra"}, "too many arguments"},
        {{"xml", "", "out"}, "an empty PATH or OUTDIR names nothing"},
    };

    for (const auto& [args, wrong] : cases)
    {
        const auto run = cli::run (args);
        // A wrong call ends with 2, a run that fails with 1.
        EXPECT_EQ (run.exitCode, 2) << args.joinIntoString (" ");
        EXPECT_EQ (run.err, juce::String (wrong) + "\n" + usageText);
        EXPECT_EQ (run.out, "");
    }
}

TEST (XmlCommand, HelpListsItFirst)
{
    const auto run = cli::run ({"--help"});
    EXPECT_EQ (run.exitCode, 0);
    const auto lines = cli::lines (run.out);
    const auto first = lines.indexOf ("commands:");
    // indexOf gives -1 when the heading is absent, and first + 1 would then point at the first
    // line, so the test has to stop here.
    ASSERT_GE (first, 0) << run.out;
    EXPECT_EQ (lines[first + 1], "  xml [-r] PATH OUTDIR");
}

TEST (XmlCommand, ConvertsEveryDumpOfAnArchiveOrFolderWithNamesKeptApart)
{
    TempDir temp;
    writeFile (temp.file ("dumps/a/Strings.syx"), makeSingle (1, "ONE"));
    writeFile (temp.file ("dumps/b/strings.syx"), makeSingle (2, "TWO"));

    // Both dumps hold one single each and would write strings.xml ignoring case: the second becomes strings
    // (2).
    const auto folder = cli::run ({"xml", "-r", "dumps", "out"}, temp.dir);
    EXPECT_EQ (folder.exitCode, 0) << folder.err;
    EXPECT_EQ (fileNamesIn (temp.file ("out")), juce::StringArray ("Strings.xml", "strings (2).xml"));

#if !JUCE_WINDOWS
    // Each entry is the member's name, an equals sign and the file to pack. The folders x and y do
    // not appear in the output names.
    const auto zip = testsupport::writeZip (
        temp.file ("Two.zip"), {"x/Strings.syx=" + temp.file ("dumps/a/Strings.syx").getFullPathName(),
                                "y/Other.syx=" + temp.file ("dumps/b/strings.syx").getFullPathName()});
    const auto archive = cli::run ({"xml", "Two.zip", "zipped"}, temp.dir);
    EXPECT_EQ (archive.exitCode, 0) << archive.err;
    EXPECT_EQ (fileNamesIn (temp.file ("zipped")), juce::StringArray ("Other.xml", "Strings.xml"));

    // One member alone, by its path inside the archive.
    const auto one = cli::run ({"xml", zip + "/y/Other.syx", "one"}, temp.dir);
    EXPECT_EQ (one.exitCode, 0) << one.err;
    EXPECT_EQ (fileNamesIn (temp.file ("one")), juce::StringArray ("Other.xml"));
#endif
}

TEST (XmlCommand, ADamagedMidiFileGivesThePatchesBeforeItsDefectAndNamesIt)
{
    TempDir temp;
    const auto whole = testsupport::midiFile (0, {testsupport::MidiTrack()
                                                      .sysex (makeSingle (1, "BRASS"))
                                                      .sysex (makeSingle (2, "PAD"))
                                                      .endOfTrack()});
    // Cut inside its second message: the first one is whole.
    writeFile (temp.file ("Bank.mid"), Bytes (whole.begin(), whole.end() - 50));
    const auto outDir = temp.file ("out");
    const auto run = cli::run ({"xml", "Bank.mid", "out"}, temp.dir);
    // The damage is only a warning: the patch before it is written and the run ends with 0.
    EXPECT_EQ (run.exitCode, 0) << run.err;
    const auto lines = cli::lines (run.out);
    ASSERT_EQ (lines.size(), 3) << run.out;
    // Each single takes 402 bytes in the track: a delta time, F0, two length bytes and the 398
    // bytes after F0. Two of them and 4 bytes for the end of track make 808. The cut of 50 takes
    // those 4 and the last 46 bytes of the second message.
    EXPECT_EQ (lines[0],
               "WARNING: Bank.mid is a damaged Standard MIDI File: a chunk length of 808 runs past the "
               "end of the file");
    EXPECT_TRUE (lines[1].startsWith ("Wrote Bank.xml: single 'BRASS'")) << lines[1];
    // The message that was cut off counts neither as written nor as skipped.
    EXPECT_EQ (lines[2], "1 patch file(s) written to out, 0 patch message(s) skipped");
    EXPECT_TRUE (outDir.getChildFile ("Bank.xml").existsAsFile());
}
