/*
 * Both fonts come from one helper that sets only the typeface name and style, so callers choose
 * the height themselves.
 */
#include "gui/Fonts.h"

namespace velkor::gui
{

namespace
{
juce::Font namedFont (const char* typefaceName)
{
    juce::Font font;
    font.setTypefaceName (typefaceName);
    font.setTypefaceStyle ("Light");
    return font;
}
} // namespace

juce::Font getSansFont()
{
    return namedFont ("Funnel Sans");
}

juce::Font getDisplayFont()
{
    return namedFont ("Funnel Display");
}

} // namespace velkor::gui
