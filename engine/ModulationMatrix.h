#pragma once

#include "engine/ParameterSet.h"
#include "engine/SysexReader.h"

#include <array>

/** One entry of the hardware's matrix destination list: the destination index as a matrix slot
    stores it and the per-voice suffix of the instrument parameter it modulates. The suffix of
    index 45 depends on the patch (see fmDepthDestinationIndex) and is left empty here.
*/
struct ModulationDestination
{
    int hardwareIndex;
    const char* suffix;
};

/** Matrix destination 45: the FM depth parameter that carries the patch's FM amount. */
inline constexpr int fmDepthDestinationIndex = 45;

/** At most this many matrix slots may route to one destination; further slots are dropped. */
inline constexpr int maxRoutesPerDestination = 6;

/** The hardware matrix destinations 0..46 in index order. Envelope sustain levels are not
    destinations. Entry 45 is completed for each patch by completeDestinationTable.
*/
inline constexpr std::array<ModulationDestination, 47> modulationDestinationTable{{
    {0, "VCO1Frequency"},    {1, "VCO1PulseWidth"},
    {2, "VCO1Volume"},       {3, "VCO2Frequency"},
    {4, "VCO2PulseWidth"},   {5, "VCO2Volume"},
    {6, "VCFFrequency"},     {7, "VCFResonance"},
    {8, "VCFVCA1"},          {9, "VCFVCA2"},
    {10, "LFO1Rate"},        {11, "LFO1Amp"},
    {12, "LFO2Rate"},        {13, "LFO2Amp"},
    {14, "LFO3Rate"},        {15, "LFO3Amp"},
    {16, "LFO4Rate"},        {17, "LFO4Amp"},
    {18, "LFO5Rate"},        {19, "LFO5Amp"},
    {20, "ENV1DelayTime"},   {21, "ENV1AttackTime"},
    {22, "ENV1DecayTime"},   {23, "ENV1ReleaseTime"},
    {24, "ENV1Amp"},         {25, "ENV2DelayTime"},
    {26, "ENV2AttackTime"},  {27, "ENV2DecayTime"},
    {28, "ENV2ReleaseTime"}, {29, "ENV2Amp"},
    {30, "ENV3DelayTime"},   {31, "ENV3AttackTime"},
    {32, "ENV3DecayTime"},   {33, "ENV3ReleaseTime"},
    {34, "ENV3Amp"},         {35, "ENV4DelayTime"},
    {36, "ENV4AttackTime"},  {37, "ENV4DecayTime"},
    {38, "ENV4ReleaseTime"}, {39, "ENV4Amp"},
    {40, "ENV5DelayTime"},   {41, "ENV5AttackTime"},
    {42, "ENV5DecayTime"},   {43, "ENV5ReleaseTime"},
    {44, "ENV5Amp"},         {45, ""},
    {46, "LagRate"},
}};

/** The destination suffixes of one patch, by destination index, with entry 45 filled in. */
using DestinationSuffixes = std::array<const char*, modulationDestinationTable.size()>;

/** modulationDestinationTable completed for a patch with the given fmDestination value: entry 45
    becomes "VCO2FMVCO1Depth" when fmDestination is 0, "VCO2FMVCFDepth" otherwise.
*/
DestinationSuffixes completeDestinationTable (int fmDestination) noexcept;

/** Appends the routes of the patch's twenty matrix slots, in slot order, to voice.modulation.

    A slot is dropped when its source is above 26, its destination above 46, or its destination
    already has maxRoutesPerDestination routes. A kept slot becomes a ModulationMapping with
    slot = its position among the routes of the same destination (0..5), source =
    instrumentModulationSource (source), amt = formatReal (signed magnitude / 63) and quant = bit 7
    of the amount byte. Nothing is merged and nothing is logged.

    @returns the number of mappings added (0..20)
*/
int addModulationMappings (const SinglePatch& patch, VoiceParameters& voice);
