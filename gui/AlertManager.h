#pragma once

#include "gui/AlertComponentBase.h"
#include "gui/AlertWithButtons.h"
#include "gui/AlertWithTextbox.h"
#include "gui/AlertWithThread.h"
#include "gui/NotificationAlert.h"
#include "gui/Shadowed.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace velkor::gui
{

class GlobalLookAndFeel;

/**
    The transparent layer the alert manager keeps behind its alerts, over everything else in the
    parent, so that clicks outside the alerts reach nothing below while an alert is shown.
*/
class AlertOverlayComponent : public juce::Component
{
public:
    AlertOverlayComponent() = default;
    ~AlertOverlayComponent() override = default;

    /** Fills the component with black at the overlay's opacity. */
    void paint (juce::Graphics&) override;

    /** How dark the overlay is, from 0.0 (fully transparent, the default) to 1.0 (black). */
    float opacity = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlertOverlayComponent)
};

/**
    Shows alerts as child components of one parent component: each alert is wrapped in a drop
    shadow, centred over the parent and put on top, with a click-catching overlay behind the
    alerts while any is shown. Alerts close themselves by hiding (a button or Escape); the manager
    then removes and deletes them, so callers never delete an alert.

    Hold the manager in a std::shared_ptr. Construct it, optionally set the layout overrides and
    the look-and-feel, then show alerts. Everything runs on the message thread.
*/
class AlertManager : public juce::ComponentListener,
                     public NotificationAlert::Listener,
                     public AlertWithThread::Listener
{
public:
    /** Attaches to parent (listening to it, with the hidden overlay added over its children) and
        draws with a GlobalLookAndFeel of its own until setLookAndFeel is called.
    */
    explicit AlertManager (juce::Component& parent);

    /** Unregisters from the parent, dismisses every alert and deletes its own look-and-feel. */
    ~AlertManager() override;

    /** Shows an alert with a text box and the given buttons on top of all shown alerts.
        The callback gets the alert and the pressed button before the alert hides itself; it is not
        called when the alert is closed with Escape or by the manager. Returns the alert, which
        stays valid only until it is hidden: set its initial text right away and keep no pointer.
    */
    AlertWithTextbox* showAlertWithTextbox (const juce::String& title, const juce::String& message,
                                            AlertWithButtons::Callback callback,
                                            std::vector<ButtonSpec> buttonSpecs);

    /** Closes every shown alert (without callbacks) and draws all later alerts with
        newLookAndFeel, which is not owned and must outlive the manager's alerts.
    */
    void setLookAndFeel (GlobalLookAndFeel* newLookAndFeel);

    /** The look-and-feel given to every alert. */
    GlobalLookAndFeel* getLookAndFeel() const noexcept { return lookAndFeel; }

    /** Removes and deletes one shown alert; does nothing for a component that is not shown. */
    void dismissAlert (juce::Component* alert);

    /** The alert components shown now, oldest first. */
    const juce::Array<juce::Component*>& getAlerts() const noexcept { return alerts; }

    /** The click-catching layer behind the alerts. */
    AlertOverlayComponent& getOverlay() noexcept { return overlay; }

    /** The component the alerts are shown over; null once it was deleted. */
    juce::Component* getParent() const noexcept { return parent; }

    /** The bounds of an alert in the parent: its base size times the scale, centred. */
    virtual juce::Rectangle<int> getAlertBounds (const AlertComponentBase& alert) const;

    /** The bounds of a notification: a small box near the parent's top right corner. */
    virtual juce::Rectangle<int> getNotificationBounds() const;

    /** @internal */
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    /** @internal */
    void componentVisibilityChanged (juce::Component&) override;
    /** @internal */
    void componentBeingDeleted (juce::Component&) override;
    /** @internal */
    void notificationAlertFinished (NotificationAlert&) override;
    /** @internal */
    void alertWithThreadFinished (AlertWithThread&) override;

private:
    void showNewestAlert();
    void dismissAllAlerts();

    juce::Array<juce::Component*> alerts;
    juce::OwnedArray<Shadowed<AlertComponentBase>> shadowedAlerts;
    juce::Component* parent = nullptr;
    AlertOverlayComponent overlay;

public:
    /** Layout overrides copied into every alert shown afterwards; all absent at first. */
    std::optional<float> scale;
    std::optional<int> textHeight;
    std::optional<int> margin;

private:
    GlobalLookAndFeel* lookAndFeel = nullptr;
    bool ownsLookAndFeel = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlertManager)
};

} // namespace velkor::gui
