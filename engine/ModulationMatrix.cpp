/*
 * Turns the matrix slots of a patch into modulation entries of a voice, grouped by destination
 * suffix. addModulationMappings completes the destination table for the patch's FM destination,
 * then walks the slots in order, drops the unusable ones and formats the rest. A slot's
 * destination number directly indexes that table, so its order is checked at compile time.
 */
#include "engine/ModulationMatrix.h"

#include "engine/SinglePatchConversion.h"

#include <string>
#include <unordered_map>
#include <utility>

namespace
{
constexpr bool destinationsAreInIndexOrder()
{
    for (size_t i = 0; i < modulationDestinationTable.size(); ++i)
        if (modulationDestinationTable[i].hardwareIndex != (int)i)
            return false;

    return true;
}

static_assert (destinationsAreInIndexOrder(), "destinations are looked up by position");

constexpr bool isKnownDestination (int destination) noexcept
{
    return destination >= 0 && destination < (int)modulationDestinationTable.size();
}

/** Amount byte of a matrix slot: bits 0-5 magnitude, bit 6 sign (set = negative), bit 7 quantize.
    A negative zero is plain zero, so it is written "0.00000" rather than "-0.00000".
*/
std::string amountText (const SinglePatch::MatrixSlot& slot)
{
    // The sign is applied while the value is an int, which has no negative zero. Magnitude 21 with
    // the sign set gives -21 / 63.0, about -0.333.
    const int signedAmount = slot.negative ? -slot.magnitude : slot.magnitude;
    return formatReal (signedAmount / 63.0);
}
} // namespace

DestinationSuffixes completeDestinationTable (int fmDestination) noexcept
{
    DestinationSuffixes suffixes{};

    for (const auto& destination : modulationDestinationTable)
        suffixes[(size_t)destination.hardwareIndex] = destination.suffix;

    suffixes[(size_t)fmDepthDestinationIndex] = fmDepthSuffix (fmDestination);
    return suffixes;
}

int addModulationMappings (const SinglePatch& patch, VoiceParameters& voice)
{
    const auto suffixes = completeDestinationTable (patch.fmDestination);
    // Counts start at zero on each call, whatever voice.modulation already holds.
    std::unordered_map<std::string, int> routesPerDestination;
    int added = 0;

    for (const auto& slot : patch.matrix)
    {
        // Must come before the lookup below, which indexes the array unchecked.
        if (!isKnownModulationSource (slot.source) || !isKnownDestination (slot.destination))
            continue;

        const std::string suffix = suffixes[(size_t)slot.destination];
        auto& routes = routesPerDestination[suffix];

        // Only this slot is dropped; later slots may still reach other destinations.
        if (routes >= maxRoutesPerDestination)
            continue;

        ModulationMapping mapping;
        mapping.slot = routes;
        mapping.source = instrumentModulationSource (slot.source);
        mapping.amt = amountText (slot);
        mapping.quant = slot.quantize ? 1 : 0;

        voice.modulation[suffix].push_back (std::move (mapping));
        ++routes;
        ++added;
    }

    return added;
}
