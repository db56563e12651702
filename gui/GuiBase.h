#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velkor::upb
{

class LookAndFeel;

/**
    Base of the plug-in widgets: a widget is a juce::Component that takes its colours from a
    velkor::upb::LookAndFeel.

    attach() gives the widget its look-and-feel and passes it on to every descendant that is a
    plug-in widget too.
*/
class GUI_Base
{
public:
    GUI_Base() = default;
    virtual ~GUI_Base() = default;

    /** Called whenever the widget's look-and-feel has been set; recolours the widget. */
    virtual void lookAndFeelUpdated() {}

    /** True for the widgets of this library: the widget is in its active state. */
    virtual bool isActive() const { return true; }

    /** True when the widget is coloured as a toggle (active or not) rather than by its colour
        mode; false for the widgets of this library.
    */
    virtual bool usesToggleColours() const { return false; }

    /** Stores the look-and-feel and the component this widget is, sets the look-and-feel on the
        component if it differs, recolours the widget, then passes the look-and-feel on to the
        component's descendants that are plug-in widgets (children that are not are not
        searched further). Neither pointer is owned; both must outlive the widget's use of them.
    */
    void attach (LookAndFeel* newLookAndFeel, juce::Component* newComponent);

    /** The look-and-feel the widget takes its colours from, or null before attach(). */
    LookAndFeel* getUpbLookAndFeel() const noexcept { return lookAndFeel; }

    /** The component this widget is, or null before attach(). */
    juce::Component* getComponent() const noexcept { return component; }

protected:
    LookAndFeel* lookAndFeel = nullptr;
    juce::Component* component = nullptr;

private:
    void passOnLookAndFeel (juce::Component& parent);

    JUCE_DECLARE_NON_COPYABLE (GUI_Base)
};

/**
    Base of the plug-in buttons: a plug-in widget coloured according to its colour mode
    (0 to 3) by a velkor::upb::LookAndFeel.
*/
class ButtonBase : public GUI_Base
{
public:
    /** The button drawing a look-and-feel supplies for these buttons. */
    struct LookAndFeelMethods
    {
        /** The text or icon colour of the button (null when the button is not a ButtonBase) for
            the given mouse state.
        */
        virtual juce::Colour getButtonColour (ButtonBase* button, bool mouseOver) = 0;

        /** Draws the frame of the button (nothing when button is null) within bounds. */
        virtual void drawButtonFrame (juce::Graphics&, ButtonBase* button, juce::Rectangle<float> bounds,
                                      bool highlighted, bool down) = 0;

    protected:
        ~LookAndFeelMethods() = default;
    };

    explicit ButtonBase (int colourModeToUse = 0) : colourMode (colourModeToUse) {}

    /** How the button is coloured: 0 grey, white under the mouse; 1 white; 2 accent;
        3 like 1 when active, else like 0.
    */
    int colourMode = 0;
};

} // namespace velkor::upb
