/*
 * Checks how one single patch message becomes the named text values and modulation routes of a
 * voice. Most tests build a quiet payload, overwrite a few indexed values, wrap it into a message,
 * convert it and look up the resulting text by parameter suffix. The routes are covered through
 * hand-filled matrix slots and through two patches read from a real dump. Two tests pass the
 * converted voice on to makeSingleParameterSet, which shares it across the voices and adds the
 * file-wide values. The index constants below are the only link between a test's input and the
 * payload layout, so a wrong one makes a test set a different parameter.
 */
#include "engine/EngineTestBuilders.h"
#include "engine/PatchTemplate.h"
#include "engine/SinglePatchConversion.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
using enginetest::makeSingleMessage;
using enginetest::singleValues;

/** Payload value index -> value. */
using ValueList = std::vector<std::pair<int, int>>;

// Value indexes of the single patch payload.
constexpr int vco1 = 0, vco2 = 6; // + 0 freq, 1 detune, 2 pw, 3 vol, 4 mod, 5 wave
// Values 12 to 22 fill the gap between the two oscillators (six values each, 0 to 11) and the
// first LFO, which starts at 23.
constexpr int vcfFrequency = 12, vcfResonance = 13, vcfMode = 14, vcfVca1 = 15, vcfVca2 = 16, vcfFlags = 17;
constexpr int fmAmount = 18, fmDestination = 19, lagSource = 20, lagRate = 21, lagFlags = 22;
// Takes the LFO number as the suffixes spell it, so counting starts at 1. lfo (1) is 23 and lfo
// (5) is 51; the seven values of LFO 5 end at 57, right before env (1).
constexpr int lfo (int n)
{
    return 23 + 7 * (n - 1);
} // + 0 rate, 1 retrig, 2 smooth, 3 shape, 4 phase, 5 s&h, 6 amp
// Counts from 1 with eight values per envelope: env (1) is 58, and env (5) is 90 and ends at 97.
// The flags come first and the LFO trigger number directly after, an order the trigger test relies
// on.
constexpr int env (int n)
{
    return 58 + 8 * (n - 1);
} // + 0 flags, 1 lfo, 2 delay, 3 att, 4 dec, 5 sus, 6 rel, 7 amp
// Counts from 1. The input is at offset 0, so point p of tracker n is simply tracker (n) + p, and
// tracker (3) + 5 = 115 is the last value before the ramps.
constexpr int tracker (int n)
{
    return 98 + 6 * (n - 1);
} // + 0 input, 1..5 points
// Counts from 1: ramp (4) is 125, and its LFO trigger at 127 is the last value before the matrix.
constexpr int ramp (int n)
{
    return 116 + 3 * (n - 1);
} // + 0 rate, 1 flags, 2 lfo trigger
// Counts from 0, unlike the helpers above. Slot 0 starts at 128 and slot 19 at 185, so the matrix
// ends at 187.
constexpr int matrixSlot (int n)
{
    return 128 + 3 * n;
} // + 0 source, 1 amount, 2 destination

/** The payload of a single patch with no usable matrix slot (sources of 31, as real dumps store
    unused slots), with the given values set on top. */
std::vector<int> quietSingle (const ValueList& values = {}, const std::string& name = "TEST")
{
    auto payload = singleValues (name);
    // Without this the base payload could carry routes of its own and upset the tests that count
    // mappings. Only the source is changed; amount and destination keep what singleValues gave
    // them.
    for (int slot = 0; slot < 20; ++slot)
        payload[(size_t)matrixSlot (slot)] = 31;

    // Applied after the matrix is silenced, so a test can bring a slot back by giving it a real
    // source. If an index appears twice the later value wins. Indexes are not range-checked here,
    // so they must lie inside the payload.
    for (const auto& [index, value] : values)
        payload[(size_t)index] = value;

    return payload;
}

// Runs the whole path from payload to message to converted voice, so the tests also cover the
// splitting of each value into two message bytes.
ConvertedSingle convertWith (const ValueList& values)
{
    return convertSinglePatch (makeSingleMessage (quietSingle (values)));
}

std::string valueOf (const ConvertedSingle& single, const std::string& suffix)
{
    // A missing suffix comes back as readable text instead of an exception, so a misspelled name
    // shows up as an ordinary mismatch in the test output.
    const auto found = single.voice.values.find (suffix);
    return found == single.voice.values.end() ? std::string ("<absent>") : found->second;
}

