#include "GuiTestSupport.h"

#include "gui/ColourIds.h"
#include "gui/TextButton.h"

#include <gtest/gtest.h>

using velkor::gui::TextButton;

namespace
{
constexpr int buttonWidth = 200;
constexpr int buttonHeight = 40;

/** A square icon path in the icon artwork colour (black). */
std::unique_ptr<juce::Drawable> makeSquareIcon()
{
    auto icon = std::make_unique<juce::DrawablePath>();
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    icon->setPath (square);
    icon->setFill (juce::Colours::black);
    return icon;
}

enum class Pointer
{
    away,
    over,
    down
};

/** Paints the button in the given mouse state under the look-and-feel it has. */
juce::Image paintIn (TextButton& button, Pointer pointer)
{
    button.setState (pointer == Pointer::down   ? juce::Button::buttonDown
                     : pointer == Pointer::over ? juce::Button::buttonOver
                                                : juce::Button::buttonNormal);
    return guitest::snapshot (button);
}

/** The straight middle of the pill, away from the rounded ends and the outline. */
const juce::Rectangle<int> innerArea{buttonHeight, 4, buttonWidth - 2 * buttonHeight, buttonHeight - 8};

/** More pixels than this in exactly the text colour show that the text is drawn in it. Windows
    rasterises the embedded face with fewer fully covered pixels: "Go" at this size has exactly
    20 there (the rest are anti-aliased edge shades), so the bar is lower on Windows.
*/
#if JUCE_WINDOWS
constexpr int textPixelsAtLeast = 12;
#else
constexpr int textPixelsAtLeast = 20;
#endif

using TextButtonDrawing = guitest::EmbeddedFontsTest;
} // namespace

TEST_F (TextButtonDrawing, FillOutlineAndTextFollowTheButtonState)
{
    struct Case
    {
        const char* what;
        bool enabled;
        Pointer pointer;
        bool ownColours;
        bool ownHoverColours;
        juce::uint32 fill, outline, text;
    };

    // Own colours: fill 0xFF2060A0, outline 0xFFE0C010, text 0xFF10A0E0;
    // own hover colours: fill 0xFF00FF00, outline 0xFFFF00FF, text 0xFFFF0000.
    // Pressed is five sixths of each channel, truncated: 0x20 -> 0x1A, 0x60 -> 0x50 (exact),
    // 0xA0 -> 0x85, 0xE0 -> 0xBA, 0xC0 -> 0xA0 (exact), 0x10 -> 0x0D, 0xFF -> 0xD4.
    const Case cases[] = {
        {"look-and-feel colours", true, Pointer::away, false, false, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000},
        {"own colours", true, Pointer::away, true, false, 0xFF2060A0, 0xFFE0C010, 0xFF10A0E0},
        {"hover without hover colours", true, Pointer::over, true, false, 0xFF2060A0, 0xFFE0C010, 0xFF10A0E0},
        {"hover with hover colours", true, Pointer::over, true, true, 0xFF00FF00, 0xFFFF00FF, 0xFFFF0000},
        {"pressed", true, Pointer::down, true, false, 0xFF1A5085, 0xFFBAA00D, 0xFF0D85BA},
        {"pressed, look-and-feel colours", true, Pointer::down, false, false, 0xFFD4D4D4, 0xFFD4D4D4,
         0xFF000000},
        {"disabled", false, Pointer::away, true, true, 0xFF333333, 0xFFE0C010, 0xFF808080},
        {"disabled under the mouse", false, Pointer::over, true, false, 0xFF333333, 0xFFE0C010, 0xFF808080},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TextButton button ("Go");
        button.setSize (buttonWidth, buttonHeight);

        if (c.ownColours)
        {
            button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF2060A0));
            button.setColour (velkor::gui::textButton_outlineColourId, juce::Colour (0xFFE0C010));
            button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xFF10A0E0));
        }

        if (c.ownHoverColours)
        {
            button.setColour (velkor::gui::textButton_hoverButtonColourId, juce::Colour (0xFF00FF00));
            button.setColour (velkor::gui::textButton_hoverOutlineColourId, juce::Colour (0xFFFF00FF));
            button.setColour (velkor::gui::textButton_hoverTextColourId, juce::Colour (0xFFFF0000));
        }

        button.setEnabled (c.enabled);
        const auto image = paintIn (button, c.pointer);

        EXPECT_EQ (guitest::argbAt (image, 20, buttonHeight / 2), c.fill);
        EXPECT_EQ (guitest::argbAt (image, buttonWidth / 2, 1), c.outline);
        EXPECT_GT (guitest::countPixels (image, c.text, innerArea), textPixelsAtLeast);
    }
}

