#pragma once

#include "gui/AlertComponentBase.h"
#include "gui/TextButton.h"

#include <functional>
#include <memory>
#include <vector>

namespace velkor::gui
{

/** The look of an alert button; each style sets its own colours on the button it creates. */
enum class ButtonStyle : int
{
    primary = 0,       ///< accent fill, white text under the mouse
    accentOutline = 1, ///< accent outline and text, filled with the accent under the mouse
    outline = 2,       ///< grey outline turning accent under the mouse, white text
    subtle = 3,        ///< grey outline and text, white text under the mouse
    textOnly = 4       ///< light grey text, no fill and no outline
};

/** One button of an alert: its text (also used as the button's component name) and its style. */
struct ButtonSpec
{
    juce::String text;
    ButtonStyle style = ButtonStyle::primary;
};

/**
    An alert with a centred row of styled buttons in a footer strip below the message.

    A click on a button first calls the callback with this alert and the button, then hides the
    alert, which makes the alert manager delete it: a callback must not keep either pointer. Escape
    hides the alert without calling the callback. The first button takes the keyboard focus when
    the alert is given it.
*/
class AlertWithButtons : public AlertComponentBase
{
public:
    /** The drawing a look-and-feel supplies for these alerts. */
    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;

        /** Draws the alert frame, title and message and the separator above buttonArea. */
        virtual void drawAlertWithButtons (juce::Graphics&, juce::Rectangle<int> bounds,
                                           const juce::String& title, const juce::String& message,
                                           int textHeight, juce::Rectangle<int> titleArea,
                                           juce::Rectangle<int> contentArea,
                                           juce::Rectangle<int> buttonArea) = 0;
    };

    /** Called with the alert and the pressed button, before the alert hides itself. */
    using Callback = std::function<void (AlertWithButtons*, juce::TextButton*)>;

    /** Creates the alert with one button per spec, in spec order; the callback may be empty. */
    AlertWithButtons (const juce::String& title, const juce::String& message, Callback callback,
                      std::vector<ButtonSpec> buttonSpecs);
    /** Deletes the buttons. */
    ~AlertWithButtons() override;

    /** @internal */
    void paint (juce::Graphics&) override;
    /** @internal */
    void resized() override;
    /** The button at the default index (the first one), or null when there is no such button. */
    juce::Component* getDefaultComponent() override;

    /** The number of buttons. */
    int getNumButtons() const noexcept { return static_cast<int> (buttons.size()); }
    /** The button at index, or null when the index is out of range. */
    TextButton* getButton (int index) const noexcept;
    /** The specs the buttons were made from. */
    const std::vector<ButtonSpec>& getButtonSpecs() const noexcept { return buttonSpecs; }
    /** The footer strip, as laid out by the last resized(). */
    juce::Rectangle<int> getButtonArea() const noexcept { return buttonArea; }

    /** Creates a button of the given style: a TextButton with the style's colours set on it. */
    static std::unique_ptr<TextButton> createButton (ButtonStyle style);

protected:
    /** Sets every button's click handler: call the callback (if any), then hide this alert. */
    void initialiseCallback();

    std::vector<std::unique_ptr<TextButton>> buttons;
    std::vector<ButtonSpec> buttonSpecs;
    Callback callback;
    juce::Rectangle<int> buttonArea;
    int defaultButtonIndex = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlertWithButtons)
};

} // namespace velkor::gui
