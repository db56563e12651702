/*
 * Builds the short texts that tell the user why a patch message was left out; the single and multi
 * length texts share one helper so that both are worded alike, and the others set their argument
 * into a fixed sentence.
 */
#include "engine/SkipReasons.h"

#include "engine/SysexReader.h"

#include <cstdio>

namespace
{
/** The message's length against the one its kind needs, as a musician reads it. */
std::string lengthReason (const std::string& kind, std::size_t required, std::size_t length)
{
    // A length equal to the required one would also be worded as too long, so callers must have
    // found a mismatch first.
    if (length < required)
        return kind + " cut short (" + std::to_string (length) + " of " + std::to_string (required) +
               " bytes)";

    return kind + " too long (" + std::to_string (length) + " bytes, not " + std::to_string (required) + ")";
}
} // namespace

std::string skipreason::otherDevice (int deviceByte)
{
    char hex[8];
    // The mask limits the number to two digits, so the text and its terminator fit the buffer.
    std::snprintf (hex, sizeof (hex), "%02X", deviceByte & 0xff);
    return std::string ("device byte ") + hex + " is neither Xpander nor Matrix-12";
}

std::string skipreason::singleOfWrongLength (std::size_t length)
{
    return lengthReason ("single patch", sysex::singlePatchLength, length);
}

std::string skipreason::multiOfWrongLength (const char* modelName, std::size_t requiredLength,
                                            std::size_t length)
{
    return lengthReason (std::string (modelName) + " multi patch", requiredLength, length);
}

std::string skipreason::erasedMulti (const char* modelName)
{
    return std::string ("erased or unprogrammed ") + modelName + " multi patch";
}
