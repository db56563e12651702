/*
 * Gives the JUCE widgets and the velkor::gui alerts and buttons one dark set of colours and draws
 * several of those widgets flat. The constructor fills in the default colours; most draw methods
 * then read them through findColour on the component, so a colour set there takes precedence over
 * the default. Popup menu items arrive without a component and read the defaults directly. Text
 * and shape sizes are mostly fractions of the component's height, so they scale with it, and the
 * fonts come from getSansFont and getDisplayFont.
 */
#include "gui/GlobalLookAndFeel.h"

namespace velkor::gui
{

namespace
{
const juce::Colour backgroundColour{0xFF1A1A1A};
const juce::Colour accentColour{0xFFFFB047};
const juce::Colour linesColour{0xFF474747};
const juce::Colour greyColour{0xFF808080};
const juce::Colour lightGreyColour{0xFFCCCCCC};
const juce::Colour darkGreyColour{0xFF333333};
const juce::Colour whiteColour{0xFFFFFFFF};
const juce::Colour blackColour{0xFF000000};
// The leading alpha byte is zero, so anything drawn in this colour leaves no mark.
const juce::Colour transparentColour{0x00000000};
} // namespace

GlobalLookAndFeel::GlobalLookAndFeel()
{
    frameColour = juce::Colour (0xFF2B2929);
    // This changes only the scheme entry. The colour ids that the base constructor has already
    // derived from the scheme keep their values, which is why the ids below are set one by one.
    getCurrentColourScheme().setUIColour (ColourScheme::widgetBackground, frameColour);

    setColour (juce::ResizableWindow::backgroundColourId, backgroundColour);
    setColour (AlertComponentBase_backgroundColour, backgroundColour);
    setColour (AlertComponentBase_outlineColour, linesColour);
    setColour (AlertComponentBase_textColour, whiteColour);
    setColour (juce::ComboBox::outlineColourId, greyColour);
    setColour (juce::ComboBox::arrowColourId, greyColour);
    setColour (juce::ListBox::outlineColourId, greyColour);
    setColour (juce::ListBox::backgroundColourId, backgroundColour);
    // brighter divides the distance to white by 1 + amount: the background's grey level 26 becomes
    // about 32 for the menu and about 78 for the highlighted item.
    setColour (juce::PopupMenu::backgroundColourId, backgroundColour.brighter (0.03f));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, backgroundColour.brighter (0.3f));
    setColour (juce::PopupMenu::textColourId, whiteColour);
    setColour (juce::PopupMenu::highlightedTextColourId, whiteColour);
    setColour (juce::PopupMenu::headerTextColourId, whiteColour);
    setColour (juce::TextButton::buttonColourId, whiteColour);
    setColour (juce::TextButton::buttonOnColourId, whiteColour);
    // Transparent by default, so no outline shows until another colour is set for this id.
    setColour (textButton_outlineColourId, transparentColour);
    setColour (textButton_disabledColourId, darkGreyColour);
    setColour (textButton_disabledTextColourId, greyColour);
    setColour (juce::TextButton::textColourOnId, blackColour);
    setColour (juce::TextButton::textColourOffId, blackColour);
    setColour (sectionTitle_textColourId, whiteColour);
    setColour (textboxComponent_textColourId, whiteColour);
    setColour (juce::ScrollBar::thumbColourId, accentColour);
    setColour (juce::ProgressBar::backgroundColourId, backgroundColour);
    setColour (juce::ProgressBar::foregroundColourId, accentColour);
    setColour (juce::TextEditor::backgroundColourId, backgroundColour);
    setColour (juce::TextEditor::outlineColourId, linesColour);
    setColour (juce::TextEditor::textColourId, whiteColour);
    setColour (juce::TextEditor::highlightColourId, linesColour);
    setColour (juce::CaretComponent::caretColourId, lightGreyColour);
}

