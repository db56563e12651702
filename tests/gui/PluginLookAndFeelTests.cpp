/*
 * Checks the plug-in look-and-feel: its colours, sizes and fonts, and how it draws buttons,
 * labels, text editors and rotary sliders. PluginButton feeds it a colour mode and the answers to
 * two queries, from which getButtonColour picks the text colour and drawButtonBackground the
 * frame. The fixture's look-and-feel adds the embedded typefaces, so text can be checked by
 * counting pixels. Drawing goes straight through the look-and-feel's methods into images, with
 * highlight and press passed as arguments and not taken from a real mouse.
 */
#include "GuiTestSupport.h"

#include "gui/GuiBase.h"
#include "gui/PluginLookAndFeel.h"

#include <gtest/gtest.h>

using velkor::upb::ButtonBase;

namespace
{
// Palette colours that the tables below expect in many places. midGrey is the darker of the two
// greys, so a mix-up between them shows.
constexpr juce::uint32 accent = 0xFFFFB047;
constexpr juce::uint32 grey = 0xFF808080;
constexpr juce::uint32 midGrey = 0xFF666666;
constexpr juce::uint32 white = 0xFFFFFFFF;

/** A plug-in text button whose two queries a test can set. */
struct PluginButton : public juce::TextButton, public ButtonBase
{
    // The defaults, active and without toggle colours, leave the choice of colour to the mode.
    explicit PluginButton (int mode, bool activeState = true, bool toggleColours = false)
        : ButtonBase (mode), active (activeState), toggle (toggleColours)
    {
        // The same size as the images the button tests paint into, so positions in the image are
        // positions in the button.
        setSize (100, 40);
    }

    // The look-and-feel asks these two through the button's base class, so a test steers the
    // drawing by setting the fields.
    bool isActive() const override { return active; }
    bool usesToggleColours() const override { return toggle; }

    bool active, toggle;
};

/** The look-and-feel with the embedded typefaces, so text renders the same everywhere. */
struct EmbeddedFontsPluginLookAndFeel : public velkor::upb::LookAndFeel
{
    // "Funnel Display" gets the display face; a font of any other name falls through to the sans
    // face.
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override
    {
        return font.getTypefaceName().contains ("Display") ? fonts.display : fonts.sans;
    }

    // A look-and-feel in its own right, used here just to own the two loaded typefaces.
    guitest::EmbeddedFontsLookAndFeel fonts;
};

using guitest::paintImage;

using PluginLookAndFeelTest = testsupport::LookAndFeelTest<EmbeddedFontsPluginLookAndFeel>;
} // namespace

TEST_F (PluginLookAndFeelTest, ColourSchemeComesFromThePalette)
{
    struct Case
    {
        int id;
        juce::uint32 argb;
    };

    // The comparison covers all four channels, so 0x00FFFFFF and 0x00000000 are different results
    // although both are fully transparent.
    const Case cases[] = {
        {juce::ListBox::textColourId, white},
        {juce::ListBox::outlineColourId, midGrey},
        {juce::ListBox::backgroundColourId, 0x00FFFFFF},
        {juce::Label::textColourId, white},
        {juce::Label::outlineColourId, 0xFF333333},
        {juce::TextButton::textColourOnId, white},
        {juce::TextButton::textColourOffId, midGrey},
        {juce::ScrollBar::thumbColourId, accent},
        {juce::ScrollBar::backgroundColourId, 0xFF1A1A1A},
        {juce::ResizableWindow::backgroundColourId, 0xFF1A1A1A},
        {juce::TextEditor::backgroundColourId, midGrey},
        {juce::TextEditor::textColourId, white},
        {juce::PopupMenu::backgroundColourId, 0xFF1A1A1A},
        {juce::PopupMenu::highlightedBackgroundColourId, 0xFF333333},
        {juce::PopupMenu::textColourId, white},
        {juce::PopupMenu::highlightedTextColourId, white},
        {juce::PopupMenu::headerTextColourId, white},
        {juce::Slider::textBoxOutlineColourId, 0x00FFFFFF},
        {juce::ProgressBar::backgroundColourId, 0xFF1A1A1A},
        {juce::ProgressBar::foregroundColourId, accent},
        {juce::CaretComponent::caretColourId, accent},
        {juce::DirectoryContentsDisplayComponent::highlightColourId, 0xFF333333},
        {juce::DirectoryContentsDisplayComponent::textColourId, white},
        {juce::DirectoryContentsDisplayComponent::highlightedTextColourId, white},
        {juce::DrawableButton::backgroundOnColourId, 0x00000000},
        {juce::DrawableButton::backgroundColourId, 0x00000000},
        // Left as GlobalLookAndFeel set them.
        {juce::TextButton::buttonColourId, white},
        {velkor::gui::textButton_disabledColourId, 0xFF333333},
    };

    for (const auto& c : cases)
        EXPECT_EQ (lookAndFeel.findColour (c.id).getARGB(), c.argb) << "colour id 0x" << std::hex << c.id;
}