TEST_F (TextButtonDrawing, HoverUnderlinesTheTextOnlyWithoutHoverColoursOfItsOwn)
{
    const auto textPixels = [] (TextButton& button, Pointer pointer)
    { return guitest::countPixels (paintIn (button, pointer), 0xFF000000, innerArea); };

    TextButton plain ("Go");
    plain.setSize (buttonWidth, buttonHeight);
    const auto away = textPixels (plain, Pointer::away);
    ASSERT_GT (away, textPixelsAtLeast);
    EXPECT_GT (textPixels (plain, Pointer::over), away + 15);

    // A button with a hover colour of its own (as the alert buttons have) is not underlined.
    TextButton styled ("Go");
    styled.setSize (buttonWidth, buttonHeight);
    styled.setColour (velkor::gui::textButton_hoverOutlineColourId, juce::Colour (0xFFFFFFFF));
    EXPECT_EQ (textPixels (styled, Pointer::over), textPixels (styled, Pointer::away));
}

TEST_F (TextButtonDrawing, IconSitsRightOfTheTextInTheTextColour)
{
    TextButton button ("Go", makeSquareIcon());
    button.setSize (buttonWidth, buttonHeight);
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xFF10A0E0));
    button.setColour (velkor::gui::textButton_hoverTextColourId, juce::Colour (0xFFFF0000));

    // 200 x 40: the inner width ends at x = 180; the text font is 26 high, so the icon is a
    // square of 19.5 pixels at x 160.5 .. 180 and y 10.25 .. 29.75 (centred on y = 20 in the
    // band 4 .. 36). Columns 161 .. 179 and rows 11 .. 28 are covered whole; the pixels on the
    // square's left, top and bottom edges only partly.
    const auto image = paintIn (button, Pointer::away);
    EXPECT_EQ (button.getCurrentIconColour().getARGB(), 0xFF10A0E0u);
    EXPECT_EQ (guitest::countPixels (image, 0xFF10A0E0, {161, 11, 19, 18}), 19 * 18);
    EXPECT_EQ (guitest::countPixels (image, 0xFF10A0E0, {160, 10, 21, 1}), 0);
    EXPECT_EQ (guitest::countPixels (image, 0xFF10A0E0, {160, 29, 21, 1}), 0);
    EXPECT_EQ (guitest::countPixels (image, 0xFF10A0E0, {160, 11, 1, 18}), 0);
    EXPECT_NE (guitest::argbAt (image, 160, 20), 0xFFFFFFFFu);
    EXPECT_EQ (guitest::argbAt (image, 159, 20), 0xFFFFFFFFu);
    EXPECT_EQ (guitest::argbAt (image, 180, 20), 0xFFFFFFFFu);
    EXPECT_EQ (guitest::argbAt (image, 170, 9), 0xFFFFFFFFu);
    EXPECT_EQ (guitest::argbAt (image, 170, 30), 0xFFFFFFFFu);

    // The text stays in the text zone, centred on x = 84.
    auto sumX = 0;
    auto count = 0;

    for (auto y = 0; y < buttonHeight; ++y)
        for (auto x = 0; x < 150; ++x)
            if (guitest::argbAt (image, x, y) == 0xFF10A0E0u)
            {
                sumX += x;
                ++count;
            }

    ASSERT_GT (count, 20);
    EXPECT_NEAR ((double)sumX / count, 84.0, 8.0);

    // The icon follows the text colour into the hover state and back.
    const auto over = paintIn (button, Pointer::over);
    EXPECT_EQ (guitest::argbAt (over, 170, 20), 0xFFFF0000u);
    const auto back = paintIn (button, Pointer::away);
    EXPECT_EQ (guitest::argbAt (back, 170, 20), 0xFF10A0E0u);
}

