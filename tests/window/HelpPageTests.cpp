// The help page: the "?" button, the page's labels and layout, the close button and its icon.

#include "WindowTestSupport.h"

#include "GuiResources.h"

using namespace windowtest;
using Inspect = ContentInspector;

namespace
{
// Adjacent literals join with nothing between them, so each piece carries its own trailing space.
// The label's text is compared whole, so the blank lines between paragraphs count as much as the
// words.
const char* const usageText =
    "Use this tool to convert SysEx files for the Oberheim Matrix-12 and Xpander "
    "to a collection file for the "
    "Velkor Quorvell software.\n\nDrop .syx, .mid, .smf or .zip dumps into the panel, "
    "and give a name for the collection that will be "
    "created.\n\nClick convert, and save the Collection file to your computer.";

const char* const importText =
    "In Quorvell, open the patch browser and click the folder icon to open the Collection Management "
    "Screen.\n\n"
    "Then click the Import button and select the .qvelCol file this application created.\n\nThe file will be "
    "imported into Quorvell as a new Collection.";

// One row of the label table. The accessor is a plain function pointer, so the table needs no
// label of its own and one loop can fetch them from the panel under test.
struct HelpLabel
{
    // Names the label in failure messages, since all rows share the same checks.
    const char* control;
    juce::Label& (*get) (MainComponent::Content&);
    juce::String text;
    juce::String typeface;
    float height;
    // Relative to the help page, which the test also requires to be the label's parent.
    juce::Rectangle<int> bounds;
};

/** The "?" button drawn alone in one state, on a transparent ground. */
juce::Image paintHelpButton (MainComponent::Content::HelpIconButton& button, bool over, bool down)
{
    // The last argument clears the image to transparent, so any alpha found later was put there by
    // the button.
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    // Painting is called directly, with the mouse state as arguments. The real mouse and the
    // button's own state play no part.
    button.paintButton (g, over, down);
    return image;
}

/** The colour of the most opaque pixel: the drawing colour where coverage is full. */
juce::Colour strongestPixel (const juce::Image& image)
{
    // Starts as transparent black, which is also the answer for an empty drawing. The comparison
    // is strict, so among equally opaque pixels the first one in reading order wins.
    juce::Colour best;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                best = image.getPixelAt (x, y);
    return best;
}

using HelpPage = ApplicationLookAndFeelTest;
} // namespace

TEST_F (HelpPage, LabelsHaveTheirTextsFontsAndBounds)
{
    SeamPanel panel;
    const HelpLabel cases[] = {
        {"helpTitleLabel", Inspect::helpTitleLabel, "Help", "Funnel Display", 28.0f, {20, 20, 382, 28}},
        {"helpTextLabel", Inspect::helpTextLabel, usageText, "Funnel Sans", 18.0f, {20, 60, 382, 200}},
        {"importTitleLabel",
         Inspect::importTitleLabel,
         "Importing into Velkor Quorvell",
         "Funnel Display",
         28.0f,
         {20, 260, 382, 28}},
        {"importTextLabel", Inspect::importTextLabel, importText, "Funnel Sans", 18.0f, {20, 300, 382, 200}},
    };

    for (const auto& c : cases)
    {
        auto& label = c.get (panel);
        expectLabelLooks (label, c.control, c.text, c.typeface, c.height, 0xffffffffu,
                          juce::Justification::topLeft);
        // A scale of 1 forbids narrowing the glyphs to make a line fit, so text that is too long
        // wraps or is cut instead.
        EXPECT_FLOAT_EQ (label.getMinimumHorizontalScale(), 1.0f) << c.control;
        EXPECT_EQ (label.getBounds(), c.bounds) << c.control;
        EXPECT_EQ (label.getParentComponent(), &Inspect::helpPanel (panel)) << c.control;
    }
}

TEST_F (HelpPage, EachTextFitsItsLabelWithoutLosingALine)
{
    SeamPanel panel;
    for (auto* label : {&Inspect::helpTextLabel (panel), &Inspect::importTextLabel (panel)})
    {
        // The label draws at most as many lines as its text area holds, squeezing or cutting the rest.
        const auto area = label->getBorderSize().subtractedFrom (label->getLocalBounds());
        const auto font = label->getFont();
        juce::GlyphArrangement glyphs;
        // Wraps the text at the label's inner width with no limit on the number of lines, so a
        // text that is too long shows up here instead of being shortened.
        glyphs.addJustifiedText (font, label->getText(), 0.0f, 0.0f, (float)area.getWidth(),
                                 juce::Justification::topLeft);
        const auto needed =
            (int)std::lround (glyphs.getBoundingBox (0, -1, true).getBottom() / font.getHeight());
        EXPECT_LE (needed, (int)((float)area.getHeight() / font.getHeight())) << label->getText();
    }
}

