#include "GuiTestSupport.h"

#include "gui/GuiBase.h"
#include "gui/IconButton.h"
#include "gui/PluginLookAndFeel.h"

#include <gtest/gtest.h>

#include <vector>

using velkor::upb::IconButton;

namespace
{
/** A 20 x 20 icon: a black frame around a transparent 8 x 8 hole in the middle. */
const char frameIcon[] =
    R"(<svg width="20" height="20" viewBox="0 0 20 20" xmlns="http://www.w3.org/2000/svg">)"
    R"(<path d="M0 0H20V20H0Z M6 6V14H14V6Z" fill="#000000"/></svg>)";

constexpr juce::uint32 constructionOn = 0xFF102030;
constexpr juce::uint32 constructionOver = 0xFF405060;
constexpr juce::uint32 constructionNormal = 0xFF708090;

std::unique_ptr<IconButton> makeIconButton (int colourMode)
{
    auto button = std::make_unique<IconButton> (
        colourMode, frameIcon, sizeof (frameIcon) - 1, juce::Colour (0xFF000000),
        juce::Colour (constructionOn), juce::Colour (constructionOver), juce::Colour (constructionNormal));
    button->setSize (40, 40);
    return button;
}

/** A palette with a different accent, to show the button asks the look-and-feel it is attached to. */
struct GreenAccentLookAndFeel : public velkor::upb::LookAndFeel
{
    juce::Colour getAccentColour() const override { return juce::Colour (0xFF30C060); }
};

/** A plug-in widget that records when its look-and-feel reaches it. */
struct RecordingWidget : public juce::Component, public velkor::upb::GUI_Base
{
    RecordingWidget (const juce::String& name, std::vector<juce::String>& logToUse)
        : juce::Component (name), log (logToUse)
    {
    }

    void lookAndFeelUpdated() override { log.push_back (getName()); }

    std::vector<juce::String>& log;
};
} // namespace

TEST (IconButton, TakesItsColoursFromThePaletteByColourMode)
{
    struct Case
    {
        int colourMode;
        juce::uint32 on, over, normal;
    };

    // Mode 2: the accent, and under the mouse the accent at two thirds of each channel
    // (0xFF -> 0xAA, 0xB0 -> 0x75, 0x47 -> 0x2F). Mode 3 keeps the construction colours.
    const Case cases[] = {
        {0, 0xFF808080, 0xFFFFFFFF, 0xFF808080},
        {1, 0xFF808080, 0xFFFFFFFF, 0xFF808080},
        {2, 0xFFFFB047, 0xFFAA752F, 0xFFFFB047},
        {3, constructionOn, constructionOver, constructionNormal},
        {7, constructionOn, constructionOver, constructionNormal},
    };

    velkor::upb::LookAndFeel lookAndFeel;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.colourMode);
        auto button = makeIconButton (c.colourMode);
        button->attach (&lookAndFeel, button.get());

        EXPECT_EQ (button->getNormalOnColour().getARGB(), c.on);
        EXPECT_EQ (button->getOverColour().getARGB(), c.over);
        EXPECT_EQ (button->getOverOnColour().getARGB(), c.over);
        EXPECT_EQ (button->getNormalColour().getARGB(), c.normal);
        EXPECT_EQ (&button->getLookAndFeel(), &lookAndFeel);
    }

    // A subclass's palette is used, and a new look-and-feel recolours the button again.
    GreenAccentLookAndFeel green;
    auto button = makeIconButton (2);
    button->attach (&green, button.get());
    EXPECT_EQ (button->getNormalColour().getARGB(), 0xFF30C060u);
    EXPECT_EQ (button->getOverColour().getARGB(), 0xFF208040u);
    button->attach (&lookAndFeel, button.get());
    EXPECT_EQ (button->getNormalColour().getARGB(), 0xFFFFB047u);
}

TEST (IconButton, ShowsTheAccentAndNoBackgroundUnderThePluginLookAndFeel)
{
    velkor::upb::LookAndFeel lookAndFeel;
    auto button = makeIconButton (2);
    button->attach (&lookAndFeel, button.get());
    // The style only takes effect on the next layout, as in the panel.
    button->setButtonStyle (juce::DrawableButton::ImageFitted);
    button->setSize (48, 48);

    const auto paint = [&button] (juce::Button::ButtonState state, bool on)
    {
        button->setToggleState (on, juce::dontSendNotification);
        button->setState (state);
        return guitest::snapshot (*button);
    };

    // Fitted into (3, 3, 42, 42): the frame's hole spans 15.6 .. 32.4.
    for (const auto on : {false, true})
    {
        SCOPED_TRACE (on ? "toggled on" : "toggled off");
        const auto normal = paint (juce::Button::buttonNormal, on);
        EXPECT_EQ (guitest::argbAt (normal, 8, 24), 0xFFFFB047u);
        // Neither the hole nor the margin round the image shows any background.
        EXPECT_EQ (guitest::argbAt (normal, 24, 24), 0x00000000u);
        EXPECT_EQ (guitest::argbAt (normal, 1, 1), 0x00000000u);

        EXPECT_EQ (guitest::argbAt (paint (juce::Button::buttonOver, on), 8, 24), 0xFFAA752Fu);
        EXPECT_EQ (guitest::argbAt (paint (juce::Button::buttonDown, on), 8, 24), 0xFFFFB047u);
    }
}

TEST (GuiBase, AttachPassesTheLookAndFeelDownThroughPluginWidgetsOnly)
{
    velkor::upb::LookAndFeel lookAndFeel;
    std::vector<juce::String> log;

    RecordingWidget root ("root", log), first ("first", log), firstChild ("firstChild", log),
        second ("second", log), hidden ("hidden", log);
    juce::Component plain ("plain");

    // root: first (firstChild), plain (hidden), second
    root.addChildComponent (first);
    first.addChildComponent (firstChild);
    root.addChildComponent (plain);
    plain.addChildComponent (hidden);
    root.addChildComponent (second);

    root.attach (&lookAndFeel, &root);

    const std::vector<juce::String> expected{"root", "first", "firstChild", "second"};
    EXPECT_EQ (log, expected);
    EXPECT_EQ (root.getComponent(), &root);
    EXPECT_EQ (&root.getLookAndFeel(), &lookAndFeel);
    EXPECT_EQ (firstChild.getUpbLookAndFeel(), &lookAndFeel);
    EXPECT_EQ (second.getUpbLookAndFeel(), &lookAndFeel);
    EXPECT_EQ (hidden.getUpbLookAndFeel(), nullptr);

    // Passing on sets only the widget's own pointer, not the child component's look-and-feel.
    EXPECT_EQ (first.getComponent(), nullptr);
}

TEST (GuiBase, WidgetQueriesAndDefaults)
{
    std::vector<juce::String> log;
    RecordingWidget widget ("w", log);
    EXPECT_TRUE (widget.isActive());
    EXPECT_FALSE (widget.usesToggleColours());
    EXPECT_EQ (widget.getUpbLookAndFeel(), nullptr);

    auto button = makeIconButton (2);
    EXPECT_EQ (button->colourMode, 2);
    // Before attach the construction colours stand.
    EXPECT_EQ (button->getNormalColour().getARGB(), constructionNormal);
}
