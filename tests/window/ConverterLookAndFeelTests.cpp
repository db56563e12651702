/*
 * Tests the converter's look-and-feel: which typeface a font gets, the colours it sets, and what
 * it draws for text editors and file chooser rows. Font cases compare typeface pointers, and
 * damaged copies of the embedded display font drive the fallback path. Colour cases look ids up
 * with findColour, then check exact values, palette membership or WCAG contrast ratios from the
 * helpers at the top. Drawing cases render into an image, then count pixels of an exact colour or
 * search for the strongest contrast. Where JUCE's own components or fonts must pick up the
 * look-and-feel, a scoped guard declared after it installs it as the default.
 */
#include "app/ConverterLookAndFeel.h"
#include "gui/GuiTestSupport.h"
#include "window/PanelStyle.h"

#include "GuiResources.h"
#include "support/Display.h"
#include "support/MessageLoop.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
/** The embedded display font file, damaged by change (which may resize or rewrite it). */
template <typename Change> juce::MemoryBlock damagedDisplayFont (Change&& change)
{
    // The block copies the embedded bytes, so a change works on a fresh copy and can't reach the
    // embedded font or another case.
    juce::MemoryBlock data (GuiResources::FunnelDisplay_300Light_ttf,
                            (size_t)GuiResources::FunnelDisplay_300Light_ttfSize);
    change (data);
    return data;
}

/** The byte offset of the table record with the given tag in a font file's directory. */
size_t tableRecord (const juce::MemoryBlock& data, const char* tag)
{
    // A font file starts with a 12-byte header whose bytes 4 and 5 hold the table count, high byte
    // first: 0x00 0x0C means 12 tables. The directory must still be whole here, so look a record
    // up before cutting the block, not after.
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const auto numTables = (size_t)((bytes[4] << 8) | bytes[5]);

    // The records follow the header directly, 16 bytes each with the four-character tag first, so
    // record 2 lies at 12 + 32 = 44. memcmp compares exactly four bytes, as tags in the file have
    // no terminator.
    for (size_t i = 0; i < numTables; ++i)
        if (std::memcmp (bytes + 12 + 16 * i, tag, 4) == 0)
            return 12 + 16 * i;

    // ADD_FAILURE marks the test as failed but lets it go on, so a value still has to be returned.
    // 0 can't be mistaken for a found record, since the first one lies at 12.
    ADD_FAILURE() << "no table " << tag;
    return 0;
}

/** The WCAG 2.1 relative luminance of an opaque colour. */
double relativeLuminance (juce::Colour colour)
{
    // Undoes the sRGB curve, because luminance adds up light and not stored channel values.
    // Channel 10 is 0.039 and takes the straight part near black; channel 11 is 0.043 and takes
    // the power curve.
    const auto linear = [] (juce::uint8 channel)
    {
        // The double 255.0 matters: with an integer 255 each channel below 255 would divide to 0.
        const auto c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
    };

    // The weights add up to 1, so white gives 1 and black 0. Alpha is not read, which is why
    // callers need opaque colours.
    return 0.2126 * linear (colour.getRed()) + 0.7152 * linear (colour.getGreen()) +
           0.0722 * linear (colour.getBlue());
}

/** The WCAG 2.1 contrast ratio of two opaque colours, 1 to 21. */
double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto la = relativeLuminance (a);
    const auto lb = relativeLuminance (b);
    // Sorting the two luminances makes the argument order irrelevant. White and black give 1.05 /
    // 0.05 = 21, and two equal colours give 1.
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

/** The highest contrast any pixel of `area` has against `ground`. */
double strongestContrast (const juce::Image& image, juce::Rectangle<int> area, juce::Colour ground)
{
    // 1 is the ratio of a colour to itself, so an empty area, or one that shows nothing but the
    // ground, returns 1 and misses both minimums below.
    auto strongest = 1.0;

    // Glyph edges are blended with the ground, so the strongest pixel is the best measure of the
    // text's own colour. Keep the area inside the image: getPixelAt returns transparent black
    // beyond it, which would count as black here.
    for (auto y = area.getY(); y < area.getBottom(); ++y)
        for (auto x = area.getX(); x < area.getRight(); ++x)
            strongest = std::max (strongest, contrastRatio (image.getPixelAt (x, y), ground));

    return strongest;
}

// The WCAG 2.1 minimums: 3 for the parts of controls and other graphics, 4.5 for text of normal
// size at level AA.
constexpr double nonTextContrast = 3.0;
constexpr double textContrast = 4.5;

