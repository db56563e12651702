// Editing the patch list: the row menu, renaming through the in-window alert, removing entries.

#include "WindowTestSupport.h"

#include "collection/CollectionReader.h"

using namespace windowtest;
using Inspect = ContentInspector;
using Content = MainComponent::Content;

namespace
{
/** The alert the panel shows now, or null. */
velkor::gui::AlertWithTextbox* shownRenameAlert (MainComponent::Content& panel)
{
    // The newest alert is the last in the list. An alert of another type also gives null, so
    // callers assert the result before using it.
    const auto& alerts = panel.getAlertManager()->getAlerts();
    return alerts.isEmpty() ? nullptr : dynamic_cast<velkor::gui::AlertWithTextbox*> (alerts.getLast());
}

// commandModifier is Cmd on macOS and Ctrl elsewhere. The text character is left at 0 because
// these keys type nothing.
const juce::KeyPress undoKey ('z', juce::ModifierKeys::commandModifier, 0);
const juce::KeyPress redoKey ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier,
                              0);
const juce::KeyPress otherRedoKey ('y', juce::ModifierKeys::commandModifier, 0);

/** What a row holds beside its name and place: its dump, program and message. */
juce::StringArray entryTexts (const MainComponent::Content& panel)
{
    // One string per row, so two states of the list can be compared whole. Undo tests use this
    // rather than the names, since a restored row with the right name could still carry the wrong
    // bytes. Group size 0 writes the hex digits without spaces.
    juce::StringArray texts;
    for (const auto& e : panel.getEntries())
        texts.add (e.name + "|" + e.sourceFile.givenName() + "|" + juce::String (e.program) + "|" +
                   juce::String::toHexString (e.sysex.getData(), (int)e.sysex.getSize(), 0));
    return texts;
}

/** A list made from a real dump: the 100 singles of the factory bank. */
struct ListEditing : public ApplicationLookAndFeelTest
{
    // Each test starts with the bank loaded and its names copied. Tests apply the same edit to the
    // copy as to the panel, and the copy then serves as the expected list.
    ListEditing()
    {
        panel.addFiles (realDumps ({"rubidium_FACTORY1_XP.syx"}));
        names = entryNames (panel);
    }

    /** Opens the rename alert of a row, types `text` and presses the button with that text. */
    void rename (int row, const juce::String& text, const juce::String& buttonText = "Confirm")
    {
        panel.renameItem (row);
        // The assertion below returns from this helper alone; the calling test goes on with the
        // failure recorded.
        auto* alert = shownRenameAlert (panel);
        ASSERT_NE (alert, nullptr);
        alert->getTextEditor().setText (text, false);

        // The button is found by its name. If none matches, nothing is clicked, the alert stays
        // open and the check at the end fails.
        for (int i = 0; i < alert->getNumButtons(); ++i)
            if (alert->getButton (i)->getName() == buttonText)
                alert->getButton (i)->triggerClick();

        // The click is posted as a message, so the rename and the closing of the alert happen in
        // here.
        runPendingMessages();
        EXPECT_TRUE (panel.getAlertManager()->getAlerts().isEmpty());
    }

    /** Puts the panel on the display as a window of its own; false where there is no display. */
    bool putOnScreen()
    {
        if (!hasDisplay())
            return false;

        // Makes the panel a top-level window with a peer, which keyboard focus and real key
        // presses need. Tests that run to their end take it off the desktop again.
        panel.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        panel.setVisible (true);
        // Also asks for the keyboard focus. The system may refuse, so callers check for focus
        // themselves and skip without it.
        panel.toFront (true);
        runPendingMessages();
        return true;
    }

    SeamPanel panel;
    juce::StringArray names;
};
} // namespace

//==============================================================================
TEST_F (ListEditing, MenuHoldsTheThreeCommandsInOrder)
{
    panel.showItemMenu (2);
    // The panel records the menu and its options here, so the test can inspect them and later
    // answer with a command of its choice.
    ASSERT_EQ (panel.menuLaunches.size(), 1u);

    struct Item
    {
        int id;
        juce::String text;
    };

    std::vector<Item> items;
    // The iterator stands before the first item, so next() has to run before getItem().
    for (juce::PopupMenu::MenuItemIterator it (panel.menuLaunches[0].menu); it.next();)
    {
        const auto& item = it.getItem();
        EXPECT_TRUE (item.isEnabled) << item.text;
        EXPECT_FALSE (item.isTicked) << item.text;
        items.push_back ({item.itemID, item.text});
    }

    ASSERT_EQ (items.size(), 3u);
    // Numbering starts at 1 because a popup menu reports 0 when it is dismissed without a choice.
    EXPECT_EQ (items[0].id, 1);
    EXPECT_EQ (items[0].text, "Rename");
    EXPECT_EQ (items[1].id, 2);
    EXPECT_EQ (items[1].text, "Remove");
    EXPECT_EQ (items[2].id, 3);
    EXPECT_EQ (items[2].text, "Remove All");

    const auto& options = panel.menuLaunches[0].options;
    EXPECT_EQ (options.getStandardItemHeight(), 20);
    EXPECT_EQ (options.getTargetComponent(), &Inspect::patchListBox (panel));
}