TEST_F (PluginLookAndFeelTest, PaletteMetricsAndFonts)
{
    EXPECT_EQ (lookAndFeel.getAccentColour().getARGB(), accent);
    EXPECT_EQ (lookAndFeel.getBackgroundColour().getARGB(), 0xFF1A1A1Au);
    EXPECT_EQ (lookAndFeel.getDarkGreyColour().getARGB(), 0xFF333333u);
    EXPECT_EQ (lookAndFeel.getMidGreyColour().getARGB(), midGrey);
    EXPECT_EQ (lookAndFeel.getGreyColour().getARGB(), grey);
    EXPECT_EQ (lookAndFeel.getTextColour().getARGB(), white);
    EXPECT_FLOAT_EQ (lookAndFeel.labelRatio, 0.09f);
    // The sizes from here on are at the starting scale; the end of the test doubles it.
    EXPECT_EQ (lookAndFeel.getRowHeight(), 42);
    // The corner size is half the height passed in, which makes the ends round.
    EXPECT_FLOAT_EQ (lookAndFeel.getCornerSize (30), 15.0f);
    EXPECT_FLOAT_EQ (lookAndFeel.getPartSpacing(), 15.0f);

    EXPECT_EQ (lookAndFeel.getBodyFont().getTypefaceName(), "Funnel Sans");
    EXPECT_FLOAT_EQ (lookAndFeel.getBodyFont().getHeight(), 30.0f);
    EXPECT_TRUE (lookAndFeel.getBoldBodyFont().isBold());
    EXPECT_EQ (lookAndFeel.getTitleFont().getTypefaceName(), "Funnel Display");
    EXPECT_FLOAT_EQ (lookAndFeel.getTitleFont().getHeight(), 40.0f);

    juce::Label label;
    // The height of 200 is there to be ignored: the global rule of 40 % would give 80, but labels
    // here use the body size of 30.
    label.setSize (10, 200);
    EXPECT_FLOAT_EQ (lookAndFeel.getLabelFont (label).getHeight(), 30.0f);
    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 30.0f);

    // Text button fonts: the title font at roundToInt (0.8 * requested) * scale, at most the
    // button's own height.
    juce::TextButton button;
    // roundToInt (0.8 * 40) = 32 is more than the button's height of 20, so 20 wins. At height 100
    // the limit is out of the way and 32 comes through.
    button.setSize (100, 20);
    EXPECT_EQ (lookAndFeel.getTextButtonFont (button, 40).getTypefaceName(), "Funnel Display");
    EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, 40).getHeight(), 20.0f);
    button.setSize (100, 100);
    EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, 40).getHeight(), 32.0f);

    // The scale is a plain field that is read on each query, so the new sizes apply at once. The
    // button font becomes 32 * 2 = 64, still below the limit of 100.
    lookAndFeel.scale = 2.0f;
    EXPECT_EQ (lookAndFeel.getRowHeight(), 84);
    EXPECT_FLOAT_EQ (lookAndFeel.getBodyFont().getHeight(), 60.0f);
    EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, 40).getHeight(), 64.0f);
}

TEST_F (PluginLookAndFeelTest, ASubclassPaletteRecolours)
{
    struct Green : public velkor::upb::LookAndFeel
    {
        juce::Colour getAccentColour() const override { return juce::Colour (0xFF30C060); }
    } green;

    // While a base class is being constructed, a virtual call does not reach the subclass's
    // override. A subclass with its own palette therefore has to apply the scheme again once it is
    // built.
    green.applyColourScheme();
    EXPECT_EQ (green.findColour (juce::ScrollBar::thumbColourId).getARGB(), 0xFF30C060u);
    EXPECT_EQ (green.findColour (juce::CaretComponent::caretColourId).getARGB(), 0xFF30C060u);
}

