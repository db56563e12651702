// Getting patches into the converter panel: dropped or chosen files, the status lines, the
// collection name the first drop gives, and the patch list's rows and clicks.

#include "WindowTestSupport.h"

#include "collection/SysexBuilders.h"
#include "support/MidiFileWriter.h"
#include "support/ZipBytes.h"
#include "support/ZipFixture.h"

#include "window/StatusReports.h"

#include <filesystem>
#include <fstream>

#if !JUCE_WINDOWS
#include <sys/stat.h>
#endif

using namespace windowtest;
using Inspect = ContentInspector;

namespace
{
/** The panel with the patches of the given real dumps added. */
struct PanelWithDumps : public ApplicationLookAndFeelTest
{
    // GoogleTest builds a new fixture for each test, so this panel starts with no entries, no
    // status text and no recorded launches. Tests that need a second untouched start build their
    // own SeamPanel.
    SeamPanel panel;

    // All named dumps go in through one addFiles call, so they count as a single drop with a
    // single status line.
    void add (std::initializer_list<const char*> names) { panel.addFiles (realDumps (names)); }
};
} // namespace

//==============================================================================
TEST_F (PanelWithDumps, DropHintShowsUntilTheFirstPatchIsAdded)
{
    EXPECT_TRUE (Inspect::dropHintLabel (panel).isVisible());
    EXPECT_FALSE (Inspect::patchListBox (panel).isVisible());

    add ({"rubidium_FACTORY1_XP.syx"});

    EXPECT_FALSE (Inspect::dropHintLabel (panel).isVisible());
    EXPECT_TRUE (Inspect::patchListBox (panel).isVisible());
    // Measured against the hint label rather than as a fixed position, so only the 12 pixel step
    // between the two is pinned.
    EXPECT_EQ (Inspect::patchListBox (panel).getY(), Inspect::dropHintLabel (panel).getY() + 12);
    EXPECT_EQ (Inspect::patchListBox (panel).getModel()->getNumRows(), 100);
}

// Each case loads one dump into its own panel and checks every entry against the table, then the
// totals per kind.
TEST_F (PanelWithDumps, RealDumpsListEveryPatchWithItsModelAndKind)
{
    struct Case
    {
        const char* file;
        int singles, multis;
        SynthModel model;
        const char* firstName;
        const char* note; // after the status line's count
    };

    // Counts from the dumps' own description; models from the multis each file holds.
    const Case cases[] = {
        {"rubidium_FACTORY1_XP.syx", 100, 0, SynthModel::xpander, "SYNCOM 8", ""},
        {"rubidium_XP_94.syx", 100, 100, SynthModel::xpander, "BASIC", ""},
        {"rubidium_SANCHEZ.syx", 98, 100, SynthModel::matrixTwelve, "MOGASAUR",
         "; 2 damaged patch message(s) skipped"}, // the two cut singles
        {"rubidium_single_09_weirdlfo.syx", 1, 0, SynthModel::xpander, "WEIRDLFO", ""},
    };

    for (const auto& c : cases)
    {
        // A new panel per case keeps the total equal to the number just added, which is why the
        // status check below uses the same sum twice.
        SeamPanel fresh;
        fresh.addFiles (realDumps ({c.file}));
        const auto& entries = fresh.getEntries();

        int singles = 0, multis = 0;
        for (const auto& e : entries)
        {
            (e.kind == PatchKind::multi ? multis : singles)++;
            // One model is expected for the whole file, so the singles must carry the same model
            // as the multis beside them.
            EXPECT_EQ (e.model, c.model) << c.file << " " << e.name;
            EXPECT_EQ (e.sourceFile, testdata::source (testdata::realDump (c.file)));
            // A message has six header bytes, two bytes per value and a closing F7. A single is
            // therefore 6 + 2 * 196 + 1 = 399 bytes, a Matrix-12 multi 6 + 2 * 118 + 1 = 243 and
            // an Xpander multi 6 + 2 * 58 + 1 = 123.
            EXPECT_EQ ((int)e.sysex.getSize(),
                       e.kind == PatchKind::single ? 399 : (c.model == SynthModel::matrixTwelve ? 243 : 123));
            EXPECT_TRUE (e.name.isNotEmpty());
        }

        EXPECT_EQ (singles, c.singles) << c.file;
        EXPECT_EQ (multis, c.multis) << c.file;
        // The first entry is read next, so an empty list has to end the test here.
        ASSERT_FALSE (entries.isEmpty());
        EXPECT_EQ (entries[0].name, c.firstName) << c.file;
        // The note follows the total directly and so brings its own separator. For the third case
        // the sum is 98 + 100 = 198, and the two skipped messages are in neither number.
        EXPECT_EQ (statusOf (fresh), "Added " + juce::String (c.singles + c.multis) + " patch(es). Total: " +
                                         juce::String (c.singles + c.multis) + c.note);
    }
}