TEST_F (ListEditing, MenuOpensNextToTheRowsMarkerInTheScaledWindow)
{
    // The panel scaled 1.5 times inside its parent, as by a larger window.
    juce::Component parent;
    // The panel's 442 by 520 pixels times 1.5, so the scaled panel fills its parent.
    parent.setSize (663, 780);
    parent.addAndMakeVisible (panel);
    panel.setTransform (juce::AffineTransform::scale (1.5f));

    auto& list = Inspect::patchListBox (panel);
    list.getViewport()->setViewPosition (0, 36 * 10 + 5); // scrolled: row 12 shows near the top

    // With the list scrolled by 365 pixels, row 0 lies above the view, row 12 starts at 432 - 365
    // = 67 and row 99 is far below. The target has to follow the row in all three cases.
    for (const auto row : {0, 12, 99})
    {
        // Cleared so that index 0 below is this row's menu and not the one before it.
        panel.menuLaunches.clear();
        panel.showItemMenu (row);
        ASSERT_EQ (panel.menuLaunches.size(), 1u);

        // The rightmost 40 pixels of the row as the list lays it out, in the parent's pixels.
        const auto rowArea = list.getRowPosition (row, true);
        const auto marker = rowArea.withLeft (rowArea.getRight() - 40);
        // Goes from the list's coordinates to the panel's by adding the list's position, then to
        // the parent's by the scale. The parent sits at the origin and is on no desktop, so its
        // coordinates stand in for the screen's.
        const auto expected =
            (marker + list.getPosition()).transformedBy (juce::AffineTransform::scale (1.5f));

        EXPECT_EQ (panel.menuLaunches[0].options.getTargetScreenArea(), expected) << row;
        EXPECT_EQ (marker.getWidth(), 40);
    }
}

TEST_F (ListEditing, MenuCommandsActOnTheirRow)
{
    panel.showItemMenu (2);
    // 0 is the result of a dismissed menu, so no command may run.
    panel.answerMenu (0); // dismissed
    EXPECT_EQ (entryNames (panel), names);
    EXPECT_TRUE (panel.getAlertManager()->getAlerts().isEmpty());

    panel.showItemMenu (2);
    panel.answerMenu (Content::removeCommand);
    names.remove (2);
    EXPECT_EQ (entryNames (panel), names);

    panel.showItemMenu (5);
    panel.answerMenu (Content::renameCommand);
    auto* alert = shownRenameAlert (panel);
    ASSERT_NE (alert, nullptr);
    // Row 2 is already gone from both lists, so index 5 is the patch that began as row 6.
    EXPECT_EQ (alert->getTextEditor().getText(), names[5]);
    panel.getAlertManager()->dismissAlert (alert);

    panel.showItemMenu (0);
    panel.answerMenu (Content::removeAllCommand);
    EXPECT_TRUE (panel.getEntries().isEmpty());
}

TEST_F (ListEditing, MenuForARowThatIsGoneDoesNothing)
{
    // The 100 rows are numbered 0 to 99, so this is the first index past the end.
    panel.showItemMenu (100);
    EXPECT_TRUE (panel.menuLaunches.empty());

    // Opened for the last row, which is removed before a command is chosen.
    panel.showItemMenu (99);
    panel.removeItem (99);
    // Taken after the removal, which writes a status of its own. From here on the line must not
    // change.
    const auto status = statusOf (panel);

    panel.answerMenu (Content::removeCommand);
    EXPECT_EQ (panel.getEntries().size(), 99);
    EXPECT_EQ (statusOf (panel), status);

    // Answers the same recorded menu a second time, still for row 99, while the last row is now
    // 98.
    panel.answerMenu (Content::renameCommand);
    EXPECT_TRUE (panel.getAlertManager()->getAlerts().isEmpty());

    // The direct calls must ignore an index on either side of the range, just as the menu does.
    panel.renameItem (99);
    panel.renameItem (-1);
    panel.removeItem (99);
    panel.removeItem (-1);
    EXPECT_TRUE (panel.getAlertManager()->getAlerts().isEmpty());
    EXPECT_EQ (panel.getEntries().size(), 99);
    EXPECT_EQ (statusOf (panel), status);
}

