#include "app/ConverterLookAndFeel.h"

#include "GuiResources.h"

namespace
{
    /** A typeface made from TrueType data in memory, or null when there is no data or it could
        not be read. A face that was not read carries no family name (on some platforms JUCE still
        hands back an object for it, which would draw nothing).
    */
    juce::Typeface::Ptr typefaceFromData (const void* data, size_t size)
    {
        if (data == nullptr || size == 0)
            return nullptr;

        auto typeface = juce::Typeface::createSystemTypefaceFor (data, size);

        if (typeface == nullptr || typeface->getName().isEmpty())
            return nullptr;

        return typeface;
    }
} // namespace

ConverterLookAndFeel::ConverterLookAndFeel()
    : ConverterLookAndFeel (GuiResources::FunnelDisplay_300Light_ttf,
                            (size_t) GuiResources::FunnelDisplay_300Light_ttfSize,
                            GuiResources::FunnelSans_300Light_ttf,
                            (size_t) GuiResources::FunnelSans_300Light_ttfSize)
{
}

ConverterLookAndFeel::ConverterLookAndFeel (const void* displayFontData, size_t displayFontDataSize,
                                            const void* sansFontData, size_t sansFontDataSize)
    : displayTypeface (typefaceFromData (displayFontData, displayFontDataSize)),
      sansTypeface (typefaceFromData (sansFontData, sansFontDataSize))
{
    setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF2B2B2B));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xFFFFB047));
    setColour (juce::ListBox::outlineColourId, juce::Colour (0xFF2B2B2B));
}

ConverterLookAndFeel::~ConverterLookAndFeel()
{
    displayTypeface = nullptr;
    sansTypeface = nullptr;
}

juce::Typeface::Ptr ConverterLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (displayTypeface != nullptr && font.getTypefaceName().contains ("Display"))
        return displayTypeface;

    if (sansTypeface != nullptr)
        return sansTypeface;

    return juce::LookAndFeel::getTypefaceForFont (font);
}

void ConverterLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRect (0, 0, width, height);
}

void ConverterLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 2.0f);
}

juce::Font ConverterLookAndFeel::getLabelFont (juce::Label& label)
{
    return label.getFont();
}
