/*
 * Drives an AlertManager inside a plain parent component that is never put on the desktop, and
 * checks what this leaves in the parent's child list, in getAlerts() and in the overlay. The
 * fixture builds the parent and the manager, show() opens a text box alert, and the tests then
 * close it by Escape, a button, dismissAlert(), a new look-and-feel or the release of the manager.
 * SafePointers turn null when an alert is deleted, and a CallbackLog tells whether its callback
 * ran. Escape acts within the call, while a triggered button click needs runPendingMessages()
 * before there is anything to check.
 */
#include "AlertTestSupport.h"

#include "gui/GlobalLookAndFeel.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace velkor::gui;
using alerttest::CallbackLog;

// Checked at compile time: other tests pass the manager to addListener() of notifications and
// thread alerts, which needs these bases to be public.
static_assert (std::is_base_of_v<juce::ComponentListener, AlertManager>);
static_assert (std::is_base_of_v<NotificationAlert::Listener, AlertManager>);
static_assert (std::is_base_of_v<AlertWithThread::Listener, AlertManager>);
// Listener lists hold plain addresses, so a copy of the manager would not be registered where the
// original is.
static_assert (!std::is_copy_constructible_v<AlertManager>);

namespace
{
/** A 1000 x 700 parent with one child added before the manager and one after it, and the
    manager with the window's scale, released first (as the window releases it).
*/
class AlertManagerTest : public ::testing::Test
{
protected:
    // The order of the three additions matters: earlierChild takes index 0, the manager's overlay
    // index 1 and laterChild index 2, so the tests can see that the overlay is later raised above
    // a child added after it.
    AlertManagerTest()
    {
        parent.setSize (1000, 700);
        parent.addAndMakeVisible (earlierChild);
        manager = std::make_shared<AlertManager> (parent);
        // At 0.32 the 1300 x 780 base size becomes 416 x 250, which fits the 1000 x 700 parent.
        manager->scale = 0.32f;
        parent.addAndMakeVisible (laterChild);
    }

    // Releases the manager while its parent still exists, then drains the queue so that no message
    // posted by one test is delivered during the next.
    ~AlertManagerTest() override
    {
        manager.reset();
        alerttest::runPendingMessages();
    }

    // Returns the pointer that the manager hands out. The alert is deleted when it closes, so a
    // test that closes it must watch it through a SafePointer.
    AlertWithTextbox* show (CallbackLog& log, const juce::String& title = "Rename Patch")
    {
        return manager->showAlertWithTextbox (title, "Enter a new name", log.make(),
                                              alerttest::confirmAndCancel());
    }

    /** The shadow image the alert's wrapper keeps in the parent: the nearest one behind the
        alert (the overlay may lie in between).
    */
    ShadowImageComponent* shadowOf (juce::Component* alert)
    {
        // Walks from the child right behind the alert towards the back. If the alert is not a
        // child of the parent, its index is -1, the loop starts at -2 and does not run, and the
        // result is null.
        for (auto i = parent.getIndexOfChildComponent (alert) - 1; i >= 0; --i)
            if (auto* shadow = dynamic_cast<ShadowImageComponent*> (parent.getChildComponent (i)))
                return shadow;

        return nullptr;
    }

    // Members are destroyed in reverse order, so both children go before the parent that lists
    // them.
    juce::Component parent;
    juce::Component earlierChild, laterChild;
    std::shared_ptr<AlertManager> manager;
};
} // namespace

