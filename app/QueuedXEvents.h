#pragma once

#include <juce_events/juce_events.h>

/**
    Passes on the X events that Xlib has read from the display connection but JUCE was never told
    of, as long as it exists (on other systems than X11 it does nothing).

    JUCE 7.0.5 dispatches X events only when poll() finds the connection's socket readable. Every
    X call that waits for something from the server reads all events waiting on the socket into
    Xlib's own queue, and JUCE makes such calls outside its event callback too (its repaint timer
    looks for finished shared-memory paints, a tooltip asks where the pointer is). An event that
    arrives just then stays in that queue until the next one comes in on the socket. When the
    other side waits for an answer to it, as a file manager waits for XdndFinished after its
    XdndDrop, no other event comes, and the drop is never answered. A timer on the message thread
    hands such events to JUCE's own dispatch.
*/
class QueuedXEvents : private juce::Timer
{
public:
    QueuedXEvents();
    ~QueuedXEvents() override;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QueuedXEvents)
};
