#pragma once

#include "gui/GlobalLookAndFeel.h"

/**
    The application's look-and-feel: the library's GlobalLookAndFeel drawn with the two embedded
    typefaces, flat text boxes with a fixed frame, and labels that keep the font they were given.

    JUCE's own file chooser (shown where the desktop has no file dialog) is drawn in the panel's
    colours: the selected file in the accent colour with black text, white names and light grey
    sizes and dates on the dark list, dark boxes with white text, and a grey frame round the
    chooser's text boxes that turns to the accent colour while a box has the keyboard focus.

    Installed as JUCE's default look-and-feel, it resolves every font of the application: a font
    whose typeface name contains "Display" gets the display face, any other font the sans face.
    A typeface that could not be read is left out; its fonts then fall back to the other face, and
    with neither face to JUCE's usual choice.
*/
class ConverterLookAndFeel : public velkor::gui::GlobalLookAndFeel
{
public:
    /** Creates the look-and-feel with the typefaces made from the embedded font files. */
    ConverterLookAndFeel();

    /** Creates the look-and-feel with typefaces made from the given TrueType data. Null or
        unreadable data leaves that typeface out.
    */
    ConverterLookAndFeel (const void* displayFontData, size_t displayFontDataSize, const void* sansFontData,
                          size_t sansFontDataSize);

    ~ConverterLookAndFeel() override;

    /** The display face for "Display" fonts, otherwise the sans face; whichever exists. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    /** A flat box in the editor's background colour. */
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    /** A 2-pixel frame in the editor's outline colour, the same with or without keyboard focus.
        A text box of a file browser is framed like the browser's folder box (ComboBox outline
        colour), and in the editor's focused outline colour while it has the keyboard focus.
    */
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    /** JUCE's row of a file list, with the file's size and date in colours that can be read: light
        grey on the list, the highlighted text colour on the selected row.
    */
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File& file,
                             const juce::String& filename, juce::Image* icon,
                             const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                             bool isDirectory, bool isItemSelected, int itemIndex,
                             juce::DirectoryContentsDisplayComponent&) override;

    /** The label's own font, unchanged. */
    juce::Font getLabelFont (juce::Label&) override;

    /** The typeface made from the display font file, or null if it could not be read. */
    juce::Typeface::Ptr getDisplayTypeface() const { return displayTypeface; }

    /** The typeface made from the sans font file, or null if it could not be read. */
    juce::Typeface::Ptr getSansTypeface() const { return sansTypeface; }

private:
    juce::Typeface::Ptr displayTypeface;
    juce::Typeface::Ptr sansTypeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConverterLookAndFeel)
};