/** The per-voice suffixes that a single patch leaves at their template defaults. */
std::set<std::string> suffixesLeftAtDefaults()
{
    // Nine names here plus 5 for the LFOs, 3 for the trackers and 4 x 3 = 12 for the ramps make
    // the 29 that the first test asserts. A parameter the conversion starts to write has to leave
    // this list, and both counts in that test change with it.
    std::set<std::string> suffixes{"MixerEnable",    "MixerReverbSend", "MixerDelaySend",
                                   "MixerTranspose", "MixerDetune",     "MixerPan",
                                   "MixerVolume",    "MixerZoneSelect", "LagRateSync"};
    for (int n = 1; n <= 5; ++n)
        suffixes.insert ("LFO" + std::to_string (n) + "RateSync");
    for (int n = 1; n <= 3; ++n)
        suffixes.insert ("Tracker" + std::to_string (n) + "Stepped");
    for (int n = 1; n <= 4; ++n)
        for (const char* part : {"RateSync", "Curve", "Amp"})
            suffixes.insert ("Ramp" + std::to_string (n) + part);
    return suffixes;
}

/** Every per-voice suffix of the embedded template, taken from voice 1's entries. */
std::set<std::string> templateVoiceSuffixes()
{
    // A set built from one voice is enough, because a suffix is the name without its voice number.
    // Global parameters are filtered out by perVoice.
    std::set<std::string> suffixes;
    for (const auto& line : patchTemplate().lines)
        if (line.isParamLine && line.perVoice && line.voice == 1)
            suffixes.insert (line.suffix);
    return suffixes;
}
} // namespace

TEST (SinglePatchConversion, SetsExactlyTheTemplateSuffixesThatASingleOwns)
{
    // No overrides are needed: which suffixes get written must not depend on the payload, so the
    // quiet patch already has to produce the full set.
    const auto converted = convertWith ({});
    const auto leftAlone = suffixesLeftAtDefaults();
    ASSERT_EQ (leftAlone.size(), 29u);

    // The expectation comes from the template rather than from a typed list. A suffix added to the
    // template therefore fails this test until the conversion writes it or it is listed as left at
    // its default.
    std::set<std::string> expected;
    for (const auto& suffix : templateVoiceSuffixes())
        if (leftAlone.count (suffix) == 0)
            expected.insert (suffix);

    std::set<std::string> written;
    for (const auto& entry : converted.voice.values)
        written.insert (entry.first);

    // The fixed count guards against both sets shrinking together, for example if the template
    // lost lines and the conversion lost the same suffixes.
    EXPECT_EQ (converted.voice.values.size(), 168u);
    EXPECT_EQ (written, expected);
}

