#pragma once

#include "gui/AlertWithButtons.h"

namespace velkor::gui
{

/**
    An alert with buttons and a single-line text box above the buttons, centred below the message.

    Set the initial text through getTextEditor() after the alert is shown, and read it in the
    callback. The text box takes keyboard focus only when clicked or reached by focus traversal;
    the first button holds it when the alert opens.
*/
class AlertWithTextbox : public AlertWithButtons
{
public:
    /** The drawing a look-and-feel supplies for these alerts. */
    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;

        /** Draws the alert frame, title and message and the separator above buttonArea. */
        virtual void drawAlertWithTextbox (juce::Graphics&, juce::Rectangle<int> bounds,
                                           const juce::String& title, const juce::String& message,
                                           int textHeight, juce::Rectangle<int> titleArea,
                                           juce::Rectangle<int> contentArea,
                                           juce::Rectangle<int> buttonArea) = 0;
    };

    /** Creates the alert with its buttons and an empty, centred text box. */
    AlertWithTextbox (const juce::String& title, const juce::String& message, Callback callback,
                      std::vector<ButtonSpec> buttonSpecs);
    /** Deletes the text box before the rest of the alert. */
    ~AlertWithTextbox() override;

    /** @internal */
    void paint (juce::Graphics&) override;
    /** @internal */
    void resized() override;

    /** The text box. */
    juce::TextEditor& getTextEditor() noexcept { return *textEditor; }

private:
    std::unique_ptr<juce::TextEditor> textEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlertWithTextbox)
};

} // namespace velkor::gui
