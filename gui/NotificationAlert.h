#pragma once

#include "gui/AlertComponentBase.h"

namespace velkor::gui
{

/**
    A small alert that reports something without asking anything: it shows its title and message
    and tells its listeners when it has finished, so that whoever shows it can take it away.
*/
class NotificationAlert : public AlertComponentBase
{
public:
    /** The drawing a look-and-feel supplies for these alerts. */
    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;

        /** Draws the background, the title in titleArea, the message in contentArea and the frame. */
        virtual void drawNotificationAlert (juce::Graphics&, juce::Rectangle<int> bounds,
                                            const juce::String& title, const juce::String& message,
                                            int textHeight, juce::Rectangle<int> titleArea,
                                            juce::Rectangle<int> contentArea) = 0;
    };

    /** Told when a notification has finished. */
    struct Listener
    {
        virtual ~Listener() = default;

        /** The notification has finished; a listener may remove and delete it here. */
        virtual void notificationAlertFinished (NotificationAlert&) = 0;
    };

    /** Creates an invisible notification with the given title and message and no listeners. */
    NotificationAlert (const juce::String& title, const juce::String& message);
    ~NotificationAlert() override;

    /** @internal */
    void paint (juce::Graphics&) override;

    /** Registers a listener (not owned; once only, however often it is added). */
    void addListener (Listener*);
    /** Unregisters a listener; harmless for one that is not registered. */
    void removeListener (Listener*);

    /** Tells the listeners that the notification has finished. The alert may be deleted by a
        listener before this returns.
    */
    void finish();

private:
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationAlert)
};

} // namespace velkor::gui