// Levels are divided by 63 and are not clamped: 255 gives 255/63 = 4.04762. Detune is read as a
// signed byte and scaled by 0.5/31, so 225 is -31 and gives -0.50000, while 128 is -128 and gives
// -2.06452. The filter frequency is value/127*2, so 64 gives 1.00787. Modes, shapes and switches
// pass through as whole numbers with one decimal, even beyond their usual range.
TEST (SinglePatchConversion, ScalesValuesAsTheInstrumentReadsThem)
{
    struct Case
    {
        ValueList values;
        const char* suffix;
        const char* expected;
    };

    const Case cases[] = {
        {{{vco1, 63}}, "VCO1Frequency", "1.00000"},
        {{{vco1, 0}}, "VCO1Frequency", "0.00000"},
        {{{vco1, 255}}, "VCO1Frequency", "4.04762"},
        {{{vco2, 40}}, "VCO2Frequency", "0.63492"},
        {{{vco1 + 1, 225}}, "VCO1Detune", "-0.50000"},
        {{{vco1 + 1, 1}}, "VCO1Detune", "0.01613"},
        {{{vco1 + 1, 31}}, "VCO1Detune", "0.50000"},
        {{{vco1 + 1, 127}}, "VCO1Detune", "2.04839"},
        {{{vco1 + 1, 128}}, "VCO1Detune", "-2.06452"},
        {{{vco1 + 1, 255}}, "VCO1Detune", "-0.01613"},
        {{{vco2 + 1, 225}}, "VCO2Detune", "-0.50000"},
        {{{vco1 + 2, 21}}, "VCO1PulseWidth", "0.33333"},
        {{{vco2 + 2, 63}}, "VCO2PulseWidth", "1.00000"},
        {{{vco1 + 3, 1}}, "VCO1Volume", "0.01587"},
        {{{vco2 + 3, 32}}, "VCO2Volume", "0.50794"},
        {{{vcfFrequency, 127}}, "VCFFrequency", "2.00000"},
        {{{vcfFrequency, 64}}, "VCFFrequency", "1.00787"},
        {{{vcfFrequency, 255}}, "VCFFrequency", "4.01575"},
        {{{vcfResonance, 63}}, "VCFResonance", "1.00000"},
        {{{vcfMode, 0}}, "VCFMode", "0.0"},
        {{{vcfMode, 14}}, "VCFMode", "14.0"},
        {{{vcfMode, 255}}, "VCFMode", "255.0"},
        {{{vcfVca1, 42}}, "VCFVCA1", "0.66667"},
        {{{vcfVca2, 63}}, "VCFVCA2", "1.00000"},
        {{{lagRate, 10}}, "LagRate", "0.15873"},
        {{{lfo (1), 63}}, "LFO1Rate", "1.00000"},
        {{{lfo (5), 30}}, "LFO5Rate", "0.47619"},
        {{{lfo (2) + 1, 3}}, "LFO2Retrigger", "3.0"},
        {{{lfo (3) + 2, 1}}, "LFO3Smooth", "1.0"},
        {{{lfo (4) + 3, 6}}, "LFO4Shape", "6.0"},
        {{{lfo (4) + 3, 200}}, "LFO4Shape", "200.0"},
        {{{lfo (5) + 4, 63}}, "LFO5Phase", "1.00000"},
        {{{lfo (1) + 6, 48}}, "LFO1Amp", "0.76190"},
        {{{env (1) + 2, 63}}, "ENV1DelayTime", "1.00000"},
        {{{env (2) + 3, 21}}, "ENV2AttackTime", "0.33333"},
        {{{env (3) + 4, 20}}, "ENV3DecayTime", "0.31746"},
        {{{env (4) + 5, 31}}, "ENV4SustainLevel", "0.49206"},
        {{{env (5) + 6, 60}}, "ENV5ReleaseTime", "0.95238"},
        {{{env (5) + 7, 63}}, "ENV5Amp", "1.00000"},
        {{{tracker (1) + 1, 63}}, "Tracker1Point1", "1.00000"},
        {{{tracker (2) + 3, 36}}, "Tracker2Point3", "0.57143"},
        {{{tracker (3) + 5, 15}}, "Tracker3Point5", "0.23810"},
        {{{ramp (1), 63}}, "Ramp1Rate", "1.00000"},
        {{{ramp (4), 24}}, "Ramp4Rate", "0.38095"},
    };

    for (const auto& c : cases)
    {
        // front() needs at least one entry, so a case with an empty value list must not be added
        // to the table.
        SCOPED_TRACE (std::string (c.suffix) + " from value " + std::to_string (c.values.front().second));
        EXPECT_EQ (valueOf (convertWith (c.values), c.suffix), c.expected);
    }
}

// Holds one row per switch: payload index, bit number and the suffix it drives. Bit 5 of the
// envelope flags and bit 1 of the ramp flags are left out because they do not give a plain 1.0;
// they enable the LFO trigger number, which has its own test.
TEST (SinglePatchConversion, EachSwitchReadsItsOwnBit)
{
    struct Flag
    {
        int index;
        int bit;
        const char* suffix;
    };

    const Flag flags[] = {
        {vco1 + 4, 0, "VCO1KeyInput"},     {vco1 + 4, 1, "VCO1LagInput"},
        {vco1 + 4, 2, "VCO1PBendOn"},      {vco1 + 4, 3, "VCO1VibOn"},
        {vco1 + 5, 0, "VCO1TriangleOn"},   {vco1 + 5, 1, "VCO1SawOn"},
        {vco1 + 5, 2, "VCO1PulseOn"},      {vco2 + 4, 0, "VCO2KeyInput"},
        {vco2 + 4, 1, "VCO2LagInput"},     {vco2 + 4, 2, "VCO2PBendOn"},
        {vco2 + 4, 3, "VCO2VibOn"},        {vco2 + 5, 0, "VCO2TriangleOn"},
        {vco2 + 5, 1, "VCO2SawOn"},        {vco2 + 5, 2, "VCO2PulseOn"},
        {vco2 + 5, 3, "VCO2HardSync"},     {vco2 + 5, 4, "VCO2NoiseOn"},
        {vcfFlags, 0, "VCFKeyInput"},      {vcfFlags, 1, "VCFLagInput"},
        {vcfFlags, 2, "VCFPBendOn"},       {vcfFlags, 3, "VCFVibOn"},
        {env (1), 0, "ENV1ResetOn"},       {env (1), 2, "ENV1MultiOn"},
        {env (1), 3, "ENV1GatedOn"},       {env (1), 6, "ENV1DADROn"},
        {env (1), 7, "ENV1FreeOn"},        {env (5), 0, "ENV5ResetOn"},
        {env (5), 7, "ENV5FreeOn"},        {ramp (1) + 1, 0, "Ramp1GatedOn"},
        {ramp (1) + 1, 3, "Ramp1MultiOn"}, {ramp (4) + 1, 0, "Ramp4GatedOn"},
        {ramp (4) + 1, 3, "Ramp4MultiOn"},
    };

    for (const auto& flag : flags)
    {
        SCOPED_TRACE (std::string (flag.suffix) + " = bit " + std::to_string (flag.bit));
        // The bit on its own must switch the parameter on, and the other seven together must not.
        // For ENV1FreeOn, bit 7, the inputs are 0x80 and 0x7f. The second check catches a mask
        // that is too wide, which the first would let through.
        EXPECT_EQ (valueOf (convertWith ({{flag.index, 1 << flag.bit}}), flag.suffix), "1.0");
        EXPECT_EQ (valueOf (convertWith ({{flag.index, 0xff ^ (1 << flag.bit)}}), flag.suffix), "0.0");
    }
}

