#pragma once

#include "app/ConverterLookAndFeel.h"
#include "gui/AlertManager.h"
#include "gui/Fonts.h"
#include "window/MainComponent.h"

#include "support/Display.h"
#include "support/LookAndFeelTest.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/TempDir.h"
#include "support/TestData.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The window tests' view of the panel's private controls. */
struct ContentInspector
{
    using Content = MainComponent::Content;

    static juce::Label& titleLabel (Content& c) { return c.titleLabel; }
    static Content::HelpIconButton& helpButton (Content& c) { return c.helpButton; }
    static juce::ListBox& patchListBox (Content& c) { return c.patchListBox; }
    static juce::TooltipWindow& tooltipWindow (Content& c) { return c.tooltipWindow; }
    static juce::Label& dropHintLabel (Content& c) { return c.dropHintLabel; }
    static juce::Label& collectionNameLabel (Content& c) { return c.collectionNameLabel; }
    static juce::TextEditor& collectionNameEditor (Content& c) { return c.collectionNameEditor; }
    static velkor::gui::TextButton& convertButton (Content& c) { return *c.convertButton; }
    static juce::Label& statusLabel (Content& c) { return c.statusLabel; }
    static Content::HelpPanel& helpPanel (Content& c) { return c.helpPanel; }
    static juce::Label& helpTitleLabel (Content& c) { return c.helpTitleLabel; }
    static juce::Label& helpTextLabel (Content& c) { return c.helpTextLabel; }
    static juce::Label& importTitleLabel (Content& c) { return c.importTitleLabel; }
    static juce::Label& importTextLabel (Content& c) { return c.importTextLabel; }
    static velkor::upb::IconButton& closeHelpButton (Content& c) { return c.closeHelpButton; }
    static velkor::upb::LookAndFeel& iconLookAndFeel (Content& c) { return c.iconLookAndFeel; }
    static bool dragOver (const Content& c) { return c.dragOver; }
};

namespace windowtest
{

// Helpers shared with the other test targets (tests/support).
using testsupport::argbAt;
using testsupport::countPixels;
using testsupport::hasDisplay;
using testsupport::nearlySame;
using testsupport::patienceMs;
using testsupport::runMessagesUntil;
using testsupport::runPendingMessages;
using testsupport::snapshot;
using testsupport::TempDir;

/** The panel with the choosers and the menu replaced by records, so no dialog or pop-up opens.
    A test answers a chooser by calling its recorded completion with the files a user would pick.
*/
struct SeamPanel : public MainComponent::Content
{
    struct ChooserLaunch
    {
        ChooserRequest request;
        ChooserCompletion completion;
    };

    struct MenuLaunch
    {
        juce::PopupMenu menu;
        juce::PopupMenu::Options options;
        std::function<void (int)> completion;
    };

    std::vector<ChooserLaunch> chooserLaunches;
    std::vector<MenuLaunch> menuLaunches;

    /** Answers the last chooser launched with `results` (empty: cancelled). */
    void answerChooser (const juce::Array<juce::File>& results)
    {
        ASSERT_FALSE (chooserLaunches.empty());
        chooserLaunches.back().completion (results);
    }

    /** Answers the last menu opened with a command id (0: dismissed). */
    void answerMenu (int result)
    {
        ASSERT_FALSE (menuLaunches.empty());
        menuLaunches.back().completion (result);
    }

protected:
    void launchChooser (const ChooserRequest& request, ChooserCompletion completion) override
    {
        chooserLaunches.push_back ({request, std::move (completion)});
    }

