#include "gui/GlobalLookAndFeel.h"

#include <cmath>

namespace velkor::gui
{

namespace
{
/** A pressed button: every colour channel at five sixths, truncated; alpha unchanged (what
    juce::Colour::darker (0.2f) gives). Integer arithmetic keeps channels that are multiples
    of six exact (0x60 stays 0x50), whatever precision the platform's float maths has.
*/
juce::Colour pressed (juce::Colour colour)
{
    const auto fiveSixths = [] (juce::uint8 channel) { return (juce::uint8) (channel * 5 / 6); };
    return juce::Colour (fiveSixths (colour.getRed()), fiveSixths (colour.getGreen()),
                         fiveSixths (colour.getBlue()), colour.getAlpha());
}
} // namespace

void GlobalLookAndFeel::drawTextButton (juce::Graphics& g, TextButton& button, bool mouseOver, bool down)
{
    const auto width = button.getWidth();
    const auto height = button.getHeight();
    const auto w = (float)width;
    const auto h = (float)height;
    const auto disabled = !button.isEnabled();
    const auto hasOwn = [&button] (int colourId) { return button.isColourSpecified (colourId); };
    const auto whenDown = [down] (juce::Colour c) { return down ? pressed (c) : c; };

    const auto fill = whenDown (disabled ? button.findColour (textButton_disabledColourId)
                                : mouseOver && hasOwn (textButton_hoverButtonColourId)
                                    ? button.findColour (textButton_hoverButtonColourId)
                                    : button.findColour (juce::TextButton::buttonColourId));
    g.setColour (fill);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, h * 0.5f);

    const auto outline = whenDown (mouseOver && hasOwn (textButton_hoverOutlineColourId)
                                       ? button.findColour (textButton_hoverOutlineColourId)
                                       : button.findColour (textButton_outlineColourId));
    g.setColour (outline);
    g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), h * 0.5f,
                            2.0f);

    const auto textColour = whenDown (disabled ? button.findColour (textButton_disabledTextColourId)
                                      : mouseOver && hasOwn (textButton_hoverTextColourId)
                                          ? button.findColour (textButton_hoverTextColourId)
                                          : button.findColour (juce::TextButton::textColourOnId));
    const auto text = button.getButtonText();
    auto* icon = button.getIcon();

    if (icon == nullptr)
    {
        auto font = getTextButtonFont (button, height);

        // Without hover colours of its own, a button shows the mouse by underlining its text.
        if (mouseOver && !hasOwn (textButton_hoverButtonColourId) &&
            !hasOwn (textButton_hoverOutlineColourId) && !hasOwn (textButton_hoverTextColourId))
            font.setUnderline (true);

        g.setFont (font);
        g.setColour (textColour);
        g.drawFittedText (text, 1, 1, juce::jmax (0, width - 2), juce::jmax (0, height - 2),
                          juce::Justification::centred, 1, 0.0f);
        return;
    }

    // Text left, icon right: the text zone takes four fifths of the inner width and the font
    // shrinks until text and icon fit side by side.
    const auto px = juce::roundToInt (w * 0.1f);
    const auto py = juce::roundToInt (h * 0.3f);
    const auto ip = juce::roundToInt (h * 0.1f);
    const auto innerWidth = juce::jmax (0, width - 2 * px);
    const auto textZoneWidth = 0.8f * (float)innerWidth;
    const auto iconSize =
        juce::jmax (0.0f, juce::jmin ((float)innerWidth - textZoneWidth, h) - 2.0f * (float)ip);

    auto font = getTextButtonFont (button, height);
    auto textWidth = 0.0f;

    if (px != 0)
    {
        // The factor goes 1.00, 0.99, ... counted in whole hundredths, so no rounding drift
        // decides the font height; it stops at the last hundredth at the latest.
        for (auto hundredths = 100; hundredths > 0; --hundredths)
        {
            font = getTextButtonFont (button, juce::roundToInt (h * (float)hundredths / 100.0f));
            textWidth = std::ceil (font.getStringWidthFloat (text));

            if ((int)iconSize + (int)textWidth <= innerWidth)
                break;
        }
    }

    const juce::Rectangle<float> textZone ((float)(px + py), (float)py,
                                           juce::jmax (0.0f, textZoneWidth - 2.0f * (float)py),
                                           juce::jmax (0.0f, h - 2.0f * (float)py));
    const auto textArea =
        juce::Rectangle<float> (textWidth, font.getHeight()).withCentre (textZone.getCentre());

    g.setFont (font);
    g.setColour (textColour);
    g.drawFittedText (text, textArea.getSmallestIntegerContainer(), juce::Justification::centred, 1, 1.0f);

    button.replaceIconColour (textColour);

    const auto side = 0.75f * font.getHeight();
    const auto bandHeight = juce::jmax (0.0f, h - 2.0f * (float)ip);
    const juce::Rectangle<float> iconArea ((float)(px + innerWidth) - side,
                                           (float)ip + (bandHeight - side) * 0.5f, side, side);
    icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred, 1.0f);
}

} // namespace velkor::gui
