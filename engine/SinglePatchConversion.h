#pragma once

#include "engine/ParameterSet.h"
#include "engine/SysexReader.h"

#include <array>

/** One entry of the hardware's modulation source list: the source index as a single patch stores it
    (lag input, LFO sample-and-hold input, tracker input, matrix source) and the instrument's
    modulation source number it becomes.
*/
struct ModulationSource
{
    int hardwareIndex;
    int instrumentSource;
};

/** The hardware modulation sources 0..26 in index order. An index above 26 has no entry. */
inline constexpr std::array<ModulationSource, 27> modulationSourceTable{{
    {0, 1},   {1, 28},  {2, 2},   {3, 3},   {4, 4},   {5, 25},  {6, 26},  {7, 27},  {8, 21},
    {9, 22},  {10, 23}, {11, 24}, {12, 11}, {13, 12}, {14, 13}, {15, 14}, {16, 15}, {17, 9},
    {18, 10}, {19, 16}, {20, 17}, {21, 18}, {22, 19}, {23, 20}, {24, 29}, {25, 8},  {26, 7},
}};

/** True when the hardware source index has an entry in modulationSourceTable (0..26). */
constexpr bool isKnownModulationSource (int hardwareIndex) noexcept
{
    return hardwareIndex >= 0 && hardwareIndex < (int)modulationSourceTable.size();
}

/** The instrument's modulation source number for a hardware source index, or 0 when the index
    has no entry (any value outside 0..26).
*/
constexpr int instrumentModulationSource (int hardwareIndex) noexcept
{
    return isKnownModulationSource (hardwareIndex)
               ? modulationSourceTable[(size_t)hardwareIndex].instrumentSource
               : 0;
}

/** The FM depth parameter that carries a patch's FM amount: "VCO2FMVCO1Depth" when fmDestination
    is 0 (FM into VCO 1), "VCO2FMVCFDepth" for any other value (FM into the filter). Matrix
    destination 45 lands on the same parameter.
*/
const char* fmDepthSuffix (int fmDestination) noexcept;

/** One single patch converted to the instrument: the values and modulation routes of one voice,
    keyed by per-voice suffix (VCO1Frequency, not V1VCO1Frequency), and the patch's identity.
*/
struct ConvertedSingle
{
    /** 168 values by per-voice suffix, plus the modulation mappings of the patch's matrix. */
    VoiceParameters voice;

    /** Byte 5 of the message. */
    int program = 0;

    /** The decoded patch name (decodePatchName); may be empty, may hold any character. */
    PatchName name;
};

/** Converts one single patch message (399 bytes, as accepted by readPatchMessages) into the
    values of one voice, then adds the mappings of its modulation matrix (addModulationMappings).
    Every 8-bit value of the payload converts; there are no failures and no log lines.
*/
ConvertedSingle convertSinglePatch (const SysexMessage& message);

/** Fills voice.values with the 168 per-voice values of a decoded single patch (no modulation). */
void convertSinglePatchValues (const SinglePatch& patch, VoiceParameters& voice);

/** The number of modulation mappings that will be written for one voice: the mappings of every
    suffix that also has a value (a mapping list without a value is never written).
*/
int countModulationMappings (const VoiceParameters& voice);

/** The parameter set of a single patch: all twelve voices V1..V12 share one copy of single.voice
    (values and mappings), "ProcessorSag" is formatInteger of its mapping count
    (countModulationMappings), and "SinglePolyphony" is "6.0" when the file is treated as 6-voice
    (in a 12-voice file the template's 12.0 stays). No other global is set.
*/
ParameterSet makeSingleParameterSet (const ConvertedSingle& single, bool sixVoiceFile);
