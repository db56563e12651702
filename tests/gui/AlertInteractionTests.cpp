// Alerts over a parent on the desktop (a native window under Xvfb), driven through the window's
// peer as the user drives them: clicks and key presses.
//
// Key presses reach the component JUCE holds as focused. Other test processes may open windows
// on the same display and take the X focus; JUCE hears of that only when it handles the X
// events, so the keyboard tests handle no messages between giving the focus and pressing keys.

#include "AlertTestSupport.h"

#include <gtest/gtest.h>

using namespace velkor::gui;
using alerttest::CallbackLog;

namespace
{
class AlertInteraction : public ::testing::Test
{
protected:
    AlertInteraction()
    {
        below.setBounds (0, 0, 1000, 700);
        below.onClick = [this] { ++clicksBelow; };
        window.component.addAndMakeVisible (below);
        manager = std::make_shared<AlertManager> (window.component);
        manager->scale = 0.32f;
        alerttest::runPendingMessages();
    }

    ~AlertInteraction() override
    {
        manager.reset();
        alerttest::runPendingMessages();
    }

    void SetUp() override
    {
        if (!window.component.isOnDesktop())
            GTEST_SKIP() << "no X display";
    }

    AlertWithTextbox* show (AlertWithButtons::Callback callback)
    {
        return manager->showAlertWithTextbox ("Rename Patch", "Enter a new name", std::move (callback),
                                              alerttest::confirmAndCancel());
    }

    /** Whether JUCE's keyboard focus is anywhere in this test's window. It is not when the X
        server gave the focus to another window at the moment it was asked for.
    */
    bool windowHasFocus() { return window.component.hasKeyboardFocus (true); }

    /** A key press as the window's peer receives it from the X server; handles no messages. */
    bool press (const juce::KeyPress& key) { return window.component.getPeer()->handleKeyPress (key); }

    /** The same for a typed character. */
    void type (juce::juce_wchar character) { press (juce::KeyPress (character, {}, character)); }

    juce::Point<int> centreOf (juce::Component& c)
    {
        return window.component.getLocalPoint (&c, c.getLocalBounds().getCentre());
    }

    alerttest::DesktopParent window{1000, 700};
    juce::TextButton below{"below"};
    int clicksBelow = 0;
    std::shared_ptr<AlertManager> manager;
};
} // namespace

TEST_F (AlertInteraction, TheFirstButtonHoldsTheFocusAndReturnPressesIt)
{
    CallbackLog log;
    juce::Component::SafePointer<AlertWithTextbox> alert (show (log.make()));
    ASSERT_NE (alert, nullptr);
    if (!windowHasFocus())
        GTEST_SKIP() << "another window holds the keyboard focus";

    alert->getTextEditor().setText ("Old Name", false);
    alert->getTextEditor().selectAll();

    ASSERT_TRUE (alert->getButton (0)->hasKeyboardFocus (false));
    EXPECT_FALSE (alert->getTextEditor().hasKeyboardFocus (false));

    // Typing goes nowhere near the box while the button has the focus.
    type ('x');
    EXPECT_EQ (alert->getTextEditor().getText(), "Old Name");

    // Return posts the click; the button handles it from the message loop.
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::returnKey)));
    alerttest::runMessagesUntil ([&] { return alert == nullptr; }, testsupport::patienceMs);

    ASSERT_EQ (log.calls.size(), 1u);
    EXPECT_EQ (log.calls[0].buttonName, "Confirm");
    EXPECT_EQ (alert, nullptr);
    EXPECT_FALSE (manager->getOverlay().isVisible());
}

TEST_F (AlertInteraction, AClickGivesTheBoxTheFocusForTyping)
{
    juce::String typed;
    juce::Component::SafePointer<AlertWithTextbox> alert (
        show ([&] (AlertWithButtons* a, juce::TextButton*)
              { typed = dynamic_cast<AlertWithTextbox&> (*a).getTextEditor().getText(); }));
    ASSERT_NE (alert, nullptr);
    alert->getTextEditor().setText ("Old", false);

    alerttest::clickAt (window.component, centreOf (alert->getTextEditor()));
    if (!windowHasFocus())
        GTEST_SKIP() << "another window holds the keyboard focus";

    ASSERT_TRUE (alert->getTextEditor().hasKeyboardFocus (false));
    alert->getTextEditor().selectAll();
    type ('N');
    type ('e');
    type ('w');
    EXPECT_EQ (alert->getTextEditor().getText(), "New");

    alerttest::clickAt (window.component, centreOf (*alert->getButton (0)));
    alerttest::runMessagesUntil ([&] { return alert == nullptr; }, testsupport::patienceMs);

    EXPECT_EQ (typed, "New");
    EXPECT_EQ (alert, nullptr);
    EXPECT_EQ (clicksBelow, 0);
}

TEST_F (AlertInteraction, EscapeClosesWithoutTheCallback)
{
    CallbackLog log;
    juce::Component::SafePointer<AlertWithTextbox> alert (show (log.make()));
    ASSERT_NE (alert, nullptr);
    if (!windowHasFocus())
        GTEST_SKIP() << "another window holds the keyboard focus";

    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::escapeKey)));

    EXPECT_EQ (alert, nullptr);
    EXPECT_TRUE (log.calls.empty());
    EXPECT_TRUE (manager->getAlerts().isEmpty());
}

TEST_F (AlertInteraction, TheOverlayCatchesClicksBesideTheAlertUntilItCloses)
{
    CallbackLog log;
    juce::Component::SafePointer<AlertWithTextbox> alert (show (log.make()));
    ASSERT_NE (alert, nullptr);

    alerttest::clickAt (window.component, {50, 50});
    alerttest::runPendingMessages();
    EXPECT_EQ (clicksBelow, 0);
    EXPECT_NE (alert, nullptr);

    alerttest::clickAt (window.component, centreOf (*alert->getButton (1)));
    alerttest::runMessagesUntil ([&] { return alert == nullptr; }, testsupport::patienceMs);
    ASSERT_EQ (log.calls.size(), 1u);
    EXPECT_EQ (log.calls[0].buttonName, "Cancel");
    EXPECT_EQ (alert, nullptr);

    alerttest::clickAt (window.component, {50, 50});
    alerttest::runPendingMessages();
    EXPECT_EQ (clicksBelow, 1);
}
