/*
 * Turns one block of image data into four drawables, one per button state, and hands them to
 * juce::DrawableButton. The constructor and setColours follow the same path: recolour changes the
 * drawables and records their new colours, then updateImages passes them on. The base class copies
 * what it is given, so a recolour becomes visible only once updateImages has run.
 */
#include "gui/DrawableButton.h"

namespace velkor::gui
{

DrawableButton::DrawableButton (const void* imageData, size_t imageDataSize, juce::Colour sourceColour,
                                juce::Colour onColour, juce::Colour overColourToUse,
                                juce::Colour normalColourToUse)
    : juce::DrawableButton ("button", juce::DrawableButton::ImageStretched), normalOnColour (sourceColour),
      overOnColour (sourceColour), overColour (sourceColour), normalColour (sourceColour)
{
    if (imageData != nullptr && imageDataSize > 0)
    {
        normalOnImage = juce::Drawable::createFromImageData (imageData, imageDataSize);
        normalImage = juce::Drawable::createFromImageData (imageData, imageDataSize);
        overOnImage = juce::Drawable::createFromImageData (imageData, imageDataSize);
        overImage = juce::Drawable::createFromImageData (imageData, imageDataSize);
    }

    // The four colour fields still hold sourceColour here, so this first pass looks for the colour
    // of the artwork itself.
    recolour (onColour, overColourToUse, normalColourToUse);
    // During construction this virtual call runs this class's version, even if a derived class
    // overrides it.
    updateImages();
}

// The base class keeps copies of the images, so ours may go in any order.
DrawableButton::~DrawableButton() = default;

void DrawableButton::setColours (juce::Colour onColour, juce::Colour overColourToUse,
                                 juce::Colour normalColourToUse)
{
    recolour (onColour, overColourToUse, normalColourToUse);
    updateImages();
}

void DrawableButton::recolour (juce::Colour onColour, juce::Colour overColourToUse,
                               juce::Colour normalColourToUse)
{
    const auto replace =
        [] (std::unique_ptr<juce::Drawable>& image, juce::Colour& current, juce::Colour replacement)
    {
        if (image == nullptr)
            return;

        // Only parts drawn in exactly the current colour are replaced, so current must follow each
        // change or the next call would find nothing to recolour.
        image->replaceColour (current, replacement);
        current = replacement;
    };

    replace (normalOnImage, normalOnColour, onColour);
    replace (normalImage, normalColour, normalColourToUse);
    replace (overOnImage, overOnColour, overColourToUse);
    replace (overImage, overColour, overColourToUse);
}

void DrawableButton::updateImages()
{
    // Data that could not be read gives no images; the button then stays blank.
    if (normalImage == nullptr)
        return;

    // The null arguments are the disabled images; without them the base class shows a disabled
    // button as a faded normal image.
    setImages (normalImage.get(), overImage.get(),
               downImage != nullptr ? downImage.get() : normalOnImage.get(), nullptr, normalOnImage.get(),
               overOnImage.get(), downOnImage != nullptr ? downOnImage.get() : normalOnImage.get(), nullptr);
}

} // namespace velkor::gui
