/*
 * Tests the conversion of Xpander and Matrix-12 multi messages into twelve voices plus a set of
 * globals. The builders produce the decoded data bytes of a programmed multi, a test overwrites
 * the bytes it is about, and makeMultiMessage wraps them into a message for convertMultiPatch. The
 * cases run through the size check, the erased check, name and program, globals, mixer values, and
 * the tone each voice takes from the single patches passed alongside. Skipped multis are reported
 * in the log, while problems with a voice's tone come back as notes in the result.
 */
#include "engine/MultiPatchConversion.h"

#include "engine/EngineTestBuilders.h"
#include "engine/SinglePatchConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace enginetest;

namespace
{
// A message holds two bytes per data byte and seven more around them, F7 included: 2 * 58 + 7 =
// 123 bytes for the Xpander and 2 * 118 + 7 = 243 for the Matrix-12.
constexpr int xpanderDataBytes = 58;
constexpr int matrixDataBytes = 118;

/** A programmed Xpander multi: every voice on (pan 3), volume 63, program v - 1, zones 1..3
    spanning the keyboard, name "TEST".
*/
std::vector<int> xpanderData()
{
    std::vector<int> data (xpanderDataBytes, 0);
    for (int v = 0; v < 6; ++v)
    {
        // Per-voice bytes come in groups of six: transposes from 0, volumes from 6, pans from 12,
        // zone assignments from 26 and programs from 44. The groups left at zero mean no transpose
        // and zone 1.
        data[6 + (size_t)v] = 63;
        data[12 + (size_t)v] = 3;
        data[44 + (size_t)v] = v;
    }
    // Bytes 35 to 40 hold low and high key in turn for the three zones. The low keys stay 0, so
    // setting the high ones is enough to enable the zones.
    for (int z = 0; z < 3; ++z)
        data[36 + 2 * (size_t)z] = 127;
    const std::string name = "TEST    ";
    // Goes through unsigned char so that a code above 127 could not turn negative where char is
    // signed.
    for (size_t i = 0; i < 8; ++i)
        data[50 + i] = (unsigned char)name[i];
    return data;
}

/** The Matrix-12 offset of a per-voice byte: voices 1..6 from groupStart, 7..12 thirty bytes on. */
size_t matrixVoiceByte (int groupStart, int voice)
{
    // Voice 9 of the volume group gives 6 + 2 + 30 = 38. Programs do not follow this pattern:
    // their twelve bytes lie together from 98.
    return (size_t)(groupStart + (voice - 1) % 6 + (voice > 6 ? 30 : 0));
}

/** A programmed Matrix-12 multi: twelve voices on, volume 63, program v - 1, name "TEST". */
std::vector<int> matrixData()
{
    std::vector<int> data (matrixDataBytes, 0);
    for (int v = 1; v <= 12; ++v)
    {
        data[matrixVoiceByte (6, v)] = 63;
        data[matrixVoiceByte (12, v)] = 3;
        data[98 + (size_t)v - 1] = v - 1;
    }
    // Zone records are five bytes long from 68, with the high key third. The flags byte of each
    // stays 0, which counts as enabled.
    for (int z = 0; z < 6; ++z)
        data[70 + 5 * (size_t)z] = 127;
    const std::string name = "TEST    ";
    for (size_t i = 0; i < 8; ++i)
        data[110 + i] = (unsigned char)name[i];
    return data;
}

SysexMessage xpanderMulti (const std::vector<int>& data, int program = 7)
{
    return makeMultiMessage (data, program, sysex::xpanderDevice);
}

SysexMessage matrixMulti (const std::vector<int>& data, int program = 7)
{
    return makeMultiMessage (data, program, sysex::matrixTwelveDevice);
}

ConvertedMulti convert (const SysexMessage& message, const std::map<int, SysexMessage>& singles = {})
{
    // The log is thrown away here, so a test that cares about warnings calls convertMultiPatch
    // itself.
    LogLines log;
    return convertMultiPatch (message, singles, log);
}

std::string value (const ConvertedMulti& multi, int voice, const std::string& suffix)
{
    // Voices are numbered from 1, as in the notes. The entry is dereferenced, so it must not be
    // null.
    const auto& values = multi.voices[(size_t)voice - 1]->values;
    const auto found = values.find (suffix);
    // The marker text makes a missing value show up in a failed comparison instead of throwing.
    return found == values.end() ? "<unset>" : found->second;
}

std::string global (const ConvertedMulti& multi, const std::string& id)
{
    const auto found = multi.globals.find (id);
    return found == multi.globals.end() ? "<unset>" : found->second;
}

/** A single patch whose VCO 1 frequency tells it apart from others. */
SysexMessage singleWithFrequency (int frequency, int program)
{
    auto values = singleValues ("TONE");
    // Value 0 comes out as VCO1Frequency over 63, so a frequency of 21 reads back as 0.33333.
    values[0] = frequency;
    return makeSingleMessage (values, program);
}
} // namespace

