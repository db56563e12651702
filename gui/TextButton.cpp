/*
 * Holds a button's icon together with the colour that icon has now, and leaves the painting to the
 * look-and-feel.
 */
#include "gui/TextButton.h"

namespace velkor::gui
{

TextButton::TextButton (const juce::String& buttonText, std::unique_ptr<juce::Drawable> iconToUse)
    : icon (std::move (iconToUse))
{
    setButtonText (buttonText);
}

TextButton::~TextButton() = default;

void TextButton::setIcon (std::unique_ptr<juce::Drawable> newIcon)
{
    icon = std::move (newIcon);
    // A new icon's artwork is in the icon colour again, whatever the old one was recoloured to.
    currentIconColour = iconColour;
    repaint();
}

bool TextButton::replaceIconColour (juce::Colour newColour)
{
    if (icon == nullptr)
        return false;

    // The replacement searches for the old colour, so it must be given the one set by the last
    // successful change. After black to white, the next call has to look for white, as looking for
    // black would miss that artwork.
    const auto changed = icon->replaceColour (currentIconColour, newColour);

    if (changed)
        currentIconColour = newColour;

    return changed;
}

void TextButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                              bool shouldDrawButtonAsDown)
{
    if (auto* methods = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
        methods->drawTextButton (g, *this, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

} // namespace velkor::gui