TEST_F (PluginLookAndFeelTest, ButtonColourByQueriesAndColourMode)
{
    struct Case
    {
        const char* what;
        int mode;
        bool active, toggle;
        // The colours expected without and with the mouse over the button.
        juce::uint32 away, over;
    };

    // Grey brightened by 0.5: 0x80 -> (int) (255 - 127 * 2 / 3) = 0xAA.
    const Case cases[] = {
        {"mode 0", 0, true, false, 0xFFAAAAAA, white},
        {"mode 1", 1, true, false, white, white},
        {"mode 2", 2, true, false, accent, 0xFF000000},
        {"mode 3, active", 3, true, false, white, white},
        {"mode 3, inactive", 3, false, false, 0xFFAAAAAA, 0xFFAAAAAA},
        {"toggle colours, active", 2, true, true, white, white},
        {"toggle colours, inactive", 2, false, true, midGrey, white},
        {"unknown mode", 9, true, false, 0x00000000, 0x00000000},
    };

    // Toggle colours come before the mode: both of those rows use mode 2, yet neither gives the
    // accent. In mode 3 an inactive button looks the same with and without the mouse, and an
    // unknown mode gives a transparent colour.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PluginButton button (c.mode, c.active, c.toggle);
        EXPECT_EQ (lookAndFeel.getButtonColour (&button, false).getARGB(), c.away);
        EXPECT_EQ (lookAndFeel.getButtonColour (&button, true).getARGB(), c.over);
    }

    // Without a button to ask, the result is the white text colour.
    EXPECT_EQ (lookAndFeel.getButtonColour (nullptr, false).getARGB(), white);
}

TEST_F (PluginLookAndFeelTest, ButtonFrameByQueriesAndColourMode)
{
    struct Case
    {
        const char* what;
        int mode;
        // highlighted and down are handed to the drawing call; active and toggle are answered by
        // the button.
        bool active, toggle, highlighted, down;
        // edge is the colour on the frame line, inside the one at the button's centre, where 0
        // means unfilled. Mode 2 when highlighted is the one case with a fill, and its text turns
        // black over it in the table above.
        juce::uint32 edge, inside;
    };

    // 100 x 40: the frame is (3, 3, 94, 34) with corner size 20, a 2-pixel line over y 2 .. 4.
    const Case cases[] = {
        {"mode 0", 0, true, false, false, false, midGrey, 0},
        {"mode 0, highlighted", 0, true, false, true, false, grey, 0},
        {"mode 0, down", 0, true, false, false, true, grey, 0},
        {"mode 1", 1, true, false, false, false, midGrey, 0},
        {"mode 1, highlighted", 1, true, false, true, false, accent, 0},
        {"mode 2", 2, true, false, false, false, accent, 0},
        {"mode 2, highlighted: filled", 2, true, false, true, false, accent, accent},
        {"mode 3, active", 3, true, false, false, false, midGrey, 0},
        {"mode 3, active, down", 3, true, false, false, true, accent, 0},
        {"mode 3, inactive, down", 3, false, false, false, true, grey, 0},
        {"toggle colours, active", 0, true, true, false, false, accent, 0},
        {"toggle colours, inactive, highlighted", 0, false, true, true, false, grey, 0},
        {"toggle colours, inactive", 0, false, true, false, false, midGrey, 0},
        {"unknown mode", 9, true, false, true, true, 0, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PluginButton button (c.mode, c.active, c.toggle);
        // The red passed as background colour turns up in no expected value: the frame colour
        // comes from the button's mode and queries alone.
        const auto image = paintImage (
            100, 40,
            [&] (juce::Graphics& g)
            { lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, c.highlighted, c.down); });
        // Pixel row 3 runs from y = 3 to 4 and lies fully under the line, so it has the exact
        // colour without antialiasing. Row 0 is outside the frame and must stay clear.
        EXPECT_EQ (guitest::argbAt (image, 50, 3), c.edge);
        EXPECT_EQ (guitest::argbAt (image, 50, 20), c.inside);
        EXPECT_EQ (guitest::argbAt (image, 50, 0), 0x00000000u);
    }

    // Buttons that are not plug-in buttons get nothing.
    juce::TextButton plain;
    plain.setSize (100, 40);
    const auto image =
        paintImage (100, 40,
                    [&] (juce::Graphics& g)
                    { lookAndFeel.drawButtonBackground (g, plain, juce::Colours::red, true, true); });
    // Highlighted and down are both set, the states most likely to draw something, and all 100 *
    // 40 pixels are still empty.
    EXPECT_EQ (guitest::countPixels (image, 0x00000000u), 4000);
}

TEST_F (PluginLookAndFeelTest, ButtonTextTakesTheButtonColour)
{
    // Mode 2 has the accent as its text colour and black under the mouse, so the two drawings
    // cannot be confused.
    PluginButton button (2);
    button.setButtonText ("Go");

    const auto draw = [&] (bool over)
    {
        return paintImage (100, 40,
                           [&] (juce::Graphics& g) { lookAndFeel.drawButtonText (g, button, over, false); });
    };

    EXPECT_GT (guitest::countPixels (draw (false), accent), 5);
    // Opaque black differs from the transparent ground in its alpha, so the untouched pixels are
    // not counted.
    EXPECT_GT (guitest::countPixels (draw (true), 0xFF000000u), 5);

    // A caption far wider than the button is drawn smaller: it still shows, inside the button.
    button.setButtonText ("A caption far too wide for this button");
    const auto wide = draw (false);
    // Anything not fully transparent counts here, faint edges included, because small text may
    // have few pixels in the exact accent.
    EXPECT_LT (guitest::countPixels (wide, 0x00000000u), 4000 - 50);

    button.setButtonText ({});
    // An empty caption must leave the image untouched.
    EXPECT_EQ (guitest::countPixels (draw (false), 0x00000000u), 4000);
}

