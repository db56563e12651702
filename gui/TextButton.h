#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace velkor::gui
{

/**
    A juce::TextButton drawn entirely by its look-and-feel: paintButton calls drawTextButton on the
    look-and-feel when that implements TextButton::LookAndFeelMethods, and draws nothing otherwise.

    An optional icon is drawn right of the text, recoloured to the text colour of the moment.
*/
class TextButton : public juce::TextButton
{
public:
    /** The drawing a look-and-feel supplies for these buttons. */
    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;

        /** Draws the whole button (fill, outline, text and icon) for the given mouse state. */
        virtual void drawTextButton (juce::Graphics&, TextButton&, bool mouseOver, bool down) = 0;
    };

    /** Creates a button showing the given text (the component name stays empty), owning the
        optional icon.
    */
    explicit TextButton (const juce::String& buttonText = {}, std::unique_ptr<juce::Drawable> icon = nullptr);
    ~TextButton() override;

    /** Replaces the icon (the old one is deleted); null removes it. Repaints. */
    void setIcon (std::unique_ptr<juce::Drawable> newIcon);

    /** The icon, or null when the button has none. */
    juce::Drawable* getIcon() const noexcept { return icon.get(); }

    /** Asks the icon to replace the colour it is drawn in now by newColour. Returns true if the
        icon changed; only then does the remembered current colour become newColour.
    */
    bool replaceIconColour (juce::Colour newColour);

    /** The colour the icon artwork is drawn in (black). */
    juce::Colour getIconColour() const noexcept { return iconColour; }

    /** The colour the icon is drawn in now. */
    juce::Colour getCurrentIconColour() const noexcept { return currentIconColour; }

    /** @internal */
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

private:
    std::unique_ptr<juce::Drawable> icon;
    juce::Colour iconColour{0xFF000000};
    juce::Colour currentIconColour{0xFF000000};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextButton)
};

} // namespace velkor::gui
