/*
 * Draws widgets through the global look-and-feel into images and checks the pixels. Apart from the
 * combo box text test, which checks a label's bounds and font, the tests call a draw method
 * directly inside paintImage, then probe single pixels or count exact colour matches. Text and the
 * tick get lower bounds instead of exact counts, because antialiased edge pixels do not carry the
 * full colour. The EmbeddedFontsTest fixture supplies lookAndFeel and the typefaces.
 */
#include "GuiTestSupport.h"

#include "gui/GlobalLookAndFeel.h"

#include <gtest/gtest.h>

using velkor::gui::GlobalLookAndFeel;

namespace
{
using guitest::paintImage;

/** The highest alpha of any pixel in the image. */
juce::uint8 maxAlpha (const juce::Image& image)
{
    // Starting at 0 means that an image with nothing drawn on it gives 0.
    juce::uint8 highest = 0;

    for (auto y = 0; y < image.getHeight(); ++y)
        for (auto x = 0; x < image.getWidth(); ++x)
            highest = juce::jmax (highest, image.getPixelAt (x, y).getAlpha());

    return highest;
}

using GlobalDrawing = guitest::EmbeddedFontsTest;
} // namespace

TEST_F (GlobalDrawing, ScrollbarIsOnlyTheThumbInsetByOnePixel)
{
    struct Case
    {
        const char* what;
        bool vertical, mouseOver;
        juce::Rectangle<int> thumb;
        juce::uint32 colour;
    };

    // A 10 x 100 (or 100 x 10) bar with the thumb at 20, 30 long. Under the mouse the accent is
    // brightened by 0.25: c -> (int) (255 - (255 - c) * 0.8), 0xB0 -> 0xBF, 0x47 -> 0x6B.
    const Case cases[] = {
        {"vertical", true, false, {1, 21, 8, 28}, 0xFFFFB047},
        {"vertical under the mouse", true, true, {1, 21, 8, 28}, 0xFFFFBF6B},
        {"horizontal", false, false, {21, 1, 28, 8}, 0xFFFFB047},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::ScrollBar bar (c.vertical);
        // The bar lives for one pass of the loop, so it is gone before the fixture's look-and-feel
        // it points to.
        bar.setLookAndFeel (&lookAndFeel);
        const auto width = c.vertical ? 10 : 100;
        const auto height = c.vertical ? 100 : 10;
        const auto image = paintImage (width, height,
                                       [&] (juce::Graphics& g) {
                                           // The thumb covers 20 to 50 along the bar; one pixel
                                           // off each side of (0, 20, 10, 30) gives (1, 21, 8,
                                           // 28). The last argument, mouse down, is true in every
                                           // case, yet the cases without mouse-over expect the
                                           // plain accent: pressing alone does not brighten it.
                                           lookAndFeel.drawScrollbar (g, bar, 0, 0, width, height, c.vertical,
                                                                      20, 30, c.mouseOver, true);
                                       });

        // The two counts together account for the whole image: 8 * 28 = 224 thumb pixels and 1000
        // - 224 = 776 transparent ones. A track or a button drawn anywhere would break the second.
        EXPECT_EQ (guitest::countPixels (image, c.colour, c.thumb), c.thumb.getWidth() * c.thumb.getHeight());
        EXPECT_EQ (guitest::countPixels (image, 0x00000000u),
                   width * height - c.thumb.getWidth() * c.thumb.getHeight());
    }
}

TEST_F (GlobalDrawing, PlainButtonBackgroundIsAPillDimmedByTheMouse)
{
    juce::TextButton button ("Go");
    button.setSize (100, 40);
    const juce::Colour colour (0xFF3060C0);

    struct Case
    {
        bool over, down;
        juce::Colour expected;
    };

    // withBrightness sets the HSB brightness and does not scale it. The largest channel here is
    // 0xC0, a brightness of about 0.75, so 0.9 and 0.8 both come out lighter than the colour
    // passed in. Down takes precedence over mouse-over: both rows with down expect 0.8.
    const Case cases[] = {
        {false, false, colour},
        {true, false, colour.withBrightness (0.9f)},
        {true, true, colour.withBrightness (0.8f)},
        {false, true, colour.withBrightness (0.8f)},
    };

    for (const auto& c : cases)
    {
        const auto image =
            paintImage (100, 40,
                        [&] (juce::Graphics& g)
                        { lookAndFeel.drawButtonBackground (g, button, colour, c.over, c.down); });
        EXPECT_EQ (guitest::argbAt (image, 50, 20), c.expected.getARGB());
        // The rounded end leaves the corner empty, while the middle of the top row is filled, so
        // the pill reaches the button's edge without an inset.
        EXPECT_EQ (guitest::argbAt (image, 0, 0), 0x00000000u);
        EXPECT_EQ (guitest::argbAt (image, 50, 0), c.expected.getARGB());
    }
}

