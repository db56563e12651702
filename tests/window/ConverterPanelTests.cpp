// The converter panel's frame: controls, texts and layout, painting, the drop target, the patch
// list and how dropped or chosen files get into it.

#include "WindowTestSupport.h"

#include "collection/SysexBuilders.h"

using namespace windowtest;
using Inspect = ContentInspector;

namespace
{
struct ControlBounds
{
    const char* control;
    std::function<juce::Component&(MainComponent::Content&)> get;
    juce::Rectangle<int> bounds;
};

struct LabelStyle
{
    const char* control;
    std::function<juce::Label&(MainComponent::Content&)> get;
    juce::String text;
    juce::String typeface;
    float height;
    juce::uint32 colour;
    int justification;
};

/** The panel with the patches of the given real dumps added. */
struct PanelWithDumps : public ApplicationLookAndFeelTest
{
    SeamPanel panel;

    void add (std::initializer_list<const char*> names) { panel.addFiles (realDumps (names)); }
};

juce::String statusOf (MainComponent::Content& panel) { return Inspect::statusLabel (panel).getText(); }
} // namespace

//==============================================================================
using ConverterPanel = ApplicationLookAndFeelTest;

TEST_F (ConverterPanel, ControlsLieAtTheirDesignBounds)
{
    SeamPanel panel;
    panel.addFiles (realDumps ({ "rubidium_single_09_weirdlfo.syx" })); // shows the list box

    const ControlBounds cases[] = {
        { "helpButton", [] (auto& c) -> juce::Component& { return Inspect::helpButton (c); }, { 402, 12, 28, 28 } },
        { "closeHelpButton", [] (auto& c) -> juce::Component& { return Inspect::closeHelpButton (c); }, { 402, 12, 28, 28 } },
        { "titleLabel", [] (auto& c) -> juce::Component& { return Inspect::titleLabel (c); }, { 20, 20, 374, 28 } },
        { "patchListBox", [] (auto& c) -> juce::Component& { return Inspect::patchListBox (c); }, { 20, 72, 402, 266 } },
        { "dropHintLabel", [] (auto& c) -> juce::Component& { return Inspect::dropHintLabel (c); }, { 20, 60, 402, 290 } },
        { "collectionNameLabel", [] (auto& c) -> juce::Component& { return Inspect::collectionNameLabel (c); }, { 20, 366, 402, 16 } },
        { "collectionNameEditor", [] (auto& c) -> juce::Component& { return Inspect::collectionNameEditor (c); }, { 20, 388, 402, 28 } },
        { "statusLabel", [] (auto& c) -> juce::Component& { return Inspect::statusLabel (c); }, { 20, 500, 402, 18 } },
        { "convertButton", [] (auto& c) -> juce::Component& { return Inspect::convertButton (c); }, { 147, 447, 148, 36 } },
        { "helpPanel", [] (auto& c) -> juce::Component& { return Inspect::helpPanel (c); }, { 0, 0, 442, 520 } },
    };

    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 442, 520));
    EXPECT_TRUE (panel.isOpaque());

    for (const auto& c : cases)
        EXPECT_EQ (c.get (panel).getBounds(), c.bounds) << c.control;

    EXPECT_EQ (panel.getDropArea(), juce::Rectangle<int> (20, 64, 402, 276));
}

TEST_F (ConverterPanel, DropAreaFollowsThePanelSize)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> area;
    };

    // b = max (0, H - 40); top = min (b, 44); the rest is capped at 180 up to 340, else b - 160.
    const Case cases[] = {
        { 442, 520, { 20, 64, 402, 276 } },
        { 442, 424, { 20, 64, 402, 180 } }, // b = 340 after the top: the short rule
        { 442, 425, { 20, 64, 402, 181 } }, // b = 341: the long rule
        { 30, 60, { 20, 40, 0, 0 } },
        { 10, 10, { 20, 20, 0, 0 } },
        { 884, 1040, { 20, 64, 844, 796 } },
    };

    SeamPanel panel;
    for (const auto& c : cases)
    {
        panel.setSize (c.width, c.height);
        EXPECT_EQ (panel.getDropArea(), c.area) << c.width << " x " << c.height;
    }
}

