#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velkor::gui
{

/** A font naming the typeface "Funnel Sans", style "Light", at JUCE's default height. No typeface
    object is attached: the look-and-feel's getTypefaceForFont decides what draws it.
*/
juce::Font getSansFont();

/** A font naming the typeface "Funnel Display", style "Light", at JUCE's default height. No
    typeface object is attached: the look-and-feel's getTypefaceForFont decides what draws it.
*/
juce::Font getDisplayFont();

} // namespace velkor::gui
