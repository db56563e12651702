#include "app/ConverterLookAndFeel.h"
#include "gui/GuiTestSupport.h"

#include "GuiResources.h"

#include <gtest/gtest.h>

namespace
{
/** A look-and-feel whose display font data is unreadable. */
ConverterLookAndFeel* makeWithoutDisplayFace()
{
    static const char junk[] = "this is no TrueType file";
    return new ConverterLookAndFeel (junk, sizeof (junk), GuiResources::FunnelSans_300Light_ttf,
                                     (size_t) GuiResources::FunnelSans_300Light_ttfSize);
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
        { "Funnel Display", "Light", true },
        { "Funnel Display", "Bold", true },
        { "Some Display Face", "Regular", true },
        { "Funnel Sans", "Light", false },
        { juce::Font::getDefaultSansSerifFontName(), "Regular", false },
        { juce::Font::getDefaultSerifFontName(), "Italic", false },
        { "Arial", "Regular", false },
        { "funnel display", "Light", false },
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
    std::unique_ptr<ConverterLookAndFeel> withoutDisplay (makeWithoutDisplayFace());
    EXPECT_EQ (withoutDisplay->getDisplayTypeface(), nullptr);
    ASSERT_NE (withoutDisplay->getSansTypeface(), nullptr);
    EXPECT_EQ (withoutDisplay->getTypefaceForFont (velkor::gui::getDisplayFont()), withoutDisplay->getSansTypeface());

    // A font file cut short is as good as none.
    ConverterLookAndFeel truncated (GuiResources::FunnelDisplay_300Light_ttf, 1000, nullptr, 0);
    EXPECT_EQ (truncated.getDisplayTypeface(), nullptr);
    EXPECT_EQ (truncated.getSansTypeface(), nullptr);

    // With neither face, JUCE's own choice applies: still a typeface, never a null one.
    const auto fallback = truncated.getTypefaceForFont (velkor::gui::getDisplayFont());
    EXPECT_NE (fallback, nullptr);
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
        { juce::TextEditor::outlineColourId, 0xFF2B2B2B },
        { juce::TextEditor::focusedOutlineColourId, 0xFFFFB047 },
        { juce::ListBox::outlineColourId, 0xFF2B2B2B },
        // The rest stays as GlobalLookAndFeel set it.
        { juce::TextEditor::backgroundColourId, 0xFF1A1A1A },
        { juce::ResizableWindow::backgroundColourId, 0xFF1A1A1A },
        { juce::TextButton::buttonColourId, 0xFFFFFFFF },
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
    EXPECT_EQ (guitest::countPixels (image, 0xFF1A1A1Au, { 2, 2, 96, 26 }), 96 * 26);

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