// The first number covers the latest drop alone and the second the whole list: 1 of 1, then 100 +
// 1 = 101 of 102, then 1 of 103.
TEST_F (PanelWithDumps, StatusLineCountsTheAddedPatchesAndTheTotal)
{
    add ({"rubidium_single_09_weirdlfo.syx"});
    EXPECT_EQ (statusOf (panel), "Added 1 patch(es). Total: 1");

    add ({"rubidium_FACTORY1_XP.syx", "rubidium_single_09_weirdlfo.syx"});
    EXPECT_EQ (statusOf (panel), "Added 101 patch(es). Total: 102");

    // Entries are never de-duplicated: the same file again lists its patch again.
    add ({"rubidium_single_09_weirdlfo.syx"});
    EXPECT_EQ (statusOf (panel), "Added 1 patch(es). Total: 103");
    EXPECT_EQ (panel.getEntries().getLast().name, "WEIRDLFO");
}

TEST_F (PanelWithDumps, AFileDroppedWithItsFolderIsListedOnce)
{
    TempDir folder;
    // b.syx is both written and passed before A.SYX, so finding A's patches first shows that the
    // order comes from sorting and not from the input.
    const auto b = folder.write ("b.syx", sysex::block (sysex::concat ({sysex::makeSingle (0, "B ONE"),
                                                                        sysex::makeSingle (1, "B TWO")})));
    const auto a = folder.write (
        "A.SYX", sysex::block (sysex::concat ({sysex::makeSingle (2, "A ONE"), sysex::makeSingle (3, "A TWO"),
                                               sysex::makeSingle (4, "A THREE")})));
    // This file and notes.txt are decoys. Reading the sub-folder would add a sixth name, C, to the
    // list.
    folder.write ("sub/c.syx", sysex::block (sysex::makeSingle (5, "C")));
    folder.write ("notes.txt", juce::MemoryBlock ("x", 1));

    // Both dumps arrive twice, once by their own path and once through the folder. Without merging
    // equal paths the list would hold ten entries instead of five.
    panel.addFiles ({b, folder.dir.getFullPathName(), a});

    // Sorted by path ignoring case (A.SYX before b.syx); the sub-folder is not searched.
    juce::StringArray names;
    for (const auto& e : panel.getEntries())
        names.add (e.name);
    EXPECT_EQ (names.joinIntoString ("|"), "A ONE|A TWO|A THREE|B ONE|B TWO");
    EXPECT_EQ (statusOf (panel), "Added 5 patch(es). Total: 5");
    // The name is taken from the first file after sorting, without its extension, although b.syx
    // was passed first.
    EXPECT_EQ (Inspect::collectionNameEditor (panel).getText(), "A");
}

