// The drawing of the library's alerts, as the global look-and-feel supplies it.

#include "gui/ColourIds.h"
#include "gui/Fonts.h"
#include "gui/GlobalLookAndFeel.h"

namespace velkor::gui
{

// The alerts hand over only their areas, not themselves, so the colours are this
// look-and-feel's own.
namespace
{
constexpr float lineThickness = 2.0f;
} // namespace

// Paints back to front: the fill, the separator, the title, the message and last the frame, which
// therefore stays on top along the edges.
void GlobalLookAndFeel::drawAlertComponentBase (juce::Graphics& g, juce::Rectangle<int> bounds,
                                                const juce::String& title, const juce::String& message,
                                                int textHeight, juce::Rectangle<int> titleArea,
                                                juce::Rectangle<int> contentArea)
{
    g.setColour (findColour (AlertComponentBase_backgroundColour));
    g.fillRect (bounds);

    const auto outline = findColour (AlertComponentBase_outlineColour);
    g.setColour (outline);
    // The line is 2 thick and centred on its y, so bottom - 1 keeps it inside the title strip:
    // with a bottom of 152 it covers 150 to 152.
    const auto separatorY = static_cast<float> (titleArea.getBottom() - 1);
    g.drawLine (static_cast<float> (titleArea.getX()), separatorY, static_cast<float> (titleArea.getRight()),
                separatorY, lineThickness);

    // A quarter of the strip's height comes off every side, and the height left sets the font: a
    // strip of 152 gives k = 38 and a title 76 high.
    const auto k = static_cast<int> (titleArea.getHeight() * 0.25);
    const auto titleTextArea = titleArea.reduced (k);
    g.setColour (findColour (AlertComponentBase_textColour));
    g.setFont (getDisplayFont().withHeight (static_cast<float> (titleTextArea.getHeight())));
    g.drawText (title, titleTextArea, juce::Justification::centredLeft, true);

    // The message is fixed at opaque white; only the title takes the look-and-feel's text colour.
    juce::AttributedString text;
    text.append (message, getSansFont().withHeight (static_cast<float> (textHeight)),
                 juce::Colour (0xFFFFFFFF));
    text.setJustification (juce::Justification::centred);
    text.setWordWrap (juce::AttributedString::byWord);

    juce::TextLayout layout;
    // The content width given here is the line length at which the message wraps.
    layout.createLayout (text, static_cast<float> (contentArea.getWidth()),
                         static_cast<float> (contentArea.getHeight()));
    layout.draw (g, contentArea.toFloat());

    // Drawing the title changed the current colour, so the outline colour has to be set again.
    g.setColour (outline);
    g.drawRect (bounds.toFloat(), lineThickness);
}

void GlobalLookAndFeel::drawAlertWithButtons (juce::Graphics& g, juce::Rectangle<int> bounds,
                                              const juce::String& title, const juce::String& message,
                                              int textHeight, juce::Rectangle<int> titleArea,
                                              juce::Rectangle<int> contentArea,
                                              juce::Rectangle<int> buttonArea)
{
    // Must come first: it fills the whole bounds and would paint over the footer line.
    drawAlertComponentBase (g, bounds, title, message, textHeight, titleArea, contentArea);

    g.setColour (findColour (AlertComponentBase_outlineColour));
    // The line is centred on the footer's top edge, so half its thickness lies above the footer.
    const auto y = static_cast<float> (buttonArea.getY());
    g.drawLine (static_cast<float> (buttonArea.getX()), y, static_cast<float> (buttonArea.getRight()), y,
                lineThickness);
}

void GlobalLookAndFeel::drawAlertWithTextbox (juce::Graphics& g, juce::Rectangle<int> bounds,
                                              const juce::String& title, const juce::String& message,
                                              int textHeight, juce::Rectangle<int> titleArea,
                                              juce::Rectangle<int> contentArea,
                                              juce::Rectangle<int> buttonArea)
{
    // Gives the same picture as an alert with buttons; nothing extra is drawn for the text box.
    drawAlertWithButtons (g, bounds, title, message, textHeight, titleArea, contentArea, buttonArea);
}

void GlobalLookAndFeel::drawNotificationAlert (juce::Graphics& g, juce::Rectangle<int> bounds,
                                               const juce::String& title, const juce::String& message,
                                               int textHeight, juce::Rectangle<int> titleArea,
                                               juce::Rectangle<int> contentArea)
{
    // There is no button area here, so no footer line is added to the base drawing.
    drawAlertComponentBase (g, bounds, title, message, textHeight, titleArea, contentArea);
}

} // namespace velkor::gui
