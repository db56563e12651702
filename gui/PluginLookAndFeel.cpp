/*
 * Styles JUCE components and plug-in buttons from one set of virtual palette, height and scale
 * values. Construction copies the palette into JUCE's colour ids, while the button and rotary
 * slider drawing asks the palette afresh on each call. For a text button, drawButtonBackground()
 * leads to drawButtonFrame() and drawButtonText() to getButtonColour(). Those two choose
 * separately by the same toggle query, active state and colour mode, so a new or changed mode has
 * to be handled in both.
 */
#include "gui/PluginLookAndFeel.h"

namespace velkor::upb
{

LookAndFeel::LookAndFeel()
{
    // During construction a virtual call reaches this class's version and this class's palette,
    // not a subclass's overrides. A subclass with its own colours must call applyColourScheme()
    // again from its own constructor for them to reach the colour ids.
    applyColourScheme();
}

// The ids hold copies of the palette values, so a palette that changes later shows in them only
// after another call.
void LookAndFeel::applyColourScheme()
{
    const juce::Colour transparentWhite (0x00FFFFFF);
    const juce::Colour transparentBlack (0x00000000);

    setColour (juce::ListBox::textColourId, getTextColour());
    setColour (juce::ListBox::outlineColourId, getMidGreyColour());
    setColour (juce::ListBox::backgroundColourId, transparentWhite);
    setColour (juce::Label::textColourId, getTextColour());
    setColour (juce::Label::outlineColourId, getDarkGreyColour());
    setColour (juce::TextButton::textColourOnId, getTextColour());
    setColour (juce::TextButton::textColourOffId, getMidGreyColour());
    setColour (juce::ScrollBar::thumbColourId, getAccentColour());
    setColour (juce::ScrollBar::backgroundColourId, getBackgroundColour());
    setColour (juce::ResizableWindow::backgroundColourId, getBackgroundColour());
    setColour (juce::TextEditor::backgroundColourId, getMidGreyColour());
    setColour (juce::TextEditor::textColourId, getTextColour());
    setColour (juce::PopupMenu::backgroundColourId, getBackgroundColour());
    setColour (juce::PopupMenu::highlightedBackgroundColourId, getDarkGreyColour());
    setColour (juce::PopupMenu::textColourId, getTextColour());
    setColour (juce::PopupMenu::highlightedTextColourId, getTextColour());
    setColour (juce::PopupMenu::headerTextColourId, getTextColour());
    setColour (juce::Slider::textBoxOutlineColourId, transparentWhite);
    setColour (juce::ProgressBar::backgroundColourId, getBackgroundColour());
    setColour (juce::ProgressBar::foregroundColourId, getAccentColour());
    setColour (juce::CaretComponent::caretColourId, getAccentColour());
    setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, getDarkGreyColour());
    setColour (juce::DirectoryContentsDisplayComponent::textColourId, getTextColour());
    setColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId, getTextColour());
    setColour (juce::DrawableButton::backgroundOnColourId, transparentBlack);
    setColour (juce::DrawableButton::backgroundColourId, transparentBlack);
}

//==============================================================================
juce::Font LookAndFeel::getBodyFont()
{
    return velkor::gui::getSansFont().withHeight (getBodyTextHeight() * scale);
}

juce::Font LookAndFeel::getBoldBodyFont()
{
    return getBodyFont().boldened();
}

juce::Font LookAndFeel::getTitleFont()
{
    return velkor::gui::getDisplayFont().withHeight (getTitleTextHeight() * scale);
}

int LookAndFeel::getRowHeight()
{
    // With the defaults this is 30 * 1.4 * 1 = 42 pixels.
    return juce::roundToInt (getBodyTextHeight() * 1.4f * scale);
}