// One panel goes through all the bad drops in turn, so a case that left something behind would
// also show up in the cases after it.
TEST_F (PanelWithDumps, BadInputEndsInAStatusLineAndLeavesTheListAlone)
{
    TempDir folder;
    // The fixed seed gives the same noise on every run. The expected status counts exactly one
    // damaged message for noise and short single together, so the noise must not happen to look
    // like another.
    juce::Random random (42);
    juce::MemoryBlock noise (4096);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    const auto empty = folder.write ("empty.syx", {});
    const auto randomBytes = folder.write ("random.syx", noise);
    const auto shortSingle =
        folder.write ("short.syx", sysex::block (sysex::resized (sysex::makeSingle (0, "SHORT"), -1)));
    // The content is a valid single, so only the file's extension can be the reason it is passed
    // over.
    const auto text = folder.write ("patch.txt", sysex::block (sysex::makeSingle (0, "TEXT")));
    const auto missing = folder.dir.getChildFile ("missing.syx").getFullPathName();
    // Larger than any dump: refused by its size, never loaded (the file is sparse).
    const auto huge = folder.write ("Huge.syx", sysex::block (sysex::makeSingle (0, "HUGE")));
    // One byte over the limit is the smallest size that must be refused. The file still begins
    // with a valid single, so reading it would add a patch and fail the entry count.
    std::filesystem::resize_file (huge.toStdString(), (std::uintmax_t)maxSyxFileBytes + 1);
    TempDir emptyFolder;
    // Dumps only in subfolders, which a drop reads one level deep.
    TempDir folderOfFolders;
    folderOfFolders.write ("a/x.syx", sysex::block (sysex::makeSingle (0, "X")));
    folderOfFolders.write ("b/y.syx", sysex::block (sysex::makeSingle (0, "Y")));

    // Paths dropped together, and the exact status line they must leave.
    struct Case
    {
        juce::StringArray paths;
        const char* status;
    };

    // The cases fall into three groups: nothing that counts as a dump file, dump files without a
    // usable patch, and files refused for their size. In the last case the size message takes the
    // place of the general "no patches" message.
    const Case cases[] = {
        {{text}, "No dump files found."},
        {{missing}, "No dump files found."},
        {{emptyFolder.dir.getFullPathName()}, "No dump files found."},
        {{}, "No dump files found."},
        {{folderOfFolders.dir.getFullPathName(), emptyFolder.dir.getFullPathName()},
         "No dump files found. 2 subfolder(s) not read: drop them to read them"},
        {{empty}, "No Matrix-12 / Xpander patches found in the dropped files."},
        {{randomBytes, shortSingle},
         "No Matrix-12 / Xpander patches found in the dropped files. 1 damaged patch message(s) skipped"},
        {{huge}, "Huge.syx is larger than 16 MiB: not a patch dump"},
        {{empty, huge}, "Huge.syx is larger than 16 MiB: not a patch dump"},
    };

    // The list needs an entry to begin with, otherwise an emptied list could not be told from one
    // left alone.
    add ({"rubidium_single_09_weirdlfo.syx"});
    // This is the one text a first drop may replace, so it would show a rename by a bad drop.
    // Passing false sets it without notifying the editor's listeners.
    Inspect::collectionNameEditor (panel).setText ("Untitled Collection", false);

    for (const auto& c : cases)
    {
        panel.addFiles (c.paths);
        EXPECT_EQ (statusOf (panel), c.status) << c.paths.joinIntoString (", ");
        EXPECT_EQ (panel.getEntries().size(), 1);
        EXPECT_EQ (Inspect::collectionNameEditor (panel).getText(), "Untitled Collection");
    }

    // Files with patches are added, the others passed over silently.
    panel.addFiles (
        {empty, randomBytes, testdata::realDump ("rubidium_single_09_weirdlfo.syx").getFullPathName()});
    // The total is the entry from the start plus this one. The noise file adds neither a patch nor
    // a note about damage.
    EXPECT_EQ (statusOf (panel), "Added 1 patch(es). Total: 2");
}

// Two conditions must both hold for a drop to set the name: the list is empty and the editor shows
// exactly "Untitled Collection". The steps below break one at a time, then meet both.
TEST_F (PanelWithDumps, FirstDropNamesTheCollectionAfterTheFirstFile)
{
    auto& editor = Inspect::collectionNameEditor (panel);

    // The first file in sorted order names it, whether or not it holds patches.
    TempDir folder;
    // An empty file that sorts first. It yields no patch, yet the collection is named after it.
    folder.write ("a first.syx", {});
    folder.write ("b second.syx", sysex::block (sysex::makeSingle (0, "B")));
    panel.addFiles ({folder.dir.getFullPathName()});
    EXPECT_EQ (editor.getText(), "a first");

    // Never again once the list has entries.
    add ({"rubidium_FACTORY1_XP.syx"});
    EXPECT_EQ (editor.getText(), "a first");

    // The text qualifies again here but the list is not empty, so the name must stay.
    editor.setText ("Untitled Collection", true);
    add ({"rubidium_XP_94.syx"});
    EXPECT_EQ (editor.getText(), "Untitled Collection");

    // Emptied again: only the exact untitled text is replaced.
    panel.removeAllItems();
    // Now the list is empty and only the letter case differs, which is enough to keep the text.
    editor.setText ("untitled collection", true);
    add ({"rubidium_XP_94.syx"});
    EXPECT_EQ (editor.getText(), "untitled collection");

    panel.removeAllItems();
    // Both conditions hold again, so the drop renames the collection even though this is not the
    // panel's first.
    editor.setText ("Untitled Collection", true);
    add ({"rubidium_XP_94.syx"});
    EXPECT_EQ (editor.getText(), "rubidium_XP_94");

    // A name the user typed stays.
    SeamPanel typed;
    Inspect::collectionNameEditor (typed).setText ("My Pads", true);
    typed.addFiles (realDumps ({"rubidium_XP_94.syx"}));
    EXPECT_EQ (Inspect::collectionNameEditor (typed).getText(), "My Pads");
}