TEST (SinglePatchConversion, SyncAndNoiseBelongToTheSecondOscillatorOnly)
{
    // 0x1f sets bits 0 to 4. In the first oscillator bits 3 and 4 have no parameter: they must
    // neither create VCO1 names nor leak into the VCO2 switches, which read the same bits of their
    // own value.
    const auto vco1Set = convertWith ({{vco1 + 5, 0x1f}});
    for (const char* suffix : {"VCO1TriangleOn", "VCO1SawOn", "VCO1PulseOn"})
        EXPECT_EQ (valueOf (vco1Set, suffix), "1.0") << suffix;
    for (const char* suffix : {"VCO2HardSync", "VCO2NoiseOn"})
        EXPECT_EQ (valueOf (vco1Set, suffix), "0.0") << suffix;
    EXPECT_EQ (vco1Set.voice.values.count ("VCO1HardSync"), 0u);
    EXPECT_EQ (vco1Set.voice.values.count ("VCO1NoiseOn"), 0u);

    const auto vco2Set = convertWith ({{vco2 + 5, 0x1f}});
    for (const char* suffix : {"VCO2TriangleOn", "VCO2SawOn", "VCO2PulseOn", "VCO2HardSync", "VCO2NoiseOn"})
        EXPECT_EQ (valueOf (vco2Set, suffix), "1.0") << suffix;
}

