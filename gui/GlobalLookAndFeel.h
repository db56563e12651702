#pragma once

#include "gui/AlertComponentBase.h"
#include "gui/AlertWithButtons.h"
#include "gui/AlertWithTextbox.h"
#include "gui/ColourIds.h"
#include "gui/Fonts.h"
#include "gui/NotificationAlert.h"
#include "gui/TextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velkor::gui
{

/**
    The library's look: a dark colour scheme with an orange accent, the library fonts for buttons,
    menus, combo boxes and labels, flat scroll bars, pill-shaped buttons, and the drawing of the
    library's own widgets (text buttons and alerts).

    The application's and the plug-in look-and-feels derive from it.
*/
class GlobalLookAndFeel : public juce::LookAndFeel_V4,
                          public AlertComponentBase::LookAndFeelMethods,
                          public AlertWithButtons::LookAndFeelMethods,
                          public AlertWithTextbox::LookAndFeelMethods,
                          public NotificationAlert::LookAndFeelMethods,
                          public TextButton::LookAndFeelMethods
{
public:
    /** Sets the dark colour scheme: background 0xFF1A1A1A, accent 0xFFFFB047, frame 0xFF2B2929. */
    GlobalLookAndFeel();
    ~GlobalLookAndFeel() override = default;

    //==============================================================================
    /** Only the thumb, in the thumb colour (brightened by 0.25 under the mouse), inset by one
        pixel on every side; no track and no buttons.
    */
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                        bool isMouseDown) override;

    //==============================================================================
    /** A pill over the whole button in the given colour, its HSB brightness set to 0.9 under the
        mouse and to 0.8 while pressed.
    */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    /** The sans font at 65 % of the button height. */
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    /** The text fitted on one line into the button inset by 30 % of its height, in the on or off
        text colour by toggle state, at half alpha when disabled.
    */
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    /** A 2-pixel box outline in the tick-disabled colour and, when ticked, the tick in the tick
        colour stretched over the box less 4 pixels left and right and 5 at top and bottom.
    */
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

    //==============================================================================
    /** The editor's background colour with a 2-pixel outline in its outline colour. */
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    //==============================================================================
    /** A separator as a dark and a light 1-pixel line; an item as its highlight, icon or tick
        dot, submenu arrow, text and shortcut. An inactive item draws its tick dot, arrow, text
        and shortcut at 30 % opacity.
    */
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator,
                            bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    /** The sans font at its default height. */
    juce::Font getPopupMenuFont() override;

    //==============================================================================
    /** A 2-pixel outline round the box and a downward arrow near its right edge, faint when the
        box is disabled.
    */
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    /** The sans font at the box's height. */
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    /** Places the text label 1.5 % of the width and 5 % of the height inside the box, in the
        box's font.
    */
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    //==============================================================================
    /** Inside a combo box, that box's font; otherwise the display font at 40 % of the label's
        height.
    */
    juce::Font getLabelFont (juce::Label&) override;

    //==============================================================================
    /** Fills the whole border with the frame colour. */
    void drawResizableWindowBorder (juce::Graphics&, int w, int h, const juce::BorderSize<int>& border,
                                    juce::ResizableWindow&) override;

    //==============================================================================
    /** A square bar as juce::LookAndFeel_V4 draws it; any other as a dark box with an accent
        frame and fill, the text centred in white.
    */
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& textToShow) override;
    /** Never opaque. */
    bool isProgressBarOpaque (juce::ProgressBar&) override { return false; }

    //==============================================================================
    /** A pill in the button's fill colour with an outline and the text (and icon) in the text
        colour; hover colours apply only when set on the button, disabled colours always win, and
        pressing darkens everything to five sixths.
    */
    void drawTextButton (juce::Graphics&, TextButton&, bool mouseOver, bool down) override;

    //==============================================================================
    /** The alert frame: background, title over a separator line, the centred message in white
        and an outline around everything.
    */
    void drawAlertComponentBase (juce::Graphics&, juce::Rectangle<int> bounds, const juce::String& title,
                                 const juce::String& message, int textHeight, juce::Rectangle<int> titleArea,
                                 juce::Rectangle<int> contentArea) override;
    /** The alert frame with a separator line above the button row. */
    void drawAlertWithButtons (juce::Graphics&, juce::Rectangle<int> bounds, const juce::String& title,
                               const juce::String& message, int textHeight, juce::Rectangle<int> titleArea,
                               juce::Rectangle<int> contentArea, juce::Rectangle<int> buttonArea) override;
    /** The same as drawAlertWithButtons. */
    void drawAlertWithTextbox (juce::Graphics&, juce::Rectangle<int> bounds, const juce::String& title,
                               const juce::String& message, int textHeight, juce::Rectangle<int> titleArea,
                               juce::Rectangle<int> contentArea, juce::Rectangle<int> buttonArea) override;
    /** The same as drawAlertComponentBase. */
    void drawNotificationAlert (juce::Graphics&, juce::Rectangle<int> bounds, const juce::String& title,
                                const juce::String& message, int textHeight, juce::Rectangle<int> titleArea,
                                juce::Rectangle<int> contentArea) override;

protected:
    /** Fills the frame of resizable windows. */
    juce::Colour frameColour{0xFF2B2929};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalLookAndFeel)
};

} // namespace velkor::gui
