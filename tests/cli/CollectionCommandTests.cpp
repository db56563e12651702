#include "CliTestSupport.h"
#include "collection/CollectionReader.h"
#include "collection/PatchScanner.h"
#include "support/CollectionData.h"

#include <gtest/gtest.h>

using namespace sysex;

namespace
{
Bytes sampleDump()
{
    return concat ({makeSingle (1, "BRASS"), makeSingle (2, "PAD 1"), makeSingle (3, "BELL")});
}

using testsupport::patchNames;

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
    const auto result = cli::run (args ({out.getFullPathName(), testdata::realDumpsDir().getFullPathName()}));
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (result.out, "Wrote 499 patch(es) to out.qvelCol\n");
    EXPECT_EQ (result.err, "");

    const auto read = readCollectionFile (out);
    ASSERT_TRUE (read.success) << read.error;
    // The first file in path order, ignoring case, names the collection.
    EXPECT_EQ (read.tree.getProperty ("name").toString(), "rubidium_FACTORY1_XP");
    EXPECT_EQ (read.tree.getProperty ("instrument").toString(), "Quorvell");

    juce::StringArray expected;
    for (const auto& entry : scanSyxFiles (collectSyxFiles ({testdata::realDumpsDir().getFullPathName()})))
        expected.add (entry.name);
    EXPECT_EQ (patchNames (read.tree), expected);
    for (const auto& patch : read.tree)
        ASSERT_EQ (patch.getChildWithName ("parameter_data").getNumChildren(), 2445);
}

TEST (CollectionCommand, TakesTheNameFromTheOptionTrimmedAndAppendsTheExtension)
{
    TempDir temp;
    writeFile (temp.file ("dumps/Bank.syx"), sampleDump());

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
        for (const auto& patch : read.tree)
            EXPECT_EQ (patch.getChildWithName ("metadata").getProperty ("collection").toString(), c.name);
    }
}

TEST (CollectionCommand, LeavesOutPatchesTheEngineDoesNotConvert)
{
    TempDir temp;
    // Device 03: the scanner lists the single, the engine passes over it.
    writeFile (temp.file ("Mixed.syx"), concat ({makeSingle (1, "ODD", 0x03), makeSingle (2, "EVEN")}));
    const auto result = cli::run (args ({"Mixed", "Mixed.syx"}), temp.dir);
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (result.out, "Wrote 1 patch(es) to Mixed.qvelCol\n");
    EXPECT_EQ (patchNames (readCollectionFile (temp.file ("Mixed.qvelCol")).tree),
               juce::StringArray ("EVEN"));
}

TEST (CollectionCommand, ReportsFailuresWithTheirTextsAndExitCodes)
{
    TempDir temp;
    writeFile (temp.file ("Bank.syx"), sampleDump());
    writeFile (temp.file ("Odd.syx"), makeSingle (1, "ODD", 0x03));
    writeFile (temp.file ("notes.txt"), {'x'});
    temp.file ("Taken.qvelCol").createDirectory();

    const cli::FailingRun cases[] = {
        {"nothing", args ({}), 2, "usage: syx2qvel collection OUT PATH... [--name NAME]\n"},
        {"only OUT", args ({"Out"}), 2, "usage: syx2qvel collection OUT PATH... [--name NAME]\n"},
        {"--name without a value", args ({"Out", "Bank.syx", "--name"}), 2,
         "usage: syx2qvel collection OUT PATH... [--name NAME]\n"},
        {"empty OUT", args ({"", "Bank.syx"}), 2, "usage: syx2qvel collection OUT PATH... [--name NAME]\n"},
        {"no .syx file", args ({"Out", "notes.txt", "gone.syx"}), 1, "No .syx files found.\n"},
        {"blank name", args ({"Out", "Bank.syx", "--name", "   "}), 1, "Collection name is empty.\n"},
        {"engine finds nothing", args ({"Out", "Odd.syx"}), 1,
         "Failed converting Odd.syx\nno Xpander/Matrix-12 single or multi patch found in file.\n"},
        {"directory in the way", args ({"Taken", "Bank.syx"}), 1,
         "Failed to write " + temp.file ("Taken.qvelCol").getFullPathName() + "\n"},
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
    EXPECT_FALSE (temp.dir.getSiblingFile (temp.dir.getFileName() + ".qvelCol").exists());
}

TEST (CollectionCommand, RecursiveTakesTheDumpsOfSubFoldersWhereverTheFlagStands)
{
    TempDir temp;
    writeFile (temp.file ("dumps/Top.syx"), makeSingle (1, "TOP"));
    writeFile (temp.file ("dumps/old/1994/Deep.syx"), makeSingle (2, "DEEP"));

    EXPECT_EQ (cli::run (args ({"one.qvelCol", "dumps"}), temp.dir).out,
               "Wrote 1 patch(es) to one.qvelCol\n");
    EXPECT_EQ (cli::run (args ({"-r", "all.qvelCol", "dumps"}), temp.dir).out,
               "Wrote 2 patch(es) to all.qvelCol\n");
    const auto last = cli::run (args ({"last.qvelCol", "dumps", "--recursive"}), temp.dir);
    EXPECT_EQ (last.out, "Wrote 2 patch(es) to last.qvelCol\n") << last.err;
    EXPECT_EQ (patchNames (readCollectionFile (temp.file ("last.qvelCol")).tree),
               juce::StringArray ("DEEP", "TOP"));
}