// --- size check ---------------------------------------------------------------------------------

TEST (MultiPatchSize, ShortOrUnterminatedMessagesAreSkippedWithTheirWarning)
{
    auto xpanderShort = xpanderMulti (xpanderData(), 7);
    xpanderShort.erase (xpanderShort.end() - 2); // 122 bytes, still ending in F7
    auto matrixShort = matrixMulti (matrixData(), 9);
    matrixShort.erase (matrixShort.end() - 2);
    auto xpanderLong = xpanderMulti (std::vector<int> (59, 1), 3); // 125 bytes: no F7 at offset 122

    // Each warning gives the needed and the actual message length. The six-byte message has its F7
    // where the program is read, at byte 5, so it is reported as program 247.
    const struct
    {
        SysexMessage message;
        std::string warning;
    } cases[] = {
        {xpanderShort, "WARNING: skipping truncated Xpander multi at program 7 (need 123 bytes, got 122)"},
        {matrixShort, "WARNING: skipping Matrix-12 multi at program 9 (need 243 bytes, got 242)"},
        {xpanderLong, "WARNING: skipping truncated Xpander multi at program 3 (need 123 bytes, got 125)"},
        {makeMessage ({0xf0, 0x10, 0x04, 0x01, 0x01, 0xf7}),
         "WARNING: skipping Matrix-12 multi at program 247 (need 243 bytes, got 6)"},
    };

    for (const auto& c : cases)
    {
        LogLines log;
        const auto multi = convertMultiPatch (c.message, {}, log);
        EXPECT_FALSE (multi.present) << c.warning;
        // The whole log is compared, so a skipped message must leave exactly one line.
        EXPECT_EQ (log, LogLines{c.warning});
    }
}

TEST (MultiPatchSize, CompleteMessagesOfBothModelsConvert)
{
    ASSERT_EQ (xpanderMulti (xpanderData()).size(), 123u);
    ASSERT_EQ (matrixMulti (matrixData()).size(), 243u);

    LogLines log;
    EXPECT_TRUE (convertMultiPatch (xpanderMulti (xpanderData()), {}, log).present);
    EXPECT_TRUE (convertMultiPatch (matrixMulti (matrixData()), {}, log).present);
    EXPECT_EQ (log, LogLines{}); // notes are the driver's to log
}

// --- erased test --------------------------------------------------------------------------------

