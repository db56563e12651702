/*
 * Converts a single patch into the value texts of one voice and builds the parameter set that the
 * writer takes. Most parameters are table rows that pair a suffix part with a member pointer and a
 * scale or bit number; writeFields and writeFlags apply them to each entry, and values with a
 * formula of their own are written beside them. convertSinglePatch decodes the message, writes the
 * values and adds the modulation mappings to the same voice. makeSingleParameterSet then puts that
 * voice behind all twelve slots and adds the global values.
 */
#include "engine/SinglePatchConversion.h"

#include "engine/ModulationMatrix.h"

#include <memory>
#include <string>

namespace
{
// Runs at compile time for the static_assert below, so a table entry out of place, such as
// hardwareIndex 5 at position 4, stops the build.
constexpr bool sourcesAreInIndexOrder()
{
    for (size_t i = 0; i < modulationSourceTable.size(); ++i)
        if (modulationSourceTable[i].hardwareIndex != (int)i)
            return false;

    return true;
}

static_assert (sourcesAreInIndexOrder(), "sources are looked up by position");

/** How a payload value becomes a value text. */
enum class Scale
{
    fullScale63, ///< formatReal (value / 63)
    number,      ///< formatInteger (value), carried over unchanged
    source       ///< formatInteger (instrument modulation source), 0 past the table's end
};

/** A value field of one entry type (VCO, LFO, envelope ...) and the suffix part it is written to. */
template <typename Entry> struct FieldRule
{
    const char* name;
    // A pointer to member: entry.*(rule.field) reads the field from whichever entry is passed, so
    // one table serves all entries of a type.
    int Entry::*field;
    Scale scale;
};

/** A switch: one bit of a flags field of one entry type. */
template <typename Entry> struct FlagRule
{
    const char* name;
    int Entry::*field;
    int bit;
};

using Vco = SinglePatch::Vco;
using Vcf = SinglePatch::Vcf;
using Lfo = SinglePatch::Lfo;
using Envelope = SinglePatch::Envelope;
using Ramp = SinglePatch::Ramp;

// Detune is signed and scaled to +-0.5; it is written apart from these.
constexpr FieldRule<Vco> vcoFields[] = {
    {"Frequency", &Vco::frequency, Scale::fullScale63},
    {"PulseWidth", &Vco::pulseWidth, Scale::fullScale63},
    {"Volume", &Vco::volume, Scale::fullScale63},
};

// waveFlags and modFlags both count their bits from 0, so each row has to name its field as well
// as its bit.
constexpr FlagRule<Vco> vcoFlags[] = {
    {"TriangleOn", &Vco::waveFlags, 0}, {"SawOn", &Vco::waveFlags, 1},   {"PulseOn", &Vco::waveFlags, 2},
    {"KeyInput", &Vco::modFlags, 0},    {"LagInput", &Vco::modFlags, 1}, {"PBendOn", &Vco::modFlags, 2},
    {"VibOn", &Vco::modFlags, 3},
};

// On VCO 1 these two bits of waveFlags mean nothing.
constexpr FlagRule<Vco> vco2OnlyFlags[] = {
    {"HardSync", &Vco::waveFlags, 3},
    {"NoiseOn", &Vco::waveFlags, 4},
};

// The cutoff (full scale 127, written as 0..2) is written apart from these.
constexpr FieldRule<Vcf> vcfFields[] = {
    {"Resonance", &Vcf::resonance, Scale::fullScale63},
    {"Mode", &Vcf::mode, Scale::number},
    {"VCA1", &Vcf::vca1, Scale::fullScale63},
    {"VCA2", &Vcf::vca2, Scale::fullScale63},
};

constexpr FlagRule<Vcf> vcfFlags[] = {
    {"KeyInput", &Vcf::flags, 0},
    {"LagInput", &Vcf::flags, 1},
    {"PBendOn", &Vcf::flags, 2},
    {"VibOn", &Vcf::flags, 3},
};

constexpr FieldRule<Lfo> lfoFields[] = {
    {"Rate", &Lfo::rate, Scale::fullScale63},
    {"Shape", &Lfo::shape, Scale::number},
    {"SampleAndHoldInput", &Lfo::sampleSource, Scale::source},
    {"Phase", &Lfo::phase, Scale::fullScale63},
    {"Amp", &Lfo::amp, Scale::fullScale63},
    {"Smooth", &Lfo::smooth, Scale::number},
    {"Retrigger", &Lfo::retrigger, Scale::number},
};

constexpr FieldRule<Envelope> envelopeFields[] = {
    {"DelayTime", &Envelope::delay, Scale::fullScale63},
    {"AttackTime", &Envelope::attack, Scale::fullScale63},
    {"DecayTime", &Envelope::decay, Scale::fullScale63},
    {"SustainLevel", &Envelope::sustain, Scale::fullScale63},
    {"ReleaseTime", &Envelope::release, Scale::fullScale63},
    {"Amp", &Envelope::amp, Scale::fullScale63},
};

constexpr FlagRule<Envelope> envelopeFlags[] = {
    {"ResetOn", &Envelope::flags, 0}, {"MultiOn", &Envelope::flags, 2}, {"GatedOn", &Envelope::flags, 3},
    {"DADROn", &Envelope::flags, 6},  {"FreeOn", &Envelope::flags, 7},
};

// Kept out of envelopeFlags because its output is not a 0 or 1 switch but the number of an LFO,
// made by lfoTriggerValue.
constexpr int envelopeLfoTriggerBit = 5;

constexpr FieldRule<Ramp> rampFields[] = {
    {"Rate", &Ramp::rate, Scale::fullScale63},
};

constexpr FlagRule<Ramp> rampFlags[] = {
    {"GatedOn", &Ramp::flags, 0},
    {"MultiOn", &Ramp::flags, 3},
};

// Ramps use other bits than envelopes for the same names: MultiOn is bit 3 here and bit 2 there,
// so the two flag tables cannot be merged.
constexpr int rampLfoTriggerBit = 1;

// Lag flags: bit 0 set means no retrigger; bit 2 selects mode 2 and wins over bit 1 (mode 1).
constexpr int lagNoRetriggerBit = 0;
constexpr int lagMode1Bit = 1;
constexpr int lagMode2Bit = 2;

/** Bit k of a payload value, 0 or 1. The value is read as unsigned so no shift touches a sign. */
constexpr int bit (int value, int k) noexcept
{
    // For 10, binary 1010, k of 1 or 3 gives 1 and k of 0 or 2 gives 0. k must stay below the
    // width of unsigned int.
    return (int)(((unsigned int)value >> (unsigned int)k) & 1u);
}

std::string fraction63 (int value)
{
    // The divisor is a double, so 21 gives "0.33333"; an int divisor would turn each value from 0
    // to 62 into 0.
    return formatReal (value / 63.0);
}

std::string scaledValue (int value, Scale scale)
{
    switch (scale)
    {
    case Scale::fullScale63:
        return fraction63 (value);
    case Scale::number:
        return formatInteger (value);
    case Scale::source:
        return formatInteger (instrumentModulationSource (value));
    }

    // Reached only by a Scale outside the three enumerators. With no default in the switch, a
    // compiler can warn when a new enumerator lacks a case.
    return formatInteger (value);
}

/** Writes every field rule of one entry under prefix + rule name (e.g. "LFO3" + "Rate"). */
template <typename Entry, size_t numRules>
void writeFields (const Entry& entry, const std::string& prefix, const FieldRule<Entry> (&rules)[numRules],
                  VoiceParameters& voice)
{
    for (const auto& rule : rules)
        voice.values[prefix + rule.name] = scaledValue (entry.*(rule.field), rule.scale);
}

/** Writes every flag rule of one entry as a switch, "0.0" or "1.0". */
template <typename Entry, size_t numRules>
void writeFlags (const Entry& entry, const std::string& prefix, const FlagRule<Entry> (&rules)[numRules],
                 VoiceParameters& voice)
{
    for (const auto& rule : rules)
        voice.values[prefix + rule.name] = formatInteger (bit (entry.*(rule.field), rule.bit));
}

/** The number of the triggering LFO, 1-based, when the trigger bit is set; otherwise 0. */
std::string lfoTriggerValue (int flags, int triggerBit, int lfoTrigger)
{
    // LFOs are numbered from 0 in the patch: with the bit set, lfoTrigger 2 gives "3.0", which
    // leaves "0.0" free to mean no trigger.
    return formatInteger (bit (flags, triggerBit) != 0 ? lfoTrigger + 1 : 0);
}

void writeOscillators (const SinglePatch& patch, VoiceParameters& voice)
{
    for (size_t i = 0; i < patch.vco.size(); ++i)
    {
        const auto& vco = patch.vco[i];
        // Suffixes count from 1 and carry no voice number: index 0 writes VCO1Frequency, which
        // findValue looks up for a template id such as V3VCO1Frequency.
        const auto prefix = "VCO" + std::to_string (i + 1);

        writeFields (vco, prefix, vcoFields, voice);
        writeFlags (vco, prefix, vcoFlags, voice);
        // A detune of 31 gives "0.50000" and -31 gives "-0.50000".
        voice.values[prefix + "Detune"] = formatReal (vco.detune / 31.0 * 0.5);

        // Index 1 is VCO 2. VCO 1 gets no HardSync or NoiseOn value at all, so a template line
        // with such an id would keep its default.
        if (i == 1)
            writeFlags (vco, prefix, vco2OnlyFlags, voice);
    }
}

void writeFilter (const SinglePatch& patch, VoiceParameters& voice)
{
    writeFields (patch.vcf, "VCF", vcfFields, voice);
    writeFlags (patch.vcf, "VCF", vcfFlags, voice);
    // 127 gives "2.00000" and 64 gives "1.00787".
    voice.values["VCFFrequency"] = formatReal (patch.vcf.frequency / 127.0 * 2.0);
}

void writeFmAndLag (const SinglePatch& patch, VoiceParameters& voice)
{
    // The amount goes to exactly one of the two depths; the other is written as zero.
    voice.values["VCO2FMVCO1Depth"] = formatReal (0.0);
    // Both zeros must be written before the amount, because the next line overwrites one of them:
    // destination 0 picks VCO2FMVCO1Depth, any other value VCO2FMVCFDepth.
    voice.values["VCO2FMVCFDepth"] = formatReal (0.0);
    voice.values[fmDepthSuffix (patch.fmDestination)] = fraction63 (patch.fmAmount);

    const auto& lag = patch.lag;
    voice.values["LagInput"] = scaledValue (lag.source, Scale::source);
    voice.values["LagRate"] = fraction63 (lag.rate);
    // Flags 6 has bits 1 and 2 set and gives mode 2, flags 2 gives mode 1, and flags 1 gives mode
    // 0.
    voice.values["LagMode"] = formatInteger (bit (lag.flags, lagMode2Bit) != 0   ? 2
                                             : bit (lag.flags, lagMode1Bit) != 0 ? 1
                                                                                 : 0);
    // The bit means no retrigger, so it is inverted: flags 1 gives "0.0" and flags 0 gives "1.0".
    voice.values["LagRetrigger"] = formatInteger (1 - bit (lag.flags, lagNoRetriggerBit));
}

void writeModulators (const SinglePatch& patch, VoiceParameters& voice)
{
    for (size_t i = 0; i < patch.lfo.size(); ++i)
        writeFields (patch.lfo[i], "LFO" + std::to_string (i + 1), lfoFields, voice);

    for (size_t i = 0; i < patch.env.size(); ++i)
    {
        const auto& env = patch.env[i];
        const auto prefix = "ENV" + std::to_string (i + 1);

        writeFields (env, prefix, envelopeFields, voice);
        writeFlags (env, prefix, envelopeFlags, voice);
        // Written for a clear bit too, as "0.0", because an absent suffix would leave the
        // template's default in place.
        voice.values[prefix + "LFOTrigOn"] =
            lfoTriggerValue (env.flags, envelopeLfoTriggerBit, env.lfoTrigger);
    }

    for (size_t i = 0; i < patch.tracker.size(); ++i)
    {
        const auto& tracker = patch.tracker[i];
        const auto prefix = "Tracker" + std::to_string (i + 1);

        // The input is a source number and goes through the source lookup, while the points are
        // plain levels; points[0] of the first tracker becomes Tracker1Point1.
        voice.values[prefix + "Input"] = scaledValue (tracker.input, Scale::source);
        for (size_t k = 0; k < tracker.points.size(); ++k)
            voice.values[prefix + "Point" + std::to_string (k + 1)] = fraction63 (tracker.points[k]);
    }

    for (size_t i = 0; i < patch.ramp.size(); ++i)
    {
        const auto& ramp = patch.ramp[i];
        const auto prefix = "Ramp" + std::to_string (i + 1);

        writeFields (ramp, prefix, rampFields, voice);
        writeFlags (ramp, prefix, rampFlags, voice);
        voice.values[prefix + "LFOTrigOn"] = lfoTriggerValue (ramp.flags, rampLfoTriggerBit, ramp.lfoTrigger);
    }
}
} // namespace