TEST_F (ConverterPanel, ChildrenAreStackedInTheirOrder)
{
    SeamPanel panel;
    const juce::Component* expected[] = {
        &panel.getAlertManager()->getOverlay(),
        &Inspect::titleLabel (panel),
        &Inspect::helpButton (panel),
        &Inspect::dropHintLabel (panel),
        &Inspect::patchListBox (panel),
        &Inspect::collectionNameLabel (panel),
        &Inspect::collectionNameEditor (panel),
        &Inspect::convertButton (panel),
        &Inspect::statusLabel (panel),
        &Inspect::helpPanel (panel),
    };

    ASSERT_EQ (panel.getNumChildComponents(), (int) std::size (expected));
    for (int i = 0; i < (int) std::size (expected); ++i)
        EXPECT_EQ (panel.getChildComponent (i), expected[i]) << "child " << i;

    EXPECT_EQ (Inspect::patchListBox (panel).getName(), "patches");
    EXPECT_EQ (Inspect::patchListBox (panel).getModel(), &panel);
    EXPECT_EQ (Inspect::helpButton (panel).getName(), "help");
}

TEST_F (ConverterPanel, LabelsHaveTheirTextsFontsColoursAndJustification)
{
    SeamPanel panel;
    const LabelStyle cases[] = {
        { "titleLabel", Inspect::titleLabel, "SysEx Files", "Funnel Display", 28.0f, 0xffffffff, juce::Justification::centredLeft },
        { "dropHintLabel", Inspect::dropHintLabel, "Drop .syx files here", "Funnel Sans", 22.0f, 0xffcccccc, juce::Justification::centred },
        { "collectionNameLabel", Inspect::collectionNameLabel, "Collection Name", "Funnel Sans", 20.0f, 0xffffffff, juce::Justification::centredLeft },
        { "statusLabel", Inspect::statusLabel, "", "Funnel Sans", 12.0f, 0xffffffff, juce::Justification::centred },
    };

    for (const auto& c : cases)
    {
        auto& label = c.get (panel);
        EXPECT_EQ (label.getName(), "") << c.control;
        EXPECT_EQ (label.getText(), c.text) << c.control;
        EXPECT_EQ (label.getFont().getTypefaceName(), c.typeface) << c.control;
        EXPECT_EQ (label.getFont().getTypefaceStyle(), "Light") << c.control;
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), c.height) << c.control;
        EXPECT_EQ (label.findColour (juce::Label::textColourId).getARGB(), c.colour) << c.control;
        EXPECT_EQ (label.getJustificationType().getFlags(), c.justification) << c.control;
        EXPECT_TRUE (label.isVisible()) << c.control;
    }

    // Clicks on the hint reach the panel (which opens the chooser).
    bool clicks = true, childClicks = true;
    Inspect::dropHintLabel (panel).getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);
}

TEST_F (ConverterPanel, EveryPanelFontResolvesToAnEmbeddedFace)
{
    SeamPanel panel;
    ASSERT_NE (lookAndFeel.getSansTypeface(), nullptr);
    ASSERT_NE (lookAndFeel.getDisplayTypeface(), nullptr);

    EXPECT_EQ (Inspect::titleLabel (panel).getFont().getTypefacePtr(), lookAndFeel.getDisplayTypeface());

    for (auto* label : { &Inspect::dropHintLabel (panel), &Inspect::collectionNameLabel (panel), &Inspect::statusLabel (panel) })
        EXPECT_EQ (label->getFont().getTypefacePtr(), lookAndFeel.getSansTypeface()) << label->getText();

    EXPECT_EQ (Inspect::collectionNameEditor (panel).getFont().getTypefacePtr(), lookAndFeel.getSansTypeface());
}

