#include "dumps/ShownText.h"

#include <gtest/gtest.h>

TEST (ShownText, ControlCharactersAreEscapedAndEverythingElseKept)
{
    const struct
    {
        juce::String name;
        juce::String shown;
    } cases[] = {
        {juce::CharPointer_UTF8 ("Str\xc3\xa9ings.syx"), juce::CharPointer_UTF8 ("Str\xc3\xa9ings.syx")},
        {"\x1b]0;owned\a.syx", "\\x1B]0;owned\\x07.syx"},
        {"\x1b[2J", "\\x1B[2J"},
        {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
        {"del\x7f", "del\\x7F"},
        // C1 controls, as a Latin-1 reading of bytes 85 and 9B gives them (9B is a terminal's CSI).
        {juce::String::charToString (0x85) + "x" + juce::String::charToString (0x9b), "\\x85x\\x9B"},
        {juce::String::charToString (0xa0), juce::String::charToString (0xa0)},
        {"back\\slash", "back\\slash"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ (shownText (c.name), c.shown) << c.name;
}
