#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Paints the whole window that holds `component` again. Called when a dialog of our own that
    lives in a window of its own (a file chooser, a pop-up menu) has closed.

    On X11 without a compositing window manager, the server reports the part of our window that
    a closed window uncovered through exposure events, and that part shows whatever was there
    until the window paints it again. JUCE destroys a dialog's window while it is still mapped
    and then waits for the server (XSync); that wait reads our window's exposure events into
    Xlib's queue, and JUCE's event loop only looks at that queue when the connection brings new
    data. Until the next unrelated event (a pointer move, a key) the uncovered part would keep
    the dialog's pixels. Elsewhere the repaint costs one frame.
*/
void repaintAfterDialog (juce::Component& component);