//==============================================================================
TEST_F (AlertManagerTest, ConstructionAddsAHiddenOverlayCoveringTheParent)
{
    auto& overlay = manager->getOverlay();

    EXPECT_EQ (overlay.getParentComponent(), &parent);
    // A position of 1 shows that the overlay is appended on construction, not put at the back.
    EXPECT_EQ (parent.getIndexOfChildComponent (&overlay), 1); // after the earlier child
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.getBounds(), juce::Rectangle<int> (0, 0, 1000, 700));
    EXPECT_FLOAT_EQ (overlay.opacity, 0.0f);
    EXPECT_TRUE (manager->getAlerts().isEmpty());
    EXPECT_EQ (manager->getParent(), &parent);
    // There is a look-and-feel before any call of setLookAndFeel().
    EXPECT_NE (manager->getLookAndFeel(), nullptr);

    // The fixture has already set a scale on its own manager, so the absent defaults need a
    // second, untouched one. It shares the parent and is gone again at the end of the test.
    AlertManager fresh (parent);
    EXPECT_FALSE (fresh.scale.has_value());
    EXPECT_FALSE (fresh.textHeight.has_value());
    EXPECT_FALSE (fresh.margin.has_value());
}

TEST_F (AlertManagerTest, AlertsAreCentredAtTheirScaledBaseSize)
{
    struct Case
    {
        const char* what;
        std::optional<float> scale;
        int parentWidth, parentHeight;
        juce::Rectangle<int> expected;
    };

    // First case: 1300 x 0.32 = 416 and 780 x 0.32 = 249.6, rounded to 250; the position is (1000
    // - 416) / 2 = 292 and (700 - 250) / 2 = 225. An alert larger than its parent is not shrunk:
    // (1000 - 1300) / 2 = -150. Odd free space: 1001 - 650 = 351 gives 175, and 701 - 390 = 311
    // gives 155.
    const Case cases[] = {
        {"the window's scale", 0.32f, 1000, 700, {292, 225, 416, 250}},
        {"no scale", std::nullopt, 1400, 900, {50, 60, 1300, 780}},
        {"no scale, larger than the parent", std::nullopt, 1000, 700, {-150, -40, 1300, 780}},
        {"odd free space is split downwards", 0.5f, 1001, 701, {175, 155, 650, 390}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Size and scale are set before the alert is shown, because an open alert does not follow
        // later changes.
        parent.setSize (c.parentWidth, c.parentHeight);
        manager->scale = c.scale;

        CallbackLog log;
        auto* alert = show (log);
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getBounds(), c.expected);
        EXPECT_EQ (manager->getAlertBounds (*alert), c.expected);
        // Closes the alert before the log goes out of scope, since its callback points into that
        // log, and lets the next case start with no alert open.
        manager->dismissAlert (alert);
    }
}

TEST_F (AlertManagerTest, NotificationBoundsTruncateFractionsOfTheParent)
{
    // The second size tells truncation from rounding: 999 x 0.25 = 249.75 gives 249 and 699 x 0.15
    // = 104.85 gives 104, where rounding would give 250 and 105. At 1000 x 700 the same fractions
    // are whole numbers.
    EXPECT_EQ (manager->getNotificationBounds(), juce::Rectangle<int> (730, 14, 250, 105));
    parent.setSize (999, 699);
    EXPECT_EQ (manager->getNotificationBounds(), juce::Rectangle<int> (729, 13, 249, 104));
}

TEST_F (AlertManagerTest, OverridesAreCopiedIntoEachNewAlert)
{
    CallbackLog log;
    auto* plain = show (log);
    EXPECT_EQ (plain->getLayout().scale, std::optional<float> (0.32f));
    // An option that the manager lacks stays absent in the alert's layout instead of being filled
    // in with its default; the default is applied when the layout's getters are called.
    EXPECT_FALSE (plain->getLayout().textHeight.has_value());
    EXPECT_FALSE (plain->getLayout().margin.has_value());

    // Set while the first alert is open, so the checks at the end can tell a copied layout from a
    // shared one.
    manager->textHeight = 30;
    manager->margin = 10;
    auto* overridden = show (log);
    EXPECT_EQ (overridden->getLayout().textHeight, std::optional<int> (30));
    EXPECT_EQ (overridden->getLayout().margin, std::optional<int> (10));
    // 30 x 0.32 = 9.6 and 10 x 0.32 = 3.2: the box and the message area follow the overrides.
    EXPECT_EQ (overridden->getLayout().getTextHeight(), 10);
    EXPECT_EQ (overridden->getContentArea().getX(), 3);

    // The earlier alert keeps what it was shown with.
    EXPECT_FALSE (plain->getLayout().textHeight.has_value());
}