/** The colour ids of JUCE's own file chooser that the look-and-feel sets. */
constexpr int chooserColourIds[] = {
    juce::DirectoryContentsDisplayComponent::highlightColourId,
    juce::DirectoryContentsDisplayComponent::highlightedTextColourId,
    juce::DirectoryContentsDisplayComponent::textColourId,
    juce::FileBrowserComponent::currentPathBoxBackgroundColourId,
    juce::FileBrowserComponent::currentPathBoxTextColourId,
    juce::FileBrowserComponent::currentPathBoxArrowColourId,
    juce::FileBrowserComponent::filenameBoxBackgroundColourId,
    juce::FileBrowserComponent::filenameBoxTextColourId,
    juce::FileChooserDialogBox::titleTextColourId,
};

/** A file list as JUCE's chooser shows it, for drawing its rows. */
struct FileList
{
    // The order of the members matters: each is built from a reference to the one before it, and
    // they are destroyed in reverse. The thread is not started and no folder is set, so the list
    // has no files; the rows' texts are passed in by the test.
    juce::TimeSliceThread thread{"file list"};
    juce::DirectoryContentsList contents{nullptr, thread};
    juce::FileListComponent list{contents};
};
} // namespace

TEST (ConverterLookAndFeel, LoadsBothEmbeddedFaces)
{
    ConverterLookAndFeel lookAndFeel;
    // The null checks are ASSERTs because the names below are read through these pointers.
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
        // Compares pointers, not names, so a second copy of the same face would fail too.
        EXPECT_EQ (lookAndFeel.getTypefaceForFont (font), c.wantsDisplay ? display : sans);
    }

    // Installed as the default, it draws every font: the library's, JUCE's default and any other.
    guitest::ScopedDefaultLookAndFeel installed (lookAndFeel);
    // These fonts look their typeface up through the default look-and-feel. The guard was declared
    // after lookAndFeel, so it is destroyed first, while the object it refers to still exists.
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

    // The cases go from no bytes at all to a file with one wrong byte. 11 bytes is one short of
    // the header; changing a tag's first letter turns "cmap" into "xmap", so the table can't be
    // found. Byte 8 of a record is the high byte of the table's offset, so 0x7F there puts "head"
    // about two billion bytes into the file.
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
        // Only the display face is damaged. The sans face stays intact, which shows that one
        // failure doesn't take the other face with it.
        ConverterLookAndFeel lookAndFeel (c.data.getData(), c.data.getSize(),
                                          GuiResources::FunnelSans_300Light_ttf,
                                          (size_t)GuiResources::FunnelSans_300Light_ttfSize);
        EXPECT_EQ (lookAndFeel.getDisplayTypeface(), nullptr);
        ASSERT_NE (lookAndFeel.getSansTypeface(), nullptr);
        // With no display face, a font that asks for it gets the sans face instead of a null
        // typeface.
        EXPECT_EQ (lookAndFeel.getTypefaceForFont (velkor::gui::getDisplayFont()),
                   lookAndFeel.getSansTypeface());
    }

    // With neither face, JUCE's own choice applies: still a typeface, not one of ours.
    const auto cut = damagedDisplayFont ([] (juce::MemoryBlock& d) { d.setSize (1000); });
    // A null pointer with size 0 stands for a missing face, so here both faces fail.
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

    // Exact values, alpha included: the first three are the look-and-feel's own, the others guard
    // against changing more of the scheme than intended.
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
    // The label is much taller than its font, so a height worked out from the label's size would
    // not come out as 13.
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

    // The frame is what remains around the inner box: 3000 - 96 * 26 = 504 pixels. Counting an
    // exact colour also rules out blended edges and rounded corners, since either would lower the
    // count.
    EXPECT_EQ (guitest::countPixels (image, 0xFF2B2B2Bu), 100 * 30 - 96 * 26);
    EXPECT_EQ (guitest::countPixels (image, 0xFF1A1A1Au, {2, 2, 96, 26}), 96 * 26);

    // The background alone has no frame; the frame alone ignores keyboard focus and takes the
    // editor's own outline colour.
    juce::Image background (juce::Image::ARGB, 100, 30, true);
    {
        // The inner scope ends the Graphics object before the image is read, so the drawing is
        // complete by then.
        juce::Graphics g (background);
        lookAndFeel.fillTextEditorBackground (g, 100, 30, editor);
    }
    EXPECT_EQ (guitest::countPixels (background, 0xFF1A1A1Au), 3000);

    // A colour set on the component itself wins over the look-and-feel's, so green shows that the
    // outline is looked up through the editor.
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF00FF00));
    juce::Image frame (juce::Image::ARGB, 100, 30, true);
    {
        juce::Graphics g (frame);
        lookAndFeel.drawTextEditorOutline (g, 100, 30, editor);
    }
    EXPECT_EQ (guitest::countPixels (frame, 0xFF00FF00u), 100 * 30 - 96 * 26);
}

