#pragma once

#include "gui/Fonts.h"

#include <juce_graphics/juce_graphics.h>

/** The colours and fonts of the converter panel (ARGB; heights in design pixels). */
namespace panelstyle
{
inline const juce::Colour background{0xff1a1a1a};
inline const juce::Colour bandColour{0xff2b2b2b};
inline const juce::Colour selectedRowColour{0xff333333};
inline const juce::Colour accent{0xffffb047};
inline const juce::Colour white{0xffffffff};
inline const juce::Colour black{0xff000000};
inline const juce::Colour lightGrey{0xffcccccc};
inline const juce::Colour grey{0xff808080};

/** The name the collection field starts with; the first drop replaces it by the file's stem. */
inline const juce::String untitledCollectionName{"Untitled Collection"};

/** "Funnel Sans" Light at the given height. */
inline juce::Font sansFont (float height)
{
    return velkor::gui::getSansFont().withHeight (height);
}

/** "Funnel Display" Light at the given height. */
inline juce::Font displayFont (float height)
{
    return velkor::gui::getDisplayFont().withHeight (height);
}
} // namespace panelstyle
