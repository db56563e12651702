/*
 * Pins a dark theme at three levels: colour ids hashed from names, two font getters, and the
 * look-and-feel that gives ids their colours and draws widgets. The tests that need a
 * look-and-feel build their own and call it directly, without installing it as JUCE's default. The
 * drawing tests paint into cleared images and read pixels back. The progress bar comparison also
 * depends on the clock, so it repeats until its two drawings can be compared.
 */
#include "GuiTestSupport.h"

#include "gui/ColourIds.h"
#include "gui/Fonts.h"
#include "gui/GlobalLookAndFeel.h"

#include <gtest/gtest.h>

#include <set>

using velkor::gui::GlobalLookAndFeel;

namespace
{
struct NamedId
{
    const char* name;
    int id;
};

// The strings carry a "velkor_" prefix that the constants lack, and the hash covers the whole
// string. The list is kept by hand: a new id is checked for its hash and for collisions once it is
// added here.
const NamedId libraryColourIds[] = {
    {"velkor_textButton_outlineColourId", velkor::gui::textButton_outlineColourId},
    {"velkor_textButton_hoverButtonColourId", velkor::gui::textButton_hoverButtonColourId},
    {"velkor_textButton_hoverOutlineColourId", velkor::gui::textButton_hoverOutlineColourId},
    {"velkor_textButton_hoverTextColourId", velkor::gui::textButton_hoverTextColourId},
    {"velkor_textButton_disabledColourId", velkor::gui::textButton_disabledColourId},
    {"velkor_textButton_disabledTextColourId", velkor::gui::textButton_disabledTextColourId},
    {"velkor_AlertComponentBase_backgroundColour", velkor::gui::AlertComponentBase_backgroundColour},
    {"velkor_AlertComponentBase_outlineColour", velkor::gui::AlertComponentBase_outlineColour},
    {"velkor_AlertComponentBase_textColour", velkor::gui::AlertComponentBase_textColour},
    {"velkor_sectionTitle_textColourId", velkor::gui::sectionTitle_textColourId},
    {"velkor_textboxComponent_textColourId", velkor::gui::textboxComponent_textColourId},
};
} // namespace

TEST (ColourIds, EachIdIsTheJuceHashOfItsName)
{
    std::set<int> seen;

    for (const auto& entry : libraryColourIds)
    {
        // JUCE's hash multiplies by 31 and adds the next character. "abc" gives 97, then 97 x 31 +
        // 98 = 3105, then 3105 x 31 + 99 = 96354, the value pinned below.
        EXPECT_EQ (entry.id, juce::String (entry.name).hashCode()) << entry.name;
        // A look-and-feel stores colours by id, so two names with one id would overwrite each
        // other's colour. insert() reports false in second for an id already in the set.
        EXPECT_TRUE (seen.insert (entry.id).second) << "duplicate id for " << entry.name;
    }

    // The hash wraps around in 32 bits; pin one value so a different hash cannot slip through.
    EXPECT_EQ (velkor::gui::colourIdFromName ("abc"), 96354);
    EXPECT_EQ (velkor::gui::colourIdFromName (""), 0);
}

TEST (Fonts, NameTheFunnelLightFacesAtTheDefaultHeight)
{
    // A default-constructed font supplies the expected height, so the test follows JUCE's default
    // instead of fixing a number.
    const juce::Font reference;

    for (const auto& [font, name] : {std::pair{velkor::gui::getSansFont(), "Funnel Sans"},
                                     std::pair{velkor::gui::getDisplayFont(), "Funnel Display"}})
    {
        EXPECT_EQ (font.getTypefaceName(), name);
        EXPECT_EQ (font.getTypefaceStyle(), "Light");
        EXPECT_FLOAT_EQ (font.getHeight(), reference.getHeight());
    }
}