//==============================================================================
std::unique_ptr<juce::FocusOutline> LookAndFeel::createFocusOutlineForComponent (juce::Component& c)
{
    struct WindowProperties : public juce::FocusOutline::OutlineWindowProperties
    {
        explicit WindowProperties (bool frameWholeComponent) : wholeFrame (frameWholeComponent) {}

        juce::Rectangle<int> getOutlineBounds (juce::Component& target) override
        {
            return target.getScreenBounds();
        }

        void drawOutline (juce::Graphics& g, int width, int height) override
        {
            g.setColour (juce::Colours::white);

            // The subtraction of 4 leaves the 2-pixel inset on both sides, and the clamp keeps a
            // target smaller than 4 pixels from giving a negative size.
            if (wholeFrame)
                g.drawRect (juce::Rectangle<float> (2.0f, 2.0f, (float)juce::jmax (0, width - 4),
                                                    (float)juce::jmax (0, height - 4)),
                            2.0f);
            else
                g.drawLine (0.0f, 0.0f, (float)width, 0.0f, 5.0f);
        }

        bool wholeFrame;
    };

    // A text bar is framed all round; any other component gets a bar along its top edge.
    return std::make_unique<juce::FocusOutline> (
        std::make_unique<WindowProperties> (c.getName() == "textbar"));
}

//==============================================================================
void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // This casts sideways, so it succeeds only for a class that derives from both juce::Button and
    // ButtonBase. The background colour passed in is ignored; the frame's colours come from the
    // palette.
    if (auto* base = dynamic_cast<ButtonBase*> (&button))
        drawButtonFrame (g, base, button.getLocalBounds().toFloat(), shouldDrawButtonAsHighlighted,
                         shouldDrawButtonAsDown);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // The cap is applied after rounding and scaling. For a button 40 high and buttonHeight 40,
    // scale 1 gives 32, while scale 2 gives 64 and is cut to 40.
    const auto height =
        juce::jmin ((float)button.getHeight(), (float)juce::roundToInt ((float)buttonHeight * 0.8f) * scale);
    return getTitleFont().withHeight (height);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                  bool shouldDrawButtonAsHighlighted, bool)
{
    const auto text = button.getButtonText();

    if (text.isEmpty())
        return;

    // A text wider than about two thirds of the button is drawn at a proportionally smaller size.
    const auto h = juce::roundToInt ((float)button.getHeight() * 0.7f);
    auto measuringFont = getTextButtonFont (button, h);
    measuringFont.setHorizontalScale (1.0f);
    const auto textWidth = (int)std::ceil (measuringFont.getStringWidthFloat (text));
    const auto target = juce::roundToInt ((float)button.getWidth() * 0.65f);

    // For a 200 by 40 button h is 28 and target 130. A text measuring 260 is asked for at 28 * 130
    // / 260 = 14, which makes the font 11 high instead of 22. The division is reached only when
    // textWidth exceeds target, so it cannot divide by zero.
    const auto font = textWidth > target
                          ? getTextButtonFont (button, (int)((float)h * (float)target / (float)textWidth))
                          : getTextButtonFont (button, h);

    g.setFont (font);
    // A button that is not a ButtonBase gives null here, which getButtonColour() answers with
    // white.
    g.setColour (getButtonColour (dynamic_cast<ButtonBase*> (&button), shouldDrawButtonAsHighlighted));
    g.drawFittedText (text, 0, 0, button.getWidth(), (int)((float)button.getHeight() * 0.95f),
                      juce::Justification::centred, 2, 0.0f);
}

void LookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return getBodyFont();
}

void LookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Filled before the editing check, so the label keeps its background while its editor is open.
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While the label is being edited its editor shows the text.
    if (label.isBeingEdited())
        return;

    const auto font = getLabelFont (label);
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;

    g.setFont (font);
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    // Allows as many lines as fit the height: an area 65 high with a 30-high font gets 2. The
    // lower bound of 1 still draws text in an area lower than the font.
    g.drawFittedText (label.getText(), area, label.getJustificationType(),
                      juce::jmax (1, (int)((float)area.getHeight() / font.getHeight())),
                      label.getMinimumHorizontalScale());
}