    void launchMenu (juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                     std::function<void (int)> completion) override
    {
        menuLaunches.push_back ({std::move (menu), options, std::move (completion)});
    }
};

/** Installs the application's look-and-feel as JUCE's default for the lifetime of a test. */
class ApplicationLookAndFeelTest : public testsupport::LookAndFeelTest<ConverterLookAndFeel>
{
protected:
    // Messages a test left behind are handled while the look-and-feel is still the default.
    ~ApplicationLookAndFeelTest() override { runPendingMessages(); }
};

/** The text the panel's status line shows now. */
inline juce::String statusOf (MainComponent::Content& panel)
{
    return ContentInspector::statusLabel (panel).getText();
}

/** The names of the panel's patch list, in list order. */
inline juce::StringArray entryNames (const MainComponent::Content& panel)
{
    juce::StringArray names;
    for (const auto& e : panel.getEntries())
        names.add (e.name);
    return names;
}

/** Checks that `label` has no name, is visible and shows `text` in the light face of `typeface` at
    `height`, in `colour` (0xAARRGGBB), placed by `justification`; each failure names `control`.
*/
inline void expectLabelLooks (const juce::Label& label, const char* control, const juce::String& text,
                              const juce::String& typeface, float height, juce::uint32 colour,
                              int justification)
{
    EXPECT_EQ (label.getName(), "") << control;
    EXPECT_EQ (label.getText(), text) << control;
    EXPECT_EQ (label.getFont().getTypefaceName(), typeface) << control;
    EXPECT_EQ (label.getFont().getTypefaceStyle(), "Light") << control;
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), height) << control;
    EXPECT_EQ (label.findColour (juce::Label::textColourId).getARGB(), colour) << control;
    EXPECT_EQ (label.getJustificationType().getFlags(), justification) << control;
    EXPECT_TRUE (label.isVisible()) << control;
}

/** A mouse event at (x, y) in `component`'s coordinates with the given buttons held. */
inline juce::MouseEvent mouseEventAt (juce::Component& component, float x, float y, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    return {juce::Desktop::getInstance().getMainMouseSource(),
            {x, y},
            mods,
            juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation,
            juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY,
            &component,
            &component,
            now,
            {x, y},
            now,
            1,
            false};
}

inline const juce::ModifierKeys leftButton{juce::ModifierKeys::leftButtonModifier};
inline const juce::ModifierKeys rightButton{juce::ModifierKeys::rightButtonModifier};

/** The full paths of real dumps by file name. */
inline juce::StringArray realDumps (std::initializer_list<const char*> names)
{
    juce::StringArray paths;
    for (auto* name : names)
        paths.add (testdata::realDump (name).getFullPathName());
    return paths;
}

/** One row as the panel's list model paints it, on a transparent ground. */
inline juce::Image paintRow (MainComponent::Content& panel, int row, bool selected, int width = 402,
                             int height = 36)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    panel.paintListBoxItem (row, g, width, height, selected);
    return image;
}

/** A row painted from its texts alone: the name at 14 in white and the second line at 11 in
    `secondLineColour` (grey as a row's description, the accent for a left-out entry), in the
    panel's fonts.
*/
inline juce::Image referenceRow (const juce::String& name, const juce::String& secondLine,
                                 juce::uint32 secondLineColour = 0xff808080, int width = 402, int height = 36)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.setColour (juce::Colour (0xffffffff));
    g.setFont (velkor::gui::getSansFont().withHeight (14.0f));
    g.drawText (name, 12, 2, width - 48, height / 2, juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (secondLineColour));
    g.setFont (velkor::gui::getSansFont().withHeight (11.0f));
    g.drawText (secondLine, 12, height / 2 - 1, width - 48, height / 2, juce::Justification::centredLeft,
                true);
    return image;
}

/** True when a painted row shows the texts of `reference`: everything left of the three-dot
    marker (which the reference lacks) is the same.
*/
inline bool sameTextPixels (const juce::Image& row, const juce::Image& reference)
{
    for (int y = 0; y < row.getHeight(); ++y)
        for (int x = 0; x < row.getWidth() - 30; ++x)
            if (row.getPixelAt (x, y) != reference.getPixelAt (x, y))
                return false;
    return true;
}

} // namespace windowtest
