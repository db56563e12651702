/*
 * Paints alerts into images and checks the pixels. Each alert goes through atWindowScale, which
 * gives it a look and feel, the scale and the size, and then through guitest::snapshot; the tests
 * read single pixels, count a colour, compare regions or take the bounding box of what was drawn.
 * Exact colour comparison works because the frame lines lie on whole pixels. The last two tests
 * put in look and feels of their own to see which drawing method an alert calls, with which
 * values, and what happens when there is none.
 */
#include "AlertTestSupport.h"
#include "GuiTestSupport.h"

#include "gui/AlertWithTextbox.h"
#include "gui/NotificationAlert.h"

#include <gtest/gtest.h>

using namespace velkor::gui;

namespace
{
constexpr juce::uint32 background = 0xFF1A1A1A;
constexpr juce::uint32 outline = 0xFF474747;
constexpr juce::uint32 white = 0xFFFFFFFF;

/** Sizes an alert as the window shows it: scale 0.32, 416 x 250. */
template <typename AlertType> AlertType& atWindowScale (AlertType& alert, juce::LookAndFeel& lookAndFeel)
{
    // The alert does not own the look and feel, which has to outlive it. The tests therefore
    // declare their own look and feels before the alerts that use them.
    alert.setLookAndFeel (&lookAndFeel);
    alert.getLayout().scale = 0.32f;
    alert.setSize (416, 250);
    return alert;
}

/** The bounding box of the pixels in area that are not the background colour. */
juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> area)
{
    // Stays empty when the whole area is background. Any other colour counts, including the
    // blended edges of letters. Pixels at (3, 5) and (7, 6) alone would give (3, 5, 5, 2).
    juce::Rectangle<int> ink;

    for (auto y = area.getY(); y < area.getBottom(); ++y)
        for (auto x = area.getX(); x < area.getRight(); ++x)
            if (guitest::argbAt (image, x, y) != background)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({x, y, 1, 1});

    return ink;
}

using guitest::samePixels;

using AlertDrawing = guitest::EmbeddedFontsTest;
} // namespace

TEST_F (AlertDrawing, FrameHeaderLineAndFooterLine)
{
    struct Case
    {
        const char* what;
        std::unique_ptr<AlertComponentBase> alert;
        bool footerLine;
    };

    // Empty titles, messages and button lists leave only the frame to be drawn, so every pixel
    // sampled below has one known colour.
    Case cases[] = {
        {"base", std::make_unique<AlertComponentBase> ("", ""), false},
        {"notification", std::make_unique<NotificationAlert> ("", ""), false},
        {"with buttons", std::make_unique<AlertWithButtons> ("", "", nullptr, std::vector<ButtonSpec>()),
         true},
        {"with text box", std::make_unique<AlertWithTextbox> ("", "", nullptr, std::vector<ButtonSpec>()),
         true},
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& alert = atWindowScale (*c.alert, lookAndFeel);

        // The editor is a child that paints itself at y 165 to 185, inside the region counted as
        // pure background below. Hiding it leaves the alert's own drawing.
        if (auto* withTextbox = dynamic_cast<AlertWithTextbox*> (&alert))
            withTextbox->getTextEditor().setVisible (false);

        const auto image = guitest::snapshot (alert);

        // The 2 px outline inside the bounds.
        for (const auto& p :
             {juce::Point<int> (0, 0), {1, 1}, {415, 249}, {414, 248}, {0, 125}, {415, 125}, {208, 249}})
            EXPECT_EQ (guitest::argbAt (image, p.x, p.y), outline) << p.toString();

        // The line under the 49 px header: 2 px thick, centred on its last row.
        EXPECT_EQ (guitest::argbAt (image, 100, 46), background);
        // Header rows run from 0 to 48, so a 2 px line centred on y 48 covers rows 47 and 48.
        EXPECT_EQ (guitest::argbAt (image, 100, 47), outline);
        EXPECT_EQ (guitest::argbAt (image, 100, 48), outline);
        EXPECT_EQ (guitest::argbAt (image, 100, 49), background);

        // The line along the top of the 49 px footer at y 201.
        const auto footer = c.footerLine ? outline : background;
        EXPECT_EQ (guitest::argbAt (image, 100, 199), background);
        // The footer line is centred on its top edge, y 201, and so covers rows 200 and 201.
        // Alerts without a footer must show background here.
        EXPECT_EQ (guitest::argbAt (image, 100, 200), footer);
        EXPECT_EQ (guitest::argbAt (image, 5, 201), footer);
        EXPECT_EQ (guitest::argbAt (image, 410, 201), footer);
        EXPECT_EQ (guitest::argbAt (image, 100, 202), background);

        // Nothing else: without title and message all of the inside is background.
        EXPECT_EQ (guitest::countPixels (image, background, {2, 50, 412, 148}), 412 * 148);
    }
}