TEST (ConverterLookAndFeel, FileChooserColoursComeFromThePanelsPalette)
{
    ConverterLookAndFeel lookAndFeel;
    using namespace panelstyle;
    // The colours the chooser may use. A new shade has to be added here as well, or the loop below
    // reports the id that uses it.
    const juce::Colour palette[] = {background, bandColour, selectedRowColour,        accent, white, black,
                                    lightGrey,  grey,       juce::Colour (0xFF2B2929)};

    for (const auto id : chooserColourIds)
    {
        const auto colour = lookAndFeel.findColour (id);
        const auto inPalette =
            std::find (std::begin (palette), std::end (palette), colour) != std::end (palette);
        EXPECT_TRUE (inPalette) << "colour id 0x" << std::hex << id << " is 0x" << colour.getARGB();
    }

    // The selected file is shown as the Convert button is drawn: accent with black text.
    EXPECT_EQ (lookAndFeel.findColour (juce::DirectoryContentsDisplayComponent::highlightColourId).getARGB(),
               accent.getARGB());
    EXPECT_EQ (
        lookAndFeel.findColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId).getARGB(),
        black.getARGB());
}

TEST (ConverterLookAndFeel, FileChooserColoursHaveEnoughContrast)
{
    ConverterLookAndFeel lookAndFeel;
    using Browser = juce::FileBrowserComponent;
    using Rows = juce::DirectoryContentsDisplayComponent;

    // JUCE's chooser dialog is filled with the alert window background; its list is a list box.
    const auto dialog = juce::AlertWindow::backgroundColourId;
    const auto list = juce::ListBox::backgroundColourId;

    struct Case
    {
        // Both colour and ground are colour ids, resolved in the loop; minimum is the lowest ratio
        // accepted.
        const char* what;
        int colour, ground;
        double minimum;
    };

    // An item that touches two surfaces is listed once for each: the folder box text against the
    // dialog and its own ground, the focused frame against the dialog outside it and the box
    // inside it.
    const Case cases[] = {
        {"selected row on the list", Rows::highlightColourId, list, nonTextContrast},
        {"selected row's text", Rows::highlightedTextColourId, Rows::highlightColourId, textContrast},
        {"a row's text", Rows::textColourId, list, textContrast},
        {"folder box text", Browser::currentPathBoxTextColourId, dialog, textContrast},
        {"folder box text on its own ground", Browser::currentPathBoxTextColourId,
         Browser::currentPathBoxBackgroundColourId, textContrast},
        {"folder box arrow", Browser::currentPathBoxArrowColourId, dialog, nonTextContrast},
        {"folder box frame", juce::ComboBox::outlineColourId, dialog, nonTextContrast},
        {"file name text", Browser::filenameBoxTextColourId, Browser::filenameBoxBackgroundColourId,
         textContrast},
        {"\"file:\" label", juce::Label::textColourId, dialog, textContrast},
        {"title", juce::FileChooserDialogBox::titleTextColourId, dialog, textContrast},
        {"button text", juce::TextButton::textColourOffId, juce::TextButton::buttonColourId, textContrast},
        {"focused box frame on the dialog", juce::TextEditor::focusedOutlineColourId, dialog,
         nonTextContrast},
        {"focused box frame on the box", juce::TextEditor::focusedOutlineColourId,
         Browser::filenameBoxBackgroundColourId, nonTextContrast},
        {"selected text in a box", juce::TextEditor::textColourId, juce::TextEditor::highlightColourId,
         textContrast},
    };

    for (const auto& c : cases)
    {
        const auto colour = lookAndFeel.findColour (c.colour);
        const auto ground = lookAndFeel.findColour (c.ground);
        // The ratio ignores alpha, so a translucent colour would be measured as something other
        // than what is seen. This check therefore comes first and ends the test.
        ASSERT_TRUE (colour.isOpaque() && ground.isOpaque()) << c.what;
        EXPECT_GE (contrastRatio (colour, ground), c.minimum)
            << c.what << ": 0x" << std::hex << colour.getARGB() << " on 0x" << ground.getARGB();
    }
}