//==============================================================================
TEST_F (ListEditing, RenameAlertShowsTheCurrentNameSelected)
{
    panel.renameItem (3);
    auto* alert = shownRenameAlert (panel);
    ASSERT_NE (alert, nullptr);

    EXPECT_EQ (alert->getTitle(), "Rename Patch");
    EXPECT_EQ (alert->getMessage(), "Enter a new name");
    ASSERT_EQ (alert->getNumButtons(), 2);
    EXPECT_EQ (alert->getButton (0)->getName(), "Confirm");
    EXPECT_EQ (alert->getButton (1)->getName(), "Cancel");
    EXPECT_EQ (alert->getButtonSpecs()[0].style, velkor::gui::ButtonStyle::primary);
    EXPECT_EQ (alert->getButtonSpecs()[1].style, velkor::gui::ButtonStyle::subtle);

    auto& editor = alert->getTextEditor();
    EXPECT_EQ (editor.getText(), "STRINGS2");
    // "STRINGS2" has 8 characters, so 0 to 8 is the whole name and typing would replace it.
    EXPECT_EQ (editor.getHighlightedRegion(), juce::Range<int> (0, 8));
    // The selection is there without the focus. In a window that can take the focus, it goes to
    // the Confirm button instead.
    EXPECT_FALSE (editor.hasKeyboardFocus (false));

    // The alert is the panel's child, above the help page, and drawn at the panel's 0.32 scale.
    EXPECT_EQ (alert->getParentComponent(), &panel);
    EXPECT_GT (panel.getIndexOfChildComponent (alert),
               panel.getIndexOfChildComponent (&Inspect::helpPanel (panel)));
    // Centred in the 442 by 520 panel: 13 + 416 + 13 = 442 and 135 + 250 + 135 = 520.
    EXPECT_EQ (alert->getBounds(), juce::Rectangle<int> (13, 135, 416, 250));

    // No drop outline while an alert is shown: its top edge looks like the (shadowed) background
    // beside it instead of a light line.
    const auto image = snapshot (panel);
    // Rows 64 and 65 are compared with row 61, a little above them. Similar colours alone would
    // also pass if all were light, so the red limit asks for dark pixels as well.
    for (const auto y : {64, 65})
    {
        EXPECT_TRUE (nearlySame (image.getPixelAt (220, y), image.getPixelAt (220, 61))) << y;
        EXPECT_LT (image.getPixelAt (220, y).getRed(), 0x30) << y;
    }
}

TEST_F (ListEditing, RenameStoresTheTrimmedNameAndKeepsEverythingElse)
{
    struct Case
    {
        const char* typed;
        const char* button;
        juce::String stored;
    };

    // The rows run in order on the same entry, so each expected name depends on the rows before
    // it. "Lead 2" stays through the blank, empty and cancelled inputs until the last row replaces
    // it.
    const Case cases[] = {
        {"Warm Pad", "Confirm", "Warm Pad"},
        {"  Lead 2 ", "Confirm", "Lead 2"},
        {"   ", "Confirm", "Lead 2"}, // blanks keep the old name
        {"", "Confirm", "Lead 2"},
        {"Other", "Cancel", "Lead 2"},
        {"\tTab Name\n", "Confirm", "Tab Name"},
    };

    const auto status = statusOf (panel);
    // A copy of the bytes, not a reference, so it cannot change along with the entry it is
    // compared to.
    const auto sysex = panel.getEntries()[1].sysex;

    for (const auto& c : cases)
    {
        rename (1, c.typed, c.button);
        EXPECT_EQ (panel.getEntries()[1].name, c.stored) << c.typed;
    }

    // Only the name changes: the other rows, the message bytes, status line and button stay.
    names.set (1, "Tab Name");
    // Renaming happened on row 1 alone, so comparing the full list also shows that no neighbour
    // was touched.
    EXPECT_EQ (entryNames (panel), names);
    EXPECT_EQ (panel.getEntries()[1].sysex, sysex);
    EXPECT_EQ (statusOf (panel), status);
    EXPECT_TRUE (Inspect::convertButton (panel).isEnabled());
}

