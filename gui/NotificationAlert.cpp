/*
 * Paints a notification through the current look-and-feel and reports its end to the registered
 * listeners.
 */
#include "gui/NotificationAlert.h"

namespace velkor::gui
{

NotificationAlert::NotificationAlert (const juce::String& alertTitle, const juce::String& alertMessage)
    : AlertComponentBase (alertTitle, alertMessage)
{
}

NotificationAlert::~NotificationAlert() = default;

void NotificationAlert::paint (juce::Graphics& g)
{
    // With a look-and-feel that lacks these drawing methods the cast gives null and the alert
    // paints nothing.
    if (auto* methods = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
        methods->drawNotificationAlert (g, getLocalBounds(), title, message, layout.getTextHeight(),
                                        titleArea, contentArea);
}

void NotificationAlert::addListener (Listener* listener)
{
    listeners.add (listener);
}

void NotificationAlert::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void NotificationAlert::finish()
{
    // A listener may delete this alert; the checker stops the loop before it touches the list.
    juce::Component::BailOutChecker checker (this);
    // Keep this the last statement: after it the alert may be gone, so no member may be touched.
    listeners.callChecked (checker, [this] (Listener& l) { l.notificationAlertFinished (*this); });
}

} // namespace velkor::gui
