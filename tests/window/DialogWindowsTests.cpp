// The window a dialog of our own uncovered is painted again, whole, when the dialog closes.

#include "window/DialogWindows.h"

#include "support/Display.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
/** A window that records what it was asked to paint. */
struct PaintedWindow : public juce::Component
{
    void paint (juce::Graphics& g) override
    {
        painted = painted.isEmpty() ? g.getClipBounds() : painted.getUnion (g.getClipBounds());
        ++paints;
    }

    juce::Rectangle<int> painted;
    int paints = 0;
};
} // namespace

TEST (DialogWindows, TheWholeWindowIsPaintedAgain)
{
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "no X display";

    // A control deep inside a scaled part of the window, as the panel's controls are.
    PaintedWindow window;
    window.setSize (300, 200);
    juce::Component part, control;
    part.setBounds (0, 0, 100, 100);
    part.setTransform (juce::AffineTransform::scale (2.0f));
    control.setBounds (10, 10, 20, 20);
    part.addAndMakeVisible (control);
    window.addAndMakeVisible (part);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);

    ASSERT_TRUE (testsupport::runMessagesUntil ([&] { return window.paints > 0; }, testsupport::patienceMs));
    testsupport::runMessagesUntil ([] { return false; }, 200); // the first paints settle
    window.painted = {};
    window.paints = 0;

    repaintAfterDialog (control);

    EXPECT_TRUE (testsupport::runMessagesUntil ([&] { return window.paints > 0; }, testsupport::patienceMs));
    EXPECT_EQ (window.painted, window.getLocalBounds());
    window.removeFromDesktop();
}