TEST_F (HelpPage, OpensAndClosesOverTheUnchangedPanel)
{
    SeamPanel panel;
    panel.addFiles (realDumps ({"rubidium_single_09_weirdlfo.syx"}));
    auto& page = Inspect::helpPanel (panel);

    EXPECT_FALSE (panel.isHelpVisible());
    EXPECT_FALSE (page.isVisible());

    // triggerClick posts a message instead of clicking at once, so the state is read after the
    // message loop has run.
    Inspect::helpButton (panel).triggerClick();
    runPendingMessages();
    EXPECT_TRUE (panel.isHelpVisible());
    EXPECT_TRUE (page.isVisible());
    // In front of every control; only the tooltip window (always on top) stays above it.
    EXPECT_EQ (panel.getChildComponent (panel.getNumChildComponents() - 2), &page);
    // Children are ordered from back to front: the last index is the topmost one and the index
    // before it belongs to the page.
    EXPECT_EQ (panel.getChildComponent (panel.getNumChildComponents() - 1), &Inspect::tooltipWindow (panel));
    EXPECT_EQ (page.getBounds(), panel.getLocalBounds());

    Inspect::closeHelpButton (panel).triggerClick();
    runPendingMessages();
    EXPECT_FALSE (panel.isHelpVisible());
    EXPECT_FALSE (page.isVisible());

    // The row, the collection name and the status line are the ones the added file left, so
    // opening and closing the page wrote to none of them.
    EXPECT_EQ (panel.getEntries().size(), 1);
    EXPECT_EQ (Inspect::collectionNameEditor (panel).getText(), "rubidium_single_09_weirdlfo");
    EXPECT_EQ (Inspect::statusLabel (panel).getText(), "Added 1 patch(es). Total: 1");
}

TEST_F (HelpPage, CoversThePanelAndHidesTheDropOutline)
{
    SeamPanel panel;

    // x = 421 is the drop area's right edge, right of every help label.
    const auto shown = [&panel] { return snapshot (panel).getPixelAt (421, 200); };
    // The outline's colour is taken first and must differ from the page's background. Otherwise
    // the later check for that background would pass even with the outline still showing.
    const auto outline = shown();
    EXPECT_NE (outline.getARGB(), 0xff1a1a1au);

    panel.setHelpVisible (true);
    // The lambda takes a new snapshot on each call, so this sees the panel with the page open.
    EXPECT_EQ (shown().getARGB(), 0xff1a1a1au);
    const auto image = snapshot (panel);
    EXPECT_EQ (argbAt (image, 5, 480), 0xff1a1a1au); // the bottom band is covered too

    panel.setHelpVisible (false);
    EXPECT_EQ (shown(), outline);
}

TEST_F (HelpPage, DropsStillReachTheListBehindThePage)
{
    SeamPanel panel;
    panel.setHelpVisible (true);

    const auto dump = realDumps ({"rubidium_single_09_weirdlfo.syx"});
    EXPECT_TRUE (panel.isInterestedInFileDrag (dump));
    // Given straight to the panel, as a drop at a point the open page covers. The list must grow
    // while the page stays open.
    panel.filesDropped (dump, 200, 200);

    EXPECT_EQ (panel.getEntries().size(), 1);
    EXPECT_TRUE (panel.isHelpVisible());
}

TEST_F (HelpPage, HelpButtonIsWhiteOrangeUnderTheMouseAndGreyWhenHeld)
{
    SeamPanel panel;
    auto& button = Inspect::helpButton (panel);
    EXPECT_EQ (button.getName(), "help");
    EXPECT_EQ (button.getTooltip(), "");
    ASSERT_EQ (button.getBounds(), juce::Rectangle<int> (402, 12, 28, 28));

    struct Case
    {
        bool over, down;
        juce::uint32 colour;
    };

    // All four mixes of the two flags. The last row fixes the priority: with both set, the held
    // grey is expected, not the orange.
    const Case cases[] = {
        {false, false, 0xffffffff},
        {true, false, 0xffffb047},
        {false, true, 0xffd4d4d4},
        {true, true, 0xffd4d4d4}, // held down wins
    };

    for (const auto& c : cases)
    {
        const auto image = paintHelpButton (button, c.over, c.down);
        // Smoothed edges are partly transparent and their stored colour can be off by rounding, so
        // the colour is read where the drawing is densest.
        EXPECT_EQ (strongestPixel (image).getARGB(), c.colour) << c.over << c.down;

        // The circle's outline passes the middle of the top edge; the "?" sits in the middle.
        EXPECT_GT (image.getPixelAt (14, 1).getAlpha(), 0) << c.over << c.down;
        // The corner lies outside the circle, so the button must not fill its whole square.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << c.over << c.down;
        // Columns 8 to 19 and rows 6 to 21 lie well inside the circle, so its outline cannot
        // supply the pixels counted here.
        EXPECT_GT (countPixels (image, c.colour, {8, 6, 12, 16}), 0) << c.over << c.down;
    }
}

