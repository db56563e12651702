/*
 * Checks the conversion of SysEx files into patch XML, and the naming helpers beside it, by
 * comparing names, log lines, skipped messages and XML with exact expectations. Fixture functions
 * build whole messages from payload values, convert() joins them into one file image, and
 * convertSysexData turns that image into a result. Singles are converted before multis whatever
 * their order in the file, and several expected logs and name lists rest on this. The parameter
 * counts in the log texts are exact, so a change in what the engine writes shows up here.
 */
#include "engine/EngineTestBuilders.h"

#include "engine/FileConversion.h"

#include "support/TempDir.h"

#include "support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace enginetest;

namespace
{
/** A single patch with the given name and no usable matrix slot (sources of 31, as real dumps
    store unused slots), so its patch carries no mappings. */
SysexMessage quietSingle (const std::string& name, int program = 0)
{
    auto values = singleValues (name);
    // Twenty slots of three values fill values 128 to 187, with the source first in each. The last
    // slot starts at 128 + 57 = 185, so the loop ends just before the name at 188.
    for (int slot = 0; slot < 20; ++slot)
        values[128 + 3 * (size_t)slot] = 31;
    return makeSingleMessage (values, program);
}

/** A single patch whose eight name codes are given as they are (NULs and control codes too). */
SysexMessage singleWithNameCodes (const std::vector<int>& codes, int program = 0)
{
    auto values = singleValues();
    for (int slot = 0; slot < 20; ++slot)
        values[128 + 3 * (size_t)slot] = 31;
    // Takes exactly eight codes without a check, so a shorter list would be read past its end.
    for (size_t i = 0; i < 8; ++i)
        values[188 + i] = codes[i];
    return makeSingleMessage (values, program);
}

/** A programmed Xpander multi named "XMULTI": voices on, volume 63, voice v plays program v - 1. */
SysexMessage xpanderMulti (int program = 7)
{
    std::vector<int> data (58, 0);
    // The 58 values hold six volumes from 6, six voice switches from 12, six program numbers from
    // 44 and the name from 50 to 57. Voices count from 0 here and from 1 in the log, so v = 2 is
    // voice 3 and plays program 2.
    for (size_t v = 0; v < 6; ++v)
    {
        data[6 + v] = 63;
        data[12 + v] = 3;
        data[44 + v] = (int)v;
    }
    // Padded to eight characters, because the loop copies eight.
    const std::string name = "XMULTI  ";
    for (size_t i = 0; i < 8; ++i)
        data[50 + i] = name[i];
    return makeMultiMessage (data, program, sysex::xpanderDevice);
}

/** A programmed Matrix-12 multi named "MMULTI": every voice plays program 0. */
SysexMessage matrixMulti (int program = 7)
{
    std::vector<int> data (118, 0);
    // The voices lie in two groups of six, the second 30 values after the first. For v = 7 the
    // volume is at 6 + 1 + 30 = 37 and the switch at 43. The program values stay 0, so a single at
    // program 0 serves all twelve voices.
    for (size_t v = 0; v < 12; ++v)
    {
        data[6 + v % 6 + (v >= 6 ? 30 : 0)] = 63;
        data[12 + v % 6 + (v >= 6 ? 30 : 0)] = 3;
    }
    const std::string name = "MMULTI  ";
    for (size_t i = 0; i < 8; ++i)
        data[110 + i] = name[i];
    return makeMultiMessage (data, program, sysex::matrixTwelveDevice);
}

// Removes `count` bytes just before the final F7 and keeps the F7, so the message is short but
// still terminated: a 399-byte single cut by 22 has 377 bytes. The message needs at least count +
// 1 bytes.
SysexMessage cutShort (SysexMessage message, std::size_t count)
{
    message.erase (message.end() - 1 - (std::ptrdiff_t)count, message.end() - 1);
    return message;
}

// Drops the F7, which leaves a message that never ends. It is as long as one from cutShort with a
// count of 1, but the reader meets it differently, so both are tested.
SysexMessage withoutLastByte (SysexMessage message)
{
    message.pop_back();
    return message;
}

juce::MemoryBlock blockOf (const std::vector<std::uint8_t>& bytes)
{
    return {bytes.data(), bytes.size()};
}

// Joins the messages in the given order into one file image. The default file name makes "Strings"
// the base of the output names, and the empty predicate means that no name is taken elsewhere.
FileConversionResult convert (std::initializer_list<SysexMessage> messages,
                              const juce::String& fileName = "Strings.syx",
                              const NameTakenPredicate& nameTaken = {})
{
    return convertSysexData (blockOf (concat (messages)), fileName, nameTaken);
}

std::vector<std::string> namesOf (const FileConversionResult& result)
{
    std::vector<std::string> names;
    for (const auto& patch : result.patches)
        names.push_back (patch.name.toStdString());
    return names;
}

// Looks for an exact substring; a caller that includes the indentation and the line end pins the
// whole XML line.
bool contains (const std::string& xml, const std::string& line)
{
    return xml.find (line) != std::string::npos;
}

// The preserved count is derived from the written one, as both share the total of 2445: 2018
// written leaves 427. The patch name is quoted as it is in the dump, while the output name is the
// sanitized one.
std::string wroteSingle (const std::string& name, const std::string& patchName, int program, bool sixVoice,
                         int written, int mappings)
{
    return "Wrote " + name + ".xml: single '" + patchName + "' (program " + std::to_string (program) +
           ") -> " + (sixVoice ? "6-voice" : "12-voice") + " across V1..V12; " + std::to_string (written) +
           " of 2445 parameters written from SysEx, " + std::to_string (mappings) + " mappings, " +
           std::to_string (2445 - written) + " parameters preserved at template defaults";
}

/** The warning for a voice of a multi whose single patch is not in the file. */
std::string toneNotFound (int multiProgram, int voice, int single)
{
    return "WARNING: multi program " + std::to_string (multiProgram) + ": voice " + std::to_string (voice) +
           ": single patch " + std::to_string (single) + " not found in file, tone left at template";
}
} // namespace

