// syx2qvel scan, collection and collection --strict on damaged dumps in every form: the intact
// patches are listed and written, what was lost is named, and --strict refuses whenever a patch
// message was lost.
#include "CliTestSupport.h"
#include "collection/CollectionReader.h"
#include "support/CollectionData.h"
#include "support/DamagedDumps.h"

#include <gtest/gtest.h>

using namespace damageddumps;

namespace
{
/** The first column of each line of scan's listing. */
juce::StringArray listedNames (const juce::String& out)
{
    // A line without a tab is kept whole, so stray output shows up as a wrong name instead of
    // being dropped.
    juce::StringArray names;
    for (const auto& line : cli::lines (out))
        names.add (line.upToFirstOccurrenceOf ("\t", false, false));
    return names;
}

juce::StringArray texts (const std::vector<std::string>& lines, const juce::String& prefix = {})
{
    juce::StringArray all;
    for (const auto& line : lines)
        all.add (prefix + juce::String (line));
    return all;
}

// Returns void because the ASSERT_ macros leave by a plain return: a failed command ends the
// checks for this dump and form before its output is read.
void checkCommands (const DamagedDump& dump, Form form)
{
    const auto& expected = outcomeOf (dump, form);
    const auto defect = juce::String (defectText (dump, form));
    sysex::TempDir temp;
    const auto path = writeDump (temp.dir, dump, form).getFullPathName();
    // For a zip, warnings are expected to name the member inside it, as archive path, slash,
    // member path; the commands themselves get only the archive's path.
    const auto given = isZipForm (form) ? path + "/" + memberPath (form) : path;

    // The defect line, if there is one, comes first for both commands, so each starts from a copy
    // of this list.
    juce::StringArray told;
    if (defect.isNotEmpty())
        told.add (defect);

    const auto scan = cli::run ({"scan", path});
    ASSERT_EQ (scan.exitCode, 0) << scan.err;
    EXPECT_EQ (listedNames (scan.out), texts (expected.written));
    // scan sums up the loss in one count, where collection prints a warning for each entry of
    // expected.warnings.
    auto scanTold = told;
    if (expected.damaged > 0)
        scanTold.add (juce::String (expected.damaged) + " damaged patch message(s) skipped");
    EXPECT_EQ (cli::lines (scan.err), scanTold);

    const auto out = temp.file ("Damaged.qvelCol");
    const auto written = cli::run ({"collection", out.getFullPathName(), path});
    ASSERT_EQ (written.exitCode, 0) << written.err;
    auto collectionTold = told;
    collectionTold.addArray (texts (expected.warnings, "warning: " + given + ": "));
    EXPECT_EQ (cli::lines (written.err), collectionTold);
    const auto read = readCollectionFile (out);
    ASSERT_TRUE (read.success) << read.error;
    EXPECT_EQ (testsupport::patchNames (read.tree), texts (expected.written));

    // A separate output file, since the earlier run already made Damaged.qvelCol and existsAsFile
    // has to answer for the strict run alone.
    const auto strictOut = temp.file ("Strict.qvelCol");
    const auto strict = cli::run ({"collection", "--strict", strictOut.getFullPathName(), path});
    EXPECT_EQ (strict.exitCode, expected.refusedWhenStrict() ? 1 : 0) << strict.err;
    EXPECT_EQ (strictOut.existsAsFile(), !expected.refusedWhenStrict());
}
} // namespace

TEST (DamagedDumpCommands, IntactPatchesAreListedAndWrittenAndStrictRefusesALoss)
{
    forEachDamagedDump (checkCommands);
}
