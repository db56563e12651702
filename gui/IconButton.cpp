/*
 * Turns the attached palette into the icon colours of a drawable button. The colours given to the
 * constructor stay in force until lookAndFeelUpdated() runs with a palette set and a colour mode
 * of 0, 1 or 2.
 */
#include "gui/IconButton.h"

#include "gui/PluginLookAndFeel.h"

namespace velkor::upb
{

IconButton::IconButton (int colourModeToUse, const void* imageData, size_t imageDataSize,
                        juce::Colour sourceColour, juce::Colour onColour, juce::Colour overColour,
                        juce::Colour normalColour)
    : ButtonBase (colourModeToUse), velkor::gui::DrawableButton (imageData, imageDataSize, sourceColour,
                                                                 onColour, overColour, normalColour)
{
}

IconButton::~IconButton() = default;

void IconButton::lookAndFeelUpdated()
{
    auto* palette = GUI_Base::lookAndFeel;

    if (palette == nullptr)
        return;

    switch (colourMode)
    {
    case 0:
    case 1:
    {
        const auto grey = palette->getGreyColour();
        setColours (grey, juce::Colour (0xFFFFFFFF), grey);
        break;
    }
    case 2:
    {
        // Under the mouse the accent is darkened to two thirds of each channel.
        const auto accent = palette->getAccentColour();
        // The casts drop the fraction: the default accent 0xFFFFB047 gives red 170, green 117 and
        // blue 47, with its alpha unchanged.
        constexpr auto factor = 0.6666667f;
        const juce::Colour over ((juce::uint8) ((float)accent.getRed() * factor),
                                 (juce::uint8) ((float)accent.getGreen() * factor),
                                 (juce::uint8) ((float)accent.getBlue() * factor), accent.getAlpha());
        setColours (accent, over, accent);
        break;
    }
    // Mode 3 lands here too, so its icon does not follow the palette.
    default:
        break;
    }
}

} // namespace velkor::upb