TEST_F (GlobalDrawing, PlainButtonTextFollowsToggleStateAndHalvesWhenDisabled)
{
    juce::TextButton button ("Go");
    button.setSize (100, 40);
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xFF0000FF));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xFFFF0000));

    // The lambda captures the button by reference, so each call draws its toggle and enabled state
    // of that moment.
    const auto draw = [&]
    {
        return paintImage (100, 40,
                           [&] (juce::Graphics& g) { lookAndFeel.drawButtonText (g, button, false, false); });
    };

    EXPECT_GT (guitest::countPixels (draw(), 0xFF0000FFu), 5);
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_GT (guitest::countPixels (draw(), 0xFFFF0000u), 5);

    // A disabled parent disables the button too: the text is drawn at half alpha.
    juce::Component parent;
    parent.addAndMakeVisible (button);
    parent.setEnabled (false);
    const auto disabled = draw();
    // Half of 255 is about 0x80, the upper limit. The lower limit makes sure that text was drawn
    // at all, since a blank image would pass the other check.
    EXPECT_GT (maxAlpha (disabled), 0x60);
    EXPECT_LE (maxAlpha (disabled), 0x80);
}

TEST_F (GlobalDrawing, TickBoxIsAnOutlineWithATickWhenTicked)
{
    juce::ToggleButton toggle;
    // Outline and tick take different colour ids; giving them different colours lets the pixels of
    // each be told apart.
    toggle.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (0xFFFF0000));
    toggle.setColour (juce::ToggleButton::tickColourId, juce::Colour (0xFF00FF00));

    const auto draw = [&] (bool ticked)
    {
        return paintImage (
            30, 30,
            [&] (juce::Graphics& g)
            { lookAndFeel.drawTickBox (g, toggle, 0.0f, 0.0f, 30.0f, 30.0f, ticked, true, false, false); });
    };

    const auto ticked = draw (true);
    // Columns 0 and 1 are the outline, two pixels wide; the pixel at (2, 2) is already clear.
    EXPECT_EQ (guitest::argbAt (ticked, 0, 15), 0xFFFF0000u);
    EXPECT_EQ (guitest::argbAt (ticked, 1, 15), 0xFFFF0000u);
    EXPECT_EQ (guitest::argbAt (ticked, 2, 2), 0x00000000u);
    // The tick fills (4, 5, 22, 20).
    EXPECT_GT (guitest::countPixels (ticked, 0xFF00FF00u, {4, 5, 22, 20}), 20);
    EXPECT_EQ (guitest::countPixels (ticked, 0xFF00FF00u, {0, 0, 30, 4}), 0);
    EXPECT_EQ (guitest::countPixels (draw (false), 0xFF00FF00u), 0);
}

TEST_F (GlobalDrawing, TextEditorBackgroundCarriesATwoPixelOutline)
{
    juce::TextEditor editor;
    editor.setSize (100, 30);
    const auto image = paintImage (
        100, 30, [&] (juce::Graphics& g) { lookAndFeel.fillTextEditorBackground (g, 100, 30, editor); });

    // The outline is what remains of the area round the inner rectangle: 3000 - 2496 = 504 pixels.
    EXPECT_EQ (guitest::countPixels (image, 0xFF474747u), 100 * 30 - 96 * 26);
    EXPECT_EQ (guitest::countPixels (image, 0xFF1A1A1Au, {2, 2, 96, 26}), 96 * 26);
}

