#pragma once

#include "gui/AlertLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace velkor::gui
{

/**
    An in-window alert: a header strip with the title and a content area with the message, shown
    as an ordinary child component by the AlertManager.

    The alert draws nothing itself: paint hands the areas to the look-and-feel's
    drawAlertComponentBase when the look-and-feel implements LookAndFeelMethods. Escape hides the
    alert; the alert manager then deletes it, so nobody else ever deletes an alert that is shown.

    All dimensions scale with layout.scale; the unscaled size is getBaseWidth() x getBaseHeight().
*/
class AlertComponentBase : public juce::Component
{
public:
    /** The drawing a look-and-feel supplies for these alerts. */
    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;

        /** Draws the background, the title in titleArea, the message in contentArea and the frame. */
        virtual void drawAlertComponentBase (juce::Graphics&, juce::Rectangle<int> bounds,
                                             const juce::String& title, const juce::String& message,
                                             int textHeight, juce::Rectangle<int> titleArea,
                                             juce::Rectangle<int> contentArea) = 0;
    };

    /** Gives keyboard focus to the alert's default component (for alerts with buttons: the
        default button) whenever the alert itself is asked to take focus.
    */
    class Traverser : public juce::KeyboardFocusTraverser
    {
    public:
        ~Traverser() override = default;

        /** The default component of parentComponent if that is an alert, else null. */
        juce::Component* getDefaultComponent (juce::Component* parentComponent) override;
    };

    /** Creates an invisible alert with the given title and message and no look-and-feel of its own. */
    AlertComponentBase (const juce::String& title, const juce::String& message);

    /** Resets the component's look-and-feel before the children go. */
    ~AlertComponentBase() override;

    /** @internal */
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    /** @internal */
    void paint (juce::Graphics&) override;
    /** Escape hides the alert (the callback of an alert with buttons is not called); every other
        key is passed on.
    */
    bool keyPressed (const juce::KeyPress&) override;
    /** @internal */
    void resized() override;

    /** The component that takes keyboard focus when the alert gets it; none for this class. */
    virtual juce::Component* getDefaultComponent();
    /** The width before scaling: 1300. */
    virtual int getBaseWidth() const;
    /** The height before scaling: 780. */
    virtual int getBaseHeight() const;

    /** The layout options (scale, text height, margin); all absent after construction. */
    AlertLayout& getLayout() noexcept { return layout; }
    /** The layout options. */
    const AlertLayout& getLayout() const noexcept { return layout; }

    /** The header text. */
    const juce::String& getTitle() const noexcept { return title; }
    /** The body text. */
    const juce::String& getMessage() const noexcept { return message; }
    /** The header strip, as laid out by the last resized(). */
    juce::Rectangle<int> getTitleArea() const noexcept { return titleArea; }
    /** The message area, as laid out by the last resized(). */
    juce::Rectangle<int> getContentArea() const noexcept { return contentArea; }

protected:
    /** The height of the header strip (and of the footer of alerts with buttons) at the layout's scale. */
    int getHeaderHeight() const;

    AlertLayout layout;
    juce::Rectangle<int> titleArea;
    juce::Rectangle<int> contentArea;
    juce::String title;
    juce::String message;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlertComponentBase)
};

} // namespace velkor::gui
