#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

/** Flag bit 11 of a zip member's records: its name (and comment) are UTF-8. */
constexpr std::uint16_t zipUtf8NameFlag = 0x0800;

/** The text of a zip member's raw name as the zip format reads it: with flag bit 11 in `flags` its
    bytes are UTF-8 (read by nameText, so invalid UTF-8 still reads as Latin-1); without it they are
    code page 437, the format's original one, whose upper half holds letters such as "ü" (81) and
    box-drawing characters but no control character. A NUL byte reads as nameText reads it.
*/
juce::String zipMemberText (const std::string& rawName, std::uint16_t flags);