TEST_F (TextButtonDrawing, LongTextShrinksUntilTextAndIconFit)
{
    TextButton button ("A much longer caption than fits", makeSquareIcon());
    button.setSize (buttonWidth, buttonHeight);
    const auto image = paintIn (button, Pointer::away);

    // 200 x 40: inner width 160 (x 20 .. 180), text zone 128 wide, icon room 24. The font shrinks
    // until 24 + text width <= 160; the text is centred on the text zone's centre x = 84 and the
    // icon (a square of 0.75 font heights) ends at x = 180, centred on y = 20.
    const auto isInk = [&image] (int x, int y)
    {
        const auto pixel = image.getPixelAt (x, y);
        return pixel.getAlpha() == 0xFF && pixel.getRed() < 0xC0;
    };
    auto inkLeft = buttonWidth, inkRight = -1;

    for (auto y = 4; y < buttonHeight - 4; ++y)
        for (auto x = 4; x < 160; ++x)
            if (isInk (x, y))
            {
                inkLeft = juce::jmin (inkLeft, x);
                inkRight = juce::jmax (inkRight, x);
            }

    ASSERT_GE (inkRight, 0);
    EXPECT_LE (inkRight - inkLeft + 1, 136);
    EXPECT_GT (inkRight - inkLeft + 1, 100);
    EXPECT_NEAR ((inkLeft + inkRight) / 2.0, 84.0, 4.0);

    // The icon is black (the text colour) and smaller than the 19.5 pixels of an unshrunk font.
    auto iconLeft = buttonWidth, iconTop = buttonHeight, iconBottom = -1;

    for (auto y = 0; y < buttonHeight; ++y)
        for (auto x = inkRight + 1; x < buttonWidth; ++x)
            if (guitest::argbAt (image, x, y) == 0xFF000000u)
            {
                iconLeft = juce::jmin (iconLeft, x);
                iconTop = juce::jmin (iconTop, y);
                iconBottom = juce::jmax (iconBottom, y);
            }

    ASSERT_GE (iconBottom, 0);
    EXPECT_EQ (guitest::argbAt (image, 179, 20), 0xFF000000u);
    EXPECT_EQ (guitest::argbAt (image, 180, 20), 0xFFFFFFFFu);
    EXPECT_LT (180 - iconLeft, 19);
    EXPECT_NEAR ((iconTop + iconBottom + 1) / 2.0, 20.0, 1.0);
    EXPECT_GT (iconLeft, inkRight);
}

TEST_F (TextButtonDrawing, ADisabledParentDisablesTheButton)
{
    juce::Component parent;
    TextButton button ("Go");
    button.setSize (buttonWidth, buttonHeight);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF2060A0));
    parent.addAndMakeVisible (button);
    parent.setEnabled (false);

    const auto image = paintIn (button, Pointer::away);
    EXPECT_EQ (guitest::argbAt (image, 20, buttonHeight / 2), 0xFF333333u);
    EXPECT_GT (guitest::countPixels (image, 0xFF808080, innerArea), textPixelsAtLeast);
}

TEST (TextButton, PaintsNothingUnderAForeignLookAndFeel)
{
    juce::LookAndFeel_V4 foreign;
    TextButton button ("Go", makeSquareIcon());
    button.setSize (buttonWidth, buttonHeight);
    button.setLookAndFeel (&foreign);

    EXPECT_EQ (guitest::countPixels (guitest::snapshot (button), 0x00000000), buttonWidth * buttonHeight);
    button.setLookAndFeel (nullptr);
}

TEST (TextButton, KeepsItsTextAndNoName)
{
    TextButton button ("Convert");
    EXPECT_EQ (button.getButtonText(), "Convert");
    EXPECT_TRUE (button.getName().isEmpty());
    EXPECT_EQ (button.getIcon(), nullptr);
    EXPECT_FALSE (button.replaceIconColour (juce::Colours::red));
}

TEST (TextButton, ReplacingTheIconStartsFromTheArtworkColour)
{
    TextButton button ("Go", makeSquareIcon());
    ASSERT_TRUE (button.replaceIconColour (juce::Colours::red));
    EXPECT_EQ (button.getCurrentIconColour(), juce::Colours::red);

    button.setIcon (makeSquareIcon());
    EXPECT_EQ (button.getCurrentIconColour(), juce::Colours::black);
    EXPECT_TRUE (button.replaceIconColour (juce::Colours::green));
}