const char* fmDepthSuffix (int fmDestination) noexcept
{
    // Both results are string literals, so the pointer stays valid and nobody has to free it.
    return fmDestination == 0 ? "VCO2FMVCO1Depth" : "VCO2FMVCFDepth";
}

void convertSinglePatchValues (const SinglePatch& patch, VoiceParameters& voice)
{
    // The four groups write different suffixes, so their order is free. Values already in voice
    // under other suffixes stay, and voice.modulation is not touched.
    writeOscillators (patch, voice);
    writeFilter (patch, voice);
    writeFmAndLag (patch, voice);
    writeModulators (patch, voice);
}

ConvertedSingle convertSinglePatch (const SysexMessage& message)
{
    const auto patch = decodeSinglePatch (message);

    ConvertedSingle converted;
    converted.program = programNumber (message);
    converted.name = patch.name;

    // The writer emits routes only where their suffix also has a value, so both calls must fill
    // the same voice.
    convertSinglePatchValues (patch, converted.voice);
    addModulationMappings (patch, converted.voice);
    return converted;
}

int countModulationMappings (const VoiceParameters& voice)
{
    int count = 0;

    // Counts as findValue does, which ignores routes without a value: three routes under a suffix
    // with a value and two under one without give 3.
    for (const auto& [suffix, mappings] : voice.modulation)
        if (voice.values.count (suffix) != 0)
            count += (int)mappings.size();

    return count;
}

ParameterSet makeSingleParameterSet (const ConvertedSingle& single, bool sixVoiceFile)
{
    // make_shared copies the voice, so later changes to the set leave single as it was, while a
    // change through one slot shows in all twelve.
    auto set = ParameterSet::withSharedVoice (std::make_shared<VoiceParameters> (single.voice));
    // The count is that of one voice, not the sum over the twelve slots: nine routes give "9.0".
    set.globals["ProcessorSag"] = formatInteger (countModulationMappings (single.voice));

    // For other files the key stays absent, so the template's own SinglePolyphony value remains.
    if (sixVoiceFile)
        set.globals["SinglePolyphony"] = formatInteger (6);

    return set;
}
