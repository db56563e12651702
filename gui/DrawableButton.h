#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace velkor::gui
{

/**
    A juce::DrawableButton showing one vector icon (or bitmap) recoloured per state.

    The icon is loaded four times from the same data: normal, over, normal-on and over-on. Each
    copy remembers the colour it is drawn in now, so setColours can recolour it again later. While
    pressed, the button shows the normal-on image.
*/
class DrawableButton : public juce::DrawableButton
{
public:
    /** Loads the icon from imageData (a bitmap, or SVG text whose root element is "svg"), whose
        artwork is drawn in sourceColour, and recolours it: the normal-on image to onColour, the
        over and over-on images to overColour, the normal image to normalColour. Data that cannot
        be read leaves the button without images.
    */
    DrawableButton (const void* imageData, size_t imageDataSize, juce::Colour sourceColour,
                    juce::Colour onColour, juce::Colour overColour, juce::Colour normalColour);
    ~DrawableButton() override;

    /** Recolours the images from the colours they have now to the given ones and hands them to
        the button again.
    */
    void setColours (juce::Colour onColour, juce::Colour overColour, juce::Colour normalColour);

    /** Hands the images to juce::DrawableButton::setImages; an empty down or down-on image is
        replaced by the normal-on image.
    */
    virtual void updateImages();

    /** The colours the images are drawn in now. */
    juce::Colour getNormalOnColour() const noexcept { return normalOnColour; }
    juce::Colour getOverOnColour() const noexcept { return overOnColour; }
    juce::Colour getOverColour() const noexcept { return overColour; }
    juce::Colour getNormalColour() const noexcept { return normalColour; }

private:
    void recolour (juce::Colour onColour, juce::Colour overColourToUse, juce::Colour normalColourToUse);

    std::unique_ptr<juce::Drawable> normalOnImage;
    juce::Colour normalOnColour;
    std::unique_ptr<juce::Drawable> overOnImage;
    juce::Colour overOnColour;
    std::unique_ptr<juce::Drawable> overImage;
    juce::Colour overColour;
    std::unique_ptr<juce::Drawable> downOnImage;
    juce::Colour downOnColour{0xFF000000};
    std::unique_ptr<juce::Drawable> downImage;
    juce::Colour downColour{0xFF000000};
    std::unique_ptr<juce::Drawable> normalImage;
    juce::Colour normalColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrawableButton)
};

} // namespace velkor::gui