TEST_F (ConverterPanel, ListBoxAndNameEditorAreSetUp)
{
    SeamPanel panel;
    auto& list = Inspect::patchListBox (panel);
    EXPECT_EQ (list.getRowHeight(), 36);
    EXPECT_EQ (list.findColour (juce::ListBox::backgroundColourId).getARGB(), 0xff1a1a1au);
    EXPECT_EQ (list.findColour (juce::ListBox::outlineColourId).getARGB(), 0x00000000u);

    auto& editor = Inspect::collectionNameEditor (panel);
    EXPECT_EQ (editor.getText(), "Untitled Collection");
    EXPECT_EQ (editor.getName(), "");
    EXPECT_EQ (editor.getPasswordCharacter(), 0u);
    EXPECT_FALSE (editor.isMultiLine());
    EXPECT_EQ (editor.getFont().getTypefaceName(), "Funnel Sans");
    EXPECT_FLOAT_EQ (editor.getFont().getHeight(), 15.0f);
    EXPECT_EQ (editor.findColour (juce::TextEditor::outlineColourId).getARGB(), 0xffccccccu);
    EXPECT_EQ (editor.findColour (juce::TextEditor::focusedOutlineColourId).getARGB(), 0xffffb047u);
    EXPECT_EQ (editor.findColour (juce::TextEditor::backgroundColourId).getARGB(), 0xff1a1a1au);
    EXPECT_EQ (editor.getLeftIndent(), 8);
    EXPECT_EQ (editor.getTopIndent(), 4);
}

TEST_F (ConverterPanel, PaintsTheBackgroundTheBandAndTheDropOutline)
{
    SeamPanel panel;
    const auto image = snapshot (panel);

    EXPECT_EQ (argbAt (image, 5, 5), 0xff1a1a1au);
    EXPECT_EQ (argbAt (image, 5, 431), 0xff1a1a1au);
    EXPECT_EQ (argbAt (image, 5, 432), 0xff2b2b2bu); // the band: the lowest 88 pixels
    EXPECT_EQ (argbAt (image, 441, 519), 0xff2b2b2bu);

    // The outline's 1-pixel white line lies half on row 64 and half on row 65 (and column 20/21).
    const auto edge = image.getPixelAt (220, 64);
    EXPECT_TRUE (nearlySame (edge, image.getPixelAt (220, 65)));
    EXPECT_TRUE (nearlySame (edge, image.getPixelAt (20, 200)));
    EXPECT_TRUE (nearlySame (edge, image.getPixelAt (421, 200)));
    EXPECT_GT (edge.getRed(), 0x60);
    EXPECT_LT (edge.getRed(), 0xc0);
    EXPECT_EQ (argbAt (image, 220, 63), 0xff1a1a1au);
    EXPECT_EQ (argbAt (image, 220, 66), 0xff1a1a1au);
    EXPECT_TRUE (nearlySame (image.getPixelAt (220, 339), edge)); // bottom edge, 64 + 276 - 1
    EXPECT_EQ (argbAt (image, 220, 341), 0xff1a1a1au);
}

TEST_F (ConverterPanel, AcceptedDragTurnsTheOutlineOrangeAndThicker)
{
    SeamPanel panel;
    const auto dump = realDumps ({ "rubidium_single_09_weirdlfo.syx" });

    panel.fileDragEnter (dump, 100, 100);
    EXPECT_TRUE (Inspect::dragOver (panel));
    auto image = snapshot (panel);
    EXPECT_EQ (argbAt (image, 220, 65), 0xffffb047u); // 2 pixels from 64.5: row 65 fully covered
    EXPECT_EQ (argbAt (image, 21, 200), 0xffffb047u);
    EXPECT_TRUE (nearlySame (image.getPixelAt (220, 64), image.getPixelAt (220, 66)));
    EXPECT_EQ (argbAt (image, 220, 67), 0xff1a1a1au);

    panel.fileDragExit (dump);
    EXPECT_FALSE (Inspect::dragOver (panel));
    image = snapshot (panel);
    EXPECT_NE (argbAt (image, 220, 65), 0xffffb047u);
    EXPECT_EQ (argbAt (image, 220, 66), 0xff1a1a1au);

    panel.fileDragEnter (dump, 100, 100);
    panel.filesDropped (dump, 100, 100);
    EXPECT_FALSE (Inspect::dragOver (panel));
    EXPECT_EQ (panel.getEntries().size(), 1);
}

