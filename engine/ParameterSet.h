#pragma once

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

/** One modulation route of one parameter, written as one MAPPING element. */
struct ModulationMapping
{
    int slot = 0;
    int source = 0;
    std::string amt; ///< written as stored, normally made with formatReal
    int quant = 0;
};

/** The converted parameters of one voice, keyed by per-voice suffix (e.g. "VCO1Frequency").
    Value texts are UTF-8 and stand in the output exactly as stored. */
struct VoiceParameters
{
    /** Suffix -> value text. An absent suffix keeps its template default. */
    std::unordered_map<std::string, std::string> values;

    /** Suffix -> modulation routes in output order. Written only for a suffix that has a value. */
    std::unordered_map<std::string, std::vector<ModulationMapping>> modulation;
};

/** Everything the patch XML writer needs besides name and notes. */
struct ParameterSet
{
    static constexpr int voiceCount = 12;

    /** Global identifier (e.g. "MasterVol") -> value text. */
    std::unordered_map<std::string, std::string> globals;

    /** V1 .. V12. A single patch refers to one object twelve times; a multi to twelve distinct
        ones. A null entry counts as a voice without values. */
    std::array<std::shared_ptr<VoiceParameters>, voiceCount> voices;

    /** A set whose twelve voices all refer to the given one (a single patch's tone on every voice). */
    static ParameterSet withSharedVoice (std::shared_ptr<VoiceParameters> voice);

    /** A set of twelve distinct, empty voices (a multi patch). */
    static ParameterSet withDistinctVoices();
};

/** n followed by ".0": 0 -> "0.0", -36 -> "-36.0". */
std::string formatInteger (int n);

/** printf "%.5f" of x with any ',' replaced by '.', so the text never depends on the locale:
    0.5 -> "0.50000", -1 -> "-1.00000". */
std::string formatReal (double x);