TEST_F (AlertDrawing, TextBoxAndNotificationAlertsDrawTheFramesOfTheirCounterparts)
{
    const juce::String title ("Rename Patch"), message ("Enter a new name");

    AlertWithTextbox withTextbox (title, message, {}, alerttest::confirmAndCancel());
    AlertWithButtons withButtons (title, message, {}, alerttest::confirmAndCancel());
    atWindowScale (withTextbox, lookAndFeel).getTextEditor().setVisible (false);
    atWindowScale (withButtons, lookAndFeel);
    // The text box gives up the lower part of the message area; the frame does not move.
    const auto buttonsImage = guitest::snapshot (withButtons);
    const auto textboxImage = guitest::snapshot (withTextbox);
    // Only the strips above and below the message are compared. In between the pictures differ:
    // the message is centred in 152 rows with buttons only, but in 132 rows with the text box.
    EXPECT_TRUE (samePixels (buttonsImage, textboxImage, {0, 0, 416, 60}));
    EXPECT_TRUE (samePixels (buttonsImage, textboxImage, {0, 195, 416, 55}));

    NotificationAlert notification (title, message);
    AlertComponentBase base (title, message);
    EXPECT_TRUE (samePixels (guitest::snapshot (atWindowScale (notification, lookAndFeel)),
                             guitest::snapshot (atWindowScale (base, lookAndFeel)), {0, 0, 416, 250}));
}

TEST_F (AlertDrawing, TheTitleIsInTheDisplayTypefaceAtTheHeaderLessTwoQuarters)
{
    AlertComponentBase alert ("Rename Patch", "");
    const auto image = guitest::snapshot (atWindowScale (alert, lookAndFeel));

    // Header 49: a quarter is 12, so the title sits in (12, 12, 392, 25) at height 25.
    const juce::Rectangle<int> titleArea (12, 12, 392, 25);
    // Draws the expected title with plain JUCE calls, so that typeface, height and position can be
    // compared pixel by pixel.
    const auto reference = [&] (juce::Font font)
    {
        juce::Image picture (juce::Image::ARGB, 416, 250, true);
        juce::Graphics g (picture);
        // The fill must come before the text, because the smoothed letter edges blend with what
        // lies under them.
        g.fillAll (juce::Colour (background));
        g.setColour (juce::Colour (white));
        g.setFont (font.withHeight (25.0f));
        g.drawText ("Rename Patch", titleArea, juce::Justification::centredLeft, true);
        return picture;
    };

    EXPECT_TRUE (samePixels (image, reference (getDisplayFont()), titleArea));
    // The same text in the other typeface must differ, which shows that the comparison above can
    // tell the two apart.
    EXPECT_FALSE (samePixels (image, reference (getSansFont()), titleArea));

    const auto ink = inkBounds (image, titleArea);
    EXPECT_LE (ink.getX(), 14); // left-aligned
    EXPECT_GT (guitest::countPixels (image, white, titleArea), 0);
}

TEST_F (AlertDrawing, TheMessageIsWhiteCentredAndWrappedInTheContentArea)
{
    AlertComponentBase shortMessage ("", "Enter a new name");
    const auto image = guitest::snapshot (atWindowScale (shortMessage, lookAndFeel));
    const juce::Rectangle<int> content (32, 49, 352, 201);
    // Leaves rows 51 to 245. The alert's outline on rows 248 and 249 would otherwise count as ink
    // and stretch the box to the bottom.
    const auto ink = inkBounds (image, content.reduced (0, 2).withTrimmedBottom (2));

    ASSERT_FALSE (ink.isEmpty());
    EXPECT_GT (guitest::countPixels (image, white, content), 0);
    EXPECT_NEAR (ink.getCentreX(), content.getCentreX(), 2);
    EXPECT_NEAR (ink.getCentreY(), content.getCentreY(), 3);
    // One line of 16 px text: capitals and ascenders, no descenders.
    EXPECT_GE (ink.getHeight(), 9);
    EXPECT_LE (ink.getHeight(), 16);

    AlertComponentBase longMessage ("", juce::String::repeatedString ("word ", 40).trim());
    const auto wrapped = inkBounds (guitest::snapshot (atWindowScale (longMessage, lookAndFeel)),
                                    content.reduced (0, 2).withTrimmedBottom (2));
    EXPECT_GE (wrapped.getX(), content.getX());
    EXPECT_LE (wrapped.getRight(), content.getRight());
    // A single line is at most 16 high, so 32 rows of ink can only come from wrapped text.
    EXPECT_GE (wrapped.getHeight(), 2 * 16); // several lines
    EXPECT_NEAR (wrapped.getCentreY(), content.getCentreY(), 3);
}

