// The file conversion of the real hardware dumps, end to end.

#include "support/TestData.h"

#include "engine/FileConversion.h"
#include "engine/MultiPatchConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
juce::String dumpPath (const char* fileName)
{
    return testdata::realDump (fileName).getFullPathName();
}

bool startsWith (const std::string& text, const std::string& prefix)
{
    return text.rfind (prefix, 0) == 0;
}

const ConvertedPatch* findPatch (const FileConversionResult& result, const juce::String& name)
{
    for (const auto& patch : result.patches)
        if (patch.name == name)
            return &patch;
    return nullptr;
}

/** The value text of one parameter line of a patch XML, or "<absent>". */
std::string valueIn (const std::string& xml, const std::string& id)
{
    const auto marker = "<PARAM id=\"" + id + "\" value=\"";
    const auto start = xml.find (marker);
    if (start == std::string::npos)
        return "<absent>";
    const auto valueStart = start + marker.size();
    return xml.substr (valueStart, xml.find ('"', valueStart) - valueStart);
}

struct RealDumpCase
{
    const char* file;
    int singles;
    int multisConverted;
    int multisSkipped;
    bool twelveVoice;
    LogLines otherLines; // every line that is not a "Wrote " line, in order
    std::vector<std::string> skippedReasons{};
};
} // namespace

TEST (RealDumpConversion, EveryDumpConvertsWithTheLinesItsPatchesCall)
{
    const RealDumpCase cases[] = {
        {"rubidium_FACTORY1_XP.syx",
         100,
         0,
         0,
         false,
         {"Converted 100 single(s), 0 multi(s) (0 skipped) from rubidium_FACTORY1_XP.syx"}},
        // Two singles of this dump are cut short; none of its multis names their programs (42, 59).
        {"rubidium_SANCHEZ.syx",
         98,
         100,
         0,
         true,
         {"WARNING: skipping truncated single patch (need 399 bytes, got 377)",
          "WARNING: skipping truncated single patch (need 399 bytes, got 398)",
          "Converted 98 single(s), 100 multi(s) (0 skipped) from rubidium_SANCHEZ.syx"},
         {"single patch cut short (377 of 399 bytes)", "single patch cut short (398 of 399 bytes)"}},
        {"rubidium_XP_94.syx",
         100,
         100,
         0,
         false,
         {"Converted 100 single(s), 100 multi(s) (0 skipped) from rubidium_XP_94.syx"}},
        // A lone single: named after the file, no summary line.
        {"rubidium_single_09_weirdlfo.syx", 1, 0, 0, false, {}},
    };

    const auto files = testdata::realDumpsDir().findChildFiles (juce::File::findFiles, false, "*.syx");
    ASSERT_EQ ((size_t)files.size(), std::size (cases)) << "a dump without an expectation here";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto result = convertSysexFile (testdata::source (dumpPath (c.file)));
        ASSERT_TRUE (result.success) << result.error;
        ASSERT_EQ (result.patches.size(), (size_t)(c.singles + c.multisConverted));

        LogLines wrote, other;
        for (const auto& line : result.log)
            (startsWith (line, "Wrote ") ? wrote : other).push_back (line);
        EXPECT_EQ (other, c.otherLines);
        std::vector<std::string> reasons;
        for (const auto& skipped : result.skipped)
            reasons.push_back (skipped.reason.toStdString());
        EXPECT_EQ (reasons, c.skippedReasons);
        ASSERT_EQ (wrote.size(), result.patches.size());

        // The patches come in output order, each with its own message and a unique name.
        LogLines readLog;
        juce::MemoryBlock bytes;
        ASSERT_TRUE (testdata::realDump (c.file).loadFileAsData (bytes));
        const auto read = readPatchMessages (bytes, readLog);
        std::vector<SysexMessage> messages (read.messages.singles);
        messages.insert (messages.end(), read.messages.multis.begin(), read.messages.multis.end());
        ASSERT_EQ (messages.size(), result.patches.size());

        std::set<juce::String> names;
        for (size_t i = 0; i < result.patches.size(); ++i)
        {
            const auto& patch = result.patches[i];
            const auto& message = messages[i];
            EXPECT_EQ (patch.isMulti, (int)i >= c.singles) << i;
            EXPECT_EQ (patch.sysex, juce::MemoryBlock (message.data(), message.size())) << i;
            EXPECT_EQ (patch.program, (int)message[5]) << i;
            EXPECT_TRUE (names.insert (patch.name.toLowerCase()).second) << patch.name;
            EXPECT_TRUE (startsWith (wrote[i], "Wrote " + patch.name.toStdString() + ".xml: ")) << wrote[i];

            if (!patch.isMulti)
                EXPECT_NE (wrote[i].find (c.twelveVoice ? ") -> 12-voice across V1..V12; "
                                                        : ") -> 6-voice across V1..V12; "),
                           std::string::npos)
                    << wrote[i];
            else
                EXPECT_NE (wrote[i].find (message[2] == 2
                                              ? " -> voices 1-6; V7-V12 disabled at template defaults; "
                                              : " -> per-voice tones; "),
                           std::string::npos)
                    << wrote[i];
        }
    }
}

