#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
#include <dlfcn.h>
#endif

namespace testsupport
{
/** True when there is a screen to put real windows on. On X11, JUCE installs an X error handler
    only inside a running JUCEApplication, so a test process that opens windows installs one
    itself: Xlib's default handler ends the process on harmless errors, such as a property of an
    atom that a bare X server (Xvfb without a window manager) has never interned.
*/
inline bool hasDisplay()
{
    static const bool available = []
    {
#if JUCE_LINUX || JUCE_BSD
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            return false;

        if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        {
            using ErrorHandler = int (*) (void*, void*);
            using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

            if (auto* setHandler = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
                setHandler ([] (void*, void*) { return 0; });
        }
#endif

        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }();

    return available;
}
} // namespace testsupport