// One amount feeds two depths, and the destination decides which gets it. Zero selects VCO1; any
// other tested value (1, 5, 255) selects the filter. The unused depth is written as 0.00000 rather
// than left out, so the template default cannot show through. Amount 21 with destination 1 gives a
// filter depth of 21/63 = 0.33333.
TEST (SinglePatchConversion, FmAmountGoesToTheDepthOfItsDestination)
{
    struct Case
    {
        int amount;
        int destination;
        const char* vco1Depth;
        const char* vcfDepth;
    };

    const Case cases[] = {
        {63, 0, "1.00000", "0.00000"},  {63, 5, "0.00000", "1.00000"},   {21, 1, "0.00000", "0.33333"},
        {255, 0, "4.04762", "0.00000"}, {63, 255, "0.00000", "1.00000"}, {0, 0, "0.00000", "0.00000"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("amount " + std::to_string (c.amount) + ", destination " +
                      std::to_string (c.destination));
        const auto converted = convertWith ({{fmAmount, c.amount}, {fmDestination, c.destination}});
        EXPECT_EQ (valueOf (converted, "VCO2FMVCO1Depth"), c.vco1Depth);
        EXPECT_EQ (valueOf (converted, "VCO2FMVCFDepth"), c.vcfDepth);
    }
}

// Bit 0 is inverted: clear means LagRetrigger 1.0. Bit 2 gives mode 2 and wins over bit 1, which
// gives mode 1; with neither set the mode is 0. So 6 (0b110) is mode 2 with retrigger on, and 0xf8
// reads like 0 because bits 3 to 7 are ignored.
TEST (SinglePatchConversion, LagFlagsGiveModeAndRetrigger)
{
    struct Case
    {
        int flags;
        const char* mode;
        const char* retrigger;
    };

    const Case cases[] = {
        {0, "0.0", "1.0"}, {1, "0.0", "0.0"}, {2, "1.0", "1.0"},    {3, "1.0", "0.0"},    {4, "2.0", "1.0"},
        {6, "2.0", "1.0"}, {7, "2.0", "0.0"}, {0xf8, "0.0", "1.0"}, {0xff, "2.0", "0.0"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("lag flags " + std::to_string (c.flags));
        const auto converted = convertWith ({{lagFlags, c.flags}});
        EXPECT_EQ (valueOf (converted, "LagMode"), c.mode);
        EXPECT_EQ (valueOf (converted, "LagRetrigger"), c.retrigger);
    }
}

// The output is 0 for no trigger, otherwise the stored LFO number plus one, so stored 0 still
// counts as a trigger and gives 1.0. The enabling bit is 0x20 for envelopes and 0x02 for ramps.
// 0xdf and 0xfd set everything except that bit and must give 0.0. Stored 255 gives 256.0, which
// shows that the addition does not wrap at eight bits.
TEST (SinglePatchConversion, LfoTriggerNamesTheLfoOnlyWhenItsBitIsSet)
{
    struct Case
    {
        int flagsIndex;
        int flags;
        int lfoTrigger;
        const char* suffix;
        const char* expected;
    };

    const Case cases[] = {
        {env (1), 0x20, 2, "ENV1LFOTrigOn", "3.0"},       {env (3), 0x20, 0, "ENV3LFOTrigOn", "1.0"},
        {env (5), 0x00, 2, "ENV5LFOTrigOn", "0.0"},       {env (2), 0xdf, 4, "ENV2LFOTrigOn", "0.0"},
        {env (4), 0xff, 255, "ENV4LFOTrigOn", "256.0"},   {ramp (1) + 1, 0x02, 4, "Ramp1LFOTrigOn", "5.0"},
        {ramp (2) + 1, 0xfd, 4, "Ramp2LFOTrigOn", "0.0"}, {ramp (4) + 1, 0x02, 0, "Ramp4LFOTrigOn", "1.0"},
        {ramp (3) + 1, 0x00, 3, "Ramp3LFOTrigOn", "0.0"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.suffix);
        // In envelopes and ramps alike the trigger number sits directly after the flags, so one
        // index is enough to set both.
        EXPECT_EQ (
            valueOf (convertWith ({{c.flagsIndex, c.flags}, {c.flagsIndex + 1, c.lfoTrigger}}), c.suffix),
            c.expected);
    }
}

TEST (SinglePatchConversion, InputsTakeTheInstrumentSourceNumber)
{
    // The instrument's source number for hardware sources 0..26, written out independently of the
    // table in the engine.
    const int expectedSources[27] = {1,  28, 2,  3, 4,  25, 26, 27, 21, 22, 23, 24, 11, 12,
                                     13, 14, 15, 9, 10, 16, 17, 18, 19, 20, 29, 8,  7};

    const std::pair<int, const char*> inputs[] = {
        {lagSource, "LagInput"},
        {lfo (1) + 5, "LFO1SampleAndHoldInput"},
        {lfo (5) + 5, "LFO5SampleAndHoldInput"},
        {tracker (1), "Tracker1Input"},
        {tracker (3), "Tracker3Input"},
    };

    // Each input is tried with all 256 source values, since the different inputs must agree on one
    // numbering. Source 0 is a real source and becomes 1.0; 0.0 is kept for no input.
    for (const auto& [index, suffix] : inputs)
    {
        for (int source = 0; source < 256; ++source)
        {
            SCOPED_TRACE (std::string (suffix) + " from source " + std::to_string (source));
            // The range check also keeps the lookup inside the 27 entries. Source 17 gives 9.0 and
            // source 26 gives 7.0, while 27 and above, including the 31 of unused slots, give 0.0.
            const auto expected =
                source <= 26 ? formatInteger (expectedSources[source]) : std::string ("0.0");
            EXPECT_EQ (valueOf (convertWith ({{index, source}}), suffix), expected);
        }
    }
}

TEST (SinglePatchConversion, TakesProgramAndName)
{
    // The blank inside the name has to survive, while the name of eight blanks below has to come
    // back empty. Program 200 does not fit in seven bits and must still be returned unchanged.
    auto message = makeSingleMessage (quietSingle ({}, "PAD 1"), 99);
    auto converted = convertSinglePatch (message);
    EXPECT_EQ (converted.program, 99);
    EXPECT_EQ (converted.name, U"PAD 1");

    converted = convertSinglePatch (makeSingleMessage (quietSingle ({}, "        "), 200));
    EXPECT_EQ (converted.program, 200);
    EXPECT_TRUE (converted.name.empty());
}

TEST (SinglePatchConversion, AnyByteInAnyPayloadPositionConverts)
{
    // Every payload position takes every 8-bit value, with stray bits in the high byte of each
    // pair; the result must still be 168 well-formed numbers.
    const auto base = quietSingle();

    for (int index = 0; index < sysex::singlePatchValueCount; ++index)
    {
        // At every sixteenth index all 256 values are tried, elsewhere only the sixteen multiples
        // of 17 (0x00, 0x11 up to 0xff). That keeps the number of conversions down while still
        // reaching both extremes at each position.
        for (int value = 0; value < 256; value += (index % 16 == 0 ? 1 : 17))
        {
            auto message = makeSingleMessage (base);
            message[(size_t)(6 + 2 * index)] = (std::uint8_t) (value & 0x7f);
            // Only bit 0 of this byte carries data, as bit 7 of the value. The 0x7e fills bits 1
            // to 6 with noise and leaves bit 7 clear, as a SysEx data byte must. Value 200 is
            // stored as 48 7F (hex) and must still read as 200.
            message[(size_t)(7 + 2 * index)] = (std::uint8_t) ((value >> 7) | 0x7e);

            const auto converted = convertSinglePatch (message);
            ASSERT_EQ (converted.voice.values.size(), 168u) << "value " << value << " at index " << index;

            for (const auto& [suffix, text] : converted.voice.values)
            {
                char* end = nullptr;
                std::strtod (text.c_str(), &end);
                // strtod stops at the first character it cannot use, so ending exactly at the end
                // of the text means there was no trailing junk. The empty check is needed because
                // an empty text would also end where it begins.
                ASSERT_TRUE (!text.empty() && end == text.c_str() + text.size())
                    << suffix << " = '" << text << "' for value " << value << " at index " << index;
            }
        }
    }
}

TEST (SinglePatchConversion, EveryValueSetToTheSameByteConverts)
{
    // Here the values move together, which the single-position test cannot show: every matrix slot
    // gets the same source, amount and destination, so the routes all aim at one target. Twenty
    // slots are the upper limit for the count; a value such as 31 is no usable source and yields
    // no mapping.
    for (int value = 0; value < 256; ++value)
    {
        const auto converted = convertSinglePatch (makeSingleMessage (std::vector<int> (196, value)));
        ASSERT_EQ (converted.voice.values.size(), 168u) << value;
        EXPECT_LE (countModulationMappings (converted.voice), 20) << value;
    }
}

TEST (SinglePatchConversion, AppliedSingleSharesOneVoiceAcrossAllTwelve)
{
    // Three routes: two to VCFFrequency, one to LagRate.
    const auto converted = convertWith ({{matrixSlot (0), 0},
                                         {matrixSlot (0) + 2, 6},
                                         {matrixSlot (4), 3},
                                         {matrixSlot (4) + 2, 6},
                                         {matrixSlot (19), 5},
                                         {matrixSlot (19) + 2, 46}});

    // The flag only affects SinglePolyphony. For a 12-voice file the key has to be missing from
    // the globals altogether, not present with another value.
    for (const bool sixVoice : {true, false})
    {
        SCOPED_TRACE (sixVoice ? "6-voice file" : "12-voice file");
        const auto set = makeSingleParameterSet (converted, sixVoice);

        ASSERT_NE (set.voices[0], nullptr);
        // This compares the pointers, not the contents: the twelve entries must refer to one and
        // the same voice. The assertion above comes first because the checks below dereference the
        // first entry.
        for (const auto& voice : set.voices)
            EXPECT_EQ (voice, set.voices[0]);

        EXPECT_EQ (set.voices[0]->values, converted.voice.values);
        ASSERT_EQ (set.voices[0]->modulation.count ("VCFFrequency"), 1u);
        EXPECT_EQ (set.voices[0]->modulation.at ("VCFFrequency").size(), 2u);

        // The three routes count once, not once per voice, and the result is the same for both
        // kinds of file.
        EXPECT_EQ (set.globals.at ("ProcessorSag"), "3.0");
        if (sixVoice)
            EXPECT_EQ (set.globals.at ("SinglePolyphony"), "6.0");
        else
            EXPECT_EQ (set.globals.count ("SinglePolyphony"), 0u);
        EXPECT_EQ (set.globals.size(), sixVoice ? 2u : 1u);
    }
}

TEST (SinglePatchConversion, ProcessorSagCountsOnlyMappingsThatWillBeWritten)
{
    EXPECT_EQ (makeSingleParameterSet (convertWith ({}), true).globals.at ("ProcessorSag"), "0.0");

    // Built by hand to get a mapping whose suffix has no value. LagRate has a value and two
    // mappings; NotSet has a mapping but no value, so it must not count and the result is 2, not
    // 3.
    VoiceParameters voice;
    voice.values["LagRate"] = "0.50000";
    voice.modulation["LagRate"] = {{0, 1, "1.00000", 0}, {1, 2, "0.50000", 1}};
    voice.modulation["NotSet"] = {{0, 1, "1.00000", 0}};
    EXPECT_EQ (countModulationMappings (voice), 2);
}

// Program 12 of rubidium_FACTORY1_XP.syx, "TACPIANO" (message at file offset 4788, header
// F0 10 02 01 00 0C). Payload value i sits in message bytes 6+2i (low seven bits) and 7+2i (bit 0
// is bit 7). The values checked below, worked out by hand from those bytes:
//   value 0 (bytes 6-7 = 0C 00) = 12            -> VCO1Frequency 12/63 = "0.19048"
//   value 2 (bytes 10-11 = 32 00) = 50          -> VCO1PulseWidth 50/63 = "0.79365"
//   value 4 (bytes 14-15 = 05 00) = 0b0101      -> VCO1KeyInput "1.0", VCO1LagInput "0.0", VCO1PBendOn "1.0"
//   value 5 (bytes 16-17 = 04 00) = 0b0100      -> VCO1PulseOn "1.0", VCO1SawOn "0.0"
//   value 7 (bytes 20-21 = 0D 00) = 13          -> VCO2Detune 13/31*0.5 = "0.20968"
//   value 12 (bytes 30-31 = 3D 00) = 61         -> VCFFrequency 61/127*2 = "0.96063"
//   value 13 (bytes 32-33 = 22 00) = 34         -> VCFResonance 34/63 = "0.53968"
//   value 22 (bytes 50-51 = 00 00)              -> LagMode "0.0", LagRetrigger "1.0"
//   value 24 (bytes 54-55 = 03 00) = 3          -> LFO1Retrigger "3.0"
//   value 58, 59 (bytes 122-125 = 02 00 04 00)  -> ENV1 flags 2: bit 5 clear, so ENV1LFOTrigOn "0.0"
//   value 62 (bytes 130-131 = 15 00) = 21       -> ENV1DecayTime "0.33333"
//   value 66 (bytes 138-139 = 70 01) = 0xF0     -> ENV2FreeOn "1.0", ENV2DADROn "1.0", ENV2ResetOn "0.0"
//   value 67 (bytes 140-141 = 06 00) = 6        -> with bit 5 of 0xF0 set, ENV2LFOTrigOn "7.0"
//   value 74 (bytes 154-155 = 7F 01) = 0xFF     -> ENV3ResetOn, ENV3MultiOn, ENV3GatedOn "1.0"
//   value 104 (bytes 214-215 = 1F 00) = 31      -> Tracker2Input: no source 31, so "0.0"
//   value 105 (bytes 216-217 = 1F 00) = 31      -> Tracker2Point1 "0.49206"
//   value 120, 121 (bytes 246-249 = 0B 00 07 00) -> Ramp2 flags 0b1011: GatedOn "1.0", MultiOn "1.0",
//                                                   LFOTrigOn 7+1 = "8.0"
//   value 117 (bytes 240-241 = 04 00)           -> Ramp1 flags 0b0100: Ramp1LFOTrigOn "0.0"
// Matrix (values 128-187, source / amount / destination per slot):
//   slot 0: 17 / 00 / 38       -> ENV4ReleaseTime: slot 0, source 9, amt "0.00000", quant 0
//   slot 1: 0 / FF / 63, slot 2: 19 / FF / 63, slot 3: 17 / 00 / 51 -> destinations above 46, dropped
//   slot 4: 12 / 3F / 9        -> VCFVCA2: slot 0, source 11, amt "1.00000", quant 0
//   slot 5: 0 / FF / 19        -> LFO5Amp: slot 0, source 1, amt "-1.00000", quant 1
//   slot 6: 17 / 00 / 57       -> dropped
//   slot 7: 23 / F0 / 18       -> LFO5Rate: slot 0, source 20, amt -48/63 = "-0.76190", quant 1
//   slot 8: 5 / 3F / 6         -> VCFFrequency: slot 0, source 25, amt "1.00000", quant 0
//   slot 9: 0 / F0 / 18        -> LFO5Rate: slot 1, source 1, amt "-0.76190", quant 1
//   slots 10-19: source 31     -> dropped
TEST (SinglePatchConversion, RealFactoryPatchConvertsAsWorkedOutByHand)
{
    juce::MemoryBlock file;
    ASSERT_TRUE (testdata::realDump ("rubidium_FACTORY1_XP.syx").loadFileAsData (file));

    constexpr size_t offset = 4788;
    // Checked before the pointer is formed, so a shortened dump fails here instead of being read
    // past its end. The offset is 12 x 399, because twelve whole single messages come before this
    // one.
    ASSERT_GE (file.getSize(), offset + sysex::singlePatchLength);
    const auto* bytes = static_cast<const std::uint8_t*> (file.getData()) + offset;
    const SysexMessage message (bytes, bytes + sysex::singlePatchLength);
    ASSERT_TRUE (isSinglePatchMessage (message));

    const auto converted = convertSinglePatch (message);
    EXPECT_EQ (converted.program, 12);
    EXPECT_EQ (converted.name, U"TACPIANO");

    const std::pair<const char*, const char*> values[] = {
        {"VCO1Frequency", "0.19048"}, {"VCO1PulseWidth", "0.79365"},
        {"VCO1KeyInput", "1.0"},      {"VCO1LagInput", "0.0"},
        {"VCO1PBendOn", "1.0"},       {"VCO1PulseOn", "1.0"},
        {"VCO1SawOn", "0.0"},         {"VCO2Detune", "0.20968"},
        {"VCFFrequency", "0.96063"},  {"VCFResonance", "0.53968"},
        {"LagMode", "0.0"},           {"LagRetrigger", "1.0"},
        {"LFO1Retrigger", "3.0"},     {"ENV1LFOTrigOn", "0.0"},
        {"ENV1DecayTime", "0.33333"}, {"ENV2FreeOn", "1.0"},
        {"ENV2DADROn", "1.0"},        {"ENV2ResetOn", "0.0"},
        {"ENV2LFOTrigOn", "7.0"},     {"ENV3ResetOn", "1.0"},
        {"ENV3MultiOn", "1.0"},       {"ENV3GatedOn", "1.0"},
        {"Tracker2Input", "0.0"},     {"Tracker2Point1", "0.49206"},
        {"Ramp2GatedOn", "1.0"},      {"Ramp2MultiOn", "1.0"},
        {"Ramp2LFOTrigOn", "8.0"},    {"Ramp1LFOTrigOn", "0.0"},
    };

    for (const auto& [suffix, expected] : values)
        EXPECT_EQ (valueOf (converted, suffix), expected) << suffix;

    struct Route
    {
        const char* suffix;
        int slot, source;
        const char* amt;
        int quant;
    };

    const Route routes[] = {
        {"ENV4ReleaseTime", 0, 9, "0.00000", 0}, {"VCFVCA2", 0, 11, "1.00000", 0},
        {"LFO5Amp", 0, 1, "-1.00000", 1},        {"LFO5Rate", 0, 20, "-0.76190", 1},
        {"LFO5Rate", 1, 1, "-0.76190", 1},       {"VCFFrequency", 0, 25, "1.00000", 0},
    };

    // Six routes but only five map entries, since both LFO5Rate routes share one key. The other
    // fourteen of the twenty slots are dropped.
    EXPECT_EQ (countModulationMappings (converted.voice), 6);
    EXPECT_EQ (converted.voice.modulation.size(), 5u);

    for (const auto& route : routes)
    {
        SCOPED_TRACE (std::string (route.suffix) + " slot " + std::to_string (route.slot));
        ASSERT_EQ (converted.voice.modulation.count (route.suffix), 1u);
        const auto& list = converted.voice.modulation.at (route.suffix);
        // Guards the index below. A route's slot number is also its position in the list for its
        // destination, which is why it serves both as the index and as an expected value.
        ASSERT_GT (list.size(), (size_t)route.slot);
        const auto& mapping = list[(size_t)route.slot];
        EXPECT_EQ (mapping.slot, route.slot);
        EXPECT_EQ (mapping.source, route.source);
        EXPECT_EQ (mapping.amt, route.amt);
        EXPECT_EQ (mapping.quant, route.quant);
    }

    // Matches the number of routes kept, not the twenty slots in the message.
    EXPECT_EQ (makeSingleParameterSet (converted, true).globals.at ("ProcessorSag"), "6.0");
}

// Program 1 of the same file, "BOXBRASS": value 7 sits in bytes 20-21 = 63 01, so it is
// 0x63 | 0x80 = 227, read signed as -29: VCO2Detune -29/31*0.5 = "-0.46774".
TEST (SinglePatchConversion, RealFactoryPatchCarriesANegativeDetune)
{
    juce::MemoryBlock file;
    ASSERT_TRUE (testdata::realDump ("rubidium_FACTORY1_XP.syx").loadFileAsData (file));

    // One message length into the file, which is where program 1 starts. The name check further
    // down confirms that the offset hit the intended patch before the detune value is judged.
    constexpr size_t offset = 399;
    ASSERT_GE (file.getSize(), offset + sysex::singlePatchLength);
    const auto* bytes = static_cast<const std::uint8_t*> (file.getData()) + offset;
    const auto converted = convertSinglePatch (SysexMessage (bytes, bytes + sysex::singlePatchLength));

    EXPECT_EQ (converted.name, U"BOXBRASS");
    EXPECT_EQ (valueOf (converted, "VCO2Detune"), "-0.46774");
}