//==============================================================================
TEST_F (AlertManagerTest, AShownAlertIsOnTopWithItsShadowAndTheOverlayBelow)
{
    CallbackLog log;
    auto* alert = show (log);
    ASSERT_NE (alert, nullptr);

    EXPECT_TRUE (alert->isVisible());
    EXPECT_EQ (alert->getParentComponent(), &parent);
    // The last child is painted last, so this is what puts the alert in front.
    EXPECT_EQ (parent.getChildren().getLast(), alert);
    ASSERT_EQ (manager->getAlerts().size(), 1);
    EXPECT_EQ (manager->getAlerts()[0], alert);
    // The alert must use the manager's look-and-feel, not one inherited from the parent.
    EXPECT_EQ (&alert->getLookAndFeel(), manager->getLookAndFeel());

    auto* shadow = shadowOf (alert);
    ASSERT_NE (shadow, nullptr);
    EXPECT_TRUE (shadow->isVisible());
    // The shadow component spans the whole parent, not just the alert, which leaves room for a
    // blur that reaches far beyond the alert's edges.
    EXPECT_EQ (shadow->getBounds(), parent.getLocalBounds());
    EXPECT_EQ (shadow->getShadow().colour.getARGB(), 0xFF000000u);
    EXPECT_EQ (shadow->getShadow().radius, 150);
    EXPECT_EQ (shadow->getShadow().offset, juce::Point<int> (0, 4));

    // The overlay lies over every other child, right behind the alert (and so above its shadow).
    auto& overlay = manager->getOverlay();
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (parent.getIndexOfChildComponent (&overlay), parent.getIndexOfChildComponent (alert) - 1);
    // laterChild was added after the overlay, so this holds only if showing an alert raises the
    // overlay.
    EXPECT_LT (parent.getIndexOfChildComponent (&laterChild), parent.getIndexOfChildComponent (&overlay));
    EXPECT_LT (parent.getIndexOfChildComponent (&earlierChild), parent.getIndexOfChildComponent (&overlay));
}