TEST_F (ConverterPanel, IsInterestedOnlyInSyxFilesAndFolders)
{
    TemporaryFolder folder;
    const auto syx = folder.write ("A.SYX", sysex::block (sysex::makeSingle (0, "A")));
    const auto text = folder.write ("notes.txt", juce::MemoryBlock ("x", 1));
    const auto missing = folder.folder.getChildFile ("missing.syx").getFullPathName();

    struct Case
    {
        juce::StringArray files;
        bool interested;
    };

    const Case cases[] = {
        { { syx }, true },
        { { text }, false },
        { { missing }, false },
        { { folder.folder.getFullPathName() }, true },
        { { text, missing, syx }, true },
        { { text, missing }, false },
        { {}, false },
    };

    SeamPanel panel;
    for (const auto& c : cases)
        EXPECT_EQ (panel.isInterestedInFileDrag (c.files), c.interested) << c.files.joinIntoString (", ");
}

//==============================================================================
TEST_F (PanelWithDumps, DropHintShowsUntilTheFirstPatchIsAdded)
{
    EXPECT_TRUE (Inspect::dropHintLabel (panel).isVisible());
    EXPECT_FALSE (Inspect::patchListBox (panel).isVisible());

    add ({ "rubidium_FACTORY1_XP.syx" });

    EXPECT_FALSE (Inspect::dropHintLabel (panel).isVisible());
    EXPECT_TRUE (Inspect::patchListBox (panel).isVisible());
    EXPECT_EQ (Inspect::patchListBox (panel).getY(), Inspect::dropHintLabel (panel).getY() + 12);
    EXPECT_EQ (Inspect::patchListBox (panel).getModel()->getNumRows(), 100);
}

TEST_F (PanelWithDumps, RealDumpsListEveryPatchWithItsModelAndKind)
{
    struct Case
    {
        const char* file;
        int singles, multis;
        SynthModel model;
        const char* firstName;
    };

    // Counts from the dumps' own description; models from the multis each file holds.
    const Case cases[] = {
        { "rubidium_FACTORY1_XP.syx", 100, 0, SynthModel::xpander, "SYNCOM 8" },
        { "rubidium_XP_94.syx", 100, 100, SynthModel::xpander, "BASIC" },
        { "rubidium_SANCHEZ.syx", 98, 100, SynthModel::matrixTwelve, "MOGASAUR" }, // and two cut singles
        { "rubidium_single_09_weirdlfo.syx", 1, 0, SynthModel::xpander, "WEIRDLFO" },
    };

    for (const auto& c : cases)
    {
        SeamPanel fresh;
        fresh.addFiles (realDumps ({ c.file }));
        const auto& entries = fresh.getEntries();

        int singles = 0, multis = 0;
        for (const auto& e : entries)
        {
            (e.kind == PatchKind::multi ? multis : singles)++;
            EXPECT_EQ (e.model, c.model) << c.file << " " << e.name;
            EXPECT_EQ (e.sourceFile, testdata::realDump (c.file).getFullPathName());
            EXPECT_EQ ((int) e.sysex.getSize(), e.kind == PatchKind::single ? 399 : (c.model == SynthModel::matrixTwelve ? 243 : 123));
            EXPECT_TRUE (e.name.isNotEmpty());
        }

        EXPECT_EQ (singles, c.singles) << c.file;
        EXPECT_EQ (multis, c.multis) << c.file;
        ASSERT_FALSE (entries.isEmpty());
        EXPECT_EQ (entries[0].name, c.firstName) << c.file;
        EXPECT_EQ (statusOf (fresh), "Added " + juce::String (c.singles + c.multis) + " patch(es). Total: " + juce::String (c.singles + c.multis));
    }
}

TEST_F (PanelWithDumps, StatusLineCountsTheAddedPatchesAndTheTotal)
{
    add ({ "rubidium_single_09_weirdlfo.syx" });
    EXPECT_EQ (statusOf (panel), "Added 1 patch(es). Total: 1");

    add ({ "rubidium_FACTORY1_XP.syx", "rubidium_single_09_weirdlfo.syx" });
    EXPECT_EQ (statusOf (panel), "Added 101 patch(es). Total: 102");

    // Entries are never de-duplicated: the same file again lists its patch again.
    add ({ "rubidium_single_09_weirdlfo.syx" });
    EXPECT_EQ (statusOf (panel), "Added 1 patch(es). Total: 103");
    EXPECT_EQ (panel.getEntries().getLast().name, "WEIRDLFO");
}

