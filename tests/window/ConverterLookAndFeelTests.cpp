#include "app/ConverterLookAndFeel.h"
#include "gui/GuiTestSupport.h"

#include "GuiResources.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
/** The embedded display font file, damaged by change (which may resize or rewrite it). */
template <typename Change> juce::MemoryBlock damagedDisplayFont (Change&& change)
{
    juce::MemoryBlock data (GuiResources::FunnelDisplay_300Light_ttf,
                            (size_t)GuiResources::FunnelDisplay_300Light_ttfSize);
    change (data);
    return data;
}

/** The byte offset of the table record with the given tag in a font file's directory. */
size_t tableRecord (const juce::MemoryBlock& data, const char* tag)
{
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const auto numTables = (size_t)((bytes[4] << 8) | bytes[5]);

    for (size_t i = 0; i < numTables; ++i)
        if (std::memcmp (bytes + 12 + 16 * i, tag, 4) == 0)
            return 12 + 16 * i;

    ADD_FAILURE() << "no table " << tag;
    return 0;
}
} // namespace

TEST (ConverterLookAndFeel, LoadsBothEmbeddedFaces)
{
    ConverterLookAndFeel lookAndFeel;
    ASSERT_NE (lookAndFeel.getDisplayTypeface(), nullptr);
    ASSERT_NE (lookAndFeel.getSansTypeface(), nullptr);
    EXPECT_EQ (lookAndFeel.getDisplayTypeface()->getName(), "Funnel Display");
    EXPECT_EQ (lookAndFeel.getSansTypeface()->getName(), "Funnel Sans");
}

TEST (ConverterLookAndFeel, EveryFontResolvesToAnEmbeddedFace)
{
    ConverterLookAndFeel lookAndFeel;
    const auto display = lookAndFeel.getDisplayTypeface();
    const auto sans = lookAndFeel.getSansTypeface();

    struct Case
    {
        juce::String typefaceName, style;
        bool wantsDisplay;
    };

    // Only a case-sensitive "Display" in the name selects the display face; the style never does.
    const Case cases[] = {
        {"Funnel Display", "Light", true},
        {"Funnel Display", "Bold", true},
        {"Some Display Face", "Regular", true},
        {"Funnel Sans", "Light", false},
        {juce::Font::getDefaultSansSerifFontName(), "Regular", false},
        {juce::Font::getDefaultSerifFontName(), "Italic", false},
        {"Arial", "Regular", false},
        {"funnel display", "Light", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typefaceName + " " + c.style);
        juce::Font font (c.typefaceName, c.style, 20.0f);
        EXPECT_EQ (lookAndFeel.getTypefaceForFont (font), c.wantsDisplay ? display : sans);
    }

    // Installed as the default, it draws every font: the library's, JUCE's default and any other.
    guitest::ScopedDefaultLookAndFeel installed (lookAndFeel);
    EXPECT_EQ (velkor::gui::getDisplayFont().getTypefacePtr(), display);
    EXPECT_EQ (velkor::gui::getSansFont().getTypefacePtr(), sans);
    EXPECT_EQ (juce::Font (14.0f).getTypefacePtr(), sans);
    EXPECT_EQ (juce::Font ("Courier", 14.0f, juce::Font::bold).getTypefacePtr(), sans);
}