//==============================================================================

TEST_F (PanelWithDumps, RowsShowNameAndDescription)
{
    // Together the two dumps hold all four combinations of kind and model: the first has Xpander
    // singles and multis, the second Matrix-12 ones.
    add ({"rubidium_XP_94.syx", "rubidium_SANCHEZ.syx"});
    const auto& entries = panel.getEntries();

    struct Case
    {
        PatchKind kind;
        SynthModel model;
        const char* description;
    };

    const Case cases[] = {
        {PatchKind::single, SynthModel::xpander, "Xpander Single"},
        {PatchKind::multi, SynthModel::xpander, "Xpander Multi"},
        {PatchKind::single, SynthModel::matrixTwelve, "Matrix-12 Single"},
        {PatchKind::multi, SynthModel::matrixTwelve, "Matrix-12 Multi"},
    };

    for (const auto& c : cases)
    {
        // Finds the first row of the wanted kind and model. The bound is tested before the row is
        // read, and a search without a match ends at entries.size(), which the assertion below
        // rejects.
        int row = 0;
        while (row < entries.size() && !(entries[row].kind == c.kind && entries[row].model == c.model))
            ++row;
        ASSERT_LT (row, entries.size()) << c.description;

        const auto image = paintRow (panel, row, false);
        EXPECT_TRUE (sameTextPixels (image, referenceRow (entries[row].name, c.description)))
            << c.description;

        // The same image must differ from the other three descriptions, which shows that the pixel
        // comparison can tell the texts apart.
        for (const auto& other : cases)
        {
            // Both references point into the same array, so comparing addresses is enough to leave
            // out the case itself.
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
    add ({"rubidium_single_09_weirdlfo.syx"});

    const auto plain = paintRow (panel, 0, false);
    const auto selected = paintRow (panel, 0, true);

    EXPECT_EQ (argbAt (plain, 2, 2), 0u); // unselected rows are not filled
    EXPECT_EQ (argbAt (selected, 2, 2), 0xff333333u);
    // The last pixel of a row 402 wide and 36 high, so the fill reaches the right and bottom
    // edges.
    EXPECT_EQ (argbAt (selected, 401, 35), 0xff333333u);

    // Three dots of diameter 3 centred at x = width - 22 + 6i, y = 18.
    for (const auto x : {374, 380, 386})
        EXPECT_EQ (argbAt (plain, x, 18), 0xffccccccu) << x;
    // 377 and 383 lie midway between the dots and 390 lies to the right of the last one. A solid
    // bar or a fourth dot would colour them.
    for (const auto x : {377, 383, 390})
        EXPECT_EQ (argbAt (plain, x, 18), 0u) << x;
    // Four pixels above the middle dot's centre, outside its radius of 1.5.
    EXPECT_EQ (argbAt (plain, 380, 14), 0u);

    // A row past the end paints nothing at all.
    const auto beyond = paintRow (panel, 1, true);
    // With one entry, row 1 does not exist. All 402 * 36 pixels must stay transparent although the
    // row is painted as selected, so not even the selection fill may appear.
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
        {200, 200, true},  {20, 64, true},   {421, 339, true}, {422, 200, false},
        {200, 340, false}, {19, 200, false}, {200, 63, false}, {200, 480, false},
    };

    // The corner points come from the rectangle: x runs from 20 to 20 + 402 - 1 = 421 and y from
    // 64 to 64 + 276 - 1 = 339.
    for (const auto& c : cases)
    {
        // A new panel per click, so each launch count starts at zero.
        SeamPanel fresh;
        fresh.mouseDown (mouseEventAt (fresh, c.x, c.y, leftButton));
        EXPECT_EQ (fresh.chooserLaunches.size(), c.opens ? 1u : 0u) << c.x << ", " << c.y;
    }

    // Not with the help page shown, and not once there are entries.
    SeamPanel help;
    help.setHelpVisible (true);
    // The same point opens the chooser in the first case above, so only the help page can hold it
    // back here.
    help.mouseDown (mouseEventAt (help, 200, 200, leftButton));
    EXPECT_TRUE (help.chooserLaunches.empty());

    add ({"rubidium_single_09_weirdlfo.syx"});
    panel.mouseDown (mouseEventAt (panel, 200, 200, leftButton));
    EXPECT_TRUE (panel.chooserLaunches.empty());
}

TEST_F (PanelWithDumps, TheOpenChooserTakesFilesAndFolders)
{
    panel.browseForFiles();
    ASSERT_EQ (panel.chooserLaunches.size(), 1u);
    // A reference into the recorded launch, so all reads of it come before the next call that adds
    // a launch.
    const auto& request = panel.chooserLaunches[0].request;
    EXPECT_EQ (request.title, "Select SysEx dumps");
    EXPECT_EQ (request.initialFileOrDirectory,
               juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    EXPECT_EQ (request.filePatterns, "*.syx;*.mid;*.smf;*.zip");
    EXPECT_EQ (request.flags, juce::FileBrowserComponent::openMode |
                                  juce::FileBrowserComponent::canSelectFiles |
                                  juce::FileBrowserComponent::canSelectDirectories |
                                  juce::FileBrowserComponent::canSelectMultipleItems);

    // Cancelled: nothing changes.
    panel.answerChooser ({});
    EXPECT_TRUE (panel.getEntries().isEmpty());
    // Cancelling is not the same as an empty drop: addFiles with no paths reports "No dump files
    // found.", while here the status line must stay blank.
    EXPECT_EQ (statusOf (panel), "");

    // Files and folders alike; the file is also in the folder and is listed once.
    panel.browseForFiles();
    panel.answerChooser ({testdata::realDump ("rubidium_single_09_weirdlfo.syx"), testdata::realDumpsDir()});
    // By file this is 100 from FACTORY1, 98 + 100 from SANCHEZ, 100 + 100 from XP_94 and the one
    // single. Listing the single twice would give 500.
    EXPECT_EQ (panel.getEntries().size(), 100 + 198 + 200 + 1);
    EXPECT_EQ (statusOf (panel), "Added 499 patch(es). Total: 499; 2 damaged patch message(s) skipped");
}

TEST_F (PanelWithDumps, RowClicksOpenTheMenuOnlyOnTheMarkerOrWithTheRightButton)
{
    add ({"rubidium_FACTORY1_XP.syx"});
    auto& list = Inspect::patchListBox (panel);
    const auto width = (float)list.getWidth();

    struct Case
    {
        float x;
        juce::ModifierKeys mods;
        bool opens;
    };

    // The left button opens the menu from x = width - 39 onwards and no longer at width - 40,
    // while the right button works anywhere on the row.
    const Case cases[] = {
        {10.0f, rightButton, true},
        {width - 39.0f, leftButton, true},
        {width - 40.0f, leftButton, false},
        {10.0f, leftButton, false},
    };

    for (const auto& c : cases)
    {
        // The panel is shared by the cases, so launches left by the one before must go first.
        panel.menuLaunches.clear();
        panel.listBoxItemClicked (2, mouseEventAt (list, c.x, 10.0f, c.mods));
        EXPECT_EQ (panel.menuLaunches.size(), c.opens ? 1u : 0u) << c.x;
    }
}

TEST_F (PanelWithDumps, MidiFilesAndArchivesAreListedLikeSyxFiles)
{
    // Where the script cannot run, this ends the test before any fixture is written.
    SKIP_WITHOUT_ZIP_WRITER();
    TempDir folder;
    // Kept in src, outside the dropped folder, so that this patch can reach the list only through
    // the archive.
    const auto single = folder.write ("src/one.syx", sysex::block (sysex::makeSingle (1, "IN ZIP")));
    // The patch sits between a tempo event and a note, so the reader has to find it among other
    // track events.
    const auto midi = testsupport::midiFile (
        1, {testsupport::MidiTrack().tempo().sysex (sysex::makeSingle (2, "IN MIDI")).note().endOfTrack()});
    // The upper-case extension, like that of the archive member below, checks that extensions
    // match whatever their case.
    const auto mid = folder.write ("drop/Bank.MID", juce::MemoryBlock (midi.data(), midi.size()));
    const auto zip = testsupport::writeZip (folder.file ("drop/Archive.zip"), {"Sub/ONE.SYX=" + single});
    // writeZip returns an empty string when the script fails. Stopping here keeps that failure
    // apart from one of the panel.
    ASSERT_TRUE (zip.isNotEmpty());
    folder.write ("drop/deeper/two.syx", sysex::block (sysex::makeSingle (3, "TOO DEEP")));

    EXPECT_TRUE (panel.isInterestedInFileDrag ({mid}));
    EXPECT_TRUE (panel.isInterestedInFileDrag ({zip}));

    // A dropped folder is still read one level deep; the archive's members at any depth.
    panel.addFiles ({folder.file ("drop").getFullPathName()});
    juce::StringArray names;
    for (const auto& e : panel.getEntries())
        names.add (e.name);
    EXPECT_EQ (names.joinIntoString ("|"), "IN ZIP|IN MIDI");
    EXPECT_EQ (statusOf (panel), "Added 2 patch(es). Total: 2");
    // The source names the member inside the archive, not just the archive. Archive.zip sorts
    // before Bank.MID, so its patch is entry 0.
    EXPECT_EQ (panel.getEntries()[0].sourceFile, testdata::member (zip, "Sub/ONE.SYX"));
}

TEST_F (PanelWithDumps, EachRowTellsItsPathAndProgramInItsTooltip)
{
    SKIP_WITHOUT_ZIP_WRITER();
    TempDir folder;
    // Copies of one dump in two folders, one in an archive, and one in a folder whose name holds
    // an escape character; dropped as files and as a folder.
    const auto bytes = sysex::block (sysex::makeSingle (7, "PAD"));
    const auto first = folder.write ("a/Pads.syx", bytes);
    folder.write ("b/Pads.syx", bytes);
    const auto zip = testsupport::writeZip (folder.file ("c/Bank.zip"),
                                            {"Sub/Pads.syx=" + folder.write ("src/x.syx", bytes)});
    ASSERT_TRUE (zip.isNotEmpty());
    const auto odd = folder.write ("d\x1b[2J/Pads.syx", bytes);
    panel.addFiles ({first, folder.file ("b").getFullPathName(), zip, odd});
    // Equal bytes do not make equal entries: four paths give four rows, in path order.
    ASSERT_EQ (panel.getEntries().size(), 4);

    const auto root = folder.dir.getFullPathName();
    EXPECT_EQ (panel.getTooltipForRow (0), root + "/a/Pads.syx, program 7");
    EXPECT_EQ (panel.getTooltipForRow (1), root + "/b/Pads.syx, program 7");
    EXPECT_EQ (panel.getTooltipForRow (2), root + "/c/Bank.zip/Sub/Pads.syx, program 7");
    // The doubled backslash stands for one in the expected text: the escape byte appears as the
    // four visible characters \x1B.
    EXPECT_EQ (panel.getTooltipForRow (3), root + "/d\\x1B[2J/Pads.syx, program 7");
    // Row 4 is one past the last entry and -1 lies before the first. Both give an empty tooltip.
    EXPECT_EQ (panel.getTooltipForRow (4), "");
    EXPECT_EQ (panel.getTooltipForRow (-1), "");
}

// The archive is built in memory by makeZip, which takes raw member names and needs no script, so
// this test runs on every platform. The second name is given its length, 2 + 1 + 6 = 9, because a
// string made from the bare literal would end at the NUL and hold just "ev".
TEST_F (PanelWithDumps, NamesInTooltipsAndTheStatusLineAreShownEscaped)
{
    TempDir folder;
    // A member named with a terminal's escape sequence and a newline, and one with a NUL byte.
    const auto zip = testsupport::makeZip ({{"Pads\x1b[2J\n.syx", sysex::makeSingle (7, "PAD")},
                                            {std::string ("ev\0il.syx", 9), sysex::makeSingle (8, "EVIL")}});
    const auto path = folder.write ("Bank.zip", juce::MemoryBlock (zip.bytes.data(), zip.bytes.size()));
    panel.addFiles ({path});
    // The member with the NUL byte is left out of the list, but the status line must still account
    // for it.
    ASSERT_EQ (panel.getEntries().size(), 1);

    EXPECT_EQ (panel.getTooltipForRow (0), juce::String (path) + "/Pads\\x1B[2J\\n.syx, program 7");
    // The status line gives the archive by its file name alone, while the tooltip above has the
    // full path.
    EXPECT_EQ (statusOf (panel),
               "Added 1 patch(es). Total: 1; Bank.zip/ev\\x00il.syx has a NUL byte in its name: not read");
}

//==============================================================================
namespace
{
/** Runs the test from another working directory, the previous one restored afterwards. */
struct WorkingDirectory
{
    // The old directory is saved in the initialiser, before the body changes it. The setting
    // belongs to the whole process, so it affects every relative path until the destructor runs.
    explicit WorkingDirectory (const juce::File& dir) : previous (std::filesystem::current_path())
    {
        std::filesystem::current_path (dir.getFullPathName().toStdString());
    }
    ~WorkingDirectory() { std::filesystem::current_path (previous); }

    std::filesystem::path previous;
};

/** The panel's list, status line and collection name after the same input: equal entry for entry. */
void expectSameOutcome (SeamPanel& given, SeamPanel& dropped)
{
    const auto& a = given.getEntries();
    const auto& b = dropped.getEntries();
    // The loop reads both lists with one index, so their sizes must match. A failure here leaves
    // this helper only; the calling test carries on.
    ASSERT_EQ (a.size(), b.size());
    for (int i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ (a[i].name, b[i].name) << i;
        EXPECT_TRUE (a[i].sourceFile == b[i].sourceFile) << i;
        EXPECT_EQ (a[i].sysex, b[i].sysex) << i;
        EXPECT_EQ (a[i].kind, b[i].kind) << i;
        EXPECT_EQ (a[i].program, b[i].program) << i;
    }
    EXPECT_EQ (statusOf (given), statusOf (dropped));
    EXPECT_EQ (Inspect::collectionNameEditor (given).getText(),
               Inspect::collectionNameEditor (dropped).getText());
}
} // namespace

TEST_F (PanelWithDumps, PathsGivenOnTheCommandLineAreAddedAsTheirDropIs)
{
    TempDir folder;
    folder.write ("b.syx", sysex::block (sysex::concat (
                               {sysex::makeSingle (0, "B ONE"), sysex::makeSingle (1, "B TWO")})));
    folder.write ("Dumps/A.SYX", sysex::block (sysex::makeSingle (2, "A ONE")));
    folder.write ("Dumps/c.syx", sysex::block (sysex::makeSingle (3, "C ONE")));
    folder.write ("Dumps/deeper/d.syx", sysex::block (sysex::makeSingle (4, "TOO DEEP")));
    folder.write ("a.syx", sysex::block (sysex::makeSingle (5, "LOWER A")));
    // Declared after the folder and so destroyed before it: the process has left the directory by
    // the time TempDir deletes it.
    const WorkingDirectory inFolder (folder.dir);

    // Relative paths from the working directory, a file given twice and again inside its folder.
    SeamPanel given;
    given.addGivenFiles ({"b.syx", "Dumps", "a.syx", "b.syx", "Dumps/c.syx"});
    // The same five paths in the same order, made absolute. expectSameOutcome also compares
    // sourceFile, so a relative argument must end up as the same source as its full path.
    SeamPanel dropped;
    dropped.addFiles ({folder.file ("b.syx").getFullPathName(), folder.file ("Dumps").getFullPathName(),
                       folder.file ("a.syx").getFullPathName(), folder.file ("b.syx").getFullPathName(),
                       folder.file ("Dumps/c.syx").getFullPathName()});

    juce::StringArray names;
    for (const auto& e : given.getEntries())
        names.add (e.name);
    // Checked outright as well, since two panels that were wrong in the same way would still
    // agree. Ignoring case, a.syx and b.syx sort before Dumps, and the repeated b.syx and
    // Dumps/c.syx are listed once.
    EXPECT_EQ (names.joinIntoString ("|"), "LOWER A|B ONE|B TWO|A ONE|C ONE");
    EXPECT_EQ (statusOf (given), "Added 5 patch(es). Total: 5");
    EXPECT_EQ (Inspect::collectionNameEditor (given).getText(), "a");
    expectSameOutcome (given, dropped);
}

#if !JUCE_WINDOWS
// Opening a FIFO for reading normally blocks until something writes to it, so a panel that tried
// to read this one would hang the test. mkfifo is a POSIX call, hence the platform condition.
TEST_F (PanelWithDumps, TheStatusLineNamesGivenPathsAsGiven)
{
    TempDir folder;
    folder.write ("Dumps/Bank.syx", sysex::block (sysex::makeSingle (0, "BANK")));
    // A FIFO with a dump's name is refused unread, and named.
    ASSERT_EQ (mkfifo (folder.file ("Dumps/pipe.syx").getFullPathName().toRawUTF8(), 0600), 0);
    // A sibling of Dumps, so that the arguments can reach the dumps only through "..".
    folder.file ("cli").createDirectory();
    const WorkingDirectory inFolder (folder.file ("cli"));

    SeamPanel given;
    given.addGivenFiles ({"../Dumps/Bank.syx", "./../Dumps/pipe.syx"});
    EXPECT_EQ (given.getEntries().size(), 1);
    // The argument keeps its redundant "./" here, so the text shown is what was typed and not a
    // resolved path.
    EXPECT_EQ (statusOf (given), "Added 1 patch(es). Total: 1; could not read: ./../Dumps/pipe.syx");
}
#endif

TEST_F (PanelWithDumps, ArgumentsThatNameNoDumpAreNamedInTheStatusLine)
{
    TempDir folder;
    folder.write ("Bank.syx", sysex::block (sysex::makeSingle (0, "BANK")));
    folder.write ("notes.txt", juce::MemoryBlock ("x", 1));
    const WorkingDirectory inFolder (folder.dir);

    struct Case
    {
        std::vector<std::filesystem::path> given;
        // The matching drop leaves out the bad arguments. Only the third case keeps notes.txt,
        // because its base status is that of a drop without dump files.
        juce::StringArray dropped; // relative to the folder
        const char* note;
    };
    const Case cases[] = {
        {{"Bank.syx", "notes.txt"}, {"Bank.syx"}, "notes.txt: not a dump or folder"},
        {{"--frobnicate", "Bank.syx", "missing.syx"},
         {"Bank.syx"},
         "--frobnicate, missing.syx: not a dump or folder"},
        {{"notes.txt"}, {"notes.txt"}, "notes.txt: not a dump or folder"},
        {{"Bank.syx"}, {"Bank.syx"}, ""},
    };
    for (const auto& c : cases)
    {
        SeamPanel given;
        given.addGivenFiles (c.given);
        juce::StringArray paths;
        for (const auto& name : c.dropped)
            paths.add (folder.file (name).getFullPathName());
        SeamPanel dropped;
        dropped.addFiles (paths);

        EXPECT_EQ (given.getEntries().size(), dropped.getEntries().size()) << c.note;
        // The expected text is built from the drop's own status, so this test pins only the added
        // note and not the wording of the counts.
        EXPECT_EQ (statusOf (given), statusreport::withNote (statusOf (dropped), c.note));
        // Makes sure the note is really there, whatever withNote does with it. An empty note
        // passes trivially, so the last case rests on the comparison above.
        EXPECT_TRUE (statusOf (given).endsWith (c.note)) << statusOf (given);
    }

    // No arguments: nothing added, nothing said; an empty one is no path of the working directory.
    SeamPanel none;
    // Unlike addFiles with an empty list, which reports "No dump files found.", starting without
    // arguments must leave the status line blank.
    none.addGivenFiles ({});
    EXPECT_TRUE (none.getEntries().isEmpty());
    EXPECT_EQ (statusOf (none), "");
    SeamPanel empty;
    // Resolved against the working directory, an empty path could stand for that directory and
    // load its dumps. It has to be reported instead, in quotes so that it can be seen.
    empty.addGivenFiles ({std::filesystem::path()});
    EXPECT_TRUE (empty.getEntries().isEmpty());
    EXPECT_TRUE (statusOf (empty).endsWith ("\"\": not a dump or folder")) << statusOf (empty);
}

#if JUCE_LINUX
TEST_F (PanelWithDumps, ALatin1ArgumentIsReadLikeTheSameFileDropped)
{
    TempDir folder;
    // In Latin-1 the byte F6 is an o with two dots; followed by "s" it is not valid UTF-8. The hex
    // escape ends there because "s" is not a hex digit.
    const std::string latin1Name = "B\xf6se.syx"; // not UTF-8
    // Built with std::filesystem because TempDir::write takes its name as a juce::String, which
    // holds Unicode text and not raw bytes.
    const auto native = std::filesystem::path (folder.dir.getFullPathName().toStdString()) / latin1Name;
    {
        // The inner block closes the stream at its end, so the whole message is on disk before the
        // panel reads the file.
        const auto bytes = sysex::makeSingle (7, "BOESE");
        std::ofstream out (native, std::ios::binary);
        out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize)bytes.size());
    }
    const WorkingDirectory inFolder (folder.dir);

    SeamPanel given;
    given.addGivenFiles ({std::filesystem::path (latin1Name)});
    ASSERT_EQ (given.getEntries().size(), 1);
    EXPECT_EQ (given.getEntries()[0].name, "BOESE");
    EXPECT_EQ (statusOf (given), "Added 1 patch(es). Total: 1");
    // For display the name is decoded: the single byte F6 becomes the same letter in UTF-8, C3 B6.
    EXPECT_EQ (Inspect::collectionNameEditor (given).getText(), juce::CharPointer_UTF8 ("B\xc3\xb6se"));
}
#endif