TEST_F (PanelWithDumps, AFileDroppedWithItsFolderIsListedOnce)
{
    TemporaryFolder folder;
    const auto b = folder.write ("b.syx", sysex::block (sysex::concat ({ sysex::makeSingle (0, "B ONE"), sysex::makeSingle (1, "B TWO") })));
    const auto a = folder.write ("A.SYX", sysex::block (sysex::concat ({ sysex::makeSingle (2, "A ONE"), sysex::makeSingle (3, "A TWO"),
                                                                         sysex::makeSingle (4, "A THREE") })));
    folder.write ("sub/c.syx", sysex::block (sysex::makeSingle (5, "C")));
    folder.write ("notes.txt", juce::MemoryBlock ("x", 1));

    panel.addFiles ({ b, folder.folder.getFullPathName(), a });

    // Sorted by path ignoring case (A.SYX before b.syx); the sub-folder is not searched.
    juce::StringArray names;
    for (const auto& e : panel.getEntries())
        names.add (e.name);
    EXPECT_EQ (names.joinIntoString ("|"), "A ONE|A TWO|A THREE|B ONE|B TWO");
    EXPECT_EQ (statusOf (panel), "Added 5 patch(es). Total: 5");
    EXPECT_EQ (Inspect::collectionNameEditor (panel).getText(), "A");
}

TEST_F (PanelWithDumps, BadInputEndsInAStatusLineAndLeavesTheListAlone)
{
    TemporaryFolder folder;
    juce::Random random (42);
    juce::MemoryBlock noise (4096);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    const auto empty = folder.write ("empty.syx", {});
    const auto randomBytes = folder.write ("random.syx", noise);
    const auto shortSingle = folder.write ("short.syx", sysex::block (sysex::resized (sysex::makeSingle (0, "SHORT"), -1)));
    const auto text = folder.write ("patch.txt", sysex::block (sysex::makeSingle (0, "TEXT")));
    const auto missing = folder.folder.getChildFile ("missing.syx").getFullPathName();
    TemporaryFolder emptyFolder;

    struct Case
    {
        juce::StringArray paths;
        const char* status;
    };

    const Case cases[] = {
        { { text }, "No .syx files found." },
        { { missing }, "No .syx files found." },
        { { emptyFolder.folder.getFullPathName() }, "No .syx files found." },
        { {}, "No .syx files found." },
        { { empty }, "No Matrix-12 / Xpander patches found in the dropped files." },
        { { randomBytes, shortSingle }, "No Matrix-12 / Xpander patches found in the dropped files." },
    };

    add ({ "rubidium_single_09_weirdlfo.syx" });
    Inspect::collectionNameEditor (panel).setText ("Untitled Collection", false);

    for (const auto& c : cases)
    {
        panel.addFiles (c.paths);
        EXPECT_EQ (statusOf (panel), c.status) << c.paths.joinIntoString (", ");
        EXPECT_EQ (panel.getEntries().size(), 1);
        EXPECT_EQ (Inspect::collectionNameEditor (panel).getText(), "Untitled Collection");
    }

    // Files with patches are added, the others passed over silently.
    panel.addFiles ({ empty, randomBytes, testdata::realDump ("rubidium_single_09_weirdlfo.syx").getFullPathName() });
    EXPECT_EQ (statusOf (panel), "Added 1 patch(es). Total: 2");
}

