/*
 * Sets up, draws and lays out the help page, a child component that covers the panel and holds two
 * headings, two texts and a close button. The panel's constructor runs setUpHelpButton() and
 * setUpHelpPage() once. After that the two buttons call setHelpVisible(), and resized() calls
 * layOutHelpPage() to place the labels.
 */
#include "window/MainComponent.h"

#include "window/PanelStyle.h"

using namespace panelstyle;

namespace
{
const char* const usageText =
    "Use this tool to convert SysEx files for the Oberheim Matrix-12 and Xpander to a collection file for "
    "the "
    "Velkor Quorvell software.\n\n"
    "Drop .syx, .mid, .smf or .zip dumps into the panel, and give a name for the collection that will be "
    "created.\n\n"
    "Click convert, and save the Collection file to your computer.";

const char* const importText =
    "In Quorvell, open the patch browser and click the folder icon to open the Collection Management "
    "Screen.\n\n"
    "Then click the Import button and select the .qvelCol file this application created.\n\n"
    "The file will be imported into Quorvell as a new Collection.";

// Sets no text: the headings have theirs from the initialisers in the class.
void setUpHeading (juce::Label& label)
{
    label.setColour (juce::Label::textColourId, white);
    label.setJustificationType (juce::Justification::topLeft);
    label.setMinimumHorizontalScale (1.0f);
    label.setFont (displayFont (28.0f));
}

void setUpBodyText (juce::Label& label, const juce::String& text)
{
    label.setFont (sansFont (18.0f));
    label.setColour (juce::Label::textColourId, white);
    label.setJustificationType (juce::Justification::topLeft);
    // A minimum scale of 1 keeps the label from squeezing its letters together to fit, so long
    // text wraps at full width.
    label.setMinimumHorizontalScale (1.0f);
    label.setText (text, juce::dontSendNotification);
}
} // namespace

//==============================================================================
MainComponent::Content::HelpIconButton::HelpIconButton() : juce::Button ("help") {}

void MainComponent::Content::HelpIconButton::paintButton (juce::Graphics& g,
                                                          bool shouldDrawButtonAsHighlighted,
                                                          bool shouldDrawButtonAsDown)
{
    // Held down wins over the mouse being over the button.
    const auto colour =
        shouldDrawButtonAsDown ? white.darker (0.2f) : (shouldDrawButtonAsHighlighted ? accent : white);
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();

    g.setColour (colour);
    g.drawEllipse (
        juce::Rectangle<float> (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f)), 1.0f);

    // The font follows the circle: a 28 pixel button has a circle 26 wide and a "?" of height
    // 21.32. The jmax keeps a button smaller than 2 pixels from giving a negative size.
    g.setFont (sansFont (juce::jmax (0.0f, h - 2.0f) * 0.82f));
    g.drawText ("?", juce::Rectangle<float> (0.0f, 0.0f, w, h), juce::Justification::centred, false);
}

void MainComponent::Content::HelpPanel::paint (juce::Graphics& g)
{
    g.fillAll (background);
}

//==============================================================================
void MainComponent::Content::setUpHelpButton()
{
    helpButton.onClick = [this] { setHelpVisible (true); };
    addAndMakeVisible (helpButton);
}

void MainComponent::Content::setUpHelpPage()
{
    // The page is the last child, so when shown it covers every other control.
    addChildComponent (helpPanel);

    setUpHeading (helpTitleLabel);
    helpPanel.addAndMakeVisible (helpTitleLabel);

    setUpBodyText (helpTextLabel, usageText);
    helpPanel.addAndMakeVisible (helpTextLabel);

    setUpHeading (importTitleLabel);
    helpPanel.addAndMakeVisible (importTitleLabel);

    setUpBodyText (importTextLabel, importText);
    helpPanel.addAndMakeVisible (importTextLabel);

    closeHelpButton.setButtonStyle (juce::DrawableButton::ImageFitted);
    closeHelpButton.setTooltip ("Close Help");
    helpPanel.addAndMakeVisible (closeHelpButton);
    // Colours the icon in the palette's accent, two thirds of it under the mouse.
    closeHelpButton.attach (&iconLookAndFeel, &closeHelpButton);
    closeHelpButton.onClick = [this] { setHelpVisible (false); };
}

// Shares out the height as resized() does, with `r` as what remains. At 442 x 520 the first text
// gets y 60 to 260, the second heading 260 to 288 and the second text 300 to 500. The labels end
// at x = 402, where the close button begins.
void MainComponent::Content::layOutHelpPage()
{
    const auto w = juce::jmax (0, getWidth() - 40);
    const auto h = juce::jmax (0, getHeight() - 40);
    const auto tw = w - juce::jmin (w, 20);

    const auto t = juce::jmin (h, 28);
    helpTitleLabel.setBounds (20, 20, tw, t);

    auto r = h - t;
    auto gap = juce::jmin (r, 12);
    r -= gap;
    const auto y = 20 + t + gap;

    // The 20 is half of the 40 that the second heading (28) and its gap (12) use, so both texts
    // come out equally high: r = 440 gives 200 here and leaves 440 - 200 - 40 = 200 below.
    const auto a = juce::jmin (r, r / 2 - 20);
    helpTextLabel.setBounds (20, y, tw, a);

    r -= a;
    const auto b = juce::jmin (r, 28);
    importTitleLabel.setBounds (20, y + a, tw, b);

    r -= b;
    gap = juce::jmin (r, 12);
    r -= gap;
    importTextLabel.setBounds (20, y + a + b + gap, tw, r);
}

// Used for both opening and closing. The page comes to the front without taking the keyboard
// focus, resized() places its contents, and the repaint lets paintOverChildren() drop or restore
// the drop outline, which depends on the page's visibility.
void MainComponent::Content::setHelpVisible (bool show)
{
    helpPanel.setVisible (show);
    helpPanel.toFront (false);
    resized();
    repaint();
}