TEST_F (ListEditing, EscapeClosesTheRenameAlertWithoutRenaming)
{
    panel.renameItem (0);
    auto* alert = shownRenameAlert (panel);
    ASSERT_NE (alert, nullptr);
    alert->getTextEditor().setText ("Escaped", false);

    // True means the alert used the key, so it does not travel on to the panel behind it.
    EXPECT_TRUE (alert->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    runPendingMessages();

    EXPECT_TRUE (panel.getAlertManager()->getAlerts().isEmpty());
    EXPECT_EQ (panel.getEntries()[0].name, names[0]);
}

TEST_F (ListEditing, ReturnAndEscapeInTheTextBoxPressConfirmAndCancel)
{
    struct Case
    {
        const char* typed;
        int key;
        juce::String stored;
    };

    // Also run in order on one row. The last case ends with "Lead 2" because Escape must drop the
    // typed text.
    const Case cases[] = {
        {"Warm Pad", juce::KeyPress::returnKey, "Warm Pad"},
        {"  Lead 2 ", juce::KeyPress::returnKey, "Lead 2"},
        {"   ", juce::KeyPress::returnKey, "Lead 2"}, // as Confirm: blanks keep the old name
        {"Escaped", juce::KeyPress::escapeKey, "Lead 2"},
    };

    const auto status = statusOf (panel);

    for (const auto& c : cases)
    {
        panel.renameItem (1);
        // Becomes null when the alert is deleted. That is how the wait below notices the closing
        // without touching a dead object.
        juce::Component::SafePointer<velkor::gui::AlertWithTextbox> alert (shownRenameAlert (panel));
        ASSERT_NE (alert, nullptr);
        auto& editor = alert->getTextEditor();
        editor.setText (c.typed, false);

        // The focused box takes the key; the button's click follows from the message loop.
        EXPECT_TRUE (editor.keyPressed (juce::KeyPress (c.key)));
        // Waits for the deletion itself and not for one round of messages, because the key press
        // leads to the click and the click to the closing.
        EXPECT_TRUE (runMessagesUntil ([&] { return alert == nullptr; }, patienceMs)) << c.typed;

        EXPECT_EQ (panel.getEntries()[1].name, c.stored) << c.typed;
        EXPECT_TRUE (panel.getAlertManager()->getAlerts().isEmpty()) << c.typed;
    }

    names.set (1, "Lead 2");
    EXPECT_EQ (entryNames (panel), names);
    EXPECT_EQ (statusOf (panel), status);
}

TEST_F (ListEditing, ReturnInTheClickedTextBoxOnScreenRenames)
{
    if (!putOnScreen())
        GTEST_SKIP() << "keyboard focus needs the panel on screen";

    // Return comes first and stores "Typed". The Escape round then types "Dropped" and must leave
    // "Typed" in place, so both rounds expect the same name.
    for (const auto key : {juce::KeyPress::returnKey, juce::KeyPress::escapeKey})
    {
        panel.renameItem (0);
        juce::Component::SafePointer<velkor::gui::AlertWithTextbox> alert (shownRenameAlert (panel));
        ASSERT_NE (alert, nullptr);
        auto& editor = alert->getTextEditor();

        // As a click into the box does; no messages are handled between the focus and the keys,
        // so another window cannot take the focus in between.
        editor.grabKeyboardFocus();
        if (!editor.hasKeyboardFocus (false))
            GTEST_SKIP() << "the display gives no keyboard focus (no window manager)";

        // With the old name selected, the first typed character replaces it.
        editor.selectAll();
        // Keys enter through the window's peer and are passed to whichever component has the
        // focus, the route a real key press takes.
        auto* peer = panel.getPeer();
        for (const auto c : juce::String (key == juce::KeyPress::returnKey ? "Typed" : "Dropped"))
            peer->handleKeyPress (juce::KeyPress (c, {}, c));
        // Return or Escape must be taken by the alert, which still holds the freshly typed text.
        EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (key)));
        EXPECT_TRUE (runMessagesUntil ([&] { return alert == nullptr; }, patienceMs));
        EXPECT_EQ (panel.getEntries()[0].name, "Typed");
    }

    panel.removeFromDesktop();
}

TEST_F (ListEditing, RenameOfARowRemovedMeanwhileDoesNothing)
{
    panel.renameItem (99);
    auto* alert = shownRenameAlert (panel);
    ASSERT_NE (alert, nullptr);
    alert->getTextEditor().setText ("Too Late", false);

    // The rows move up by one and the last index becomes 98, while the open alert was made for row
    // 99.
    panel.removeItem (0); // row 99 no longer exists
    // Button 0 is Confirm. The late answer must neither rename another row nor fail on the missing
    // one.
    alert->getButton (0)->triggerClick();
    runPendingMessages();

    names.remove (0);
    EXPECT_EQ (entryNames (panel), names);
    EXPECT_FALSE (entryNames (panel).contains ("Too Late"));
}