//==============================================================================
TEST (FileConversion, ALoneSingleIsNamedAfterTheFile)
{
    // The stored name differs in case from the file name, which shows that a lone single takes its
    // output name from the file and gets no number.
    const auto message = quietSingle ("STRINGS", 0);
    const auto result = convert ({message});

    ASSERT_TRUE (result.success) << result.error;
    EXPECT_TRUE (result.error.isEmpty());
    // 168 values in each of twelve voices, ProcessorSag and SinglePolyphony; no summary line.
    EXPECT_EQ (result.log,
               LogLines{"Wrote Strings.xml: single 'STRINGS' (program 0) -> 6-voice across V1..V12; "
                        "2018 of 2445 parameters written from SysEx, 0 mappings, 427 parameters "
                        "preserved at template defaults"});
    ASSERT_EQ (result.patches.size(), 1u);

    const auto& patch = result.patches[0];
    EXPECT_FALSE (patch.isMulti);
    EXPECT_EQ (patch.program, 0);
    EXPECT_EQ (patch.name, "Strings");
    // The patch keeps the message it came from byte for byte, including F0 and F7.
    EXPECT_EQ (patch.sysex, juce::MemoryBlock (message.data(), message.size()));
    EXPECT_TRUE (contains (
        patch.xml, "<metadata name=\"Strings\" author=\"Velkor Software\" collection=\"Sysex\" notes=\"\""));
    EXPECT_TRUE (contains (patch.xml, "    <PARAM id=\"SinglePolyphony\" value=\"6.0\"/>\n"));
    EXPECT_TRUE (contains (patch.xml, "    <PARAM id=\"ProcessorSag\" value=\"0.0\"/>\n"));
}

TEST (FileConversion, SeveralSinglesAreNumberedWithTheirNames)
{
    // The programs 3 and 12 differ from the positions 1 and 2, so the test can tell that the
    // number in the name is the position among the singles, not the program.
    const auto result = convert ({quietSingle ("STRINGS", 3), quietSingle ("BRASS 1", 12)});

    ASSERT_TRUE (result.success);
    EXPECT_EQ (namesOf (result), (std::vector<std::string>{"Strings_01_STRINGS", "Strings_02_BRASS_1"}));
    EXPECT_EQ (result.log, (LogLines{wroteSingle ("Strings_01_STRINGS", "STRINGS", 3, true, 2018, 0),
                                     wroteSingle ("Strings_02_BRASS_1", "BRASS 1", 12, true, 2018, 0),
                                     "Converted 2 single(s), 0 multi(s) (0 skipped) from Strings.syx"}));
    EXPECT_EQ (result.patches[1].program, 12);
}

