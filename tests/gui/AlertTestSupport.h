#pragma once

#include "gui/AlertManager.h"

#include "support/Display.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace alerttest
{

using velkor::gui::AlertWithButtons;
using velkor::gui::ButtonSpec;
using velkor::gui::ButtonStyle;

// Helpers shared with the other test targets (tests/support).
using testsupport::hasDisplay;
using testsupport::runMessagesUntil;
using testsupport::runPendingMessages;

/** What an alert's result callback was called with. */
struct CallbackLog
{
    struct Call
    {
        AlertWithButtons* alert;
        juce::String buttonName;
        bool alertWasVisible;
    };

    std::vector<Call> calls;

    /** A callback that appends one call per invocation; the log must outlive the alert. */
    AlertWithButtons::Callback make()
    {
        return [this] (AlertWithButtons* alert, juce::TextButton* button)
        {
            calls.push_back ({alert, button != nullptr ? button->getName() : juce::String ("<null>"),
                              alert != nullptr && alert->isVisible()});
        };
    }
};

/** The buttons of the rename alert of the converter window. */
inline std::vector<ButtonSpec> confirmAndCancel()
{
    return {{"Confirm", ButtonStyle::primary}, {"Cancel", ButtonStyle::subtle}};
}

/** n buttons named "B0", "B1", ... in the primary style. */
inline std::vector<ButtonSpec> numberedButtons (int n)
{
    std::vector<ButtonSpec> specs;

    for (int i = 0; i < n; ++i)
        specs.push_back ({"B" + juce::String (i), ButtonStyle::primary});

    return specs;
}

/** The children of parent, back to front. */
inline std::vector<juce::Component*> childrenOf (const juce::Component& parent)
{
    std::vector<juce::Component*> children;

    for (auto* c : parent.getChildren())
        children.push_back (c);

    return children;
}

/** The index of child among parent's children (back to front), or -1. */
inline int childIndex (const juce::Component& parent, const juce::Component* child)
{
    return parent.getIndexOfChildComponent (child);
}

/** A click of the left mouse button at a point of a component that is on the desktop. */
inline void clickAt (juce::Component& topLevel, juce::Point<int> positionInTopLevel)
{
    auto* peer = topLevel.getPeer();
    ASSERT_NE (peer, nullptr);

    static juce::int64 time = 1000;
    const auto pos = positionInTopLevel.toFloat();
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
    const auto noPen = juce::MouseInputSource::defaultOrientation;
    // Far apart in time, so that no two clicks of a test make a double click.
    time += 10000;
    peer->handleMouseEvent (mouse, pos, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure, noPen,
                            time);
    peer->handleMouseEvent (mouse, pos, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                            juce::MouseInputSource::defaultPressure, noPen, time + 1);
    peer->handleMouseEvent (mouse, pos, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure, noPen,
                            time + 2);
}

/** A plain parent component put on the desktop (a native window under Xvfb) for one test. */
struct DesktopParent
{
    explicit DesktopParent (int width, int height)
    {
        component.setSize (width, height);
        if (hasDisplay())
            component.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        component.setVisible (true);
    }

    ~DesktopParent()
    {
        if (component.isOnDesktop())
            component.removeFromDesktop();
    }

    juce::Component component;
};

} // namespace alerttest
