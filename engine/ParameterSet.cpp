/*
 * Builds the voice array in two shapes, one object behind all twelve slots or twelve separate
 * ones, and turns numbers into value texts with a point as decimal mark.
 */
#include "engine/ParameterSet.h"

#include <cstdio>

ParameterSet ParameterSet::withSharedVoice (std::shared_ptr<VoiceParameters> voice)
{
    ParameterSet set;
    if (voice == nullptr)
        voice = std::make_shared<VoiceParameters>();
    set.voices.fill (voice);
    return set;
}

ParameterSet ParameterSet::withDistinctVoices()
{
    ParameterSet set;
    for (auto& voice : set.voices)
        voice = std::make_shared<VoiceParameters>();
    return set;
}

std::string formatInteger (int n)
{
    return std::to_string (n) + ".0";
}

std::string formatReal (double x)
{
    // printf follows the C locale's decimal point; the output must not.
    char buffer[64];
    const auto length = std::snprintf (buffer, sizeof (buffer), "%.5f", x);
    if (length < 0)
        return {};

    // snprintf returns the length the full text needs, so 1e100 reports more than the 63
    // characters stored; the text is then cut to what the buffer holds.
    std::string text (buffer, static_cast<std::size_t> (length) < sizeof (buffer)
                                  ? static_cast<std::size_t> (length)
                                  : sizeof (buffer) - 1);
    for (auto& c : text)
        if (c == ',')
            c = '.';
    return text;
}