//==============================================================================
void GlobalLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width,
                                       int height, bool isScrollbarVertical, int thumbStartPosition,
                                       int thumbSize, bool isMouseOver, bool /*isMouseDown*/)
{
    const auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x, thumbStartPosition, width, thumbSize)
                                           : juce::Rectangle<int> (thumbStartPosition, y, thumbSize, height);

    auto colour = bar.findColour (juce::ScrollBar::thumbColourId);

    if (isMouseOver)
        colour = colour.brighter (0.25f);

    g.setColour (colour);
    // Only the thumb is painted, one pixel in from each side: a thumb of 8 by 40 fills 6 by 38.
    // The clamps keep a thumb thinner than two pixels from getting a negative size.
    g.fillRect (thumb.getX() + 1, thumb.getY() + 1, juce::jmax (0, thumb.getWidth() - 2),
                juce::jmax (0, thumb.getHeight() - 2));
}

//==============================================================================
void GlobalLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& backgroundColour,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The parameter hides the file-level backgroundColour, so the fill starts from the colour
    // passed in for this button.
    auto colour = backgroundColour;

    // Pressed is tested first because JUCE reports a pressed button as highlighted too.
    // withBrightness sets the brightness outright instead of scaling it: white drops to 0.9 or
    // 0.8, while a darker fill is raised to that level.
    if (shouldDrawButtonAsDown)
        colour = colour.withBrightness (0.8f);
    else if (shouldDrawButtonAsHighlighted)
        colour = colour.withBrightness (0.9f);

    g.setColour (colour);
    // A corner size of half the height gives semicircular ends, and a square button becomes a
    // circle.
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), (float)button.getHeight() * 0.5f);
}

juce::Font GlobalLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return getSansFont().withHeight ((float)buttonHeight * 0.65f);
}

void GlobalLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));

    const auto colourId =
        button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    g.setColour (button.findColour (colourId).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // The inset applies to all four sides: a 100 by 20 button has an inset of 6, leaving 88 by 8
    // to centre the text in. The final 0 in the call below selects JUCE's default limit for
    // squeezing the text horizontally.
    const auto inset = juce::roundToInt ((float)button.getHeight() * 0.3f);
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (inset),
                      juce::Justification::centred, 1, 0.0f);
}

// The unnamed flags for enabled, highlighted and pressed are ignored, so the box looks the same in
// those states and only ticked changes the drawing.
void GlobalLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w,
                                     float h, bool ticked, bool, bool, bool)
{
    g.setColour (component.findColour (juce::ToggleButton::tickDisabledColourId));
    g.drawRect (juce::Rectangle<float> (x, y, w, h), 2.0f);

    if (ticked)
    {
        // The size asked for here has no effect on the result, because the transform below
        // stretches the tick over area. Its false argument lets width and height scale separately:
        // a 20 by 20 box gives a tick of 12 by 10.
        const auto tick = getTickShape (0.75f);
        const juce::Rectangle<float> area (x + 4.0f, y + 5.0f, juce::jmax (0.0f, w - 8.0f),
                                           juce::jmax (0.0f, h - 10.0f));
        g.setColour (component.findColour (juce::ToggleButton::tickColourId));
        g.fillPath (tick, tick.getTransformToScaleToFit (area, false));
    }
}

//==============================================================================
void GlobalLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height,
                                                  juce::TextEditor& editor)
{
    const juce::Rectangle<float> bounds (0.0f, 0.0f, (float)width, (float)height);

    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRect (bounds);
    // Being part of the background, this outline lies beneath the text and does not change with
    // keyboard focus.
    g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
    g.drawRect (bounds, 2.0f);
}

