#pragma once

#include "gui/GlobalLookAndFeel.h"
#include "gui/GuiBase.h"

namespace velkor::upb
{

/**
    The look-and-feel of the plug-in widgets: GlobalLookAndFeel with a palette and metrics exposed
    as virtual operations, so that a subclass restyles every plug-in widget by overriding a few
    values.

    Widgets take their colours from it through GUI_Base::attach.
*/
class LookAndFeel : public velkor::gui::GlobalLookAndFeel, public ButtonBase::LookAndFeelMethods
{
public:
    /** GlobalLookAndFeel with labelRatio 0.09, scale 1 and the palette's colour scheme. */
    LookAndFeel();
    ~LookAndFeel() override = default;

    /** Sets the JUCE colour identifiers from the palette operations below. */
    virtual void applyColourScheme();

    //==============================================================================
    /** The palette: accent (orange), background, dark, mid and plain grey, text (white). */
    virtual juce::Colour getAccentColour() const { return juce::Colour (0xFFFFB047); }
    virtual juce::Colour getBackgroundColour() const { return juce::Colour (0xFF1A1A1A); }
    virtual juce::Colour getDarkGreyColour() const { return juce::Colour (0xFF333333); }
    virtual juce::Colour getMidGreyColour() const { return juce::Colour (0xFF666666); }
    virtual juce::Colour getGreyColour() const { return juce::Colour (0xFF808080); }
    virtual juce::Colour getTextColour() const { return juce::Colour (0xFFFFFFFF); }

    //==============================================================================
    /** The sans font at the body text height times scale. */
    virtual juce::Font getBodyFont();
    /** The body font, bold. */
    virtual juce::Font getBoldBodyFont();
    /** The display font at the title text height times scale. */
    virtual juce::Font getTitleFont();
    /** The height of a widget row: 1.4 body text heights times scale, rounded. */
    virtual int getRowHeight();
    /** The height of body text before scaling. */
    virtual float getBodyTextHeight() { return 30.0f; }
    /** The height of title text before scaling. */
    virtual float getTitleTextHeight() { return 40.0f; }
    /** Corner size of rounded frames: half the height. */
    virtual float getCornerSize (int height) { return (float)height * 0.5f; }
    /** The gap between a widget's parts. */
    virtual float getPartSpacing() { return 15.0f; }

    //==============================================================================
    /** A white focus outline over the component's screen bounds: a 2-pixel frame inset by 2 for a
        component named "textbar", otherwise a 5-pixel line along the top edge.
    */
    std::unique_ptr<juce::FocusOutline> createFocusOutlineForComponent (juce::Component&) override;

    /** The frame of a plug-in button (drawButtonFrame); other buttons get nothing. */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    /** The title font at 80 % of buttonHeight times scale, at most the button's height. */
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    /** The text in the plug-in button colour, at up to two lines, shrunk when it is wider than
        65 % of the button.
    */
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    /** Text editors of plug-in widgets have no outline. */
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    /** The body font. */
    juce::Font getPopupMenuFont() override;

    /** The label's background and its text in the body font, at half alpha when disabled; no
        outline.
    */
    void drawLabel (juce::Graphics&, juce::Label&) override;
    /** The body font. */
    juce::Font getLabelFont (juce::Label&) override;

    /** A dark grey arc from -135 to +135 degrees with the value arc over it in the accent. */
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    //==============================================================================
    /** The text or icon colour of a plug-in button by its queries and colour mode; white for none. */
    juce::Colour getButtonColour (ButtonBase* button, bool mouseOver) override;
    /** The rounded frame of a plug-in button, inset by 3, by its queries and colour mode. */
    void drawButtonFrame (juce::Graphics&, ButtonBase* button, juce::Rectangle<float> bounds,
                          bool highlighted, bool down) override;

    /** Share of a row given to the label part in row widgets. */
    float labelRatio = 0.09f;
    /** Factor on all font heights. */
    float scale = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};

} // namespace velkor::upb