TEST_F (HelpPage, CloseButtonIsTheAccentColouredIcon)
{
    SeamPanel panel;
    auto& close = Inspect::closeHelpButton (panel);

    // The page has the panel's bounds, so these numbers put the close button exactly over the "?"
    // button that opened it.
    EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (402, 12, 28, 28));
    EXPECT_EQ (close.getParentComponent(), &Inspect::helpPanel (panel));
    EXPECT_EQ (close.getTooltip(), "Close Help");
    EXPECT_EQ (close.colourMode, 2);
    EXPECT_EQ (close.getStyle(), juce::DrawableButton::ImageFitted);
    EXPECT_EQ (&close.getLookAndFeel(), static_cast<juce::LookAndFeel*> (&Inspect::iconLookAndFeel (panel)));
    EXPECT_EQ (close.getUpbLookAndFeel(), &Inspect::iconLookAndFeel (panel));

    EXPECT_EQ (close.getNormalColour().getARGB(), 0xffffb047u);
    EXPECT_EQ (close.getNormalOnColour().getARGB(), 0xffffb047u);
    // Two thirds of the accent in each channel: ff, b0, 47 is 255, 176, 71, which becomes 170,
    // 117, 47, or aa, 75, 2f.
    EXPECT_EQ (close.getOverColour().getARGB(), 0xffaa752fu);
    EXPECT_EQ (close.getOverOnColour().getARGB(), 0xffaa752fu);

    // Drawn on the page: the disc in the accent, the cross cut out of its centre.
    panel.setHelpVisible (true);
    // The page has to be open for this, because children of a hidden component are not painted.
    const auto image = snapshot (panel);
    // Column 416 is the middle of the 28-pixel button. Row 16 is near the top of the disc, above
    // the cross, and row 26 is the centre, where the page's background shows through.
    EXPECT_EQ (argbAt (image, 402 + 14, 12 + 4), 0xffffb047u);
    EXPECT_EQ (argbAt (image, 402 + 14, 12 + 14), 0xff1a1a1au);
}

TEST (CloseIcon, IsTheThirtyFourPixelDiscWithACross)
{
    const juce::String svg (GuiResources::CloseIcon_svg, (size_t)GuiResources::CloseIcon_svgSize);
    // The byte count also catches changes in parts of the file that the checks below do not read.
    EXPECT_EQ (GuiResources::CloseIcon_svgSize, 468);

    const auto root = juce::parseXML (svg);
    // Parsing gives null on malformed XML. The assertion ends the test before root is used.
    ASSERT_NE (root, nullptr);
    EXPECT_TRUE (root->hasTagName ("svg"));
    EXPECT_EQ (root->getStringAttribute ("width"), "34");
    EXPECT_EQ (root->getStringAttribute ("height"), "34");
    EXPECT_EQ (root->getStringAttribute ("viewBox"), "0 0 34 34");
    EXPECT_EQ (root->getStringAttribute ("fill"), "none");
    // Exactly one child, so the first child exists and no further shape is drawn over it.
    ASSERT_EQ (root->getNumChildElements(), 1);

    const auto* path = root->getChildElement (0);
    EXPECT_TRUE (path->hasTagName ("path"));
    EXPECT_EQ (path->getStringAttribute ("fill"), "black");
    // The first outline is a disc of radius 17 around (17, 17). The second, from the later M on,
    // is the twelve-cornered cross.
    EXPECT_EQ (
        path->getStringAttribute ("d"),
        "M17 0C26.3888 2.82639e-05 34 7.61115 34 17C34 26.389 26.3888 34 17 34C7.61116 34 3.80733e-05 26.389 "
        "0 "
        "17C0 7.61114 7.61114 0 17 0ZM16.959 14.9863L13.0254 11.0527L10.8955 13.1816L14.8291 17.1162L10.8955 "
        "21.0498L13.0254 23.1797L16.959 19.2461L20.8926 23.1797L23.0225 21.0498L19.0889 17.1162L23.0225 "
        "13.1816L20.8926 11.0527L16.959 14.9863Z");
}