TEST (RealDumpConversion, LoneSingleAndNumberedNames)
{
    const auto lone = convertSysexFile (testdata::source (dumpPath ("rubidium_single_09_weirdlfo.syx")));
    ASSERT_TRUE (lone.success);
    ASSERT_EQ (lone.patches.size(), 1u);
    EXPECT_EQ (lone.patches[0].name, "rubidium_single_09_weirdlfo");
    EXPECT_EQ (lone.patches[0].program, 99);

    const auto xp = convertSysexFile (testdata::source (dumpPath ("rubidium_XP_94.syx")));
    ASSERT_TRUE (xp.success);
    // The multis of this dump store their names with a leading blank (" BLANK"); the blank stays in
    // the quoted name and becomes no "_" in the output name.
    EXPECT_EQ (xp.patches[100].name, "rubidium_XP_94_M01_BLANK");
    EXPECT_TRUE (startsWith (xp.log[100],
                             "Wrote rubidium_XP_94_M01_BLANK.xml: Xpander multi ' BLANK' (program 99) -> "));
    EXPECT_EQ (xp.patches[199].name, "rubidium_XP_94_M100_MULTI-01");
}

// Multi 100 of rubidium_XP_94.syx, "MULTI-01" (program 0, message at file offset 52077, header
// F0 10 02 01 01 00). Data byte k sits in message bytes 6+2k (low seven bits) and 7+2k (bit 0 is
// bit 7). Worked out by hand from those bytes:
//   byte 2 (10-11 = 68 01) = 0xE8 = 232, signed -24 -> V3MixerTranspose "-24.0"
//   byte 8 (22-23 = 39 00) = 57                -> V3MixerVolume 57/63 = "0.90476"
//   byte 11 (28-29 = 37 00) = 55               -> V6MixerVolume 55/63 = "0.87302"
//   bytes 12, 13, 17 (30, 32, 40) = 4, 2, 6    -> MixerPan of V1 (4-3)/3 = "0.33333", V2 "-0.33333", V6
//   "1.00000" bytes 18, 21 (42, 48) = 0x32 = 50, 0x3F    -> Rate 50/63 = "0.79365", Amp "1.00000" byte 31
//   (68-69 = 02 00) = 2                -> V6MixerZoneSelect 2+1 = "3.0" bytes 36, 37 (78, 80) = 0x39, 0x3A ->
//   Zone1RangeHigh "57.0", Zone2RangeLow "58.0" bytes 44, 49 (94, 104) = 0x51, 9           -> V1 plays single
//   81 ("JACO"), V6 single 9 ("SHORT  2")
// Single 81 (offset 7182, F0 10 02 01 00 51): value 2 (bytes 10-11 = 04 00) -> VCO1PulseWidth
// 4/63 = "0.06349"; value 11 (28-29 = 0C 00) = 0b1100 -> VCO2PulseOn "1.0", VCO2HardSync "1.0",
// VCO2SawOn "0.0"; value 15 (36-37 = 29 00) = 41 -> VCFVCA1 41/63 = "0.65079".
// Single 9 (offset 35910): value 7 (20-21 = 7F 01) = 255, signed -1 -> VCO2Detune -1/31*0.5 = "-0.01613".
TEST (RealDumpConversion, XpanderMultiValuesWorkedOutByHand)
{
    const auto result = convertSysexFile (testdata::source (dumpPath ("rubidium_XP_94.syx")));
    ASSERT_TRUE (result.success);
    const auto* multi = findPatch (result, "rubidium_XP_94_M100_MULTI-01");
    ASSERT_NE (multi, nullptr);

    const std::pair<const char*, const char*> values[] = {
        {"SingleMultiPatch", "1.0"},
        {"V3MixerTranspose", "-24.0"},
        {"V1MixerTranspose", "0.0"},
        {"V3MixerVolume", "0.90476"},
        {"V6MixerVolume", "0.87302"},
        {"V1MixerPan", "0.33333"},
        {"V2MixerPan", "-0.33333"},
        {"V6MixerPan", "1.00000"},
        {"V1MixerEnable", "1.0"},
        {"V6MixerZoneSelect", "3.0"},
        {"V3MixerZoneSelect", "2.0"},
        {"V1MixerDetune", "0.00000"},
        {"Rate", "0.79365"},
        {"Amp", "1.00000"},
        {"Smooth", "0.0"},
        {"Zone1RangeHigh", "57.0"},
        {"Zone2RangeLow", "58.0"},
        {"Zone3RangeHigh", "127.0"},
        {"Zone1Enable", "1.0"},
        {"Zone4Enable", "0.0"},
        {"Zone4RangeHigh", "127.0"},
        {"V1VCO1PulseWidth", "0.06349"},
        {"V2VCO1PulseWidth", "0.06349"},
        {"V1VCO2PulseOn", "1.0"},
        {"V1VCO2HardSync", "1.0"},
        {"V1VCO2SawOn", "0.0"},
        {"V1VCFVCA1", "0.65079"},
        {"V6VCO2Detune", "-0.01613"},
        {"V7MixerEnable", "0.0"},
        {"V7MixerVolume", "0.800000011920929"},
        {"V7VCO1Frequency", "0.1904762089252472"},
        {"SinglePolyphony", "12.0"},
        {"ProcessorSag", "0.0"},
    };

    for (const auto& [id, expected] : values)
        EXPECT_EQ (valueIn (multi->xml, id), expected) << id;
}