TEST_F (ListEditing, RenamedNameIsWrittenIntoTheCollection)
{
    rename (4, "Warm Pad");
    rename (0, "  Lead 2 ");

    TempDir output;
    const auto target = output.dir.getChildFile ("Renamed.qvelCol");
    // The conversion first asks for a target file. The answer on the next line supplies it, and
    // the writing starts from there.
    panel.startConversion();
    panel.answerChooser ({target});
    // The message loop has to keep running for the conversion to be seen as finished. The limit of
    // 120000 ms keeps a stuck run from hanging the test.
    ASSERT_TRUE (runMessagesUntil ([this] { return !panel.isConverting(); }, 120000));
    EXPECT_EQ (statusOf (panel), "Wrote 100 patch(es) to Renamed.qvelCol");

    const auto read = readCollectionFile (target);
    ASSERT_TRUE (read.success) << read.error;
    // Asserted before the loop below reads children 0 to 99.
    ASSERT_EQ (read.tree.getNumChildren(), 100);

    names.set (4, "Warm Pad");
    names.set (0, "Lead 2");
    // Child i must carry the name of row i, so this checks the order of the written patches along
    // with the two new names.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (read.tree.getChild (i).getChildWithName ("metadata").getProperty ("name").toString(),
                   names[i])
            << i;
}

//==============================================================================
TEST_F (ListEditing, RemovingARowKeepsTheOthersInOrder)
{
    panel.removeItem (2);
    names.remove (2);
    EXPECT_EQ (entryNames (panel), names);
    EXPECT_EQ (statusOf (panel), "99 patch(es) remaining.");
    EXPECT_EQ (Inspect::patchListBox (panel).getModel()->getNumRows(), 99);

    // 98 is the last of the 99 rows. The local names still hold 99 entries, so names[97] is the
    // one that must now be last.
    panel.removeItem (98);
    EXPECT_EQ (statusOf (panel), "98 patch(es) remaining.");
    EXPECT_EQ (panel.getEntries().getLast().name, names[97]);
    EXPECT_TRUE (Inspect::convertButton (panel).isEnabled());
}

TEST_F (ListEditing, RemovingTheFiveRowsOfASmallListOneByOne)
{
    SeamPanel small;
    small.addFiles ({testdata::realDump ("rubidium_single_09_weirdlfo.syx").getFullPathName()});
    for (const auto* name : {"B", "C", "D", "E"})
    {
        // Adds the same dump again, which makes another row and does not count as a duplicate. The
        // new row is the last one, and that is the row renamed here.
        small.addFiles (realDumps ({"rubidium_single_09_weirdlfo.syx"}));
        small.renameItem (small.getEntries().size() - 1);
        auto* alert = shownRenameAlert (small);
        ASSERT_NE (alert, nullptr);
        alert->getTextEditor().setText (name, false);
        alert->getButton (0)->triggerClick();
        runPendingMessages();
    }

    // The first row keeps WEIRDLFO, the patch name from the dump and not the name of the file.
    ASSERT_EQ (entryNames (small).joinIntoString ("|"), "WEIRDLFO|B|C|D|E");

    small.removeItem (2);
    EXPECT_EQ (entryNames (small).joinIntoString ("|"), "WEIRDLFO|B|D|E");
    EXPECT_EQ (statusOf (small), "4 patch(es) remaining.");

    // Removing row 0 three times takes the four rows down to one, with the count in the status
    // line following.
    for (const auto* expected :
         {"3 patch(es) remaining.", "2 patch(es) remaining.", "1 patch(es) remaining."})
    {
        small.removeItem (0);
        EXPECT_EQ (statusOf (small), expected);
    }

    small.removeItem (0);
    // The last removal reports the same text as Remove All, not a count of 0, and brings back the
    // empty look with its drop hint.
    EXPECT_EQ (statusOf (small), "List cleared.");
    EXPECT_FALSE (Inspect::patchListBox (small).isVisible());
    EXPECT_TRUE (Inspect::dropHintLabel (small).isVisible());
    EXPECT_FALSE (Inspect::convertButton (small).isEnabled());
}

TEST_F (ListEditing, RemoveAllEmptiesTheListOnlyWhenThereIsSomethingToRemove)
{
    panel.removeAllItems();
    EXPECT_TRUE (panel.getEntries().isEmpty());
    EXPECT_EQ (statusOf (panel), "List cleared.");
    EXPECT_FALSE (Inspect::patchListBox (panel).isVisible());
    EXPECT_TRUE (Inspect::dropHintLabel (panel).isVisible());
    EXPECT_FALSE (Inspect::convertButton (panel).isEnabled());

    // On an empty list the status line keeps its text.
    panel.addFiles ({"/no/such/file.syx"});
    // Puts a different text in the status line first. A removal that wrongly ran on the empty list
    // would replace it with "List cleared."
    ASSERT_EQ (statusOf (panel), "No dump files found.");
    panel.removeAllItems();
    EXPECT_EQ (statusOf (panel), "No dump files found.");
}