TEST (MultiPatchErased, RulesApplyInTheirOrder)
{
    struct Case
    {
        const char* what;
        std::vector<int> data;
        bool xpander;
        bool erased;
    };
    // Many of the cases that must convert differ from an erased one in a single byte, which pins
    // the exact limit of each rule.
    std::vector<Case> cases;

    cases.push_back ({"programmed", xpanderData(), true, false});
    cases.push_back ({"all data zero", std::vector<int> (xpanderDataBytes, 0), true, true});

    // Twelve bytes of 255 among the first 24 erase even with every voice on.
    auto twelve = xpanderData();
    // Fills the transposes and volumes and leaves the pans at 3, so the voices still count as on
    // and only the number of 255 bytes can erase the multi.
    for (size_t i = 0; i < 12; ++i)
        twelve[i] = 255;
    cases.push_back ({"twelve 255 in bytes 0..23", twelve, true, true});
    auto eleven = twelve;
    eleven[0] = 0;
    cases.push_back ({"eleven 255 in bytes 0..23", eleven, true, false});
    auto scattered = xpanderData();
    // Twelve positions with gaps, ending at 23: the bytes are counted and need not be adjacent,
    // and the last one in the range counts too.
    for (size_t i : {0, 2, 4, 6, 8, 10, 13, 15, 18, 20, 22, 23})
        scattered[i] = 255;
    cases.push_back ({"twelve scattered 255 in bytes 0..23", scattered, true, true});
    auto beyond = eleven;
    beyond[24] = 255; // byte 24 is outside the counted range
    cases.push_back ({"eleven 255 plus one at byte 24", beyond, true, false});

    // No programs and no volume erase even with every voice on.
    auto silent = xpanderData();
    // Volumes are bytes 6..11 and programs 44..49. One nonzero byte in either group is enough to
    // keep the multi, shown below with the last byte of each.
    for (size_t v = 0; v < 6; ++v)
        silent[6 + v] = silent[44 + v] = 0;
    cases.push_back ({"programs and volumes zero, voices on", silent, true, true});
    auto oneVolume = silent;
    oneVolume[11] = 1;
    cases.push_back ({"programs zero, one volume", oneVolume, true, false});
    auto oneProgram = silent;
    oneProgram[49] = 1;
    cases.push_back ({"volumes zero, one program", oneProgram, true, false});

    // Every voice off: erased only with four 255 among the transposes.
    auto allOff = xpanderData();
    // Pans 7 to 12 all count as off. Volumes and programs stay set, so the rule about silent
    // multis does not apply.
    for (size_t v = 0; v < 6; ++v)
        allOff[12 + v] = 7 + v;
    for (size_t i = 0; i < 4; ++i)
        allOff[i] = 255;
    cases.push_back ({"voices off, four 255 transposes", allOff, true, true});
    auto threeOf = allOff;
    threeOf[3] = 0;
    cases.push_back ({"voices off, three 255 transposes", threeOf, true, false});
    auto oneOn = allOff;
    // 6 is the highest pan that still means on, set here for voice 6.
    oneOn[17] = 6;
    cases.push_back ({"one voice on, four 255 transposes", oneOn, true, false});

    // Matrix-12: the voices 7..12 count too.
    auto matrixOff = matrixData();
    for (int v = 1; v <= 12; ++v)
        matrixOff[matrixVoiceByte (12, v)] = 9;
    for (size_t i = 0; i < 4; ++i)
        matrixOff[i] = 255;
    cases.push_back ({"Matrix-12 voices off, four 255 transposes", matrixOff, false, true});
    auto matrixVoice12On = matrixOff;
    // Byte 12 + 5 + 30 = 47. If the check stopped at voice 6, this multi would be taken for
    // erased.
    matrixVoice12On[matrixVoiceByte (12, 12)] = 0;
    cases.push_back ({"Matrix-12 only voice 12 on", matrixVoice12On, false, false});

    auto matrixSilent = matrixData();
    for (int v = 1; v <= 12; ++v)
        matrixSilent[matrixVoiceByte (6, v)] = matrixSilent[98 + (size_t)v - 1] = 0;
    cases.push_back ({"Matrix-12 programs and volumes zero", matrixSilent, false, true});
    auto matrixVolume9 = matrixSilent;
    // Voice 9 lies in the second block, at 6 + 2 + 30 = 38, so both volume groups have to be
    // scanned.
    matrixVolume9[matrixVoiceByte (6, 9)] = 40;
    cases.push_back ({"Matrix-12 only voice 9 has volume", matrixVolume9, false, false});
    auto matrixProgram12 = matrixSilent;
    // Byte 109 is the last of the twelve program bytes.
    matrixProgram12[109] = 3;
    cases.push_back ({"Matrix-12 only voice 12 has a program", matrixProgram12, false, false});

    for (const auto& c : cases)
    {
        const auto message = c.xpander ? xpanderMulti (c.data, 12) : matrixMulti (c.data, 12);
        LogLines log;
        const auto multi = convertMultiPatch (message, {}, log);

        // isErasedMulti gets the decoded data bytes and convertMultiPatch the whole message, and
        // both must come to the same answer.
        EXPECT_EQ (isErasedMulti (c.data, multiPatchFormat (message)), c.erased) << c.what;
        EXPECT_EQ (multi.present, !c.erased) << c.what;

        if (c.erased)
            EXPECT_EQ (log, LogLines{std::string ("WARNING: skipping erased/unprogrammed ") +
                                     (c.xpander ? "Xpander" : "Matrix-12") + " multi at program 12"})
                << c.what;
        else
            EXPECT_TRUE (log.empty()) << c.what;
    }
}

TEST (MultiPatchErased, NoDataBytesCountAsErased)
{
    // The format is taken from a complete message, since only the data is meant to be empty.
    EXPECT_TRUE (isErasedMulti ({}, multiPatchFormat (xpanderMulti (xpanderData()))));
}

TEST (MultiPatchErased, AMultiWithEveryVoiceOffConvertsWithEveryVoiceDisabled)
{
    auto data = xpanderData();
    for (size_t v = 0; v < 6; ++v)
        data[12 + v] = 7;
    // Three 255 transposes are one short of the four that erase a multi whose voices are all off.
    data[0] = data[1] = data[2] = 255;

    const auto multi = convert (xpanderMulti (data));
    ASSERT_TRUE (multi.present);
    for (int v = 1; v <= 12; ++v)
        EXPECT_EQ (value (multi, v, "MixerEnable"), "0.0") << v;
}

// --- name and program ---------------------------------------------------------------------------