TEST (GlobalLookAndFeel, SetsTheDarkColourScheme)
{
    GlobalLookAndFeel lookAndFeel;

    struct Case
    {
        int id;
        juce::uint32 argb;
    };

    // Values are 0xAARRGGBB, so 0x00000000 is fully transparent, not black.
    const Case cases[] = {
        {juce::ResizableWindow::backgroundColourId, 0xFF1A1A1A},
        {velkor::gui::AlertComponentBase_backgroundColour, 0xFF1A1A1A},
        {velkor::gui::AlertComponentBase_outlineColour, 0xFF474747},
        {velkor::gui::AlertComponentBase_textColour, 0xFFFFFFFF},
        {juce::ComboBox::outlineColourId, 0xFF808080},
        {juce::ComboBox::arrowColourId, 0xFF808080},
        {juce::ListBox::outlineColourId, 0xFF808080},
        {juce::ListBox::backgroundColourId, 0xFF1A1A1A},
        {juce::PopupMenu::backgroundColourId, 0xFF202020},
        {juce::PopupMenu::highlightedBackgroundColourId, 0xFF4E4E4E},
        {juce::PopupMenu::textColourId, 0xFFFFFFFF},
        {juce::PopupMenu::highlightedTextColourId, 0xFFFFFFFF},
        {juce::PopupMenu::headerTextColourId, 0xFFFFFFFF},
        {juce::TextButton::buttonColourId, 0xFFFFFFFF},
        {juce::TextButton::buttonOnColourId, 0xFFFFFFFF},
        {velkor::gui::textButton_outlineColourId, 0x00000000},
        {velkor::gui::textButton_disabledColourId, 0xFF333333},
        {velkor::gui::textButton_disabledTextColourId, 0xFF808080},
        {juce::TextButton::textColourOnId, 0xFF000000},
        {juce::TextButton::textColourOffId, 0xFF000000},
        {velkor::gui::sectionTitle_textColourId, 0xFFFFFFFF},
        {velkor::gui::textboxComponent_textColourId, 0xFFFFFFFF},
        {juce::ScrollBar::thumbColourId, 0xFFFFB047},
        {juce::ProgressBar::backgroundColourId, 0xFF1A1A1A},
        {juce::ProgressBar::foregroundColourId, 0xFFFFB047},
        {juce::TextEditor::backgroundColourId, 0xFF1A1A1A},
        {juce::TextEditor::outlineColourId, 0xFF474747},
        {juce::TextEditor::textColourId, 0xFFFFFFFF},
        {juce::TextEditor::highlightColourId, 0xFF474747},
        {juce::CaretComponent::caretColourId, 0xFFCCCCCC},
    };

    for (const auto& c : cases)
        EXPECT_EQ (lookAndFeel.findColour (c.id).getARGB(), c.argb) << "colour id 0x" << std::hex << c.id;

    // The scheme is stored apart from the ids above. Setting a scheme makes LookAndFeel_V4
    // reassign the colours of JUCE's own widgets, so individual colours must be set after it or
    // they are lost.
    const auto widgetBackground = juce::LookAndFeel_V4::ColourScheme::widgetBackground;
    EXPECT_EQ (lookAndFeel.getCurrentColourScheme().getUIColour (widgetBackground).getARGB(), 0xFF2B2929u);

    // Hover colours are the button's own business: the look-and-feel leaves them unset.
    for (auto id : {velkor::gui::textButton_hoverButtonColourId, velkor::gui::textButton_hoverOutlineColourId,
                    velkor::gui::textButton_hoverTextColourId})
        EXPECT_FALSE (lookAndFeel.isColourSpecified (id));
}

TEST (GlobalLookAndFeel, FontsFollowTheWidgetSizes)
{
    GlobalLookAndFeel lookAndFeel;

    juce::TextButton button;
    button.setSize (100, 40);
    const auto buttonFont = lookAndFeel.getTextButtonFont (button, 40);
    EXPECT_EQ (buttonFont.getTypefaceName(), "Funnel Sans");
    // 26 is 65 % of the button's height of 40.
    EXPECT_FLOAT_EQ (buttonFont.getHeight(), 26.0f);

    juce::ComboBox box;
    box.setSize (120, 24);
    EXPECT_EQ (lookAndFeel.getComboBoxFont (box).getTypefaceName(), "Funnel Sans");
    EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (box).getHeight(), 24.0f);
    EXPECT_EQ (lookAndFeel.getPopupMenuFont().getTypefaceName(), "Funnel Sans");

    // A plain label: the display font at 40 % of its height.
    juce::Label label;
    label.setSize (100, 50);
    EXPECT_EQ (lookAndFeel.getLabelFont (label).getTypefaceName(), "Funnel Display");
    EXPECT_FLOAT_EQ (lookAndFeel.getLabelFont (label).getHeight(), 20.0f);

    // A label anywhere inside a combo box takes the box's font.
    juce::Component holder;
    holder.setSize (50, 20);
    // The holder puts a level between box and label, so looking at the label's direct parent alone
    // would not find the box.
    box.addAndMakeVisible (holder);
    juce::Label nested;
    nested.setSize (40, 10);
    holder.addAndMakeVisible (nested);
    EXPECT_EQ (lookAndFeel.getLabelFont (nested).getTypefaceName(), "Funnel Sans");
    // 24 is the box's height. The plain-label rule would give 40 % of the label's own 10, which is
    // 4.
    EXPECT_FLOAT_EQ (lookAndFeel.getLabelFont (nested).getHeight(), 24.0f);
}