//==============================================================================
void GlobalLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                           bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                           bool hasSubMenu, const juce::String& text,
                                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                           const juce::Colour* textColour)
{
    if (isSeparator)
    {
        // Two 1-pixel lines, dark above light, inset 5 pixels at both ends.
        const auto h = juce::jmax (0, area.getHeight());
        // A height of 10 gives offset 4, so the dark line fills row 4 and the light one row 5.
        // With a height of 1 the offset is 0, the dark line takes the only row and lightHeight
        // becomes 0.
        const auto offset = juce::jmax (0, juce::jmin (h, h / 2 - 1));
        const auto darkHeight = juce::jmin (1, h - offset);
        const auto lightHeight = juce::jmin (1, h - offset - darkHeight);
        const auto x = area.getX() + 5;
        const auto lineWidth = juce::jmax (0, area.getWidth() - 10);

        g.setColour (juce::Colour (0x33000000));
        g.fillRect (x, area.getY() + offset, lineWidth, darkHeight);
        g.setColour (juce::Colour (0x66FFFFFF));
        g.fillRect (x, area.getY() + offset + darkHeight, lineWidth, lightHeight);
        return;
    }

    // An inactive item draws everything, background excepted, at 30 % opacity.
    const auto opacity = isActive ? 1.0f : 0.3f;
    // A colour supplied for the item replaces the menu's default text colour; either way an
    // inactive item's own alpha is multiplied, not overwritten.
    const auto baseTextColour =
        (textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId))
            .withMultipliedAlpha (opacity);
    auto r = area.reduced (1);

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId).withMultipliedAlpha (opacity));
    }
    else
    {
        g.setColour (baseTextColour);
    }

    auto font = getPopupMenuFont();
    // The cast drops the fraction to get a whole height: a 24-pixel item gives 16.8, so 16.
    font.setHeight ((float)(int)((float)area.getHeight() * 0.7f));
    g.setFont (font);

    // A square at the left is taken off even without an icon or tick, so the texts of equally high
    // items line up. In a 24-pixel item r is 22 high, and an inset of 9 leaves a 4 by 4 area for
    // the mark.
    auto iconArea = r.removeFromLeft (juce::jmin (r.getWidth(), r.getHeight()))
                        .reduced (juce::roundToInt ((float)r.getHeight() / 2.5f));

    // An icon takes precedence over the tick mark, and it may be shrunk to fit but is never
    // enlarged.
    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea.toFloat(),
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
    }
    else if (isTicked)
    {
        g.setColour (juce::Colour (0xFFFFFFFF).withMultipliedAlpha (opacity));
        g.fillEllipse (iconArea.toFloat());
    }

    if (hasSubMenu)
    {
        // The size comes from the menu font at its default height, not from the row, so arrows
        // match across rows of different heights. With arrowSize 10, ten pixels are cut from the
        // right and a triangle 6 wide and 10 high starts at the new edge, inside the cut strip.
        const auto arrowSize = getPopupMenuFont().getAscent() * 0.6f;
        r.removeFromRight (juce::jmin (r.getWidth(), (int)arrowSize));

        const auto x = (float)r.getRight();
        const auto centreY = (float)r.getY() + (float)r.getHeight() / 2.0f;

        juce::Path arrow;
        arrow.addTriangle (x, centreY - arrowSize / 2.0f, x, centreY + arrowSize / 2.0f, x + 0.6f * arrowSize,
                           centreY);
        g.fillPath (arrow);
    }

    r.removeFromRight (juce::jmin (r.getWidth(), 3));

    // The tick may have left white as the current colour, so the text colour is set again; the
    // shortcut text uses it too.
    g.setColour (baseTextColour);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1, 0.0f);

    if (shortcutKeyText.isNotEmpty())
    {
        // A copy is scaled, leaving font as it was: 16-pixel item text gets a 12-pixel shortcut,
        // right-aligned in the same rectangle.
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font GlobalLookAndFeel::getPopupMenuFont()
{
    return getSansFont();
}

//==============================================================================
void GlobalLookAndFeel::drawComboBox (juce::Graphics& g, int, int height, bool, int, int, int, int,
                                      juce::ComboBox& box)
{
    const auto boxWidth = (float)box.getWidth();
    const auto boxHeight = (float)box.getHeight();
    const auto h = (float)height;

    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRect (box.getLocalBounds().toFloat(), 2.0f);

    // For a 100 by 20 box with height 20, x0 is 100 - 16 - 3 = 81, top is 7 and m is 6. The arrow
    // then runs from x = 81 to 90 and points down from y = 7 to 13.
    const auto x0 = boxWidth - juce::jmin (boxWidth, 0.8f * h) - 0.15f * h;
    const auto top = 0.35f * h;
    const auto m = juce::jmax (0.0f, boxHeight - 0.7f * h);

    juce::Path arrow;
    arrow.addTriangle (x0, top, x0 + 1.5f * m, top, x0 + 0.75f * m, top + m);

    // withAlpha replaces the colour's own alpha; 51 of 255 draws a disabled box's arrow at 20 %
    // opacity.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId)
                     .withAlpha ((juce::uint8) (box.isEnabled() ? 255 : 51)));
    g.fillPath (arrow);
}