TEST (ConverterLookAndFeel, AnUnreadableFaceFallsBack)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
    };

    const Case cases[] = {
        {"no data", {}},
        {"text", juce::MemoryBlock ("this is no TrueType file", 24)},
        {"header only", damagedDisplayFont ([] (juce::MemoryBlock& d) { d.setSize (11); })},
        {"cut short", damagedDisplayFont ([] (juce::MemoryBlock& d) { d.setSize (1000); })},
        {"last byte missing",
         damagedDisplayFont ([] (juce::MemoryBlock& d) { d.setSize (d.getSize() - 1); })},
        {"no character map",
         damagedDisplayFont ([] (juce::MemoryBlock& d) { d[tableRecord (d, "cmap")] = 'x'; })},
        {"table beyond the end",
         damagedDisplayFont ([] (juce::MemoryBlock& d) { d[tableRecord (d, "head") + 8] = 0x7F; })},
        {"unknown version", damagedDisplayFont ([] (juce::MemoryBlock& d) { d[0] = 0x42; })},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ConverterLookAndFeel lookAndFeel (c.data.getData(), c.data.getSize(),
                                          GuiResources::FunnelSans_300Light_ttf,
                                          (size_t)GuiResources::FunnelSans_300Light_ttfSize);
        EXPECT_EQ (lookAndFeel.getDisplayTypeface(), nullptr);
        ASSERT_NE (lookAndFeel.getSansTypeface(), nullptr);
        EXPECT_EQ (lookAndFeel.getTypefaceForFont (velkor::gui::getDisplayFont()),
                   lookAndFeel.getSansTypeface());
    }

    // With neither face, JUCE's own choice applies: still a typeface, not one of ours.
    const auto cut = damagedDisplayFont ([] (juce::MemoryBlock& d) { d.setSize (1000); });
    ConverterLookAndFeel neither (cut.getData(), cut.getSize(), nullptr, 0);
    EXPECT_EQ (neither.getSansTypeface(), nullptr);
    EXPECT_NE (neither.getTypefaceForFont (velkor::gui::getDisplayFont()), nullptr);

    // The intact file still loads after all that; without a sans face, other fonts get JUCE's
    // choice rather than the display face.
    const auto intact = damagedDisplayFont ([] (juce::MemoryBlock&) {});
    ConverterLookAndFeel displayOnly (intact.getData(), intact.getSize(), nullptr, 0);
    ASSERT_NE (displayOnly.getDisplayTypeface(), nullptr);
    EXPECT_EQ (displayOnly.getTypefaceForFont (velkor::gui::getDisplayFont()),
               displayOnly.getDisplayTypeface());
    const auto other = displayOnly.getTypefaceForFont (velkor::gui::getSansFont());
    EXPECT_NE (other, nullptr);
    EXPECT_NE (other, displayOnly.getDisplayTypeface());
}

TEST (ConverterLookAndFeel, ChangesThreeColoursOfTheGlobalScheme)
{
    ConverterLookAndFeel lookAndFeel;

    struct Case
    {
        int id;
        juce::uint32 argb;
    };

    const Case cases[] = {
        {juce::TextEditor::outlineColourId, 0xFF2B2B2B},
        {juce::TextEditor::focusedOutlineColourId, 0xFFFFB047},
        {juce::ListBox::outlineColourId, 0xFF2B2B2B},
        // The rest stays as GlobalLookAndFeel set it.
        {juce::TextEditor::backgroundColourId, 0xFF1A1A1A},
        {juce::ResizableWindow::backgroundColourId, 0xFF1A1A1A},
        {juce::TextButton::buttonColourId, 0xFFFFFFFF},
    };

    for (const auto& c : cases)
        EXPECT_EQ (lookAndFeel.findColour (c.id).getARGB(), c.argb) << "colour id 0x" << std::hex << c.id;
}

TEST (ConverterLookAndFeel, LabelsKeepTheirFont)
{
    ConverterLookAndFeel lookAndFeel;
    juce::Label label;
    label.setSize (200, 100);
    label.setFont (velkor::gui::getSansFont().withHeight (13.0f));

    const auto font = lookAndFeel.getLabelFont (label);
    EXPECT_EQ (font.getTypefaceName(), "Funnel Sans");
    EXPECT_FLOAT_EQ (font.getHeight(), 13.0f);
}

TEST (ConverterLookAndFeel, TextEditorIsAFlatBoxWithATwoPixelFrame)
{
    ConverterLookAndFeel lookAndFeel;
    guitest::ScopedDefaultLookAndFeel installed (lookAndFeel);

    juce::TextEditor editor;
    editor.setSize (100, 30);
    const auto image = guitest::snapshot (editor);

    EXPECT_EQ (guitest::countPixels (image, 0xFF2B2B2Bu), 100 * 30 - 96 * 26);
    EXPECT_EQ (guitest::countPixels (image, 0xFF1A1A1Au, {2, 2, 96, 26}), 96 * 26);

    // The background alone has no frame; the frame alone ignores keyboard focus and takes the
    // editor's own outline colour.
    juce::Image background (juce::Image::ARGB, 100, 30, true);
    {
        juce::Graphics g (background);
        lookAndFeel.fillTextEditorBackground (g, 100, 30, editor);
    }
    EXPECT_EQ (guitest::countPixels (background, 0xFF1A1A1Au), 3000);

    editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF00FF00));
    juce::Image frame (juce::Image::ARGB, 100, 30, true);
    {
        juce::Graphics g (frame);
        lookAndFeel.drawTextEditorOutline (g, 100, 30, editor);
    }
    EXPECT_EQ (guitest::countPixels (frame, 0xFF00FF00u), 100 * 30 - 96 * 26);
}