TEST_F (GlobalDrawing, PopupMenuHighlightFillsTheItemInsetByOnePixel)
{
    const auto image =
        paintImage (100, 20,
                    [&] (juce::Graphics& g)
                    {
                        // The flags are separator, active, highlighted, ticked and submenu. With
                        // no tick and no icon, the icon column must stay free of white.
                        lookAndFeel.drawPopupMenuItem (g, {0, 0, 100, 20}, false, true, true, false, false,
                                                       "Rename", {}, nullptr, nullptr);
                    });

    EXPECT_EQ (guitest::countPixels (image, 0x00000000u, {0, 0, 100, 1}), 100);
    EXPECT_EQ (guitest::countPixels (image, 0x00000000u, {0, 0, 1, 20}), 20);
    // The fill covers x 1 to 98 and y 1 to 18, so (98, 18) is its last pixel and (99, 19) is
    // outside.
    EXPECT_EQ (guitest::argbAt (image, 1, 1), 0xFF4E4E4Eu);
    EXPECT_EQ (guitest::argbAt (image, 98, 18), 0xFF4E4E4Eu);
    EXPECT_EQ (guitest::argbAt (image, 99, 19), 0x00000000u);
    // The text is white, left-aligned after the icon column (18 pixels wide).
    EXPECT_GT (guitest::countPixels (image, 0xFFFFFFFFu, {19, 1, 60, 18}), 5);
    EXPECT_EQ (guitest::countPixels (image, 0xFFFFFFFFu, {1, 1, 18, 18}), 0);
}

TEST_F (GlobalDrawing, ComboBoxIsAnOutlineAndAnArrowDimmedWhenDisabled)
{
    juce::ComboBox box;
    box.setSize (120, 24);

    const auto draw = [&]
    {
        // The four zeros are the button area. The arrow is still expected at the right end, so its
        // place comes from the 120 x 24 size.
        return paintImage (120, 24,
                           [&] (juce::Graphics& g)
                           { lookAndFeel.drawComboBox (g, 120, 24, false, 0, 0, 0, 0, box); });
    };

    // H = D = 24: the arrow's top edge runs at y = 8.4 from x = 97.2 to 108, its apex at
    // (102.6, 15.6).
    const auto enabled = draw();
    EXPECT_EQ (guitest::argbAt (enabled, 0, 12), 0xFF808080u);
    EXPECT_EQ (guitest::argbAt (enabled, 1, 12), 0xFF808080u);
    EXPECT_EQ (guitest::argbAt (enabled, 2, 12), 0x00000000u);
    // At y = 10 the arrow still spans about x = 99 to 106, so this pixel is fully covered. The
    // next two probes lie below the apex and left of the top edge.
    EXPECT_EQ (guitest::argbAt (enabled, 102, 10), 0xFF808080u);
    EXPECT_EQ (guitest::argbAt (enabled, 102, 17), 0x00000000u);
    EXPECT_EQ (guitest::argbAt (enabled, 95, 10), 0x00000000u);

    box.setEnabled (false);
    const auto disabled = draw();
    // 51 is 0.2 of 255. Disabling fades the arrow, but the outline keeps its full colour.
    EXPECT_EQ (disabled.getPixelAt (102, 10).getAlpha(), 51);
    EXPECT_EQ (guitest::argbAt (disabled, 0, 12), 0xFF808080u);
}

TEST_F (GlobalDrawing, ComboBoxTextSitsInASlightlyInsetLabel)
{
    juce::ComboBox box;
    box.setSize (200, 40);
    juce::Label label;
    lookAndFeel.positionComboBoxText (box, label);

    // px = roundToInt (200 * 0.015) = 3, py = roundToInt (40 * 0.05) = 2.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (3, 2, 194, 36));
    EXPECT_EQ (label.getFont().getTypefaceName(), "Funnel Sans");
    // The font height is the box's 40, not the 36 left for the label after the inset.
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 40.0f);
}

TEST_F (GlobalDrawing, ResizableWindowBorderIsTheFrameColour)
{
    // Passing false keeps the window off the desktop, so no native window is opened.
    juce::ResizableWindow window ("w", false);
    const auto image =
        paintImage (20, 20,
                    [&] (juce::Graphics& g) {
                        lookAndFeel.drawResizableWindowBorder (g, 20, 20, juce::BorderSize<int> (4), window);
                    });

    // The whole 20 x 20 area is filled, although the border passed in is 4 wide.
    EXPECT_EQ (guitest::countPixels (image, 0xFF2B2929u), 400);
}