TEST_F (PluginLookAndFeelTest, TextEditorsHaveNoOutlineAndLabelsAreFlat)
{
    juce::TextEditor editor;
    editor.setSize (100, 30);
    const auto outline = paintImage (
        100, 30, [&] (juce::Graphics& g) { lookAndFeel.drawTextEditorOutline (g, 100, 30, editor); });
    // The outline method draws nothing: all 100 * 30 pixels stay clear.
    EXPECT_EQ (guitest::countPixels (outline, 0x00000000u), 3000);

    juce::Label label ({}, "Label");
    label.setSize (200, 50);
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0xFF204060));
    const auto filled = paintImage (200, 50, [&] (juce::Graphics& g) { lookAndFeel.drawLabel (g, label); });
    // Two opposite corners have the background colour, so the fill is square and reaches the
    // edges.
    EXPECT_EQ (guitest::argbAt (filled, 0, 0), 0xFF204060u);
    EXPECT_EQ (guitest::argbAt (filled, 199, 49), 0xFF204060u);
    EXPECT_GT (guitest::countPixels (filled, white), 5);

    // Disabled: the text at half alpha.
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    // The background was made transparent first; an opaque one would put the highest alpha at 255
    // and hide the text's own.
    label.setEnabled (false);
    const auto disabled = paintImage (200, 50, [&] (juce::Graphics& g) { lookAndFeel.drawLabel (g, label); });
    auto highest = 0;

    for (auto y = 0; y < 50; ++y)
        for (auto x = 0; x < 200; ++x)
            highest = juce::jmax (highest, (int)disabled.getPixelAt (x, y).getAlpha());

    // Half alpha is about 0x80 at most, and anything above 0x60 proves that the text was drawn.
    EXPECT_GT (highest, 0x60);
    EXPECT_LE (highest, 0x80);
}

TEST_F (PluginLookAndFeelTest, RotarySliderIsATrackAndAValueArc)
{
    juce::Slider slider;

    const auto draw = [&] (float position)
    {
        return paintImage (100, 100,
                           [&] (juce::Graphics& g) {
                               // The start and end angles passed in, 0 and 1, have no effect on
                               // the expected arc, which keeps its own range of -135 to +135
                               // degrees.
                               lookAndFeel.drawRotarySlider (g, 0, 0, 100, 100, position, 0.0f, 1.0f, slider);
                           });
    };

    // Centre (50, 50), radius 38, stroke 6.5: the arc runs clockwise from -135 to +135 degrees
    // (0 at twelve o'clock), the value from -135 to position * 270 - 135.
    const auto half = draw (0.5f);
    // The probes sit on the radius, at 50 - 38 = 12 and 50 + 38 = 88. At 0.5 the value ends at 0.5
    // * 270 - 135 = 0 degrees, twelve o'clock: it has passed nine o'clock at -90 but not reached
    // three o'clock at +90.
    EXPECT_EQ (guitest::argbAt (half, 12, 50), accent);      // nine o'clock
    EXPECT_EQ (guitest::argbAt (half, 88, 50), 0xFF333333u); // three o'clock
    EXPECT_EQ (guitest::argbAt (half, 50, 88), 0x00000000u); // the gap at six o'clock
    EXPECT_EQ (guitest::argbAt (half, 50, 50), 0x00000000u);

    const auto full = draw (1.0f);
    // At 1.0 the value ends at +135 degrees, beyond three o'clock. At 0.0 it has no length, so
    // nine o'clock shows the track.
    EXPECT_EQ (guitest::argbAt (full, 88, 50), accent);
    EXPECT_EQ (guitest::argbAt (draw (0.0f), 12, 50), 0xFF333333u);
}

TEST_F (PluginLookAndFeelTest, FocusOutlineExistsForEveryComponent)
{
    // The two components differ in name alone, and both must get an outline object.
    juce::Component textbar ("textbar"), other ("other");
    EXPECT_NE (lookAndFeel.createFocusOutlineForComponent (textbar), nullptr);
    EXPECT_NE (lookAndFeel.createFocusOutlineForComponent (other), nullptr);
}