// Golden patch XML files, compared byte for byte. They were written by `syx2qvel xml` and then
// checked by hand, not taken on trust:
//  - `diff` against the template (CR LF turned into LF) shows only the metadata values and
//    replaced PARAM lines; every replaced line was compared with a value recomputed from the
//    message bytes by a separate script written from the format rules alone (it shares no code
//    with the engine and produced both files identically, byte for byte);
//  - single TACPIANO: the values spot-checked from its bytes in SinglePatchConversionTests (VCO,
//    filter, envelopes, ramps and its six matrix routes) stand identically in all twelve voices,
//    ProcessorSag "6.0", SinglePolyphony "6.0";
//  - multi FLAME-ON (Matrix-12, program 90): V1..V6 and V7..V12 transposes -12..-7 (bytes
//    F4..F9), pans 0, 1, 2, 4, 5, 6 (-1.00000 .. 1.00000), Rate 48/63 = "0.76190", Amp "1.00000",
//    Zone1KeyMode "3.0" (key mode byte 3), zones enabled (flags 31 and 13 have bit 0 set); voices
//    1-3 and 7-9 carry single 88, voices 4-6 and 10-12 single 87.
struct GoldenCase
{
    const char* dump;
    const char* patchName;
};

TEST (RealDumpConversion, GoldenPatchXmlStaysByteForByte)
{
    const GoldenCase cases[] = {
        {"rubidium_FACTORY1_XP.syx", "rubidium_FACTORY1_XP_13_TACPIANO"},
        {"rubidium_SANCHEZ.syx", "rubidium_SANCHEZ_M10_FLAME-ON"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.patchName);
        juce::MemoryBlock golden;
        const auto goldenFile =
            testdata::sourceFile ("tests/engine/golden").getChildFile (juce::String (c.patchName) + ".xml");
        ASSERT_TRUE (goldenFile.loadFileAsData (golden)) << goldenFile.getFullPathName();

        const auto result = convertSysexFile (testdata::source (dumpPath (c.dump)));
        ASSERT_TRUE (result.success);
        const auto* patch = findPatch (result, c.patchName);
        ASSERT_NE (patch, nullptr);

        EXPECT_EQ (patch->xml, std::string (static_cast<const char*> (golden.getData()), golden.getSize()));
        EXPECT_NE (juce::parseXML (juce::String::fromUTF8 (patch->xml.data(), (int)patch->xml.size())),
                   nullptr);
    }
}