juce::Font GlobalLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return getSansFont().withHeight ((float)box.getHeight());
}

void GlobalLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // A 200 by 20 box gets margins of 3 and 1, so its label is 194 by 18.
    const auto px = juce::roundToInt ((float)box.getWidth() * 0.015f);
    const auto py = juce::roundToInt ((float)box.getHeight() * 0.05f);

    label.setBounds (px, py, juce::jmax (0, box.getWidth() - 2 * px),
                     juce::jmax (0, box.getHeight() - 2 * py));
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
juce::Font GlobalLookAndFeel::getLabelFont (juce::Label& label)
{
    // The search climbs through all ancestors, so a label anywhere inside a combo box gets the
    // same font that positionComboBoxText sets.
    for (auto* parent = label.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (auto* box = dynamic_cast<juce::ComboBox*> (parent))
            return getComboBoxFont (*box);

    // The label's own font is not consulted; a label 30 pixels high gets 12-pixel text whatever
    // was passed to its setFont.
    return getDisplayFont().withHeight ((float)label.getHeight() * 0.4f);
}

//==============================================================================
void GlobalLookAndFeel::drawResizableWindowBorder (juce::Graphics& g, int, int, const juce::BorderSize<int>&,
                                                   juce::ResizableWindow&)
{
    g.setColour (frameColour);
    // This fills the whole clip region, not just the border strip, so it also covers any window
    // background painted earlier.
    g.fillAll();
}

//==============================================================================
void GlobalLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                         double progress, const juce::String& textToShow)
{
    // A square bar is left to JUCE's own drawing, which shows it as a circular indicator.
    if (width == height)
    {
        juce::LookAndFeel_V4::drawProgressBar (g, bar, width, height, progress, textToShow);
        return;
    }

    const auto w = (float)width;
    const auto h = (float)height;
    const auto b = h * 0.05f;
    const auto foreground = bar.findColour (juce::ProgressBar::foregroundColourId);

    g.setColour (bar.findColour (juce::ProgressBar::backgroundColourId));
    g.fillRect (bar.getLocalBounds());

    g.setColour (foreground);
    g.drawRect (
        juce::Rectangle<float> (b, b, juce::jmax (0.0f, w - 2.0f * b), juce::jmax (0.0f, h - 2.0f * b)), b);
    // For a 200 by 20 bar b is 1, so half progress fills 98 pixels from x = 1 and full progress
    // fills 198, the width of the frame. A negative progress, JUCE's sign for work of unknown
    // length, is clamped to an empty bar.
    g.fillRect (juce::Rectangle<float> (b, b, juce::jmax (0.0f, (float)progress * w - 2.0f * b),
                                        juce::jmax (0.0f, h - 2.0f * b)));

    if (textToShow.isNotEmpty())
    {
        g.setColour (juce::Colour (0xFFFFFFFF));
        g.setFont (getSansFont().withHeight (h * 0.6f));
        g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}

} // namespace velkor::gui