TEST (ConverterLookAndFeel, FileRowsShowTheirSizeAndDateLegibly)
{
    ConverterLookAndFeel lookAndFeel;
    guitest::ScopedDefaultLookAndFeel installed (lookAndFeel);
    FileList files;
    const auto listGround = lookAndFeel.findColour (juce::ListBox::backgroundColourId);
    const auto highlight =
        lookAndFeel.findColour (juce::DirectoryContentsDisplayComponent::highlightColourId);

    // A row of JUCE's chooser: 22 pixels high; in a list wider than 450 the size takes 70 % to
    // 80 % of the width and the date the rest.
    constexpr int width = 560, height = 22;
    // The size column starts at 560 * 0.7 = 392, so the name is searched from 32 to 392 and the
    // size and date from there to the right edge. The two areas don't overlap, so a strong name
    // can't hide faint details.
    const juce::Rectangle<int> name{32, 0, 360, height}, details{392, 0, width - 392, height};

    for (const auto selected : {false, true})
    {
        SCOPED_TRACE (selected ? "selected" : "unselected");
        const auto row =
            guitest::paintImage (width, height,
                                 [&] (juce::Graphics& g)
                                 {
                                     // The row is drawn over the list's background, so an
                                     // unselected row needs that ground filled in first.
                                     g.fillAll (listGround);
                                     lookAndFeel.drawFileBrowserRow (
                                         g, width, height, juce::File(), "FACTORY1_XP.syx", nullptr,
                                         "39.0 KB", "22 Dec '26 10:41", false, selected, 0, files.list);
                                 });

        const auto ground = selected ? highlight : listGround;
        // A pixel near the top right corner, clear of the text, proves which ground the row has
        // before contrast is measured against it.
        EXPECT_EQ (row.getPixelAt (width - 2, 1).getARGB(), ground.getARGB());
        EXPECT_GE (strongestContrast (row, name, ground), textContrast);
        EXPECT_GE (strongestContrast (row, details, ground), textContrast);
    }

    // A folder's row, and any row of a narrow list, show no details.
    for (const auto& [rowWidth, isFolder] : {std::pair{width, true}, std::pair{400, false}})
    {
        const auto row =
            guitest::paintImage (rowWidth, height,
                                 [&] (juce::Graphics& g)
                                 {
                                     g.fillAll (listGround);
                                     lookAndFeel.drawFileBrowserRow (
                                         g, rowWidth, height, juce::File(), "Dumps", nullptr, "39.0 KB",
                                         "22 Dec '26 10:41", isFolder, false, 0, files.list);
                                 });
        // The last 100 pixels must be bare ground, 100 * 22 = 2200 pixels. In the 560-wide row
        // they run from 460, inside the date column that starts at 448, so a date drawn for a
        // folder would lower the count.
        EXPECT_EQ (guitest::countPixels (row, listGround.getARGB(), {rowWidth - 100, 0, 100, height}),
                   100 * height)
            << rowWidth << (isFolder ? " folder" : " file");
    }
}

TEST (ConverterLookAndFeel, ChooserTextBoxesAreFramedAndShowTheirFocus)
{
    ConverterLookAndFeel lookAndFeel;
    guitest::ScopedDefaultLookAndFeel installed (lookAndFeel);
    testsupport::TempDir folder;
    // Save mode makes the file name box one the user types in, which is the box this test is
    // about.
    juce::FileBrowserComponent browser (juce::FileBrowserComponent::saveMode |
                                            juce::FileBrowserComponent::canSelectFiles,
                                        folder.file ("Pads.qvelCol"), nullptr, nullptr);
    browser.setSize (560, 400);

    // The browser offers no accessor for the box, so it is found by type among the direct
    // children. The folder box is a combo box and doesn't match the cast.
    juce::TextEditor* fileNameBox = nullptr;
    for (auto* child : browser.getChildren())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            fileNameBox = editor;
    ASSERT_NE (fileNameBox, nullptr);

    // Draws only the outline, at a fixed 100 x 30, so the expected count doesn't depend on how the
    // browser lays the box out.
    const auto frameOf = [&] (juce::TextEditor& editor)
    {
        return guitest::paintImage (
            100, 30, [&] (juce::Graphics& g) { lookAndFeel.drawTextEditorOutline (g, 100, 30, editor); });
    };
    const auto framePixels = 100 * 30 - 96 * 26;
    const auto grey = lookAndFeel.findColour (juce::ComboBox::outlineColourId).getARGB();
    const auto accent = lookAndFeel.findColour (juce::TextEditor::focusedOutlineColourId).getARGB();

    // Without the focus the box is framed like the folder box above it; a text box elsewhere
    // keeps its own frame.
    EXPECT_EQ (guitest::countPixels (frameOf (*fileNameBox), grey), framePixels);
    // This editor has no parent, so nothing ties it to a file browser and it must get the ordinary
    // frame.
    juce::TextEditor elsewhere;
    EXPECT_EQ (guitest::countPixels (frameOf (elsewhere), 0xFF2B2B2Bu), framePixels);

    // The skip comes after the checks that need no display, so those still run on a machine
    // without one.
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "no display to give the keyboard focus on";

    browser.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    browser.setVisible (true);
    browser.toFront (true);
    // A component can take the focus only while it is showing, so the browser goes on the desktop
    // and is made visible first. The pending messages are run afterwards because the window system
    // may report the focus change later.
    fileNameBox->grabKeyboardFocus();
    testsupport::runPendingMessages();

    if (!fileNameBox->hasKeyboardFocus (true))
        GTEST_SKIP() << "the display gives no keyboard focus";

    EXPECT_EQ (guitest::countPixels (frameOf (*fileNameBox), accent), framePixels);
    browser.removeFromDesktop();
}
