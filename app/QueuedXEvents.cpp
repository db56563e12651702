// JUCE declares its X11 window system (and includes Xlib) only for a translation unit that asks.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "QueuedXEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace
{
// How long an event Xlib has read may wait at most; short beside what a person or a drag source
// notices, long enough to cost nothing while the program is idle.
constexpr int checkIntervalMs = 50;
} // namespace

QueuedXEvents::QueuedXEvents()
{
#if JUCE_LINUX || JUCE_BSD
    startTimer (checkIntervalMs);
#endif
}

QueuedXEvents::~QueuedXEvents()
{
    stopTimer();
}

void QueuedXEvents::timerCallback()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return;

    auto* x11 = juce::X11Symbols::getInstance();
    bool queued = false;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        queued = x11->xEventsQueued (display, QueuedAlready) > 0;
    }
    // JUCE's own callback for the connection takes every queued event, as after a poll().
    if (queued)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x11->xConnectionNumber (display));
#endif
}
