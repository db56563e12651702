// Alerts over a parent on the desktop (a native window under Xvfb), driven through the window's
// peer as the user drives them: clicks and key presses.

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
        if (! window.component.isOnDesktop())
            GTEST_SKIP() << "no X display";
    }

    AlertWithTextbox* show (CallbackLog& log)
    {
        auto* alert = manager->showAlertWithTextbox ("Rename Patch", "Enter a new name", log.make(),
                                                     alerttest::confirmAndCancel());
        alerttest::runPendingMessages();
        return alert;
    }

    bool press (const juce::KeyPress& key)
    {
        const auto used = window.component.getPeer()->handleKeyPress (key);
        alerttest::runPendingMessages();
        return used;
    }

    juce::Point<int> centreOf (juce::Component& c)
    {
        return window.component.getLocalPoint (&c, c.getLocalBounds().getCentre());
    }

    alerttest::DesktopParent window { 1000, 700 };
    juce::TextButton below { "below" };
    int clicksBelow = 0;
    std::shared_ptr<AlertManager> manager;
};
} // namespace

TEST_F (AlertInteraction, TheFirstButtonHoldsTheFocusAndReturnPressesIt)
{
    CallbackLog log;
    juce::Component::SafePointer<AlertWithTextbox> alert (show (log));
    ASSERT_NE (alert, nullptr);
    alert->getTextEditor().setText ("Old Name", false);
    alert->getTextEditor().selectAll();

    ASSERT_TRUE (alert->getButton (0)->hasKeyboardFocus (false));
    EXPECT_FALSE (alert->getTextEditor().hasKeyboardFocus (false));

    // Typing goes nowhere near the box while the button has the focus.
    press (juce::KeyPress ('x', {}, 'x'));
    EXPECT_EQ (alert->getTextEditor().getText(), "Old Name");

    press (juce::KeyPress (juce::KeyPress::returnKey));
    alerttest::runMessagesUntil ([&] { return alert == nullptr; }, 2000);

    ASSERT_EQ (log.calls.size(), 1u);
    EXPECT_EQ (log.calls[0].buttonName, "Confirm");
    EXPECT_EQ (alert, nullptr);
    EXPECT_FALSE (manager->getOverlay().isVisible());
}

TEST_F (AlertInteraction, AClickGivesTheBoxTheFocusForTyping)
{
    juce::String typed;
    juce::Component::SafePointer<AlertWithTextbox> alert (manager->showAlertWithTextbox (
        "Rename Patch", "Enter a new name",
        [&] (AlertWithButtons* a, juce::TextButton*) { typed = dynamic_cast<AlertWithTextbox&> (*a).getTextEditor().getText(); },
        alerttest::confirmAndCancel()));
    alerttest::runPendingMessages();
    alert->getTextEditor().setText ("Old", false);
    alert->getTextEditor().selectAll();

    alerttest::clickAt (window.component, centreOf (alert->getTextEditor()));
    alerttest::runPendingMessages();
    ASSERT_TRUE (alert->getTextEditor().hasKeyboardFocus (false));

    alert->getTextEditor().selectAll();
    press (juce::KeyPress ('N', {}, 'N'));
    press (juce::KeyPress ('e', {}, 'e'));
    press (juce::KeyPress ('w', {}, 'w'));
    EXPECT_EQ (alert->getTextEditor().getText(), "New");
    EXPECT_EQ (clicksBelow, 0);

    alerttest::clickAt (window.component, centreOf (*alert->getButton (0)));
    alerttest::runMessagesUntil ([&] { return alert == nullptr; }, 2000);

    EXPECT_EQ (typed, "New");
    EXPECT_EQ (alert, nullptr);
}

TEST_F (AlertInteraction, EscapeClosesWithoutTheCallback)
{
    CallbackLog log;
    juce::Component::SafePointer<AlertWithTextbox> alert (show (log));
    ASSERT_NE (alert, nullptr);

    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::escapeKey)));

    EXPECT_EQ (alert, nullptr);
    EXPECT_TRUE (log.calls.empty());
    EXPECT_TRUE (manager->getAlerts().isEmpty());
}

TEST_F (AlertInteraction, TheOverlayCatchesClicksBesideTheAlertUntilItCloses)
{
    CallbackLog log;
    juce::Component::SafePointer<AlertWithTextbox> alert (show (log));
    ASSERT_NE (alert, nullptr);

    alerttest::clickAt (window.component, { 50, 50 });
    alerttest::runPendingMessages();
    EXPECT_EQ (clicksBelow, 0);
    EXPECT_NE (alert, nullptr);

    alerttest::clickAt (window.component, centreOf (*alert->getButton (1)));
    alerttest::runMessagesUntil ([&] { return alert == nullptr; }, 2000);
    ASSERT_EQ (log.calls.size(), 1u);
    EXPECT_EQ (log.calls[0].buttonName, "Cancel");
    EXPECT_EQ (alert, nullptr);

    alerttest::clickAt (window.component, { 50, 50 });
    alerttest::runPendingMessages();
    EXPECT_EQ (clicksBelow, 1);
}