juce::Font LookAndFeel::getLabelFont (juce::Label&)
{
    return getBodyFont();
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                    float sliderPosProportional, float, float, juce::Slider&)
{
    const auto centreX = (float)(x + width / 2);
    const auto centreY = (float)(y + height / 2);
    // The 12 pixels leave room for the stroke, which is centred on the arc. At 100 by 100 the
    // radius is 38 and the stroke 6.5 wide, so it reaches 41.25 of the 50 available. The clamp
    // gives a tiny slider a radius of zero, not a negative one.
    const auto radiusX = (float)juce::jmax (0, width / 2 - 12);
    const auto radiusY = (float)juce::jmax (0, height / 2 - 12);
    const auto startAngle = juce::degreesToRadians (-135.0f);
    const auto endAngle = juce::degreesToRadians (135.0f);
    // Angles run clockwise from the top: position 0 gives -135 degrees, 0.5 points straight up and
    // 1 gives +135. The slider's own start and end angles are ignored, so this range must match
    // startAngle and endAngle.
    const auto valueAngle = juce::degreesToRadians (sliderPosProportional * 270.0f - 135.0f);
    const juce::PathStrokeType stroke ((float)height * 0.065f, juce::PathStrokeType::curved,
                                       juce::PathStrokeType::butt);

    juce::Path track;
    track.addCentredArc (centreX, centreY, radiusX, radiusY, 0.0f, startAngle, endAngle, true);
    g.setColour (getDarkGreyColour());
    g.strokePath (track, stroke);

    // Stroked after the track so that it covers the part already passed.
    juce::Path value;
    value.addCentredArc (centreX, centreY, radiusX, radiusY, 0.0f, startAngle, valueAngle, true);
    g.setColour (getAccentColour());
    g.strokePath (value, stroke);
}

//==============================================================================
juce::Colour LookAndFeel::getButtonColour (ButtonBase* button, bool mouseOver)
{
    const juce::Colour white (0xFFFFFFFF);

    if (button == nullptr)
        return white;

    // The toggle query comes first, so the colour mode has no effect on such a button.
    if (button->usesToggleColours())
        return mouseOver || button->isActive() ? white : getMidGreyColour();

    switch (button->colourMode)
    {
    case 0:
        // Brightening lifts the default grey from 0x80 to about 0xAA per channel.
        return mouseOver ? white : getGreyColour().brighter (0.5f);
    case 1:
        return white;
    case 2:
        // Black under the mouse, because drawButtonFrame() then fills the frame with the accent
        // and accent-coloured text would vanish on it.
        return mouseOver ? juce::Colour (0xFF000000) : getAccentColour();
    case 3:
        return button->isActive() ? white : getGreyColour().brighter (0.5f);
    default:
        // An unknown mode gives a fully transparent colour, in step with drawButtonFrame(), which
        // draws nothing for it.
        return {};
    }
}

void LookAndFeel::drawButtonFrame (juce::Graphics& g, ButtonBase* button, juce::Rectangle<float> bounds,
                                   bool highlighted, bool down)
{
    if (button == nullptr)
        return;

    const juce::Rectangle<float> frame (bounds.getX() + 3.0f, bounds.getY() + 3.0f,
                                        juce::jmax (0.0f, bounds.getWidth() - 6.0f),
                                        juce::jmax (0.0f, bounds.getHeight() - 6.0f));
    // The corner comes from the full height, not the inset one. Bounds 40 high give a corner of 20
    // on a frame 34 high; JUCE limits it to half the frame, 17, so the ends stay round.
    const auto corner = getCornerSize ((int)bounds.getHeight());
    const auto active = highlighted || down;

    const auto outline = [&] (juce::Colour colour)
    {
        g.setColour (colour);
        g.drawRoundedRectangle (frame, corner, 2.0f);
    };

    const auto greyFrame = [&] { outline (active ? getGreyColour() : getMidGreyColour()); };

    if (button->usesToggleColours())
    {
        // The active state wins over the mouse: an active toggle keeps its accent outline whether
        // or not it is hovered or pressed.
        outline (button->isActive() ? getAccentColour() : active ? getGreyColour() : getMidGreyColour());
        return;
    }

    switch (button->colourMode)
    {
    case 0:
        greyFrame();
        break;
    case 1:
        outline (active ? getAccentColour() : getMidGreyColour());
        break;
    case 2:
        g.setColour (getAccentColour());

        if (active)
            g.fillRoundedRectangle (frame, corner);
        else
            g.drawRoundedRectangle (frame, corner, 2.0f);

        break;
    case 3:
        if (button->isActive())
            outline (active ? getAccentColour() : getMidGreyColour());
        else
            greyFrame();

        break;
    default:
        break;
    }
}

} // namespace velkor::upb