TEST_F (AlertDrawing, EachAlertAsksForItsOwnInterfaceAndPassesItsAreas)
{
    struct Recording : public GlobalLookAndFeel
    {
        void drawAlertWithTextbox (juce::Graphics& g, juce::Rectangle<int> b, const juce::String& t,
                                   const juce::String& m, int h, juce::Rectangle<int> ta,
                                   juce::Rectangle<int> ca, juce::Rectangle<int> ba) override
        {
            ++calls;
            bounds = b, title = t, message = m, textHeight = h, titleArea = ta, contentArea = ca,
            buttonArea = ba;
            // Passes the call on, so the alert is still drawn as usual while its arguments are
            // recorded.
            GlobalLookAndFeel::drawAlertWithTextbox (g, b, t, m, h, ta, ca, ba);
        }

        int calls = 0;
        juce::Rectangle<int> bounds, titleArea, contentArea, buttonArea;
        juce::String title, message;
        int textHeight = 0;
    };

    Recording recording;
    {
        AlertWithTextbox alert ("Rename Patch", "Enter a new name", {}, alerttest::confirmAndCancel());
        // The picture is dropped; painting once is enough to make the alert call the recording
        // method.
        guitest::snapshot (atWindowScale (alert, recording));
    }

    EXPECT_EQ (recording.calls, 1);
    EXPECT_EQ (recording.bounds, juce::Rectangle<int> (0, 0, 416, 250));
    EXPECT_EQ (recording.title, "Rename Patch");
    EXPECT_EQ (recording.message, "Enter a new name");
    EXPECT_EQ (recording.textHeight, 16);
    EXPECT_EQ (recording.titleArea, juce::Rectangle<int> (0, 0, 416, 49));
    EXPECT_EQ (recording.contentArea, juce::Rectangle<int> (32, 49, 352, 132));
    EXPECT_EQ (recording.buttonArea, juce::Rectangle<int> (0, 201, 416, 49));
}

TEST_F (AlertDrawing, WithoutItsInterfaceAnAlertDrawsNothing)
{
    // Implements the base alert's drawing only.
    struct BaseOnly : public juce::LookAndFeel_V4, public AlertComponentBase::LookAndFeelMethods
    {
        void drawAlertComponentBase (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String&,
                                     const juce::String&, int, juce::Rectangle<int>,
                                     juce::Rectangle<int>) override
        {
            g.setColour (juce::Colours::red);
            g.fillRect (bounds);
        }
    };

    BaseOnly baseOnly;
    juce::LookAndFeel_V4 plain;

    AlertComponentBase base ("T", "M");
    AlertWithButtons withButtons ("T", "M", {}, {});
    AlertWithTextbox withTextbox ("T", "M", {}, {});
    NotificationAlert notification ("T", "M");
    // The editor would paint itself through LookAndFeel_V4 even when the alert draws nothing, and
    // spoil the count of transparent pixels.
    withTextbox.getTextEditor().setVisible (false);

    // All 416 x 250 = 104000 pixels are red, which proves that baseOnly is found and used by the
    // base alert.
    EXPECT_EQ (guitest::countPixels (guitest::snapshot (atWindowScale (base, baseOnly)), 0xFFFF0000),
               416 * 250);

    // These classes derive from the base alert but do not fall back to its interface: with
    // baseOnly set, no red appears and the picture stays transparent.
    for (auto* alert : std::initializer_list<AlertComponentBase*>{&withButtons, &withTextbox, &notification})
        EXPECT_EQ (guitest::countPixels (guitest::snapshot (atWindowScale (*alert, baseOnly)), 0x00000000),
                   416 * 250);

    // Now the base alert is included too, since plain implements none of the alert interfaces. A
    // missing interface leads to an empty picture, not to a failure.
    for (auto* alert :
         std::initializer_list<AlertComponentBase*>{&base, &withButtons, &withTextbox, &notification})
        EXPECT_EQ (guitest::countPixels (guitest::snapshot (atWindowScale (*alert, plain)), 0x00000000),
                   416 * 250);
}