TEST_F (ListEditing, DoubleClicksAndKeysDoNothingOfTheirOwn)
{
    auto& list = Inspect::patchListBox (panel);
    // Gives the keys a selected row to act on. Without one, a delete key that did remove rows
    // could pass unnoticed.
    list.selectRow (3);

    panel.listBoxItemDoubleClicked (3, mouseEventAt (list, 10.0f, 10.0f, leftButton));
    list.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    list.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey));
    list.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    runPendingMessages();

    EXPECT_EQ (entryNames (panel), names);
    EXPECT_TRUE (panel.menuLaunches.empty());
    EXPECT_TRUE (panel.getAlertManager()->getAlerts().isEmpty());
}

//==============================================================================
TEST_F (ListEditing, ClosingWithAnOpenAlertRemovesItFirst)
{
    auto closing = std::make_unique<SeamPanel>();
    closing->addFiles (realDumps ({"rubidium_single_09_weirdlfo.syx"}));
    closing->renameItem (0);
    ASSERT_NE (shownRenameAlert (*closing), nullptr);

    // Follows the alert without owning it, so the check after the panel is gone can tell whether
    // the alert went with it.
    juce::Component::SafePointer<juce::Component> alert (shownRenameAlert (*closing));
    closing = nullptr;
    EXPECT_EQ (alert.getComponent(), nullptr);
    // Handles messages still queued when the panel was deleted. A callback that still reached for
    // it would run here.
    runPendingMessages();

    // The same inside the top-level component, as when the window closes.
    auto main = std::make_unique<MainComponent>();
    main->getContent().addFiles (realDumps ({"rubidium_single_09_weirdlfo.syx"}));
    main->getContent().renameItem (0);
    ASSERT_EQ (main->getContent().getAlertManager()->getAlerts().size(), 1);
    // Deletes the whole component tree from the top, with the alert still open inside the content.
    main = nullptr;
    runPendingMessages();
}

TEST_F (ListEditing, RenameAlertOnScreenGivesTheFocusToConfirm)
{
    if (!putOnScreen())
        GTEST_SKIP() << "keyboard focus needs the panel on screen";

    panel.renameItem (0);
    auto* alert = shownRenameAlert (panel);
    ASSERT_NE (alert, nullptr);
    runPendingMessages();

    // The argument true counts the alert's children too. If nothing in the alert has the focus,
    // the display did not grant it and there is nothing to check.
    if (!alert->hasKeyboardFocus (true))
        GTEST_SKIP() << "the display gives no keyboard focus (no window manager)";

    EXPECT_TRUE (alert->getButton (0)->hasKeyboardFocus (false));
    EXPECT_FALSE (alert->getTextEditor().hasKeyboardFocus (false));
    EXPECT_EQ (alert->getTextEditor().getHighlightedRegion(), juce::Range<int> (0, names[0].length()));

    panel.removeFromDesktop();
}

