// The converter panel's frame: controls, texts, fonts and layout, painting, the drop outline and
// which drags it accepts.

#include "WindowTestSupport.h"

#include "collection/SysexBuilders.h"

using namespace windowtest;
using Inspect = ContentInspector;

namespace
{
// One row of the layout table. The control is fetched through a function because the table names
// controls of a panel that is only passed in when the row is checked.
struct ControlBounds
{
    const char* control;
    std::function<juce::Component&(MainComponent::Content&)> get;
    juce::Rectangle<int> bounds;
};

// One row of the label table. The colour is an ARGB value, and the justification is kept as JUCE's
// plain flag value.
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
} // namespace

//==============================================================================
using ConverterPanel = ApplicationLookAndFeelTest;

TEST_F (ConverterPanel, ControlsLieAtTheirDesignBounds)
{
    SeamPanel panel;
    panel.addFiles (realDumps ({"rubidium_single_09_weirdlfo.syx"})); // shows the list box

    // Bounds are relative to each control's parent. The help button and the button that closes the
    // help have the same bounds, so one takes the other's place. The convert button is centred:
    // (442 - 148) / 2 = 147. The list box starts 8 pixels below the top of the drop area and ends
    // at 338, 2 pixels above its bottom at 340.
    const ControlBounds cases[] = {
        {"helpButton",
         [] (auto& c) -> juce::Component& { return Inspect::helpButton (c); },
         {402, 12, 28, 28}},
        {"closeHelpButton",
         [] (auto& c) -> juce::Component& { return Inspect::closeHelpButton (c); },
         {402, 12, 28, 28}},
        {"titleLabel",
         [] (auto& c) -> juce::Component& { return Inspect::titleLabel (c); },
         {20, 20, 374, 28}},
        {"patchListBox",
         [] (auto& c) -> juce::Component& { return Inspect::patchListBox (c); },
         {20, 72, 402, 266}},
        {"dropHintLabel",
         [] (auto& c) -> juce::Component& { return Inspect::dropHintLabel (c); },
         {20, 60, 402, 290}},
        {"collectionNameLabel",
         [] (auto& c) -> juce::Component& { return Inspect::collectionNameLabel (c); },
         {20, 366, 402, 16}},
        {"collectionNameEditor",
         [] (auto& c) -> juce::Component& { return Inspect::collectionNameEditor (c); },
         {20, 388, 402, 28}},
        {"statusLabel",
         [] (auto& c) -> juce::Component& { return Inspect::statusLabel (c); },
         {20, 500, 402, 18}},
        {"convertButton",
         [] (auto& c) -> juce::Component& { return Inspect::convertButton (c); },
         {147, 447, 148, 36}},
        {"helpPanel", [] (auto& c) -> juce::Component& { return Inspect::helpPanel (c); }, {0, 0, 442, 520}},
    };

    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 442, 520));
    EXPECT_TRUE (panel.isOpaque());

    for (const auto& c : cases)
        EXPECT_EQ (c.get (panel).getBounds(), c.bounds) << c.control;

    // Height 520 leaves 480 inside the margins. 44 of that go to the top, which puts the area at
    // 20 + 44 = 64, and the remaining 436 exceed 340, so the height is 436 - 160 = 276.
    EXPECT_EQ (panel.getDropArea(), juce::Rectangle<int> (20, 64, 402, 276));
}

// Checks the sizes where the rule changes. At a height of 424 the rest is 340 and is capped at
// 180; at 425 it is 341 and gives 341 - 160 = 181, so the two rules meet without a jump. Panels
// smaller than the margins give an empty area at a valid position, never a negative size: 30 x 60
// leaves 20, all of it used up by the top.
TEST_F (ConverterPanel, DropAreaFollowsThePanelSize)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> area;
    };

    // b = max (0, H - 40); top = min (b, 44); the rest is capped at 180 up to 340, else b - 160.
    const Case cases[] = {
        {442, 520, {20, 64, 402, 276}},
        {442, 424, {20, 64, 402, 180}}, // b = 340 after the top: the short
                                        // rule
        {442, 425, {20, 64, 402, 181}}, // b = 341: the long rule
        {30, 60, {20, 40, 0, 0}},
        {10, 10, {20, 20, 0, 0}},
        {884, 1040, {20, 64, 844, 796}},
    };

    SeamPanel panel;
    for (const auto& c : cases)
    {
        // The same panel is resized for each case, so an area kept from an earlier size would show
        // up as a mismatch.
        panel.setSize (c.width, c.height);
        EXPECT_EQ (panel.getDropArea(), c.area) << c.width << " x " << c.height;
    }
}