TEST (RealDumpConversion, PatchesConvertedOnSeveralThreadsMatchTheMultisConvertedAlone)
{
    // rubidium_XP_94.syx once more with single 9's data under program 81 at its end: two singles of
    // program 81, the last one the multis' tone.
    juce::MemoryBlock xp;
    ASSERT_TRUE (testdata::realDump ("rubidium_XP_94.syx").loadFileAsData (xp));
    LogLines ignored;
    const auto xpSingles = readPatchMessages (xp, ignored).messages.singles;
    const auto single9 = std::find_if (xpSingles.begin(), xpSingles.end(),
                                       [] (const SysexMessage& single) { return single[5] == 9; });
    ASSERT_NE (single9, xpSingles.end());
    auto replaced = *single9;
    replaced[5] = 81;
    auto twice = xp;
    twice.append (replaced.data(), replaced.size());

    juce::MemoryBlock sanchez;
    ASSERT_TRUE (testdata::realDump ("rubidium_SANCHEZ.syx").loadFileAsData (sanchez));
    const std::pair<const char*, const juce::MemoryBlock*> dumps[] = {{"rubidium_XP_94.syx", &twice},
                                                                      {"rubidium_SANCHEZ.syx", &sanchez}};
    for (const auto& [fileName, bytes] : dumps)
    {
        LogLines readLog;
        const auto read = readPatchMessages (*bytes, readLog);
        ASSERT_FALSE (read.messages.multis.empty());
        const auto plain = convertSysexData (*bytes, fileName);
        ASSERT_TRUE (plain.success) << plain.error;

        // Each multi as the multi conversion gives it alone, its singles converted for it.
        const auto singleCount = read.messages.singles.size();
        ASSERT_EQ (plain.patches.size(), singleCount + read.messages.multis.size());
        for (std::size_t m = 0; m < read.messages.multis.size(); ++m)
        {
            LogLines log;
            const auto multi =
                convertMultiPatch (read.messages.multis[m], read.messages.singlesByProgram, log);
            ASSERT_TRUE (multi.present);
            const auto& patch = plain.patches[singleCount + m];
            EXPECT_EQ (patch.xml, writePatchXml (multi.toParameterSet(), patch.name, {}).xml) << patch.name;
        }

        for (const auto size : {1, 5, 16})
        {
            SCOPED_TRACE (std::string (fileName) + " " + std::to_string (size));
            PatchBatches batches;
            batches.size = [size] { return size; };
            batches.run = [] (int count, const std::function<void (int)>& work)
            {
                std::vector<std::thread> threads;
                for (int i = count; --i >= 0;)
                    threads.emplace_back ([&work, i] { work (i); });
                for (auto& thread : threads)
                    thread.join();
            };
            const auto batched = convertSysexData (
                *bytes, fileName, {},
                [] (const ParameterSet& set, const juce::String& name, const juce::String& notes)
                { return writePatchXml (set, name, notes); },
                {}, batches);
            ASSERT_TRUE (batched.success) << batched.error;
            EXPECT_EQ (batched.log, plain.log);
            ASSERT_EQ (batched.patches.size(), plain.patches.size());
            for (std::size_t i = 0; i < plain.patches.size(); ++i)
            {
                EXPECT_EQ (batched.patches[i].name, plain.patches[i].name);
                EXPECT_EQ (batched.patches[i].xml, plain.patches[i].xml) << plain.patches[i].name;
            }
        }
    }
}
