/*
 * Tests how the twenty modulation slots of a single patch become lists of mappings, keyed by the
 * destination's parameter suffix. The usual path writes slots into a patch with singleWithSlots,
 * converts the whole message through convertSlots and reads the result back with routesOf, so
 * decoding and mapping are exercised together. The expected suffixes, amount texts and source
 * numbers are spelled out here rather than taken from the engine, so a slip in the engine's tables
 * shows up. The last case calls addModulationMappings directly on a decoded patch.
 */
#include "engine/EngineTestBuilders.h"
#include "engine/ModulationMatrix.h"
#include "engine/SinglePatchConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/** One matrix slot as the patch stores it: hardware source, amount byte, hardware destination. */
struct Slot
{
    int source;
    int amount;
    int destination;
};

constexpr int unusedSource = 31; // how real dumps store an empty slot
constexpr int fmDestinationIndex = 19;

/** A single patch whose first matrix slots are the given ones; the other slots are unused. */
SysexMessage singleWithSlots (const std::vector<Slot>& slots, int fmDestination = 0)
{
    auto values = enginetest::singleValues ("MATRIX");
    values[fmDestinationIndex] = fmDestination;

    // Slots are three bytes each from value 128, so slot 19 ends at value 187. A list longer than
    // twenty would be cut off without notice.
    for (size_t i = 0; i < 20; ++i)
    {
        // Destination 0 is a real destination, so the filler slot is dropped through its source
        // alone: 31 lies past the last known source, 26.
        const auto slot = i < slots.size() ? slots[i] : Slot{unusedSource, 0, 0};
        values[128 + 3 * i] = slot.source;
        values[129 + 3 * i] = slot.amount;
        values[130 + 3 * i] = slot.destination;
    }

    return enginetest::makeSingleMessage (values);
}

VoiceParameters convertSlots (const std::vector<Slot>& slots, int fmDestination = 0)
{
    return convertSinglePatch (singleWithSlots (slots, fmDestination)).voice;
}

// Returns a reference into the voice, so the voice must outlive it; passing a temporary would
// leave it dangling. The static empty list lets callers ask for the size of a destination that has
// no entry.
const std::vector<ModulationMapping>& routesOf (const VoiceParameters& voice, const std::string& suffix)
{
    static const std::vector<ModulationMapping> none;
    const auto found = voice.modulation.find (suffix);
    return found == voice.modulation.end() ? none : found->second;
}

// amt is compared as text, so the five decimals and the sign count as well as the value.
void expectMapping (const ModulationMapping& mapping, int slot, int source, const std::string& amt, int quant)
{
    EXPECT_EQ (mapping.slot, slot);
    EXPECT_EQ (mapping.source, source);
    EXPECT_EQ (mapping.amt, amt);
    EXPECT_EQ (mapping.quant, quant);
}

// Destination suffixes 0..46 written out independently of the engine's table; 45 is patch-dependent.
const char* const expectedDestinations[47] = {
    "VCO1Frequency", "VCO1PulseWidth", "VCO1Volume",    "VCO2Frequency",   "VCO2PulseWidth",
    "VCO2Volume",    "VCFFrequency",   "VCFResonance",  "VCFVCA1",         "VCFVCA2",
    "LFO1Rate",      "LFO1Amp",        "LFO2Rate",      "LFO2Amp",         "LFO3Rate",
    "LFO3Amp",       "LFO4Rate",       "LFO4Amp",       "LFO5Rate",        "LFO5Amp",
    "ENV1DelayTime", "ENV1AttackTime", "ENV1DecayTime", "ENV1ReleaseTime", "ENV1Amp",
    "ENV2DelayTime", "ENV2AttackTime", "ENV2DecayTime", "ENV2ReleaseTime", "ENV2Amp",
    "ENV3DelayTime", "ENV3AttackTime", "ENV3DecayTime", "ENV3ReleaseTime", "ENV3Amp",
    "ENV4DelayTime", "ENV4AttackTime", "ENV4DecayTime", "ENV4ReleaseTime", "ENV4Amp",
    "ENV5DelayTime", "ENV5AttackTime", "ENV5DecayTime", "ENV5ReleaseTime", "ENV5Amp",
    nullptr,         "LagRate",
};
} // namespace

