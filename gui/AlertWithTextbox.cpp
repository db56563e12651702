#include "gui/AlertWithTextbox.h"

#include "gui/Fonts.h"

namespace velkor::gui
{

AlertWithTextbox::AlertWithTextbox (const juce::String& alertTitle, const juce::String& alertMessage,
                                    Callback resultCallback, std::vector<ButtonSpec> specs)
    : AlertWithButtons (alertTitle, alertMessage, std::move (resultCallback), std::move (specs)),
      textEditor (std::make_unique<juce::TextEditor> (juce::String(), static_cast<juce::juce_wchar> (0)))
{
    addAndMakeVisible (*textEditor);
    textEditor->setJustification (juce::Justification::centred);
}

// The text box, a member of this class, goes before the base class and its buttons.
AlertWithTextbox::~AlertWithTextbox() = default;

void AlertWithTextbox::paint (juce::Graphics& g)
{
    if (auto* methods = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
        methods->drawAlertWithTextbox (g, getLocalBounds(), title, message, layout.getTextHeight(), titleArea,
                                       contentArea, buttonArea);
}

void AlertWithTextbox::resized()
{
    AlertWithButtons::resized();

    // The box sits one text line above the bottom of the message area, which gives up the box's
    // height so the message is laid out above it.
    const auto textHeight = layout.getTextHeight();
    const auto area = contentArea;
    const auto boxHeight = juce::jmin (area.getHeight(), juce::roundToInt (textHeight * 1.25));
    contentArea.removeFromBottom (boxHeight);

    const auto boxWidth = static_cast<int> (area.getWidth() * 0.6);
    const auto boxX = area.getX() + (area.getWidth() - boxWidth) / 2;
    const auto boxY = area.getY() + area.getHeight() - boxHeight - textHeight;

    textEditor->setBounds (boxX, boxY, boxWidth, boxHeight);
    textEditor->applyFontToAllText (getSansFont().withHeight (static_cast<float> (textHeight)));
}

} // namespace velkor::gui
