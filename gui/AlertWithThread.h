#pragma once

#include "gui/AlertComponentBase.h"

namespace velkor::gui
{

/**
    An alert shown while a piece of work runs; it tells its listeners when the work has finished,
    so that whoever shows it can take it away.
*/
class AlertWithThread : public AlertComponentBase
{
public:
    /** Told when the work behind an alert has finished. */
    struct Listener
    {
        virtual ~Listener() = default;

        /** The alert's work has finished; a listener may remove and delete the alert here. */
        virtual void alertWithThreadFinished (AlertWithThread&) = 0;
    };

    /** Creates an invisible alert with the given title and message and no listeners. */
    AlertWithThread (const juce::String& title, const juce::String& message);
    ~AlertWithThread() override;

    /** Registers a listener (not owned; once only, however often it is added). */
    void addListener (Listener*);
    /** Unregisters a listener; harmless for one that is not registered. */
    void removeListener (Listener*);

    /** Tells the listeners that the work has finished. Call it on the message thread. The alert
        may be deleted by a listener before this returns.
    */
    void finish();

private:
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlertWithThread)
};

} // namespace velkor::gui