TEST_F (ConverterPanel, ChildrenAreStackedInTheirOrder)
{
    SeamPanel panel;
    // Listed from back to front, as JUCE numbers children. The help panel has to come after the
    // other controls because it covers the whole panel when shown; only the tooltip window lies
    // above it.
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
        // Always on top, hidden until a row's or a button's tooltip shows.
        &Inspect::tooltipWindow (panel),
    };

    // Comparing the count first catches a child that was added without a place in this list, and
    // keeps the loop within both sequences.
    ASSERT_EQ (panel.getNumChildComponents(), (int)std::size (expected));
    for (int i = 0; i < (int)std::size (expected); ++i)
        EXPECT_EQ (panel.getChildComponent (i), expected[i]) << "child " << i;

    EXPECT_EQ (Inspect::patchListBox (panel).getName(), "patches");
    // The panel is the list's own model. The list box keeps only a plain pointer to it, so the two
    // must not be separated.
    EXPECT_EQ (Inspect::patchListBox (panel).getModel(), &panel);
    EXPECT_EQ (Inspect::helpButton (panel).getName(), "help");
}

TEST_F (ConverterPanel, LabelsHaveTheirTextsFontsColoursAndJustification)
{
    SeamPanel panel;
    // The status label starts out empty; its text comes from later actions such as adding files or
    // converting.
    const LabelStyle cases[] = {
        {"titleLabel", Inspect::titleLabel, "SysEx Files", "Funnel Display", 28.0f, 0xffffffff,
         juce::Justification::centredLeft},
        {"dropHintLabel", Inspect::dropHintLabel, "Drop .syx, .mid or .zip files here", "Funnel Sans", 22.0f,
         0xffcccccc, juce::Justification::centred},
        {"collectionNameLabel", Inspect::collectionNameLabel, "Collection Name", "Funnel Sans", 20.0f,
         0xffffffff, juce::Justification::centredLeft},
        {"statusLabel", Inspect::statusLabel, "", "Funnel Sans", 12.0f, 0xffffffff,
         juce::Justification::centred},
    };

    for (const auto& c : cases)
        expectLabelLooks (c.get (panel), c.control, c.text, c.typeface, c.height, c.colour, c.justification);

    // Clicks on the hint reach the panel (which opens the chooser).
    bool clicks = true, childClicks = true;
    // Both flags start as true, so the false values below can only come from the label.
    Inspect::dropHintLabel (panel).getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);
}

TEST_F (ConverterPanel, EveryPanelFontResolvesToAnEmbeddedFace)
{
    SeamPanel panel;
    // Checked first because the comparisons below are between pointers: if a face had failed to
    // load, two null pointers would count as equal.
    ASSERT_NE (lookAndFeel.getSansTypeface(), nullptr);
    ASSERT_NE (lookAndFeel.getDisplayTypeface(), nullptr);

    // Comparing the face itself is stricter than comparing its name, since a font can carry the
    // right name and still resolve to a substitute.
    EXPECT_EQ (Inspect::titleLabel (panel).getFont().getTypefacePtr(), lookAndFeel.getDisplayTypeface());

    // The loop goes over pointers because JUCE components can't be copied.
    for (auto* label : {&Inspect::dropHintLabel (panel), &Inspect::collectionNameLabel (panel),
                        &Inspect::statusLabel (panel)})
        EXPECT_EQ (label->getFont().getTypefacePtr(), lookAndFeel.getSansTypeface()) << label->getText();

    EXPECT_EQ (Inspect::collectionNameEditor (panel).getFont().getTypefacePtr(),
               lookAndFeel.getSansTypeface());
}

TEST_F (ConverterPanel, ListBoxAndNameEditorAreSetUp)
{
    SeamPanel panel;
    auto& list = Inspect::patchListBox (panel);
    EXPECT_EQ (list.getRowHeight(), 36);
    EXPECT_EQ (list.findColour (juce::ListBox::backgroundColourId).getARGB(), 0xff1a1a1au);
    // Fully transparent, so the list box adds no border of its own inside the drop outline that
    // the panel paints.
    EXPECT_EQ (list.findColour (juce::ListBox::outlineColourId).getARGB(), 0x00000000u);

    auto& editor = Inspect::collectionNameEditor (panel);
    // The default text already counts as a name, so adding patches is enough to enable the convert
    // button.
    EXPECT_EQ (editor.getText(), "Untitled Collection");
    EXPECT_EQ (editor.getName(), "");
    // Zero means that the text is shown as typed, not masked.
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
    // The comparison allows a small difference, as blending a half-covered pixel may round
    // differently from one edge to another. Column 421 is the last of the area: 20 + 402 - 1.
    EXPECT_TRUE (nearlySame (edge, image.getPixelAt (220, 65)));
    EXPECT_TRUE (nearlySame (edge, image.getPixelAt (20, 200)));
    EXPECT_TRUE (nearlySame (edge, image.getPixelAt (421, 200)));
    // White at half coverage over the background's 0x1a gives about (26 + 255) / 2 = 140, or 0x8c.
    // The limits leave room for rounding but exclude both the bare background and a fully covered
    // white pixel.
    EXPECT_GT (edge.getRed(), 0x60);
    EXPECT_LT (edge.getRed(), 0xc0);
    // Rows 63 and 66 have to be pure background, which limits the line to the two rows it shares.
    EXPECT_EQ (argbAt (image, 220, 63), 0xff1a1a1au);
    EXPECT_EQ (argbAt (image, 220, 66), 0xff1a1a1au);
    EXPECT_TRUE (nearlySame (image.getPixelAt (220, 339), edge)); // bottom edge, 64 + 276 - 1
    EXPECT_EQ (argbAt (image, 220, 341), 0xff1a1a1au);
}