TEST (MultiPatchName, TrailingBlanksNulsAndUnderscoresGo)
{
    // Only the tail is trimmed, and blanks, NULs and underscores may be mixed there; leading and
    // inner ones stay. Code 200 becomes U+FFFD, while 127 and 1 pass through. The explicit length
    // for the name with an inner NUL is needed because a plain literal would end there.
    const struct
    {
        std::vector<int> codes;
        PatchName name;
    } cases[] = {
        {{'P', 'A', 'D', 'S', ' ', ' ', ' ', ' '}, U"PADS"},
        {{'P', 'A', 'D', '_', '_', ' ', '_', 0}, U"PAD"},
        {{' ', 'A', '_', 'B', ' ', 'C', ' ', ' '}, U" A_B C"},
        {{'A', 'B', 0, 'C', 'D', 0, 0, 0}, PatchName (U"AB\0CD", 5)},
        {{'X', 200, 'Y', 127, 1, ' ', ' ', ' '}, U"X\uFFFDY\x7F\x01"},
        {{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, U""},
        {{'_', '_', '_', '_', '_', '_', '_', '_'}, U""},
    };

    for (const auto& c : cases)
    {
        auto data = xpanderData();
        for (size_t i = 0; i < 8; ++i)
            data[50 + i] = c.codes[i];
        EXPECT_EQ (convert (xpanderMulti (data)).name, c.name);

        // The name is the last eight data bytes in both models, from 50 in the Xpander and from
        // 110 in the Matrix-12.
        auto matrix = matrixData();
        for (size_t i = 0; i < 8; ++i)
            matrix[110 + i] = c.codes[i];
        EXPECT_EQ (convert (matrixMulti (matrix)).name, c.name);
    }
}

TEST (MultiPatchName, ProgramIsByteFiveUnsigned)
{
    EXPECT_EQ (convert (xpanderMulti (xpanderData(), 0)).program, 0);
    EXPECT_EQ (convert (matrixMulti (matrixData(), 99)).program, 99);
    // 0xf5 would be negative as a signed byte; it must come out as 245.
    EXPECT_EQ (convert (xpanderMulti (xpanderData(), 0xf5)).program, 245);
}

// --- globals: multi mode, zones, vibrato --------------------------------------------------------

TEST (MultiPatchGlobals, XpanderZonesAndVibrato)
{
    auto data = xpanderData();
    // The first zone is off because both its keys are 0. The high key 200 goes through without a
    // limit.
    const int zones[3][2] = {{0, 0}, {36, 60}, {61, 200}};
    for (size_t z = 0; z < 3; ++z)
    {
        data[35 + 2 * z] = zones[z][0];
        data[36 + 2 * z] = zones[z][1];
    }
    // Key modes of zones 1 to 3. They are renumbered on the way: 1 becomes 2, 2 becomes 1 and 9
    // becomes 3.
    data[41] = 1;
    data[42] = 2;
    data[43] = 9;
    data[18] = 63;                                  // rate
    data[19] = 5;                                   // smooth
    data[20] = 3;                                   // shape
    data[21] = 21;                                  // amount
    data[22] = data[23] = data[24] = data[25] = 40; // not used

    const auto multi = convert (xpanderMulti (data));
    // Rate and Amp are divided by 63, so amount 21 gives 0.33333. Smooth acts as a switch, so 5
    // becomes 1.0, and Shape keeps its number.
    const std::map<std::string, std::string> expected{
        {"SingleMultiPatch", "1.0"},
        {"Zone1Enable", "0.0"},
        {"Zone1RangeLow", "0.0"},
        {"Zone1RangeHigh", "0.0"},
        {"Zone1KeyMode", "2.0"},
        {"Zone2Enable", "1.0"},
        {"Zone2RangeLow", "36.0"},
        {"Zone2RangeHigh", "60.0"},
        {"Zone2KeyMode", "1.0"},
        {"Zone3Enable", "1.0"},
        {"Zone3RangeLow", "61.0"},
        {"Zone3RangeHigh", "200.0"},
        {"Zone3KeyMode", "3.0"},
        {"Zone4Enable", "0.0"},
        {"Zone5Enable", "0.0"},
        {"Zone6Enable", "0.0"},
        {"Rate", "1.00000"},
        {"Smooth", "1.0"},
        {"Shape", "3.0"},
        {"Amp", "0.33333"},
    };

    // Exactly these globals: zones 4..6 keep their template ranges, no arpeggiator value is set.
    const std::map<std::string, std::string> globals (multi.globals.begin(), multi.globals.end());
    EXPECT_EQ (globals, expected);
}

TEST (MultiPatchGlobals, XpanderZoneEnabledByEitherKey)
{
    // A zone is off when both keys are 0. Low 1 with high 0 spans no keys and still counts as
    // enabled.
    for (const auto& [low, high, enable] : {std::tuple{0, 0, "0.0"}, std::tuple{1, 0, "1.0"},
                                            std::tuple{0, 1, "1.0"}, std::tuple{0, 127, "1.0"}})
    {
        auto data = xpanderData();
        data[37] = low;
        data[38] = high;
        EXPECT_EQ (global (convert (xpanderMulti (data)), "Zone2Enable"), enable) << low << " " << high;
    }
}

TEST (MultiPatchGlobals, KeyModeMapping)
{
    // 1 and 2 change places, 0 stays, and the values tried from 3 up all give 3.
    const std::pair<int, const char*> cases[] = {{0, "0.0"}, {1, "2.0"}, {2, "1.0"},
                                                 {3, "3.0"}, {4, "3.0"}, {255, "3.0"}};
    for (const auto& [keyMode, expected] : cases)
    {
        auto xpander = xpanderData();
        // The three key modes follow the key ranges at 41, 42 and 43.
        xpander[43] = keyMode; // zone 3
        EXPECT_EQ (global (convert (xpanderMulti (xpander)), "Zone3KeyMode"), expected) << keyMode;

        auto matrix = matrixData();
        // Zone 6 starts at 68 + 5 * 5 = 93 and has its key mode three bytes on.
        matrix[96] = keyMode; // zone 6
        EXPECT_EQ (global (convert (matrixMulti (matrix)), "Zone6KeyMode"), expected) << keyMode;
    }
}

TEST (MultiPatchGlobals, MatrixZonesUseTheirFiveByteRecords)
{
    auto data = matrixData();
    // Flags 2 and 6, the two that disable their zone here, have the bit of value 2 set; 0, 1, 8
    // and 9 do not, and leave the zone enabled.
    const int flags[6] = {0, 1, 8, 9, 2, 6};
    for (size_t z = 0; z < 6; ++z)
    {
        data[68 + 5 * z] = 99;          // not used
        data[69 + 5 * z] = 10 + (int)z; // low key
        data[70 + 5 * z] = 90 + (int)z; // high key
        data[71 + 5 * z] = (int)z % 3;  // key mode
        data[72 + 5 * z] = flags[z];
    }
    data[60] = 32;
    data[61] = 0;
    data[62] = 4;
    data[63] = 63;

    const auto multi = convert (matrixMulti (data));
    const char* enable[6] = {"1.0", "1.0", "1.0", "1.0", "0.0", "0.0"};
    const char* keyMode[3] = {"0.0", "2.0", "1.0"};

    for (int z = 1; z <= 6; ++z)
    {
        const auto zone = "Zone" + std::to_string (z);
        EXPECT_EQ (global (multi, zone + "Enable"), enable[z - 1]) << z;
        // z counts from 1 here but from 0 where the data was written, hence 9 + z for a low key
        // stored as 10 + z.
        EXPECT_EQ (global (multi, zone + "RangeLow"), std::to_string (9 + z) + ".0") << z;
        EXPECT_EQ (global (multi, zone + "RangeHigh"), std::to_string (89 + z) + ".0") << z;
        EXPECT_EQ (global (multi, zone + "KeyMode"), keyMode[(z - 1) % 3]) << z;
        EXPECT_EQ (global (multi, zone + "ArpRate"), "<unset>");
    }

    EXPECT_EQ (global (multi, "SingleMultiPatch"), "1.0");
    // Byte 60 holds 32, and 32 / 63 is 0.50794.
    EXPECT_EQ (global (multi, "Rate"), "0.50794");
    EXPECT_EQ (global (multi, "Smooth"), "0.0");
    EXPECT_EQ (global (multi, "Shape"), "4.0");
    EXPECT_EQ (global (multi, "Amp"), "1.00000");
    // SingleMultiPatch, four values for each of the six zones and four vibrato values make 29, so
    // one global too many would fail here.
    EXPECT_EQ (multi.globals.size(), 1u + 6 * 4 + 4);
}

// --- voices: mixer values -----------------------------------------------------------------------

TEST (MultiPatchMixer, ValuesAndTheirLimits)
{
    // The byte is signed and limited to 36 either way: 221 is 221 - 256 = -35 and passes, while
    // 200 is -56 and becomes -36.
    const struct
    {
        const char* suffix;
        int transposeOrPanOrVolume; // the byte under test
        const char* expected;
    } transposes[] = {
        {"MixerTranspose", 12, "12.0"},   {"MixerTranspose", 36, "36.0"},   {"MixerTranspose", 40, "36.0"},
        {"MixerTranspose", 127, "36.0"},  {"MixerTranspose", 200, "-36.0"}, {"MixerTranspose", 220, "-36.0"},
        {"MixerTranspose", 221, "-35.0"}, {"MixerTranspose", 244, "-12.0"}, {"MixerTranspose", 0, "0.0"},
    };
    for (const auto& c : transposes)
    {
        auto data = xpanderData();
        data[2] = c.transposeOrPanOrVolume; // voice 3
        EXPECT_EQ (value (convert (xpanderMulti (data)), 3, c.suffix), c.expected)
            << c.transposeOrPanOrVolume;

        auto matrix = matrixData();
        // Voice 9 reads byte 0 + 2 + 30 = 32, in the second block.
        matrix[matrixVoiceByte (0, 9)] = c.transposeOrPanOrVolume;
        EXPECT_EQ (value (convert (matrixMulti (matrix)), 9, c.suffix), c.expected)
            << c.transposeOrPanOrVolume;
    }

    // Pans 0 to 6 give (pan - 3) / 3, so 1 becomes -0.66667. The values tried from 7 up disable
    // the voice, and its pan is then written as the centre.
    const struct
    {
        int pan;
        const char* enable;
        const char* panText;
    } pans[] = {{0, "1.0", "-1.00000"},  {1, "1.0", "-0.66667"}, {3, "1.0", "0.00000"},
                {5, "1.0", "0.66667"},   {6, "1.0", "1.00000"},  {7, "0.0", "0.00000"},
                {130, "0.0", "0.00000"}, {255, "0.0", "0.00000"}};
    for (const auto& c : pans)
    {
        auto data = xpanderData();
        data[17] = c.pan; // voice 6
        const auto multi = convert (xpanderMulti (data));
        EXPECT_EQ (value (multi, 6, "MixerEnable"), c.enable) << c.pan;
        EXPECT_EQ (value (multi, 6, "MixerPan"), c.panText) << c.pan;
    }

    // Volume is the unsigned byte over 63 with no upper limit, so 255 gives 4.04762.
    for (const auto& [volume, expected] : {std::pair{63, "1.00000"}, std::pair{0, "0.00000"},
                                           std::pair{255, "4.04762"}, std::pair{40, "0.63492"}})
    {
        auto matrix = matrixData();
        matrix[matrixVoiceByte (6, 12)] = volume;
        EXPECT_EQ (value (convert (matrixMulti (matrix)), 12, "MixerVolume"), expected) << volume;
    }
}

TEST (MultiPatchMixer, DetuneIsMatrixTwelveOnly)
{
    // Detune is signed, divided by 31 and limited to one either way: 226 is -30 and gives -30 / 31
    // = -0.96774, while 40 / 31 is cut to 1.
    for (const auto& [detune, expected] :
         {std::pair{40, "1.00000"}, std::pair{31, "1.00000"}, std::pair{226, "-0.96774"},
          std::pair{200, "-1.00000"}, std::pair{1, "0.03226"}, std::pair{0, "0.00000"}})
    {
        // Voice 2 is at byte 19 and voice 8 at byte 49, so both blocks are covered.
        auto matrix = matrixData();
        matrix[matrixVoiceByte (18, 2)] = detune;
        matrix[matrixVoiceByte (18, 8)] = detune;
        const auto multi = convert (matrixMulti (matrix));
        EXPECT_EQ (value (multi, 2, "MixerDetune"), expected) << detune;
        EXPECT_EQ (value (multi, 8, "MixerDetune"), expected) << detune;
    }

    auto data = xpanderData();
    data[18] = data[19] = 40; // vibrato bytes, where a Matrix-12 keeps its detune
    const auto multi = convert (xpanderMulti (data));
    for (int v = 1; v <= 6; ++v)
        EXPECT_EQ (value (multi, v, "MixerDetune"), "0.00000") << v;
}

TEST (MultiPatchMixer, ZoneSelectMapping)
{
    // Assignments 0 to 2 select the Xpander's zones 1 to 3. 16, 17 and 21 select zone 6, and the
    // other values tried give 0, including 15 and 22 right beside that range.
    const std::pair<int, const char*> xpanderCases[] = {
        {0, "1.0"},  {1, "2.0"},  {2, "3.0"},  {3, "0.0"},  {5, "0.0"},   {15, "0.0"},
        {16, "6.0"}, {17, "6.0"}, {21, "6.0"}, {22, "0.0"}, {255, "0.0"},
    };
    for (const auto& [assignment, expected] : xpanderCases)
    {
        auto data = xpanderData();
        data[31] = assignment; // voice 6
        EXPECT_EQ (value (convert (xpanderMulti (data)), 6, "MixerZoneSelect"), expected) << assignment;
    }

    // Here the assignment plus one is the zone, up to 5 for zone 6. 17 gives 0, unlike on the
    // Xpander.
    const std::pair<int, const char*> matrixCases[] = {
        {0, "1.0"}, {3, "4.0"}, {5, "6.0"}, {6, "0.0"}, {17, "0.0"}, {255, "0.0"},
    };
    for (const auto& [assignment, expected] : matrixCases)
    {
        auto matrix = matrixData();
        // Voice 11 reads byte 24 + 4 + 30 = 58.
        matrix[matrixVoiceByte (24, 11)] = assignment;
        EXPECT_EQ (value (convert (matrixMulti (matrix)), 11, "MixerZoneSelect"), expected) << assignment;
    }
}

TEST (MultiPatchMixer, MatrixVoicesSevenToTwelveReadTheSecondBlock)
{
    auto data = matrixData();
    // Transpose, volume, pan and detune differ between voice v and voice v + 6, so reading a voice
    // from the wrong block fails.
    for (int v = 1; v <= 12; ++v)
    {
        data[matrixVoiceByte (0, v)] = v;       // transpose
        data[matrixVoiceByte (6, v)] = 50 + v;  // volume
        // v % 7 stays within 0 to 6, so every voice remains enabled.
        data[matrixVoiceByte (12, v)] = v % 7;  // pan
        data[matrixVoiceByte (18, v)] = 20 + v; // detune
        data[matrixVoiceByte (24, v)] = v % 6;  // zone
    }

    const auto multi = convert (matrixMulti (data));
    for (int v = 1; v <= 12; ++v)
    {
        EXPECT_EQ (value (multi, v, "MixerTranspose"), formatInteger (v)) << v;
        EXPECT_EQ (value (multi, v, "MixerVolume"), formatReal ((50 + v) / 63.0)) << v;
        EXPECT_EQ (value (multi, v, "MixerPan"), formatReal ((v % 7 - 3) / 3.0)) << v;
        // Voice 12 has detune 32, just over the limit of 31, so the expected value needs the cap
        // as well.
        EXPECT_EQ (value (multi, v, "MixerDetune"), formatReal (std::min (1.0, (20 + v) / 31.0))) << v;
        EXPECT_EQ (value (multi, v, "MixerZoneSelect"), formatInteger (v % 6 + 1)) << v;
        EXPECT_EQ (value (multi, v, "MixerEnable"), "1.0") << v;
    }
}

TEST (MultiPatchMixer, XpanderVoicesSevenToTwelveHoldOnlyADisabledMixer)
{
    // Voice 1 has program 0 and can take this single. Xpander data has no program bytes for voices
    // 7 to 12, so they must not pick it up.
    const auto multi = convert (xpanderMulti (xpanderData()), {{0, singleWithFrequency (10, 0)}});

    for (int v = 7; v <= 12; ++v)
    {
        const auto& voice = *multi.voices[(size_t)v - 1];
        // Comparing the whole map shows that no other mixer value is written for these voices.
        EXPECT_EQ (voice.values, (std::unordered_map<std::string, std::string>{{"MixerEnable", "0.0"}})) << v;
        EXPECT_TRUE (voice.modulation.empty()) << v;
    }
}

// --- voices: tones ------------------------------------------------------------------------------

TEST (MultiPatchTones, EachVoiceTakesTheSingleOfItsProgram)
{
    auto data = xpanderData();
    // Two voices share program 4, 99 has a single, 100 and 120 are out of range, and 5 is in range
    // but has no single.
    const int programs[6] = {4, 99, 4, 100, 120, 5};
    for (size_t v = 0; v < 6; ++v)
        data[44 + v] = programs[v];

    auto routed = singleValues ("ROUTED");
    routed[128] = 0;  // source 0
    routed[129] = 63; // amount +63
    routed[130] = 6;  // destination VCFFrequency
    // 47 is one past the last destination, so these slots are dropped and the tone keeps a single
    // mapping.
    for (size_t slot = 1; slot < 20; ++slot)
        routed[128 + 3 * slot + 2] = 47; // the other slots route nowhere

    // Single 7 is used by no voice, and having it in the map must not cause a note.
    const std::map<int, SysexMessage> singles{{4, makeSingleMessage (routed, 4)},
                                              {99, singleWithFrequency (63, 99)},
                                              {7, singleWithFrequency (1, 7)}};
    LogLines log;
    const auto multi = convertMultiPatch (xpanderMulti (data, 33), singles, log);
    ASSERT_TRUE (multi.present);
    // Voices 4 to 6 lack a tone, but that is reported in multi.notes and not in the log.
    EXPECT_TRUE (log.empty());

    // The same singles converted on their own serve as the reference for the voices' tones.
    const auto tone4 = convertSinglePatch (singles.at (4)).voice;
    const auto tone99 = convertSinglePatch (singles.at (99)).voice;

    // A voice with a tone holds the single's values and mappings beside its six mixer values.
    for (int v : {1, 3})
    {
        const auto& voice = *multi.voices[(size_t)v - 1];
        // The sum also shows that tone and mixer share no suffix, since a shared one would be
        // counted once.
        EXPECT_EQ (voice.values.size(), tone4.values.size() + 6) << v;
        for (const auto& [suffix, text] : tone4.values)
            EXPECT_EQ (value (multi, v, suffix), text) << v << " " << suffix;
        ASSERT_EQ (voice.modulation.count ("VCFFrequency"), 1u);
        ASSERT_EQ (voice.modulation.at ("VCFFrequency").size(), 1u);
        EXPECT_EQ (voice.modulation.at ("VCFFrequency")[0].amt, "1.00000");
        EXPECT_EQ (value (multi, v, "MixerVolume"), "1.00000");
    }
    EXPECT_NE (multi.voices[0], multi.voices[2]); // two voices of one program own separate copies

    EXPECT_EQ (value (multi, 2, "VCO1Frequency"), "1.00000"); // program 99 is the highest valid one
    EXPECT_EQ (multi.voices[1]->values.size(), tone99.values.size() + 6);

    // Voices without a tone hold their mixer values only.
    for (int v : {4, 5, 6})
    {
        // The mixer values are written whether or not a tone was found, both for a program out of
        // range and for one without a single.
        EXPECT_EQ (multi.voices[(size_t)v - 1]->values.size(), 6u) << v;
        EXPECT_TRUE (multi.voices[(size_t)v - 1]->modulation.empty()) << v;
    }

    // Notes come in voice order with two wordings, one for a number above 99 and one for a valid
    // number without a single. Voices 1 to 3 add none.
    EXPECT_EQ (multi.notes, (std::vector<std::string>{
                                "voice 4: invalid patch number 100, left at template tone",
                                "voice 5: invalid patch number 120, left at template tone",
                                "voice 6: single patch 5 not found in file, tone left at template",
                            }));
}

TEST (MultiPatchTones, MatrixTwelveNotesCoverAllTwelveVoices)
{
    auto data = matrixData();
    for (size_t v = 0; v < 12; ++v)
        data[98 + v] = 50; // no single 50 in the file
    // Voice 12 gets an invalid number, so its note must differ from those of the other eleven.
    data[109] = 255;

    const auto multi = convert (matrixMulti (data), {{1, singleWithFrequency (1, 1)}});
    ASSERT_EQ (multi.notes.size(), 12u);
    EXPECT_EQ (multi.notes[0], "voice 1: single patch 50 not found in file, tone left at template");
    EXPECT_EQ (multi.notes[10], "voice 11: single patch 50 not found in file, tone left at template");
    EXPECT_EQ (multi.notes[11], "voice 12: invalid patch number 255, left at template tone");
}

TEST (MultiPatchTones, MatrixVoiceTwelveReadsTheLastProgramByte)
{
    auto data = matrixData();
    for (size_t v = 0; v < 12; ++v)
        data[98 + v] = 1;
    data[109] = 2;

    // 21 / 63 gives 0.33333 for voice 11 and 42 / 63 gives 0.66667 for voice 12, so reading the
    // program of a neighbouring voice would show.
    const auto multi =
        convert (matrixMulti (data), {{1, singleWithFrequency (21, 1)}, {2, singleWithFrequency (42, 2)}});
    EXPECT_TRUE (multi.notes.empty());
    EXPECT_EQ (value (multi, 11, "VCO1Frequency"), "0.33333");
    EXPECT_EQ (value (multi, 12, "VCO1Frequency"), "0.66667");
}

TEST (MultiPatchTones, ParameterSetSharesTheMultisVoicesAndGlobals)
{
    // No singles are passed, so the voices hold mixer values only, and each must still have an
    // object of its own.
    const auto multi = convert (matrixMulti (matrixData()));
    const auto set = multi.toParameterSet();

    for (size_t v = 0; v < 12; ++v)
    {
        ASSERT_NE (set.voices[v], nullptr);
        // Compares pointers, not contents: the parameter set refers to the multi's own voice
        // objects, so a change made through one is seen through the other.
        EXPECT_EQ (set.voices[v], multi.voices[v]);
        // Each voice is compared with those before it, which covers every pair once.
        for (size_t w = 0; w < v; ++w)
            EXPECT_NE (set.voices[v], set.voices[w]);
    }
    EXPECT_EQ (set.globals, multi.globals);
}