TEST_F (PanelWithDumps, FirstDropNamesTheCollectionAfterTheFirstFile)
{
    auto& editor = Inspect::collectionNameEditor (panel);

    // The first file in sorted order names it, whether or not it holds patches.
    TemporaryFolder folder;
    folder.write ("a first.syx", {});
    folder.write ("b second.syx", sysex::block (sysex::makeSingle (0, "B")));
    panel.addFiles ({ folder.folder.getFullPathName() });
    EXPECT_EQ (editor.getText(), "a first");

    // Never again once the list has entries.
    add ({ "rubidium_FACTORY1_XP.syx" });
    EXPECT_EQ (editor.getText(), "a first");

    editor.setText ("Untitled Collection", true);
    add ({ "rubidium_XP_94.syx" });
    EXPECT_EQ (editor.getText(), "Untitled Collection");

    // Emptied again: only the exact untitled text is replaced.
    panel.removeAllItems();
    editor.setText ("untitled collection", true);
    add ({ "rubidium_XP_94.syx" });
    EXPECT_EQ (editor.getText(), "untitled collection");

    panel.removeAllItems();
    editor.setText ("Untitled Collection", true);
    add ({ "rubidium_XP_94.syx" });
    EXPECT_EQ (editor.getText(), "rubidium_XP_94");

    // A name the user typed stays.
    SeamPanel typed;
    Inspect::collectionNameEditor (typed).setText ("My Pads", true);
    typed.addFiles (realDumps ({ "rubidium_XP_94.syx" }));
    EXPECT_EQ (Inspect::collectionNameEditor (typed).getText(), "My Pads");
}

//==============================================================================
namespace
{
/** One row as the model paints it, on a transparent ground. */
juce::Image paintRow (MainComponent::Content& panel, int row, bool selected, int width = 402, int height = 36)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    panel.paintListBoxItem (row, g, width, height, selected);
    return image;
}

/** A row painted from its texts alone: name 14 and description 11 in the panel's fonts. */
juce::Image referenceRow (const juce::String& name, const juce::String& description, int width = 402, int height = 36)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.setColour (juce::Colour (0xffffffff));
    g.setFont (velkor::gui::getSansFont().withHeight (14.0f));
    g.drawText (name, 12, 2, width - 48, height / 2, juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xff808080));
    g.setFont (velkor::gui::getSansFont().withHeight (11.0f));
    g.drawText (description, 12, height / 2 - 1, width - 48, height / 2, juce::Justification::centredLeft, true);
    return image;
}