TEST_F (AlertManagerTest, StackedAlertsKeepTheOverlayUntilTheLastOneCloses)
{
    CallbackLog log;
    // SafePointers are needed here because each alert is deleted by its own Escape press further
    // down.
    juce::Component::SafePointer<AlertWithTextbox> first (show (log, "first"));
    juce::Component::SafePointer<AlertWithTextbox> second (show (log, "second"));
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    auto& overlay = manager->getOverlay();

    EXPECT_TRUE (first->isVisible());
    EXPECT_TRUE (second->isVisible());
    EXPECT_EQ (first->getBounds(), second->getBounds());
    EXPECT_GT (parent.getIndexOfChildComponent (second), parent.getIndexOfChildComponent (first));
    // The overlay stays behind the first alert when a second one opens. It is not moved up between
    // the two, so the first alert is not dimmed.
    EXPECT_EQ (parent.getIndexOfChildComponent (&overlay), parent.getIndexOfChildComponent (first) - 1);
    ASSERT_EQ (manager->getAlerts().size(), 2);
    EXPECT_EQ (manager->getAlerts()[0], first.getComponent());
    EXPECT_EQ (manager->getAlerts()[1], second.getComponent());

    // Calling keyPressed() directly avoids the need for a native window and keyboard focus. The
    // alert is gone as soon as the call returns, without running any messages.
    EXPECT_TRUE (first->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (first, nullptr);
    EXPECT_NE (second, nullptr);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (manager->getAlerts().size(), 1);

    EXPECT_TRUE (second->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (second, nullptr);
    // Visibility of the overlay depends on whether any alert is left: closing the first of two
    // kept it, closing the second hides it.
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_TRUE (manager->getAlerts().isEmpty());
    EXPECT_TRUE (log.calls.empty());

    // Only the parent's own children and the overlay are left: the shadows went with the alerts.
    EXPECT_EQ (alerttest::childrenOf (parent),
               (std::vector<juce::Component*>{&earlierChild, &laterChild, &overlay}));
}

TEST_F (AlertManagerTest, ResizingTheParentResizesTheOverlayButMovesNoAlert)
{
    CallbackLog log;
    auto* alert = show (log);
    const auto before = alert->getBounds();

    parent.setSize (1200, 900);

    EXPECT_EQ (manager->getOverlay().getBounds(), juce::Rectangle<int> (0, 0, 1200, 900));
    // Bounds are worked out when the alert is shown. Recentring would have moved it from x = 292
    // to (1200 - 416) / 2 = 392.
    EXPECT_EQ (alert->getBounds(), before);
    EXPECT_EQ (shadowOf (alert)->getBounds(), juce::Rectangle<int> (0, 0, 1200, 900));
}

//==============================================================================
TEST_F (AlertManagerTest, EscapeDeletesTheAlertWithoutTheCallback)
{
    CallbackLog log;
    juce::Component::SafePointer<AlertWithTextbox> alert (show (log));

    // A result of true marks the key as consumed, so it does not travel on to the parent
    // component.
    EXPECT_TRUE (alert->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));

    EXPECT_EQ (alert, nullptr);
    EXPECT_TRUE (log.calls.empty());
    EXPECT_TRUE (manager->getAlerts().isEmpty());
    EXPECT_FALSE (manager->getOverlay().isVisible());
}

TEST_F (AlertManagerTest, AButtonCallsTheCallbackOnceAndTheAlertIsThenDeleted)
{
    for (const auto* name : {"Confirm", "Cancel"})
    {
        SCOPED_TRACE (name);
        CallbackLog log;
        // The raw pointer is kept beside the SafePointer because the log stores an address; after
        // the alert's deletion it is compared but not dereferenced.
        auto* shown = show (log);
        juce::Component::SafePointer<AlertWithTextbox> alert (shown);
        juce::Component::SafePointer<juce::Component> shadow (shadowOf (shown));
        // Matches the order in confirmAndCancel(), where Confirm comes first.
        const auto index = juce::String (name) == "Confirm" ? 0 : 1;

        // triggerClick() only posts the click, so the callback and the deletion both happen while
        // the messages run.
        alert->getButton (index)->triggerClick();
        alerttest::runPendingMessages();

        ASSERT_EQ (log.calls.size(), 1u);
        EXPECT_EQ (log.calls[0].alert, shown);
        EXPECT_EQ (log.calls[0].buttonName, name);
        // The callback comes before the alert is hidden, so it can still read the alert's
        // contents.
        EXPECT_TRUE (log.calls[0].alertWasVisible);
        EXPECT_EQ (alert, nullptr);
        EXPECT_EQ (shadow, nullptr);
        EXPECT_TRUE (manager->getAlerts().isEmpty());
        EXPECT_FALSE (manager->getOverlay().isVisible());
    }
}

TEST_F (AlertManagerTest, ACallbackMayReadTheTextBoxAndShowTheNextAlert)
{
    juce::String typed;
    juce::Component::SafePointer<AlertWithTextbox> next;

    juce::Component::SafePointer<AlertWithTextbox> alert (manager->showAlertWithTextbox (
        "Rename Patch", "Enter a new name",
        [&] (AlertWithButtons* a, juce::TextButton*)
        {
            // The cast is to a reference, so an alert of the wrong type throws and fails the test
            // instead of yielding null.
            typed = dynamic_cast<AlertWithTextbox&> (*a).getTextEditor().getText();
            // The new alert opens while the clicked one is still in the manager's list. Closing
            // the clicked one afterwards must take out that alert alone and leave the overlay on
            // for the new one.
            next = manager->showAlertWithTextbox ("Again", "Once more", {}, alerttest::confirmAndCancel());
        },
        alerttest::confirmAndCancel()));
    // With false the editor sends no text change message.
    alert->getTextEditor().setText ("New Name", false);

    alert->getButton (0)->triggerClick();
    alerttest::runPendingMessages();

    EXPECT_EQ (typed, "New Name");
    EXPECT_EQ (alert, nullptr);
    ASSERT_NE (next, nullptr);
    EXPECT_TRUE (next->isVisible());
    EXPECT_EQ (manager->getAlerts().size(), 1);
    EXPECT_TRUE (manager->getOverlay().isVisible());
}

TEST_F (AlertManagerTest, ACallbackThatClosesEveryAlertLeavesNothingDangling)
{
    int calls = 0;
    CallbackLog other;
    // A second open alert checks that closing reaches past the clicked one and does not call the
    // callback of the other.
    juce::Component::SafePointer<AlertWithTextbox> below (show (other, "below"));
    juce::Component::SafePointer<AlertWithTextbox> alert (manager->showAlertWithTextbox (
        "T", "M",
        [&] (AlertWithButtons*, juce::TextButton*)
        {
            ++calls;
            // This runs inside the click handling of an alert that it closes, so the code that
            // called the callback cannot count on the alert still being there afterwards.
            manager->setLookAndFeel (nullptr); // closes all alerts, the clicked one included
        },
        alerttest::confirmAndCancel()));

    alert->getButton (0)->triggerClick();
    alerttest::runPendingMessages();

    EXPECT_EQ (calls, 1);
    EXPECT_EQ (alert, nullptr);
    EXPECT_EQ (below, nullptr);
    EXPECT_TRUE (other.calls.empty());
    EXPECT_TRUE (manager->getAlerts().isEmpty());
}

TEST_F (AlertManagerTest, SetLookAndFeelClosesShownAlertsWithoutCallbacks)
{
    // A local is destroyed before the fixture's destructor runs, hence the explicit release of the
    // manager at the end of this test.
    velkor::gui::GlobalLookAndFeel replacement;
    CallbackLog log;
    juce::Component::SafePointer<AlertWithTextbox> alert (show (log));

    // Closes what is open before the switch takes effect for later alerts, and like Escape it does
    // so without calling the callback.
    manager->setLookAndFeel (&replacement);

    EXPECT_EQ (alert, nullptr);
    EXPECT_TRUE (log.calls.empty());
    EXPECT_FALSE (manager->getOverlay().isVisible());
    EXPECT_EQ (manager->getLookAndFeel(), &replacement);

    auto* later = show (log);
    EXPECT_EQ (&later->getLookAndFeel(), &replacement);

    // Giving it the same look-and-feel again only closes the alerts.
    manager->setLookAndFeel (&replacement);
    EXPECT_TRUE (manager->getAlerts().isEmpty());
    EXPECT_EQ (manager->getLookAndFeel(), &replacement);
    manager.reset(); // before the replacement goes
}

TEST_F (AlertManagerTest, OnlyAlertsThatHideThemselvesAreDismissed)
{
    CallbackLog log;
    juce::Component::SafePointer<AlertWithTextbox> alert (show (log));
    juce::Component stranger;

    // Neither a sibling nor the parent being hidden may count as an alert hiding itself.
    laterChild.setVisible (false);
    parent.setVisible (false);
    parent.setVisible (true);
    // Three arguments that are not open alerts: a component outside the parent, an ordinary child
    // of it, and null. Each must leave the open alert, the overlay and the child alone.
    manager->dismissAlert (&stranger);
    manager->dismissAlert (&laterChild);
    manager->dismissAlert (nullptr);

    EXPECT_NE (alert, nullptr);
    EXPECT_EQ (manager->getAlerts().size(), 1);
    EXPECT_TRUE (manager->getOverlay().isVisible());
    EXPECT_EQ (laterChild.getParentComponent(), &parent);
}

//==============================================================================
TEST_F (AlertManagerTest, ReleasingTheManagerRemovesItsAlertsOverlayAndShadows)
{
    CallbackLog log;
    juce::Component::SafePointer<AlertWithTextbox> first (show (log));
    juce::Component::SafePointer<AlertWithTextbox> second (show (log));

    // Drops the sole owner, so the manager's destructor has to take both open alerts with it.
    manager.reset();

    EXPECT_EQ (first, nullptr);
    EXPECT_EQ (second, nullptr);
    EXPECT_TRUE (log.calls.empty());
    EXPECT_EQ (alerttest::childrenOf (parent), (std::vector<juce::Component*>{&earlierChild, &laterChild}));
}

TEST (AlertManagerParent, AnAlertOpenWhenItsParentIsDeletedIsRemovedWithoutACrash)
{
    // Built without the fixture, because here the parent has to die before the manager, the
    // reverse of the fixture's order.
    auto parent = std::make_unique<juce::Component>();
    parent->setSize (1000, 700);
    auto manager = std::make_shared<AlertManager> (*parent);
    manager->scale = 0.32f;

    CallbackLog log;
    juce::Component::SafePointer<AlertWithTextbox> first (
        manager->showAlertWithTextbox ("T", "M", log.make(), alerttest::confirmAndCancel()));
    juce::Component::SafePointer<AlertWithTextbox> second (
        manager->showAlertWithTextbox ("T", "M", log.make(), alerttest::confirmAndCancel()));

    // Two alerts are open at this point, so the manager must cope with losing its parent and
    // several alerts in one go.
    parent.reset();

    EXPECT_EQ (first, nullptr);
    EXPECT_EQ (second, nullptr);
    EXPECT_TRUE (log.calls.empty());
    EXPECT_EQ (manager->getParent(), nullptr);
    EXPECT_TRUE (manager->getAlerts().isEmpty());
    // The overlay belongs to the manager and survives the parent; it is merely detached and
    // hidden.
    EXPECT_EQ (manager->getOverlay().getParentComponent(), nullptr);
    EXPECT_FALSE (manager->getOverlay().isVisible());

    // Without a parent nothing can be shown, and the manager still goes cleanly.
    EXPECT_EQ (manager->showAlertWithTextbox ("T", "M", log.make(), alerttest::confirmAndCancel()), nullptr);
    manager->dismissAlert (nullptr);
    manager.reset();
}

//==============================================================================
TEST (AlertOverlay, PaintsBlackAtItsOpacityClampedToTheUnitRange)
{
    // Values beyond the range are held at its ends: -1 paints like 0 and 3 like 1.
    struct Case
    {
        float opacity;
        juce::uint32 argb;
    };

    // 0.5 x 255 = 127.5 rounds to even (128); 0.25 x 255 = 63.75 rounds to 64.
    const Case cases[] = {
        {0.0f, 0x00000000}, {-1.0f, 0x00000000}, {1.0f, 0xFF000000},
        {3.0f, 0xFF000000}, {0.5f, 0x80000000},  {0.25f, 0x40000000},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.opacity);
        AlertOverlayComponent overlay;
        overlay.setSize (4, 4);
        overlay.opacity = c.opacity;
        // The snapshot has nothing behind the overlay, so the pixel shows the overlay's own colour
        // and alpha.
        const auto image = overlay.createComponentSnapshot (overlay.getLocalBounds(), true, 1.0f);
        EXPECT_EQ (image.getPixelAt (2, 2).getARGB(), c.argb);
    }
}

//==============================================================================
TEST (AlertManagerListeners, FinishedNotificationsAndThreadAlertsAreLetGo)
{
    juce::Component parent;
    parent.setSize (1000, 700);
    // Both are declared outside the inner block so that they outlive the manager and can be
    // finished again after it is gone.
    NotificationAlert notification ("T", "M");
    AlertWithThread threadAlert ("T", "M");

    {
        AlertManager manager (parent);
        // Registered by hand, since this manager did not create them.
        notification.addListener (&manager);
        threadAlert.addListener (&manager);

        // Neither is shown by this manager: finishing them only unregisters it.
        notification.finish();
        threadAlert.finish();
        EXPECT_TRUE (manager.getAlerts().isEmpty());
        EXPECT_EQ (alerttest::childrenOf (parent), (std::vector<juce::Component*>{&manager.getOverlay()}));
    }

    // The manager is gone; had it stayed registered, these calls would reach a deleted object
    // (the sanitizer build reports that).
    notification.finish();
    threadAlert.finish();
}