TEST (FileConversion, NamePartsKeepOnlyLettersDigitsUnderscoresAndDashes)
{
    const struct
    {
        // Exactly eight codes, as singleWithNameCodes requires. Characters that are not allowed
        // become underscores, and underscores at either end are dropped, so "_x-y__" gives x-y.
        // When nothing is left, as with "  *", the name is the base and the number alone.
        std::vector<int> codes;
        std::string outputName;
        // Trailing blanks and NULs are gone here, while leading blanks, inner NULs and control
        // codes stay; a code above 127, such as 200, appears as U+FFFD. The literals are split
        // after some hex escapes because a following C, D or 1 would be read as another hex digit.
        // The explicit length 5 keeps the inner NUL.
        std::string quotedName; // as the Wrote line quotes it, UTF-8
    } cases[] = {
        {{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, "Bank_01", ""},
        {{' ', ' ', '*', ' ', ' ', ' ', ' ', ' '}, "Bank_01", "  *"},
        {{'A', 0, 'B', 1, 'C', 0, 0, 0},
         "Bank_01_A_B_C",
         std::string ("A\0B\x01"
                      "C",
                      5)},
        {{'_', 'x', '-', 'y', '_', '_', ' ', ' '}, "Bank_01_x-y", "_x-y__"},
        {{'P', 200, 'D', '\t', 'e', 127, '1', 0},
         "Bank_01_P_D_e_1",
         "P\xef\xbf\xbd"
         "D\te\x7f"
         "1"},
        {{'<', '&', '"', '\'', '>', '/', '.', '.'}, "Bank_01", "<&\"'>/.."},
    };

    for (const auto& c : cases)
    {
        // The second single is needed: a single on its own would be named after the file, without
        // the name part under test.
        const auto result =
            convert ({singleWithNameCodes (c.codes, 4), quietSingle ("OTHER", 5)}, "Bank.syx");
        ASSERT_TRUE (result.success);
        EXPECT_EQ (result.patches[0].name, juce::String (c.outputName));
        EXPECT_EQ (result.log[0], wroteSingle (c.outputName, c.quotedName, 4, true, 2018, 0));
    }
}

TEST (FileConversion, OnlyAMatrixTwelveMultiMakesAFileTwelveVoice)
{
    const struct
    {
        const char* what;
        // A cut-off multi gives no patch of its own, yet its model still decides the voice mode of
        // the singles beside it.
        SysexMessage multi;
        bool sixVoice;
    } cases[] = {
        {"Xpander multi", xpanderMulti(), true},
        {"Matrix-12 multi", matrixMulti(), false},
        {"cut-off Matrix-12 multi", cutShort (matrixMulti(), 10), false},
        {"cut-off Xpander multi", cutShort (xpanderMulti(), 10), true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = convert ({quietSingle ("ONE", 0), quietSingle ("TWO", 1), c.multi});
        ASSERT_TRUE (result.success);
        // A whole multi adds a third patch and a cut one does not. The two singles come first
        // either way, so indexes 0 and 1 are theirs.
        ASSERT_GE (result.patches.size(), 2u);

        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_TRUE (contains (result.patches[i].xml,
                                   c.sixVoice ? "<PARAM id=\"SinglePolyphony\" value=\"6.0\"/>"
                                              : "<PARAM id=\"SinglePolyphony\" value=\"12.0\"/>"));
            EXPECT_EQ (result.log[i].find (c.sixVoice ? "-> 6-voice across" : "-> 12-voice across") !=
                           std::string::npos,
                       true);
        }
        // 2016 voice values and ProcessorSag, plus SinglePolyphony in a 6-voice file.
        EXPECT_EQ (result.log[0],
                   wroteSingle ("Strings_01_ONE", "ONE", 0, c.sixVoice, c.sixVoice ? 2018 : 2017, 0));
    }
}

TEST (FileConversion, MultisFollowTheSinglesWithTheirOwnNumbering)
{
    auto blank = xpanderMulti (9);
    // Starts after the six header bytes and stops before the F7 at index 122, so the message keeps
    // its full length of 123 and is skipped as erased, not as truncated.
    for (size_t i = 6; i < 122; ++i)
        blank[i] = 0; // every data byte 0: erased

    const auto result =
        convert ({xpanderMulti (4), quietSingle ("ONE", 0), blank, matrixMulti (11), quietSingle ("TWO", 1)},
                 "Bank A.syx");
    ASSERT_TRUE (result.success) << result.error;
    // The singles come first although the file mixes both kinds. Multis have a count of their own,
    // and the erased one uses up number 02, so the next is M03.
    EXPECT_EQ (namesOf (result), (std::vector<std::string>{"Bank_A_01_ONE", "Bank_A_02_TWO",
                                                           "Bank_A_M01_XMULTI", "Bank_A_M03_MMULTI"}));
    EXPECT_TRUE (result.patches[2].isMulti);
    EXPECT_EQ (result.patches[2].program, 4);
    EXPECT_EQ (result.patches[3].program, 11);

    // Single 0 is found for every Matrix-12 voice; the Xpander voices 3..6 name programs 2..5.
    LogLines expected{wroteSingle ("Bank_A_01_ONE", "ONE", 0, false, 2017, 0),
                      wroteSingle ("Bank_A_02_TWO", "TWO", 1, false, 2017, 0)};
    // The file holds programs 0 and 1 only, so voices 1 and 2 find their tones and four voices do
    // not. Their warnings come before the multi's own line. Each tone found adds 168 values to the
    // 62 that a multi without any tone writes: 62 + 2 x 168 = 398.
    for (int v = 3; v <= 6; ++v)
        expected.push_back (toneNotFound (4, v, v - 1));
    expected.push_back (
        "Wrote Bank_A_M01_XMULTI.xml: Xpander multi 'XMULTI' (program 4) -> voices 1-6; V7-V12 "
        "disabled at template defaults; 398 of 2445 parameters written from SysEx, 0 mappings, 2047 "
        "parameters preserved at template defaults");
    expected.push_back ("WARNING: skipping erased/unprogrammed Xpander multi at program 9");
    expected.push_back (
        "Wrote Bank_A_M03_MMULTI.xml: Matrix-12 multi 'MMULTI' (program 11) -> per-voice tones; "
        "2117 of 2445 parameters written from SysEx, 0 mappings, 328 parameters preserved at template "
        "defaults");
    expected.push_back ("Converted 2 single(s), 2 multi(s) (1 skipped) from Bank A.syx");
    EXPECT_EQ (result.log, expected);
}

TEST (FileConversion, MultisWithoutSinglesStillConvert)
{
    // The first multi loses one byte and is skipped, but it still takes number 01, so the one that
    // converts is M02. One converted multi is enough for the file to succeed.
    const auto result = convert ({cutShort (xpanderMulti (3), 1), xpanderMulti (5)}, "Multis.syx");
    ASSERT_TRUE (result.success) << result.error;
    EXPECT_EQ (namesOf (result), std::vector<std::string>{"Multis_M02_XMULTI"});

    LogLines expected{
        "WARNING: multi-mode patch(es) present but no single patches in file; tones cannot be resolved "
        "(mixer/zone "
        "only where possible)",
        "WARNING: skipping truncated Xpander multi at program 3 (need 123 bytes, got 122)",
    };
    // Without singles all six voices keep the template's tone: voice 1 misses program 0, and so on
    // up to voice 6 and program 5.
    for (int v = 1; v <= 6; ++v)
        expected.push_back (toneNotFound (5, v, v - 1));
    // Mixer: 6 values in voices 1..6, MixerEnable in 7..12; globals: mode, 3 x 4 + 3 zone values, vibrato.
    expected.push_back (
        "Wrote Multis_M02_XMULTI.xml: Xpander multi 'XMULTI' (program 5) -> voices 1-6; V7-V12 "
        "disabled at template defaults; 62 of 2445 parameters written from SysEx, 0 mappings, 2383 "
        "parameters preserved at template defaults");
    expected.push_back ("Converted 0 single(s), 1 multi(s) (1 skipped) from Multis.syx");
    EXPECT_EQ (result.log, expected);
}

TEST (FileConversion, TruncatedSinglesAreLoggedFirst)
{
    // The cut single comes second in the file, yet its warning comes before the first single's
    // line. It does not count as a single either: the remaining one is named after the file
    // without a number, and no summary line follows.
    const auto result = convert ({quietSingle ("ONE", 0), cutShort (quietSingle ("CUT", 1), 1)});
    ASSERT_TRUE (result.success);
    EXPECT_EQ (result.log, (LogLines{"WARNING: skipping truncated single patch (need 399 bytes, got 398)",
                                     wroteSingle ("Strings", "ONE", 0, true, 2018, 0)}));
}

//==============================================================================
TEST (FileConversion, DataFailuresKeepTheLogAndGiveNoPatches)
{
    const struct
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        juce::String fileName;
        std::string error;
        LogLines log;
        // Read, but each patch message is one the engine does not take.
        bool noConvertiblePatch;
    } cases[] = {
        {"no bytes", {}, "Bank.syx", "file is empty: Bank.syx", {}, false},
        {"no F0", {0x10, 0x02, 0xf7}, "Bank.syx", noStartByteText, {}, false},
        {"no patch message", makeMessage ({0xf0, 0x43, 0x00, 0xf7}), "Bank.syx", noPatchText, {}, false},
        {"another device",
         makeMessage ({0xf0, 0x10, 0x03, 0x01, 0x00, 0xf7}),
         "Bank.syx",
         noPatchText,
         {},
         true},
        {"only a cut single",
         cutShort (quietSingle ("X"), 3),
         "Bank.syx",
         noPatchText,
         {"WARNING: skipping truncated single patch (need 399 bytes, got 396)"},
         true},
        {"unterminated single",
         withoutLastByte (quietSingle ("X")),
         "Bank.syx",
         noPatchText,
         {"WARNING: skipping truncated single patch (need 399 bytes, got 398)"},
         true},
        {"no file name",
         quietSingle ("X"),
         "",
         "could not derive a patch name from input filename: ",
         {},
         false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Calls the converter directly, because these cases need raw bytes, an empty block and an
        // empty file name.
        const auto result = convertSysexData (blockOf (c.bytes), c.fileName);
        EXPECT_FALSE (result.success);
        EXPECT_EQ (result.error.toStdString(), c.error);
        EXPECT_EQ (result.log, c.log);
        EXPECT_TRUE (result.patches.empty());
        EXPECT_EQ (result.noConvertiblePatch, c.noConvertiblePatch);
        // In these cases the flag is set exactly when a message was skipped. The missing file name
        // fails with good data, so there the flag stays false and nothing is listed as skipped.
        EXPECT_EQ (result.noConvertiblePatch, !result.skipped.empty());
    }
}

TEST (FileConversion, AWriterFailureDropsThePatchesButKeepsTheLog)
{
    int calls = 0;
    const PatchWriter failOnThird =
        [&calls] (const ParameterSet& set, const juce::String& name, const juce::String& notes)
    {
        // Passes the first two patches to the real writer and fails on the third. The conversion
        // stops there, so THREE gets no log line, FOUR never reaches the writer and the count
        // stays at 3.
        if (++calls < 3)
            return writePatchXml (set, name, notes);
        PatchXmlResult failed;
        failed.error = "internal: parameter count changed (2445 -> 2444)";
        return failed;
    };

    const auto bytes = concat (
        {quietSingle ("ONE", 0), quietSingle ("TWO", 1), quietSingle ("THREE", 2), quietSingle ("FOUR", 3)});
    const auto result = convertSysexData (blockOf (bytes), "Bank.syx", {}, failOnThird);

    EXPECT_FALSE (result.success);
    // The writer's error text comes out unchanged.
    EXPECT_EQ (result.error, "internal: parameter count changed (2445 -> 2444)");
    EXPECT_TRUE (result.patches.empty());
    EXPECT_EQ (result.log, (LogLines{wroteSingle ("Bank_01_ONE", "ONE", 0, true, 2018, 0),
                                     wroteSingle ("Bank_02_TWO", "TWO", 1, true, 2018, 0)}));
    EXPECT_EQ (calls, 3);
}

TEST (FileConversion, TheSinkSeesEveryPatchInOrderAsItIsConvertedAndMayTakeItsText)
{
    // The multi stands between the singles, so file order and conversion order differ: the patches
    // come as ONE, TWO and then the multi.
    const auto bytes = concat ({quietSingle ("ONE", 0), xpanderMulti (7), quietSingle ("TWO", 1)});
    // The run without a sink is the reference for what the sink has to see.
    const auto plain = convertSysexData (blockOf (bytes), "Bank.syx");
    ASSERT_TRUE (plain.success);
    ASSERT_EQ (plain.patches.size(), 3u);

    std::vector<std::string> seen;
    int patchesBefore = 0;
    const auto sunk = convertSysexData (
        blockOf (bytes), "Bank.syx", {},
        [&patchesBefore] (const ParameterSet& set, const juce::String& name, const juce::String& notes)
        {
            ++patchesBefore;
            return writePatchXml (set, name, notes);
        },
        [&] (ConvertedPatch& patch)
        {
            // Called once per patch, right after the patch writer made it.
            EXPECT_EQ (patchesBefore, (int)seen.size() + 1);
            seen.push_back (patch.name.toStdString() + (patch.isMulti ? " multi " : " single ") + patch.xml);
            // Swapping with a temporary string empties the text and gives up its storage, which
            // clear() need not do. The text has to be copied into `seen` before this. The result
            // then holds patches with empty XML but with their SysEx bytes and log intact.
            std::string().swap (patch.xml);
        });

    ASSERT_TRUE (sunk.success);
    ASSERT_EQ (seen.size(), plain.patches.size());
    for (std::size_t i = 0; i < seen.size(); ++i)
    {
        const auto& expected = plain.patches[i];
        EXPECT_EQ (seen[i],
                   expected.name.toStdString() + (expected.isMulti ? " multi " : " single ") + expected.xml);
        EXPECT_TRUE (sunk.patches[i].xml.empty());
        EXPECT_EQ (sunk.patches[i].sysex, expected.sysex);
    }
    EXPECT_EQ (sunk.log, plain.log);
}

TEST (FileConversion, PatchesWrittenInBatchesOnOtherThreadsGiveTheSameResult)
{
    // Two singles of one name (a numbered output name and its warning), multis whose voices name
    // missing singles (notes in the log), a multi cut short (skipped), a Matrix-12 multi.
    const auto bytes =
        concat ({quietSingle ("SAME", 0), quietSingle ("SAME", 1), quietSingle ("OTHER", 2), xpanderMulti (7),
                 cutShort (xpanderMulti (3), 1), matrixMulti (9), xpanderMulti (8)});
    const auto plain = convertSysexData (blockOf (bytes), "Bank.syx");
    ASSERT_TRUE (plain.success);

    // Flattens a result into lines, so that one comparison covers the log, the patches, the
    // skipped messages and the error, and a failure prints readable text.
    const auto summary = [] (const FileConversionResult& result)
    {
        std::vector<std::string> lines (result.log.begin(), result.log.end());
        for (const auto& patch : result.patches)
            lines.push_back (patch.name.toStdString() + " " + std::to_string (patch.program) + " " +
                             patch.xml);
        for (const auto& skipped : result.skipped)
            lines.push_back (skipped.reason.toStdString() + " " + std::to_string (skipped.sysex.getSize()));
        lines.push_back (result.error.toStdString());
        return lines;
    };

    // Batch sizes, asked before each batch and taken in turn; what each batch then holds: three
    // singles, then four multis.
    const struct
    {
        // A batch never mixes singles and multis, so the three singles can end one early: size 2
        // gives 2 and 1, then 2 and 2. The cut multi still takes a place in its batch. With {2, 1,
        // 3} the fourth request wraps round to 2, but only one multi is left, hence the final 1.
        std::vector<int> sizes;
        std::vector<int> batches;
    } plans[] = {
        {{1}, {1, 1, 1, 1, 1, 1, 1}},
        {{2}, {2, 1, 2, 2}},
        {{3}, {3, 3, 1}},
        {{50}, {3, 4}},
        {{2, 1, 3}, {2, 1, 3, 1}},
    };
    for (const auto& plan : plans)
    {
        SCOPED_TRACE (::testing::PrintToString (plan.sizes));
        PatchBatches batches;
        std::size_t asked = 0;
        // The sizes repeat from the start once they are used up, so a plan may be shorter than the
        // number of batches.
        batches.size = [&] { return plan.sizes[asked++ % plan.sizes.size()]; };
        std::vector<int> counts;
        // Each batch written backwards, every patch on a thread of its own.
        batches.run = [&counts] (int count, const std::function<void (int)>& write)
        {
            counts.push_back (count);
            std::vector<std::thread> threads;
            for (int i = count; --i >= 0;)
                threads.emplace_back ([&write, i] { write (i); });
            for (auto& thread : threads)
                thread.join();
        };
        std::vector<std::string> sunk;
        const auto batched = convertSysexData (
            blockOf (bytes), "Bank.syx", {},
            [] (const ParameterSet& set, const juce::String& name, const juce::String& notes)
            { return writePatchXml (set, name, notes); },
            [&sunk] (ConvertedPatch& patch) { sunk.push_back (patch.name.toStdString()); }, batches);
        EXPECT_EQ (summary (batched), summary (plain));
        ASSERT_EQ (sunk.size(), plain.patches.size());
        for (std::size_t i = 0; i < sunk.size(); ++i)
            EXPECT_EQ (sunk[i], plain.patches[i].name.toStdString());
        // Each batch is run twice: converted, then written.
        std::vector<int> expected;
        // Each planned count appears twice in a row: batches of 2, 1, 2, 2 give the calls 2, 2, 1,
        // 1, 2, 2, 2, 2.
        for (const auto count : plan.batches)
            expected.insert (expected.end(), {count, count});
        EXPECT_EQ (counts, expected);
    }

    // A writer that fails on the fourth patch: the same failure and log, in batches or not.
    const auto failOnFourth =
        [] (const ParameterSet& set, const juce::String& name, const juce::String& notes)
    {
        // Three singles come first, so Bank_M01_XMULTI is the fourth patch. M03 and M04 fail too,
        // and in a batch written backwards they fail before M01 does. The error reported still has
        // to be that of M01, the first in patch order.
        if (name.contains ("_M04") || name.contains ("_M03") || name == "Bank_M01_XMULTI")
        {
            PatchXmlResult failed;
            failed.error = "internal: failed " + name.toStdString();
            return failed;
        }
        return writePatchXml (set, name, notes);
    };
    PatchBatches batches;
    // Four multis fit into one batch, so all three failures happen in the same run.
    batches.size = [] { return 4; };
    batches.run = [] (int count, const std::function<void (int)>& write)
    {
        for (int i = count; --i >= 0;)
            write (i);
    };
    const auto oneByOne = convertSysexData (blockOf (bytes), "Bank.syx", {}, failOnFourth);
    const auto inBatches = convertSysexData (blockOf (bytes), "Bank.syx", {}, failOnFourth, {}, batches);
    EXPECT_FALSE (oneByOne.success);
    EXPECT_EQ (oneByOne.error, "internal: failed Bank_M01_XMULTI");
    // Compares the log as well, so lines that belong after the failing patch must not appear in
    // the batched run.
    EXPECT_EQ (summary (inBatches), summary (oneByOne));
}

TEST (FileConversion, NamesTakenElsewhereGetANumber)
{
    juce::StringArray asked;
    // The predicate is asked with the extension included, once for each candidate. Two names are
    // taken, so the count goes on from (2) to (3), and the final name is used in the log, the
    // result and the XML metadata alike.
    const auto result = convert ({quietSingle ("STRINGS")}, "Strings.syx",
                                 [&asked] (const juce::String& candidate)
                                 {
                                     asked.add (candidate);
                                     return candidate == "Strings.xml" || candidate == "Strings (2).xml";
                                 });

    ASSERT_TRUE (result.success);
    EXPECT_EQ (namesOf (result), std::vector<std::string>{"Strings (3)"});
    EXPECT_EQ (asked, juce::StringArray ({"Strings.xml", "Strings (2).xml", "Strings (3).xml"}));
    EXPECT_EQ (result.log.front(), "WARNING: output exists for 'Strings'; writing as 'Strings (3)'");
    EXPECT_EQ (result.log.back(), wroteSingle ("Strings (3)", "STRINGS", 0, true, 2018, 0));
    EXPECT_TRUE (contains (result.patches[0].xml, "<metadata name=\"Strings (3)\""));
}

TEST (MakeUniqueName, CountsOnTheRequestedNameIgnoringCase)
{
    // Shared by all requests below, so their order matters: each result is taken for the requests
    // after it.
    OutputNaming naming;
    // The third request finds "PAD (2)" taken and gets 3. "Pad (2)" collides with it as well, and
    // the count is added to the name as requested, giving "Pad (2) (2)". The last "Lead" skips 2
    // because "lead (2)" was handed out before it.
    const std::pair<const char*, const char*> requests[] = {
        {"Pad", "Pad"},   {"PAD", "PAD (2)"},       {"pad", "pad (3)"},   {"Pad (2)", "Pad (2) (2)"},
        {"Lead", "Lead"}, {"lead (2)", "lead (2)"}, {"Lead", "Lead (3)"},
    };

    for (const auto& [requested, expected] : requests)
        EXPECT_EQ (makeUniqueName (requested, naming), expected) << requested;

    // Used names are kept in lower case with their extension, which is how the comparison ignores
    // case.
    EXPECT_EQ (naming.used.count ("pad (2).xml"), 1u);
    EXPECT_EQ (naming.used.count ("lead (3).xml"), 1u);
}

TEST (DeriveBaseName, DropsTheExtensionAndReplacesDotsAndWhiteSpace)
{
    // Only the last extension goes, and other dots become underscores. Dots at the very start do
    // not begin an extension, so ".syx" keeps its letters as "_syx". White space includes U+00A0,
    // U+3000, U+2028 and the control 1C; accented letters, brackets and other signs stay. An empty
    // name gives an empty base, and a conversion without a file name is expected to fail.
    const std::pair<juce::String, juce::String> cases[] = {
        {"Strings.syx", "Strings"},
        {"Bank.A.syx", "Bank_A"},
        {"My Patches.syx", "My_Patches"},
        {".syx", "_syx"},
        {"..syx", "__syx"},
        {" .syx", "_"},
        {"noext", "noext"},
        {"trailing.", "trailing"},
        {"a..syx", "a_"},
        {"tab\there\x1c.SYX", "tab_here_"},
        {juce::String (juce::CharPointer_UTF8 ("x\xc2\xa0y\xe3\x80\x80z\xe2\x80\xa8.syx")), "x_y_z_"},
        {juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9 (1)&<>.syx")),
         juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9_(1)&<>"))},
        {"", ""},
    };

    for (const auto& [fileName, base] : cases)
        EXPECT_EQ (deriveBaseName (fileName), base) << fileName;
}

TEST (SanitizeNamePart, KeepsLettersDigitsUnderscoresAndDashes)
{
    // Underscores are dropped at the ends but kept inside, so "__A__B__" gives "A__B", while
    // dashes at the ends stay. Only ASCII letters count: U+00E9 is replaced like any other sign.
    // The length 3 keeps the NUL inside the second name.
    const std::pair<PatchName, juce::String> cases[] = {
        {U"PAD 1", "PAD_1"},
        {U"  *", ""},
        {PatchName (U"A\0B", 3), "A_B"},
        {U"__A__B__", "A__B"},
        {U"-x-", "-x-"},
        {U"\uFFFD\u00e9Z", "Z"},
        {U"", ""},
        {U"a.b/c\\d", "a_b_c_d"},
    };

    for (const auto& [name, part] : cases)
        EXPECT_EQ (sanitizeNamePart (name), part) << part;
}

//==============================================================================
TEST (FileConversion, FileFailuresGiveTheirTexts)
{
    const testsupport::TempDir temp;
    const auto& dir = temp.dir;
    ASSERT_TRUE (dir.isDirectory());
    const auto empty = dir.getChildFile ("empty.syx");
    ASSERT_TRUE (empty.create().wasOk());
    const auto text = dir.getChildFile ("text.syx");
    ASSERT_TRUE (text.replaceWithText ("not sysex"));
    const auto good = dir.getChildFile ("Good One.syx");
    const auto single = quietSingle ("GOOD");
    ASSERT_TRUE (good.replaceWithData (single.data(), single.size()));

    const auto missing = dir.getChildFile ("missing.syx").getFullPathName();
    // A folder and an empty path are reported like a missing file. These texts and the one for an
    // empty file carry the full path, while the text for a file without F0 names no file.
    const std::pair<juce::String, std::string> cases[] = {
        {"", "file not found: "},
        {missing, "file not found: " + missing.toStdString()},
        {dir.getFullPathName(), "file not found: " + dir.getFullPathName().toStdString()},
        {empty.getFullPathName(), "file is empty: " + empty.getFullPathName().toStdString()},
        {text.getFullPathName(), noStartByteText},
    };

    for (const auto& [path, error] : cases)
    {
        const auto result = convertSysexFile (testdata::source (path));
        EXPECT_FALSE (result.success) << path;
        EXPECT_EQ (result.error.toStdString(), error);
        EXPECT_TRUE (result.log.empty()) << path;
        EXPECT_TRUE (result.patches.empty()) << path;
    }

    // The file name, without its folder, names the patch.
    const auto converted = convertSysexFile (testdata::source (good.getFullPathName()));
    ASSERT_TRUE (converted.success) << converted.error;
    EXPECT_EQ (namesOf (converted), std::vector<std::string>{"Good_One"});
}

TEST (FileConversion, AnyPayloadBytesConvert)
{
    // Raw payload bytes of any value but F0 (which would cut the message), F7 (which would end
    // it) and the real-time bytes F8-FF (dropped from it), in singles and in multis of both models
    // whose voices name programs that exist, do not, or are above 99.
    std::mt19937 random (20261222);
    // The upper bound leaves 246 values for 246 allowed bytes. Values below F0 are used as they
    // are, and F0 to F5 move up by one to F1 to F6, which leaves out F0 and F7 without drawing
    // again.
    std::uniform_int_distribution<int> anyByte (0, 0xf5);

    for (int round = 0; round < 40; ++round)
    {
        std::vector<SysexMessage> messages{quietSingle ("A", 0), quietSingle ("B", 1), xpanderMulti(),
                                           matrixMulti()};
        for (auto& message : messages)
            for (size_t i = 6; i + 1 < message.size(); ++i)
                if (const auto value = anyByte (random); value < 0xf0)
                    message[i] = (std::uint8_t)value;
                else
                    message[i] = (std::uint8_t) (value + 1); // F1 to F6

        std::vector<std::uint8_t> bytes;
        for (const auto& message : messages)
            bytes.insert (bytes.end(), message.begin(), message.end());

        const auto result = convertSysexData (blockOf (bytes), "Any.syx");
        ASSERT_TRUE (result.success) << result.error;
        // Only the two singles are counted on; what the random bytes make of the multis is left
        // open.
        ASSERT_GE (result.patches.size(), 2u);
        // The closing tag and its line end are nine characters. A shorter text would make the
        // subtraction wrap round and substr throw.
        for (const auto& patch : result.patches)
            EXPECT_EQ (patch.xml.substr (patch.xml.size() - 9), "</patch>\n");
    }
}

//==============================================================================
namespace
{
/** The message with `extra` zero bytes before its F7. */
SysexMessage lengthened (SysexMessage message, std::size_t extra)
{
    // Inserts before the F7, so the message stays terminated: an Xpander multi of 123 bytes with 7
    // extra has 130.
    message.insert (message.end() - 1, extra, 0);
    return message;
}

// Turns the skipped messages into pairs of bytes and reason, which compare with == and keep their
// order in the result.
std::vector<std::pair<SysexMessage, std::string>> skippedOf (const FileConversionResult& result)
{
    std::vector<std::pair<SysexMessage, std::string>> skipped;
    for (const auto& message : result.skipped)
    {
        const auto* bytes = static_cast<const std::uint8_t*> (message.sysex.getData());
        skipped.emplace_back (SysexMessage (bytes, bytes + message.sysex.getSize()),
                              message.reason.toStdString());
    }
    return skipped;
}
} // namespace

TEST (FileConversionSkipped, EveryPatchMessageThatGivesNoPatchIsListedWithItsReason)
{
    // Gives the file one patch that converts, so the conversion succeeds and the skipped list can
    // be checked apart from a failure.
    const auto good = quietSingle ("GOOD", 0);
    const struct
    {
        const char* what;
        // It is the last message in the file, which lets the single without its F7 run to the end
        // of the data. The sizes in the reasons follow from the builders: 399 - 22 = 377, 123 - 23
        // = 100, 243 + 9 = 252. A multi counts as erased with all values 0 and also with all
        // values 255.
        SysexMessage message; // the message as the engine reads it, in a file after the good single
        std::string reason;
    } cases[] = {
        {"single of device 03", makeNamedSingle ("ODD", 1, 0x03),
         "device byte 03 is neither Xpander nor Matrix-12"},
        {"multi of device 7F", makeMultiMessage (std::vector<int> (58, 1), 4, 0x7f),
         "device byte 7F is neither Xpander nor Matrix-12"},
        {"single cut short", cutShort (quietSingle ("CUT", 1), 22),
         "single patch cut short (377 of 399 bytes)"},
        {"single whose F7 never comes", withoutLastByte (quietSingle ("HALF", 1)),
         "single patch cut short (398 of 399 bytes)"},
        {"Xpander multi cut short", cutShort (xpanderMulti(), 23),
         "Xpander multi patch cut short (100 of 123 bytes)"},
        {"Xpander multi too long", lengthened (xpanderMulti(), 7),
         "Xpander multi patch too long (130 bytes, not 123)"},
        {"Matrix-12 multi cut short", cutShort (matrixMulti(), 1),
         "Matrix-12 multi patch cut short (242 of 243 bytes)"},
        {"Matrix-12 multi too long", lengthened (matrixMulti(), 9),
         "Matrix-12 multi patch too long (252 bytes, not 243)"},
        {"erased Xpander multi", makeMultiMessage (std::vector<int> (58, 0), 3, sysex::xpanderDevice),
         "erased or unprogrammed Xpander multi patch"},
        {"erased Matrix-12 multi",
         makeMultiMessage (std::vector<int> (118, 255), 3, sysex::matrixTwelveDevice),
         "erased or unprogrammed Matrix-12 multi patch"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = convert ({good, c.message}, "Bank.syx");
        ASSERT_TRUE (result.success) << result.error;
        ASSERT_EQ (result.patches.size(), 1u);
        // The list must hold this one message with its bytes unchanged, even where it is cut short
        // or unterminated.
        EXPECT_EQ (skippedOf (result),
                   (std::vector<std::pair<SysexMessage, std::string>>{{c.message, c.reason}}));
    }
}

TEST (FileConversionSkipped, ConvertedAndIgnoredMessagesAreNotListed)
{
    // Another maker's message, an Oberheim message with another opcode and one of another patch
    // type are not patch messages at all.
    const auto result = convert ({quietSingle ("ONE", 0), makeMessage ({0xf0, 0x41, 0x02, 0x01, 0x00, 0xf7}),
                                  makeMessage ({0xf0, 0x10, 0x02, 0x02, 0x00, 0xf7}),
                                  makeMessage ({0xf0, 0x10, 0x02, 0x01, 0x02, 0xf7}), xpanderMulti()},
                                 "Bank.syx");
    ASSERT_TRUE (result.success);
    EXPECT_EQ (result.patches.size(), 2u);
    EXPECT_TRUE (result.skipped.empty());
}

TEST (FileConversionSkipped, ReaderSkipsComeFirstAndStayWhenTheFileFails)
{
    const auto erased = makeMultiMessage (std::vector<int> (58, 0), 1, sysex::xpanderDevice);
    const auto odd = makeNamedSingle ("ODD", 2, 0x03);
    // The erased multi stands first in the file, but the single of an unknown device is listed
    // before it: that one is refused while the messages are read, the erased multi only when the
    // multis are converted.
    const auto mixed = convert ({erased, quietSingle ("ONE", 0), odd}, "Bank.syx");
    ASSERT_TRUE (mixed.success);
    EXPECT_EQ (skippedOf (mixed), (std::vector<std::pair<SysexMessage, std::string>>{
                                      {odd, "device byte 03 is neither Xpander nor Matrix-12"},
                                      {erased, "erased or unprogrammed Xpander multi patch"}}));

    // Nothing convertible: the file fails, and the user still learns why its patch was not taken.
    const auto failed = convert ({odd}, "Bank.syx");
    EXPECT_FALSE (failed.success);
    EXPECT_EQ (failed.error.toStdString(), noPatchText);
    EXPECT_EQ (skippedOf (failed), (std::vector<std::pair<SysexMessage, std::string>>{
                                       {odd, "device byte 03 is neither Xpander nor Matrix-12"}}));
}