//==============================================================================
TEST_F (ListEditing, EachEditIsUndoneAndRedoneWithItsKeysAsOftenAsWanted)
{
    // Each edit comes as a pair: one function applies it to the panel, the other makes the same
    // change to a plain list of names.
    struct Case
    {
        const char* edit;
        std::function<void (ListEditing&)> apply;
        std::function<void (juce::StringArray&)> expect; // on the names
        const char* status;                              // after the edit; null: unchanged
        const char* undone;
        const char* redone;
        int shownRow; // selected once undone; -1: none
    };

    // The status after undo gives the restored total of 100 for all three. Rename has no status of
    // its own, and Remove All selects no row when undone because no single row was affected.
    const Case cases[] = {
        {"remove", [] (ListEditing& t) { t.panel.removeItem (2); },
         [] (juce::StringArray& n) { n.remove (2); }, "99 patch(es) remaining.", "Undone: Remove. Total: 100",
         "Redone: Remove. Total: 99", 2},
        {"remove all", [] (ListEditing& t) { t.panel.removeAllItems(); },
         [] (juce::StringArray& n) { n.clear(); }, "List cleared.", "Undone: Remove All. Total: 100",
         "Redone: Remove All. List cleared.", -1},
        {"rename", [] (ListEditing& t) { t.rename (40, "Warm Pad"); },
         [] (juce::StringArray& n) { n.set (40, "Warm Pad"); }, nullptr, "Undone: Rename. Total: 100",
         "Redone: Rename. Total: 100", 40},
    };

    // Full texts and not just names, so undo has to bring back the message bytes and programs as
    // well.
    const auto original = entryTexts (panel);
    auto& list = Inspect::patchListBox (panel);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.edit);
        auto edited = names;
        c.expect (edited);
        // Clears the selection, so that a row found selected after the undo was selected by the
        // undo.
        list.deselectAllRows();
        const auto before = statusOf (panel);
        c.apply (*this);
        ASSERT_EQ (entryNames (panel), edited);
        EXPECT_EQ (statusOf (panel), c.status != nullptr ? juce::String (c.status) : before);

        // Ctrl+Z and, in turn, both redo keys.
        for (const auto& redo : {redoKey, otherRedoKey, redoKey})
        {
            EXPECT_TRUE (panel.keyPressed (undoKey));
            EXPECT_EQ (entryTexts (panel), original);
            EXPECT_EQ (statusOf (panel), c.undone);
            EXPECT_TRUE (list.isVisible());
            EXPECT_TRUE (Inspect::convertButton (panel).isEnabled());
            EXPECT_EQ (list.getSelectedRow(), c.shownRow);
            // Cleared again so that the next round's selection cannot be left over from this one.
            list.deselectAllRows();

            EXPECT_TRUE (panel.keyPressed (redo));
            EXPECT_EQ (entryNames (panel), edited);
            EXPECT_EQ (statusOf (panel), c.redone);
            // After redoing Remove All the list is empty, so it must be hidden and the convert
            // button disabled. After the other edits both stay available.
            EXPECT_EQ (list.isVisible(), !edited.isEmpty());
            EXPECT_EQ (Inspect::convertButton (panel).isEnabled(), !edited.isEmpty());
        }

        // The rounds end on a redo. This undo gives the next case the full list to start from.
        ASSERT_TRUE (panel.undoListEdit());
        ASSERT_EQ (entryTexts (panel), original);
    }
}

TEST_F (ListEditing, EditsAreUndoneLastFirstUntilNoneIsLeft)
{
    const auto original = entryTexts (panel);
    panel.removeItem (0);
    rename (0, "Second");
    // The state between the rename and Remove All, which the first undo must bring back.
    const auto renamed = entryTexts (panel);
    panel.removeAllItems();

    // Three edits need three undos: first Remove All, then the rename, then the removal of row 0.
    ASSERT_TRUE (panel.undoListEdit());
    EXPECT_EQ (entryTexts (panel), renamed);
    ASSERT_TRUE (panel.undoListEdit());
    ASSERT_TRUE (panel.undoListEdit());
    EXPECT_EQ (entryTexts (panel), original);

    // Nothing left to undo: the keys are taken and change nothing.
    const auto status = statusOf (panel);
    EXPECT_FALSE (panel.undoListEdit());
    // The call reports that nothing was undone, yet the key still counts as handled, so it is not
    // passed on to other components.
    EXPECT_TRUE (panel.keyPressed (undoKey));
    EXPECT_EQ (entryTexts (panel), original);
    EXPECT_EQ (statusOf (panel), status);

    // A new edit after an undo ends what could be redone.
    ASSERT_TRUE (panel.redoListEdit());
    // The redo before this brought back the removal of row 0, leaving 99 rows. This edit makes it
    // 98 and discards the rename and Remove All that were still waiting to be redone.
    panel.removeItem (5);
    EXPECT_FALSE (panel.redoListEdit());
    EXPECT_EQ (entryNames (panel).size(), 98);

    // Other keys are not the panel's.
    for (const auto& key : {juce::KeyPress ('z', {}, 'z'), juce::KeyPress ('y', {}, 'y'),
                            juce::KeyPress ('z', juce::ModifierKeys::altModifier, 0),
                            juce::KeyPress (juce::KeyPress::deleteKey)})
        EXPECT_FALSE (panel.keyPressed (key)) << key.getTextDescription();
    EXPECT_EQ (entryNames (panel).size(), 98);
}

