/*
 * Paints a button built from an SVG and reads pixels back to see which colour it shows. makeButton
 * loads a black square with a colour each for on, over and normal; colourIn sets the toggle and
 * mouse state, takes a snapshot and returns the middle pixel. The tests run under the fixture's
 * plain LookAndFeel_V4 and cover the image chosen for a state, the starting properties,
 * recolouring, and data that holds no image.
 */
#include "GuiTestSupport.h"

#include "gui/DrawableButton.h"

#include <gtest/gtest.h>

using velkor::gui::DrawableButton;

namespace
{
/** A 20 x 20 icon that is one black square, so every pixel of the button shows its colour. */
const char squareIcon[] =
    R"(<svg width="20" height="20" viewBox="0 0 20 20" xmlns="http://www.w3.org/2000/svg">)"
    R"(<rect x="0" y="0" width="20" height="20" fill="#000000"/></svg>)";

// Three opaque primaries, so a pixel taken from the wrong image cannot match the expected one by
// chance.
constexpr juce::uint32 onColour = 0xFFFF0000;
constexpr juce::uint32 overColour = 0xFF00FF00;
constexpr juce::uint32 normalColour = 0xFF0000FF;

std::unique_ptr<DrawableButton> makeButton()
{
    // The - 1 drops the string's terminating zero, which is not part of the SVG. Black is the
    // icon's own fill, the colour to be replaced; the others follow in the order on, over, normal.
    auto button = std::make_unique<DrawableButton> (squareIcon, sizeof (squareIcon) - 1,
                                                    juce::Colour (0xFF000000), juce::Colour (onColour),
                                                    juce::Colour (overColour), juce::Colour (normalColour));
    button->setSize (20, 20);
    return button;
}

/** The colour in the middle of the button as it paints itself in the given state. */
juce::uint32 colourIn (DrawableButton& button, juce::Button::ButtonState state, bool toggledOn)
{
    // Both states are set on each call, so the result does not depend on what an earlier call left
    // behind.
    button.setToggleState (toggledOn, juce::dontSendNotification);
    button.setState (state);
    return guitest::argbAt (guitest::snapshot (button), 10, 10);
}

using DrawableButtonDrawing = testsupport::LookAndFeelTest<juce::LookAndFeel_V4>;
} // namespace

TEST_F (DrawableButtonDrawing, ShowsTheImageOfEachState)
{
    struct Case
    {
        const char* what;
        juce::Button::ButtonState state;
        bool on;
        juce::uint32 expected;
    };

    // No down images are loaded: pressing shows the normal-on image in both toggle states.
    const Case cases[] = {
        {"normal", juce::Button::buttonNormal, false, normalColour},
        {"over", juce::Button::buttonOver, false, overColour},
        {"down", juce::Button::buttonDown, false, onColour},
        {"normal, on", juce::Button::buttonNormal, true, onColour},
        {"over, on", juce::Button::buttonOver, true, overColour},
        {"down, on", juce::Button::buttonDown, true, onColour},
    };

    // One button goes through the whole table, so the cases also cover moving from one state to
    // the next.
    auto button = makeButton();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (colourIn (*button, c.state, c.on), c.expected);
    }
}

TEST_F (DrawableButtonDrawing, StartsAsANamedStretchedImageButton)
{
    auto button = makeButton();
    EXPECT_EQ (button->getName(), "button");
    EXPECT_EQ (button->getStyle(), juce::DrawableButton::ImageStretched);
    EXPECT_EQ (button->getNormalColour().getARGB(), normalColour);
    EXPECT_EQ (button->getNormalOnColour().getARGB(), onColour);
    EXPECT_EQ (button->getOverColour().getARGB(), overColour);
    // There is one over colour for both toggle states; the constructor takes no separate over-on
    // colour.
    EXPECT_EQ (button->getOverOnColour().getARGB(), overColour);
}

TEST_F (DrawableButtonDrawing, SetColoursRecoloursFromTheCurrentColours)
{
    auto button = makeButton();

    // Twice the same colours: the second call finds nothing to change and keeps them.
    for (auto repeat = 0; repeat < 2; ++repeat)
    {
        // The arguments run on, over, normal, so the untoggled button at rest must show the third
        // one, 0xFF778899.
        button->setColours (juce::Colour (0xFF112233), juce::Colour (0xFF445566), juce::Colour (0xFF778899));
        EXPECT_EQ (colourIn (*button, juce::Button::buttonNormal, false), 0xFF778899u);
        EXPECT_EQ (colourIn (*button, juce::Button::buttonOver, false), 0xFF445566u);
        EXPECT_EQ (colourIn (*button, juce::Button::buttonNormal, true), 0xFF112233u);
        EXPECT_EQ (colourIn (*button, juce::Button::buttonOver, true), 0xFF445566u);
    }

    // And on from there.
    button->setColours (juce::Colour (onColour), juce::Colour (overColour), juce::Colour (normalColour));
    // The button is back at its first colours after two other calls, which works only if the
    // colours to be replaced are tracked from call to call.
    EXPECT_EQ (colourIn (*button, juce::Button::buttonNormal, false), normalColour);
    EXPECT_EQ (colourIn (*button, juce::Button::buttonDown, false), onColour);
}

TEST_F (DrawableButtonDrawing, UnreadableDataLeavesTheButtonBlank)
{
    const char garbage[] = "not an image at all";
    DrawableButton button (garbage, sizeof (garbage), juce::Colour (0xFF000000), juce::Colour (onColour),
                           juce::Colour (overColour), juce::Colour (normalColour));
    button.setSize (20, 20);
    // No image was loaded, so this call has nothing to recolour and must get by without one.
    button.setColours (juce::Colour (onColour), juce::Colour (overColour), juce::Colour (normalColour));

    EXPECT_EQ (button.getNormalImage(), nullptr);
    // All 20 * 20 = 400 pixels stay fully transparent.
    EXPECT_EQ (guitest::countPixels (guitest::snapshot (button), 0x00000000u), 400);

    // Null data with length 0 must also construct without an image.
    DrawableButton empty (nullptr, 0, juce::Colour (0xFF000000), juce::Colour (onColour),
                          juce::Colour (overColour), juce::Colour (normalColour));
    EXPECT_EQ (empty.getNormalImage(), nullptr);
}
