// Every intact patch of a damaged dump is listed, converted and written, in every form of the
// dump, and what was lost is named: by the scanner's count and problems, by the engine's warnings,
// and in the collection writer's warnings.
#include "collection/CollectionReader.h"
#include "collection/CollectionWriter.h"
#include "collection/PatchScanner.h"
#include "engine/FileConversion.h"
#include "support/CollectionData.h"
#include "support/DamagedDumps.h"

#include <gtest/gtest.h>

using namespace damageddumps;

namespace
{
// The two overloads bring entries and plain name lists to the same type, so both can be compared
// directly with the expected names.
std::vector<std::string> namesOf (const juce::Array<PatchEntry>& entries)
{
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back (entry.name.toStdString());
    return names;
}

std::vector<std::string> namesOf (const juce::StringArray& names)
{
    std::vector<std::string> all;
    for (const auto& name : names)
        all.push_back (name.toStdString());
    return all;
}

/** The "WARNING: " lines of a conversion's log, without that start. */
std::vector<std::string> warningsOf (const LogLines& log)
{
    const std::string prefix = "WARNING: ";
    std::vector<std::string> warnings;
    // Searching backwards from position 0 can match at the start of the line alone, so a line with
    // the prefix further in is not taken.
    for (const auto& line : log)
        if (line.rfind (prefix, 0) == 0)
            warnings.push_back (line.substr (prefix.size()));
    return warnings;
}

std::vector<std::string> prefixed (const std::string& prefix, const std::vector<std::string>& lines)
{
    std::vector<std::string> all;
    for (const auto& line : lines)
        all.push_back (prefix + line);
    return all;
}

// Takes one damaged dump through scanner, engine and writer in turn and holds all three against
// the same expected outcome, so they cannot disagree about what survived.
void checkReaders (const DamagedDump& dump, Form form)
{
    const auto& expected = outcomeOf (dump, form);
    const auto defect = defectText (dump, form);
    sysex::TempDir temp;
    const auto file = writeDump (temp.dir, dump, form);

    const auto files = collectSyxFiles (juce::StringArray (file.getFullPathName()));
    ASSERT_EQ (files.size(), 1u);
    juce::StringArray problems;
    // Starting at -1 makes a count that was not filled in differ from a true zero.
    int damaged = -1;
    const auto entries = scanSyxFiles (files, &problems, &damaged);
    EXPECT_EQ (namesOf (entries), expected.written);
    EXPECT_EQ (damaged, expected.damaged);
    // An empty defect text means that this form has nothing to report, so the problem list must be
    // empty and not hold one blank line.
    EXPECT_EQ (namesOf (problems), defect.empty() ? std::vector<std::string>{} : std::vector{defect});

    const auto converted = convertSysexFile (files[0]);
    ASSERT_TRUE (converted.success) << converted.error;
    EXPECT_EQ (warningsOf (converted.log), expected.warnings);
    EXPECT_EQ (converted.damage.toStdString(), defect);
    EXPECT_EQ (converted.patches.size(), expected.written.size());

    const auto out = temp.file ("Damaged.qvelCol");
    const auto result = buildCollection (entries, "Damaged", out);
    ASSERT_TRUE (result.success) << result.message;
    // The scanner listed just what the engine converts, so damage shows up as warnings and not as
    // entries left out.
    EXPECT_TRUE (result.leftOut.empty());
    // The writer puts the file's path as given before each engine warning, which tells sources
    // apart in a collection of several files.
    EXPECT_EQ (namesOf (result.warnings),
               prefixed (files[0].givenName().toStdString() + ": ", expected.warnings));
    const auto read = readCollectionFile (out);
    ASSERT_TRUE (read.success) << read.error;
    EXPECT_EQ (namesOf (testsupport::patchNames (read.tree)), expected.written);
}
} // namespace

TEST (DamagedDumps, EveryIntactPatchIsWrittenAndWhatWasLostIsNamed)
{
    // The callback receives each dump together with the form it is to be written in.
    forEachDamagedDump (checkReaders);
}