TEST_F (ListEditing, TheHistoryEndsWhenFilesAreAddedOrTheListIsWritten)
{
    struct Case
    {
        const char* event;
        std::function<void (ListEditing&)> apply;
    };

    // Declared before the cases because one of them captures it by reference and uses it when it
    // runs.
    TempDir output;
    const Case cases[] = {
        {"files added",
         [] (ListEditing& t) { t.panel.addFiles (realDumps ({"rubidium_single_09_weirdlfo.syx"})); }},
        {"collection written",
         [&output] (ListEditing& t)
         {
             t.panel.startConversion();
             t.panel.answerChooser ({output.file ("Written.qvelCol")});
             // An assertion in a lambda leaves the lambda alone, so the checks after the event
             // still run.
             ASSERT_TRUE (runMessagesUntil ([&t] { return !t.panel.isConverting(); }, 120000));
             ASSERT_TRUE (statusOf (t.panel).startsWith ("Wrote "));
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.event);
        panel.removeItem (0);
        rename (0, "Renamed");
        // Leaves the removal to undo and the rename to redo, so both directions have something to
        // lose when the event comes.
        ASSERT_TRUE (panel.undoListEdit()); // one left to undo, one to redo
        c.apply (*this);

        // Taken after the event, since adding files changes the list and both events write a
        // status.
        const auto texts = entryTexts (panel);
        const auto status = statusOf (panel);
        EXPECT_FALSE (panel.undoListEdit());
        EXPECT_FALSE (panel.redoListEdit());
        EXPECT_EQ (entryTexts (panel), texts);
        EXPECT_EQ (statusOf (panel), status);
    }

    // A drop that adds nothing leaves the history as it is.
    panel.removeItem (0);
    // The path does not exist, so no row is added and the removal before it must still be
    // undoable.
    panel.addFiles ({"/no/such/file.syx"});
    EXPECT_TRUE (panel.undoListEdit());
}

TEST_F (ListEditing, NothingIsUndoneWhileAnAlertOrTheHelpPageIsShown)
{
    panel.removeItem (0);
    const auto texts = entryTexts (panel);

    // The open rename alert holds its row's index.
    panel.renameItem (10);
    ASSERT_NE (shownRenameAlert (panel), nullptr);
    // Undoing would put row 0 back and move the patches down by one, so the alert's index 10 would
    // then mean a different patch.
    EXPECT_FALSE (panel.undoListEdit());
    EXPECT_TRUE (panel.keyPressed (undoKey));
    EXPECT_EQ (entryTexts (panel), texts);
    // The alert has to be gone before the last undo below, which would otherwise be refused as
    // well.
    panel.getAlertManager()->dismissAlert (shownRenameAlert (panel));
    runPendingMessages();

    panel.setHelpVisible (true);
    EXPECT_FALSE (panel.undoListEdit());
    panel.setHelpVisible (false);

    // The refused attempts must not have used up the history: the removal from the start is still
    // there to undo.
    EXPECT_TRUE (panel.undoListEdit());
    EXPECT_EQ (entryNames (panel), names);
}

TEST_F (ListEditing, TheWindowHandsTheKeysToThePanelWhateverHasTheFocus)
{
    if (!hasDisplay())
        GTEST_SKIP() << "key presses need a window on a display";

    // The real top-level component in a window of its own, the panel inside it.
    juce::DocumentWindow window ("Undo", juce::Colours::black, 0, true);
    auto* main = new MainComponent();
    // The window takes ownership and deletes the component, so the raw pointer is not freed here.
    // The argument true sizes the window to its content.
    window.setContentOwned (main, true);
    window.setVisible (true);
    runPendingMessages();
    auto& content = main->getContent();
    content.addFiles (realDumps ({"rubidium_FACTORY1_XP.syx"}));
    auto* peer = window.getPeer();
    // The peer exists once the window is on the desktop. The key presses below go through it.
    ASSERT_NE (peer, nullptr);

    // No control has the focus: the window itself gets the keys.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();
    // Makes one edit to work with, so the count shows which keys arrived: 100 after an undo, 99
    // after a redo.
    content.removeItem (0);
    EXPECT_TRUE (peer->handleKeyPress (undoKey));
    EXPECT_EQ (content.getEntries().size(), 100);
    EXPECT_TRUE (peer->handleKeyPress (otherRedoKey));
    EXPECT_EQ (content.getEntries().size(), 99);

    // The focused list passes them on; the focused name box keeps them for its text.
    auto& list = Inspect::patchListBox (content);
    list.grabKeyboardFocus();
    // Checked only if the focus was granted, which depends on the display.
    if (list.hasKeyboardFocus (false))
    {
        EXPECT_TRUE (peer->handleKeyPress (undoKey));
        EXPECT_EQ (content.getEntries().size(), 100);
    }
    auto& editor = Inspect::collectionNameEditor (content);
    editor.grabKeyboardFocus();
    if (editor.hasKeyboardFocus (false))
    {
        // Also when the box has nothing of its own to undo or redo.
        for (const auto& key : {undoKey, redoKey, otherRedoKey})
            peer->handleKeyPress (key);
        // The removal can still be redone at this point, so a redo key that slipped past the name
        // box to the panel would leave 99 rows.
        EXPECT_EQ (content.getEntries().size(), 100);
    }
    runPendingMessages();
}
