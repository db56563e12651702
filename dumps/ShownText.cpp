/*
 * Escapes control characters in two passes: the first returns the name itself when it holds none,
 * the second builds the escaped copy.
 */
#include "dumps/ShownText.h"

namespace
{
bool isControl (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}
} // namespace

juce::String shownText (const juce::String& name)
{
    auto text = name.getCharPointer();
    while (!text.isEmpty() && !isControl (*text))
        ++text;
    if (text.isEmpty())
        return name;

    juce::String shown;
    shown.preallocateBytes (name.getNumBytesAsUTF8() + 8);
    for (auto c = name.getCharPointer(); !c.isEmpty(); ++c)
    {
        const auto character = *c;
        // A backslash is kept as it is, so the result cannot be turned back into the name. U+0007
        // becomes "\x07", padded to two digits.
        if (!isControl (character))
            shown << juce::String::charToString (character);
        else if (character == '\t')
            shown << "\\t";
        else if (character == '\n')
            shown << "\\n";
        else if (character == '\r')
            shown << "\\r";
        else
            shown << "\\x" << juce::String::toHexString ((int)character).paddedLeft ('0', 2).toUpperCase();
    }
    return shown;
}