TEST (GlobalLookAndFeel, PopupSeparatorIsADarkAndALightLine)
{
    GlobalLookAndFeel lookAndFeel;
    // The last argument clears the image, so untouched pixels read as 0x00000000 and can be
    // counted below.
    juce::Image image (juce::Image::ARGB, 100, 10, true);

    {
        // The inner scope ends the graphics context, so that drawing is finished before pixels are
        // read.
        juce::Graphics g (image);
        // The first true makes the item a separator; text, shortcut, icon and text colour stay
        // empty.
        lookAndFeel.drawPopupMenuItem (g, {0, 0, 100, 10}, true, true, false, false, false, {}, {}, nullptr,
                                       nullptr);
    }

    // Row 4 dark, row 5 light, from x = 5 to x = 94; nothing else.
    EXPECT_EQ (guitest::argbAt (image, 50, 4), 0x33000000u);
    // Alpha 0x66 is 102 of 255, or 40 % white; the dark row's 0x33 is 51, or 20 % black.
    EXPECT_EQ (guitest::argbAt (image, 50, 5) >> 24, 0x66u);
    EXPECT_EQ (guitest::argbAt (image, 50, 5) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ (guitest::countPixels (image, 0x33000000u, {5, 4, 90, 1}), 90);
    // Of 100 x 10 pixels, 820 must stay clear, which rules out drawing outside the two lines.
    EXPECT_EQ (guitest::countPixels (image, 0x00000000u), 1000 - 2 * 90);
}

TEST (GlobalLookAndFeel, SquareProgressBarIsLeftToTheBaseLookAndFeel)
{
    GlobalLookAndFeel global;
    juce::LookAndFeel_V4 base;
    // With both colours copied over, a difference between the drawings can only come from the
    // drawing code.
    base.setColour (juce::ProgressBar::backgroundColourId,
                    global.findColour (juce::ProgressBar::backgroundColourId));
    base.setColour (juce::ProgressBar::foregroundColourId,
                    global.findColour (juce::ProgressBar::foregroundColourId));

    const auto draw = [] (juce::LookAndFeel& lookAndFeel, int width, int height)
    {
        // The bar keeps a reference to this variable, so it is declared first and outlives the
        // bar.
        double progress = 0.5;
        juce::ProgressBar bar (progress);
        bar.setLookAndFeel (&lookAndFeel);
        bar.setSize (width, height);
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        // Called directly with 0.5, so the result does not depend on the bar's own animated value.
        lookAndFeel.drawProgressBar (g, bar, width, height, 0.5, {});
        bar.setLookAndFeel (nullptr);
        // The image is a shared handle to its pixels, and the context is destroyed before the
        // caller reads them.
        return image;
    };

    // JUCE draws a square bar as a spinner whose angle follows the millisecond counter in
    // steps of 10 ms, so the two drawings are compared only when both fall into one step; a busy
    // machine may take many tries to draw both within one.
    auto compared = false;
    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32)testsupport::patienceMs;

    while (!compared && juce::Time::getMillisecondCounter() < giveUpAt)
    {
        const auto step = juce::Time::getMillisecondCounter() / 10;
        const auto ours = draw (global, 40, 40);
        const auto theirs = draw (base, 40, 40);

        // Starting at 1234 ms and ending at 1239 both give step 123 and count; ending at 1241
        // gives 124, so the pair is drawn again.
        if (juce::Time::getMillisecondCounter() / 10 != step)
            continue;

        // Set before the check, so that a real mismatch fails once and is not retried.
        compared = true;
        EXPECT_TRUE (guitest::samePixels (ours, theirs, ours.getBounds()));
    }

    // Without this, a run that never got both drawings into one step would pass with nothing
    // compared.
    ASSERT_TRUE (compared);

    // A wide bar: accent frame and the filled half, dark ground beyond it.
    const auto wide = draw (global, 200, 20);
    // Half of 200 is 100, so x = 50 lies in the filled part and x = 150 beyond it. The accent at
    // (150, 1) must therefore be the frame.
    EXPECT_EQ (guitest::argbAt (wide, 50, 10), 0xFFFFB047u);
    EXPECT_EQ (guitest::argbAt (wide, 150, 10), 0xFF1A1A1Au);
    EXPECT_EQ (guitest::argbAt (wide, 150, 1), 0xFFFFB047u);
}