TEST (ModulationMatrix, DestinationTableIsCompletedForEachPatch)
{
    // Zero selects the VCO 1 depth; the nonzero values tried here, up to 255, all select the
    // filter depth.
    const struct
    {
        int fmDestination;
        const char* entry45;
    } cases[] = {
        {0, "VCO2FMVCO1Depth"}, {1, "VCO2FMVCFDepth"}, {5, "VCO2FMVCFDepth"}, {255, "VCO2FMVCFDepth"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("fmDestination " + std::to_string (c.fmDestination));
        const auto suffixes = completeDestinationTable (c.fmDestination);

        // One index runs over both tables, so they must have the same length. Entry 45 is a null
        // pointer in the expected table and is taken from the case instead.
        for (size_t i = 0; i < suffixes.size(); ++i)
            EXPECT_STREQ (suffixes[i], i == 45 ? c.entry45 : expectedDestinations[i]) << "destination " << i;
    }
}

TEST (ModulationMatrix, EveryDestinationIsAParameterTheSingleSets)
{
    // Both values are needed because entry 45 names a different parameter for each.
    for (const int fmDestination : {0, 1})
    {
        const auto converted = convertSinglePatch (singleWithSlots ({}, fmDestination));
        for (const auto* suffix : completeDestinationTable (fmDestination))
            EXPECT_EQ (converted.voice.values.count (suffix), 1u) << suffix;
    }
}

TEST (ModulationMatrix, SlotBecomesOneMappingOnItsDestination)
{
    const auto voice = convertSlots ({{0, 0x3f, 6}});

    // One route and nineteen unused slots must leave exactly one key: a destination without routes
    // gets no empty list.
    ASSERT_EQ (voice.modulation.size(), 1u);
    ASSERT_EQ (routesOf (voice, "VCFFrequency").size(), 1u);
    expectMapping (routesOf (voice, "VCFFrequency")[0], 0, 1, "1.00000", 0);
}

TEST (ModulationMatrix, AmountByteGivesSignedDepthAndQuantize)
{
    // The low six bits are the size over 63, bit 6 the sign and bit 7 quantize. 0xf0 holds 48 with
    // both flags set, so it gives -48 / 63 = -0.76190 and quant 1. A size of zero is written
    // without a minus sign, as 0x40 and 0xc0 show.
    const struct
    {
        int amount;
        const char* amt;
        int quant;
    } cases[] = {
        {0x3f, "1.00000", 0},  {0x7f, "-1.00000", 0}, {0xbf, "1.00000", 1}, {0xff, "-1.00000", 1},
        {0x15, "0.33333", 0},  {0x55, "-0.33333", 0}, {0x01, "0.01587", 0}, {0x20, "0.50794", 0},
        {0x00, "0.00000", 0},  {0x40, "0.00000", 0},  {0x80, "0.00000", 1}, {0xc0, "0.00000", 1},
        {0xf0, "-0.76190", 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("amount byte " + std::to_string (c.amount));
        const auto voice = convertSlots ({{2, c.amount, 46}});
        ASSERT_EQ (routesOf (voice, "LagRate").size(), 1u);
        expectMapping (routesOf (voice, "LagRate")[0], 0, 2, c.amt, c.quant);
    }
}

TEST (ModulationMatrix, SourcesTakeTheInstrumentSourceNumber)
{
    // Indexed by the hardware source. The numbers follow no formula, source 1 becomes 28 while 2
    // stays 2, so each entry is checked.
    const int expectedSources[27] = {1,  28, 2,  3, 4,  25, 26, 27, 21, 22, 23, 24, 11, 12,
                                     13, 14, 15, 9, 10, 16, 17, 18, 19, 20, 29, 8,  7};

    for (int source = 0; source <= 26; ++source)
    {
        SCOPED_TRACE ("source " + std::to_string (source));
        const auto voice = convertSlots ({{source, 0x3f, 10}});
        ASSERT_EQ (routesOf (voice, "LFO1Rate").size(), 1u);
        EXPECT_EQ (routesOf (voice, "LFO1Rate")[0].source, expectedSources[source]);
    }
}

TEST (ModulationMatrix, AtMostSixRoutesPerDestination)
{
    std::vector<Slot> slots;
    for (int source = 0; source < 7; ++source)
        slots.push_back ({source, 0x3f, 10});
    // Comes after the overflow, to show that a full destination neither stops the scan nor shifts
    // the numbering elsewhere: this route still gets slot 0 on LFO1Amp.
    slots.push_back ({12, 0x15, 11});

    const auto voice = convertSlots (slots);
    const auto& rate = routesOf (voice, "LFO1Rate");
    ASSERT_EQ (rate.size(), 6u);

    const int firstSixSources[] = {1, 28, 2, 3, 4, 25}; // hardware sources 0..5; source 6 is dropped
    for (int i = 0; i < 6; ++i)
        expectMapping (rate[(size_t)i], i, firstSixSources[i], "1.00000", 0);

    ASSERT_EQ (routesOf (voice, "LFO1Amp").size(), 1u);
    expectMapping (routesOf (voice, "LFO1Amp")[0], 0, 11, "0.33333", 0);

    // Six on LFO1Rate plus one on LFO1Amp; the dropped seventh is not counted.
    EXPECT_EQ (countModulationMappings (voice), 7);
}

TEST (ModulationMatrix, DroppedSlotsTakeNoSlotNumber)
{
    // Dropped slots sit between kept ones, so a number taken from the position in the patch would
    // show: the fifth slot must become number 1, not 4. The bytes 128 and 255 also check that a
    // high value is not read as negative and let through.
    const auto voice = convertSlots ({
        {0, 0x3f, 6},   // VCFFrequency slot 0
        {27, 0x3f, 6},  // source past the table: dropped
        {3, 0x3f, 8},   // VCFVCA1 slot 0
        {4, 0x3f, 47},  // destination past the table: dropped
        {2, 0x7f, 6},   // VCFFrequency slot 1
        {255, 0x3f, 6}, // dropped
        {12, 0x15, 8},  // VCFVCA1 slot 1
        {5, 0x3f, 255}, // dropped
        {128, 0x3f, 8}, // dropped
        {26, 0x3f, 46}, // the last source and the last destination are kept
    });

    const auto& frequency = routesOf (voice, "VCFFrequency");
    ASSERT_EQ (frequency.size(), 2u);
    expectMapping (frequency[0], 0, 1, "1.00000", 0);
    expectMapping (frequency[1], 1, 2, "-1.00000", 0);

    const auto& vca1 = routesOf (voice, "VCFVCA1");
    ASSERT_EQ (vca1.size(), 2u);
    expectMapping (vca1[0], 0, 3, "1.00000", 0);
    expectMapping (vca1[1], 1, 11, "0.33333", 0);

    ASSERT_EQ (routesOf (voice, "LagRate").size(), 1u);
    expectMapping (routesOf (voice, "LagRate")[0], 0, 7, "1.00000", 0);

    EXPECT_EQ (voice.modulation.size(), 3u);
    EXPECT_EQ (countModulationMappings (voice), 5);
}

TEST (ModulationMatrix, FmDepthDestinationFollowsTheFmDestination)
{
    // Destination 45 is resolved with the patch's own fmDestination, and the other suffix must
    // stay without a route.
    const auto toVco1 = convertSlots ({{0, 0x3f, 45}}, 0);
    EXPECT_EQ (routesOf (toVco1, "VCO2FMVCO1Depth").size(), 1u);
    EXPECT_TRUE (routesOf (toVco1, "VCO2FMVCFDepth").empty());

    const auto toFilter = convertSlots ({{0, 0x3f, 45}}, 1);
    EXPECT_EQ (routesOf (toFilter, "VCO2FMVCFDepth").size(), 1u);
    EXPECT_TRUE (routesOf (toFilter, "VCO2FMVCO1Depth").empty());
}

TEST (ModulationMatrix, TwentyDistinctRoutesAreAllKept)
{
    std::vector<Slot> slots;
    // Slot i routes source i to destination 2 * i, so the destinations run 0, 2 .. 38, all
    // distinct and within the table, and the limit of six does not come into play.
    for (int i = 0; i < 20; ++i)
        slots.push_back ({i, 0x3f, 2 * i});

    const auto converted = convertSinglePatch (singleWithSlots (slots));
    EXPECT_EQ (converted.voice.modulation.size(), 20u);
    for (const auto& entry : converted.voice.modulation)
    {
        ASSERT_EQ (entry.second.size(), 1u) << entry.first;
        EXPECT_EQ (entry.second[0].slot, 0) << entry.first;
    }

    // ProcessorSag follows the number of mappings, here all twenty.
    EXPECT_EQ (makeSingleParameterSet (converted, false).globals.at ("ProcessorSag"), "20.0");
}

TEST (ModulationMatrix, ZeroedSlotsAreRoutesToTheFirstDestination)
{
    // A slot is only empty when its source or destination lies past the tables: twenty slots of
    // zeros are twenty routes from source 0 to VCO1Frequency, of which six are kept.
    const auto converted = convertSinglePatch (enginetest::makeNamedSingle ("ZEROS"));
    const auto& routes = routesOf (converted.voice, "VCO1Frequency");

    ASSERT_EQ (routes.size(), 6u);
    for (int i = 0; i < 6; ++i)
        expectMapping (routes[(size_t)i], i, 1, "0.00000", 0);
    // The count is of kept mappings, 6, not of the twenty slots in the patch.
    EXPECT_EQ (makeSingleParameterSet (converted, true).globals.at ("ProcessorSag"), "6.0");
}

TEST (ModulationMatrix, AddsToTheVoiceAndReportsHowMany)
{
    // The third slot has source 27, past the table, so the return value must be 2 rather than 3.
    const auto patch = decodeSinglePatch (singleWithSlots ({{0, 0x3f, 6}, {1, 0x3f, 6}, {27, 0, 6}}));

    VoiceParameters voice;
    EXPECT_EQ (addModulationMappings (patch, voice), 2);
    ASSERT_EQ (routesOf (voice, "VCFFrequency").size(), 2u);
    EXPECT_EQ (routesOf (voice, "VCFFrequency")[1].slot, 1);
}
