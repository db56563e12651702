#pragma once

#include "gui/DrawableButton.h"
#include "gui/GuiBase.h"

namespace velkor::upb
{

/**
    A plug-in icon button: a velkor::gui::DrawableButton whose icon takes its colours from the
    palette of the velkor::upb::LookAndFeel it is attached to, according to its colour mode.

    Attach it with attach (&lookAndFeel, &button) where button is this object; the colours are set
    then and again whenever lookAndFeelUpdated() runs.
*/
class IconButton : public ButtonBase, public velkor::gui::DrawableButton
{
public:
    /** Creates the button from the icon data (see velkor::gui::DrawableButton) with the given
        colour mode.
    */
    IconButton (int colourModeToUse, const void* imageData, size_t imageDataSize, juce::Colour sourceColour,
                juce::Colour onColour, juce::Colour overColour, juce::Colour normalColour);
    ~IconButton() override;

    /** Recolours the icon from the palette: modes 0 and 1 grey, white under the mouse; mode 2 the
        accent, two thirds of it under the mouse; other modes keep their colours.
    */
    void lookAndFeelUpdated() override;
};

} // namespace velkor::upb