bool sameTextPixels (const juce::Image& row, const juce::Image& reference)
{
    // Compares everything left of the marker (the marker is not in the reference).
    for (int y = 0; y < row.getHeight(); ++y)
        for (int x = 0; x < row.getWidth() - 30; ++x)
            if (row.getPixelAt (x, y) != reference.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

TEST_F (PanelWithDumps, RowsShowNameAndDescription)
{
    add ({ "rubidium_XP_94.syx", "rubidium_SANCHEZ.syx" });
    const auto& entries = panel.getEntries();

    struct Case
    {
        PatchKind kind;
        SynthModel model;
        const char* description;
    };

    const Case cases[] = {
        { PatchKind::single, SynthModel::xpander, "Xpander Single" },
        { PatchKind::multi, SynthModel::xpander, "Xpander Multi" },
        { PatchKind::single, SynthModel::matrixTwelve, "Matrix-12 Single" },
        { PatchKind::multi, SynthModel::matrixTwelve, "Matrix-12 Multi" },
    };

    for (const auto& c : cases)
    {
        int row = 0;
        while (row < entries.size() && ! (entries[row].kind == c.kind && entries[row].model == c.model))
            ++row;
        ASSERT_LT (row, entries.size()) << c.description;

        const auto image = paintRow (panel, row, false);
        EXPECT_TRUE (sameTextPixels (image, referenceRow (entries[row].name, c.description))) << c.description;

        for (const auto& other : cases)
        {
            if (&other != &c)
            {
                EXPECT_FALSE (sameTextPixels (image, referenceRow (entries[row].name, other.description)))
                    << c.description << " drawn like " << other.description;
            }
        }
    }
}

TEST_F (PanelWithDumps, RowPaintingFillsSelectionAndDrawsTheMarker)
{
    add ({ "rubidium_single_09_weirdlfo.syx" });

    const auto plain = paintRow (panel, 0, false);
    const auto selected = paintRow (panel, 0, true);

    EXPECT_EQ (argbAt (plain, 2, 2), 0u); // unselected rows are not filled
    EXPECT_EQ (argbAt (selected, 2, 2), 0xff333333u);
    EXPECT_EQ (argbAt (selected, 401, 35), 0xff333333u);

    // Three dots of diameter 3 centred at x = width - 22 + 6i, y = 18.
    for (const auto x : { 374, 380, 386 })
        EXPECT_EQ (argbAt (plain, x, 18), 0xffccccccu) << x;
    for (const auto x : { 377, 383, 390 })
        EXPECT_EQ (argbAt (plain, x, 18), 0u) << x;
    EXPECT_EQ (argbAt (plain, 380, 14), 0u);

    // A row past the end paints nothing at all.
    const auto beyond = paintRow (panel, 1, true);
    EXPECT_EQ (countPixels (beyond, 0u, beyond.getBounds()), 402 * 36);
}

TEST_F (PanelWithDumps, ClickingTheEmptyDropAreaOpensTheChooser)
{
    struct Case
    {
        float x, y;
        bool opens;
    };

    // The drop area is (20, 64, 402, 276): left and top edges in, right and bottom edges out.
    const Case cases[] = {
        { 200, 200, true }, { 20, 64, true }, { 421, 339, true }, { 422, 200, false },
        { 200, 340, false }, { 19, 200, false }, { 200, 63, false }, { 200, 480, false },
    };

    for (const auto& c : cases)
    {
        SeamPanel fresh;
        fresh.mouseDown (mouseEventAt (fresh, c.x, c.y, leftButton));
        EXPECT_EQ (fresh.chooserLaunches.size(), c.opens ? 1u : 0u) << c.x << ", " << c.y;
    }

    // Not with the help page shown, and not once there are entries.
    SeamPanel help;
    help.setHelpVisible (true);
    help.mouseDown (mouseEventAt (help, 200, 200, leftButton));
    EXPECT_TRUE (help.chooserLaunches.empty());

    add ({ "rubidium_single_09_weirdlfo.syx" });
    panel.mouseDown (mouseEventAt (panel, 200, 200, leftButton));
    EXPECT_TRUE (panel.chooserLaunches.empty());
}

TEST_F (PanelWithDumps, TheOpenChooserTakesFilesAndFolders)
{
    panel.browseForFiles();
    ASSERT_EQ (panel.chooserLaunches.size(), 1u);
    const auto& request = panel.chooserLaunches[0].request;
    EXPECT_EQ (request.title, "Select .syx files");
    EXPECT_EQ (request.initialFileOrDirectory, juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    EXPECT_EQ (request.filePatterns, "*.syx");
    EXPECT_EQ (request.flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::canSelectDirectories
                                  | juce::FileBrowserComponent::canSelectMultipleItems);

    // Cancelled: nothing changes.
    panel.answerChooser ({});
    EXPECT_TRUE (panel.getEntries().isEmpty());
    EXPECT_EQ (statusOf (panel), "");

    // Files and folders alike; the file is also in the folder and is listed once.
    panel.browseForFiles();
    panel.answerChooser ({ testdata::realDump ("rubidium_single_09_weirdlfo.syx"), testdata::realDumpsDir() });
    EXPECT_EQ (panel.getEntries().size(), 100 + 198 + 200 + 1);
    EXPECT_EQ (statusOf (panel), "Added 499 patch(es). Total: 499");
}

TEST_F (PanelWithDumps, RowClicksOpenTheMenuOnlyOnTheMarkerOrWithTheRightButton)
{
    add ({ "rubidium_FACTORY1_XP.syx" });
    auto& list = Inspect::patchListBox (panel);
    const auto width = (float) list.getWidth();

    struct Case
    {
        float x;
        juce::ModifierKeys mods;
        bool opens;
    };

    const Case cases[] = {
        { 10.0f, rightButton, true },
        { width - 39.0f, leftButton, true },
        { width - 40.0f, leftButton, false },
        { 10.0f, leftButton, false },
    };

    for (const auto& c : cases)
    {
        panel.menuLaunches.clear();
        panel.listBoxItemClicked (2, mouseEventAt (list, c.x, 10.0f, c.mods));
        EXPECT_EQ (panel.menuLaunches.size(), c.opens ? 1u : 0u) << c.x;
    }
}