TEST_F (ConverterPanel, AcceptedDragTurnsTheOutlineOrangeAndThicker)
{
    SeamPanel panel;
    const auto dump = realDumps ({"rubidium_single_09_weirdlfo.syx"});

    panel.fileDragEnter (dump, 100, 100);
    EXPECT_TRUE (Inspect::dragOver (panel));
    auto image = snapshot (panel);
    EXPECT_EQ (argbAt (image, 220, 65), 0xffffb047u); // 2 pixels from 64.5: row 65 fully covered
    EXPECT_EQ (argbAt (image, 21, 200), 0xffffb047u);
    // The thicker line covers half of row 64 and half of row 66, so the two blend to the same
    // colour; row 67 is beyond it.
    EXPECT_TRUE (nearlySame (image.getPixelAt (220, 64), image.getPixelAt (220, 66)));
    EXPECT_EQ (argbAt (image, 220, 67), 0xff1a1a1au);

    panel.fileDragExit (dump);
    EXPECT_FALSE (Inspect::dragOver (panel));
    image = snapshot (panel);
    // Back at one pixel, the line covers only half of row 65 and no longer reaches row 66.
    EXPECT_NE (argbAt (image, 220, 65), 0xffffb047u);
    EXPECT_EQ (argbAt (image, 220, 66), 0xff1a1a1au);

    // This time no exit comes between entering and dropping, so filesDropped has to clear the drag
    // state itself, or the outline would stay orange.
    panel.fileDragEnter (dump, 100, 100);
    panel.filesDropped (dump, 100, 100);
    EXPECT_FALSE (Inspect::dragOver (panel));
    EXPECT_EQ (panel.getEntries().size(), 1);
}

TEST_F (ConverterPanel, IsInterestedOnlyInSyxFilesAndFolders)
{
    TempDir folder;
    // The upper-case extension shows that the match ignores case.
    const auto syx = folder.write ("A.SYX", sysex::block (sysex::makeSingle (0, "A")));
    const auto text = folder.write ("notes.txt", juce::MemoryBlock ("x", 1));
    // Has the right extension but was never written, so the file's existence must count as well as
    // its name.
    const auto missing = folder.dir.getChildFile ("missing.syx").getFullPathName();

    struct Case
    {
        juce::StringArray files;
        bool interested;
    };

    // One acceptable entry is enough for the whole drag, wherever it stands in the list: {text,
    // missing, syx} is accepted, while {text, missing} and an empty list are not.
    const Case cases[] = {
        {{syx}, true},
        {{text}, false},
        {{missing}, false},
        {{folder.dir.getFullPathName()}, true},
        {{text, missing, syx}, true},
        {{text, missing}, false},
        {{}, false},
        // Links that name no file here: a web link, and a relative one (JUCE hands on
        // "file://A.SYX" as "A.SYX"), even where the working directory holds that file.
        {{"https://example.org/A.SYX"}, false},
        {{"A.SYX"}, false},
    };

    SeamPanel panel;
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    // With the folder as working directory, the relative name would resolve to the dump that was
    // just written. The panel must turn it down even so, because it is not a full path.
    folder.dir.setAsCurrentWorkingDirectory();
    for (const auto& c : cases)
        EXPECT_EQ (panel.isInterestedInFileDrag (c.files), c.interested) << c.files.joinIntoString (", ");
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow. The loop uses only non-fatal checks, so a failing case can't skip this line.
    workingDirectory.setAsCurrentWorkingDirectory();
}

TEST_F (ConverterPanel, ADropOfADumpWithALinkAddsTheDumpAndNamesTheLink)
{
    SeamPanel panel;
    auto dropped = realDumps ({"rubidium_single_09_weirdlfo.syx"});
    // A link alone is refused while dragging, but next to a real dump the drag is accepted.
    // filesDropped therefore has to deal with link entries itself.
    dropped.add ("https://example.org/bank.syx");

    panel.filesDropped (dropped, 100, 100);
    EXPECT_EQ (panel.getEntries().size(), 1);
    // The rejected entry doesn't undo the accepted one: both outcomes share one status text, the
    // count first and the reason after a semicolon.
    EXPECT_EQ (statusOf (panel),
               "Added 1 patch(es). Total: 1; https://example.org/bank.syx is not a local file");
}
