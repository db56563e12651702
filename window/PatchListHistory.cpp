#include "window/MainComponent.h"

#include "window/StatusReports.h"

/** One remove, Remove All or rename of the patch list, as a step that can be undone and done again.
    Undoing puts back the list exactly as it was before the step, so the rows' left-out marks of
    that list come back with it, unless a result has been shown since they were taken.
*/
class MainComponent::Content::ListEdit : public juce::UndoableAction
{
public:
    using Kind = ListEditKind;

    ListEdit (Content& panelToEdit, Kind kindOfEdit, int rowToEdit, const juce::String& name)
        : panel (panelToEdit), kind (kindOfEdit), row (rowToEdit), newName (name),
          units (10 + (kindOfEdit == Kind::removeAll ? panelToEdit.entries.size() : 1))
    {
    }

    bool perform() override
    {
        auto& entries = panel.entries;
        if (kind == Kind::removeAll ? entries.isEmpty() : !juce::isPositiveAndBelow (row, entries.size()))
            return false;

        marks = panel.leftOutReasons;
        marksOfResult = panel.resultsShown;

        switch (kind)
        {
        case Kind::remove:
            removed = {entries.getReference (row)};
            entries.remove (row);
            break;
        case Kind::removeAll:
            removed.swapWith (entries);
            break;
        case Kind::rename:
            oldName = entries.getReference (row).name;
            entries.getReference (row).name = newName;
            break;
        }

        listEdited();
        // Done again: the renamed row is shown (a removed one is gone).
        if (done && kind == Kind::rename)
            panel.patchListBox.selectRow (row);
        done = true;
        return true;
    }

    bool undo() override
    {
        auto& entries = panel.entries;
        switch (kind)
        {
        case Kind::remove:
            if (removed.size() != 1 || !juce::isPositiveAndNotGreaterThan (row, entries.size()))
                return false;
            entries.insert (row, removed.getReference (0));
            break;
        case Kind::removeAll:
            if (!entries.isEmpty())
                return false;
            entries.swapWith (removed);
            break;
        case Kind::rename:
            if (!juce::isPositiveAndBelow (row, entries.size()))
                return false;
            entries.getReference (row).name = oldName;
            break;
        }
        removed.clear();

        listEdited();
        if (marksOfResult == panel.resultsShown)
            panel.leftOutReasons = marks;
        // The row put back or named back is shown, selected.
        if (kind != Kind::removeAll)
            panel.patchListBox.selectRow (row);
        return true;
    }

    // The same for the step's whole life, as the history's bookkeeping needs: about the entries
    // it may hold.
    int getSizeInUnits() override { return units; }

private:
    void listEdited()
    {
        panel.listChanged();
        panel.patchListBox.updateContent();
        panel.updateConvertButton();
        panel.patchListBox.repaint();
    }

    Content& panel; // owns the history that owns this step
    const Kind kind;
    const int row;
    const juce::String newName;
    const int units;
    juce::String oldName;
    juce::Array<PatchEntry> removed; // while done: the entries taken off the list
    std::map<int, juce::String> marks;
    int marksOfResult = 0;
    bool done = false; // performed at least once
};

/** Hands the undo and redo keys that reach the window to the panel, when no control of the panel
    has the focus (after a menu or an alert has closed, or before anything was clicked).
*/
class MainComponent::Content::WindowKeys : public juce::KeyListener
{
public:
    explicit WindowKeys (Content& panelToUse) : panel (panelToUse) {}

    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        // Keys pressed within the panel have passed it on their way up already.
        return !panel.hasKeyboardFocus (true) && panel.keyPressed (key);
    }

private:
    Content& panel;
};

//==============================================================================
juce::String MainComponent::Content::commandText (ListEditKind kind)
{
    return kind == ListEditKind::remove      ? "Remove"
           : kind == ListEditKind::removeAll ? "Remove All"
                                             : "Rename";
}

bool MainComponent::Content::editList (ListEditKind kind, int row, const juce::String& newName)
{
    listHistory.beginNewTransaction (commandText (kind));
    return listHistory.perform (new ListEdit (*this, kind, row, newName));
}

void MainComponent::Content::startListHistory()
{
    listHistory.clearUndoHistory();
}

bool MainComponent::Content::stepListHistory (bool back)
{
    // An open rename alert holds a row index, and the help page hides the list.
    if (isAlertShown() || isHelpVisible() || !(back ? listHistory.canUndo() : listHistory.canRedo()))
        return false;

    const auto commandName = back ? listHistory.getUndoDescription() : listHistory.getRedoDescription();
    if (!(back ? listHistory.undo() : listHistory.redo()))
        return false;

    setStatus ((back ? statusreport::undone : statusreport::redone) (commandName, entries.size()));
    return true;
}

bool MainComponent::Content::undoListEdit()
{
    return stepListHistory (true);
}

bool MainComponent::Content::redoListEdit()
{
    return stepListHistory (false);
}

bool MainComponent::Content::keyPressed (const juce::KeyPress& key)
{
    // A text box takes the keys for its own text, and passes them on when it has nothing to undo;
    // the list's edits are not undone from within it.
    if (dynamic_cast<juce::TextEditor*> (getCurrentlyFocusedComponent()) != nullptr)
        return false;

    const auto command = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    if (key == juce::KeyPress ('z', command, 0))
    {
        undoListEdit();
        return true;
    }
    if (key == juce::KeyPress ('z', command | shift, 0) || key == juce::KeyPress ('y', command, 0))
    {
        redoListEdit();
        return true;
    }
    return false;
}

void MainComponent::Content::parentHierarchyChanged()
{
    // Keys reach the window itself while no control has the focus; a panel that is the window
    // gets them as its own.
    auto* window = getTopLevelComponent() == this ? nullptr : getTopLevelComponent();
    if (window == windowListenedTo.getComponent())
        return;

    if (windowListenedTo != nullptr)
        windowListenedTo->removeKeyListener (windowKeys.get());
    if (windowKeys == nullptr)
        windowKeys = std::make_unique<WindowKeys> (*this);
    windowListenedTo = window;
    if (window != nullptr)
        window->addKeyListener (windowKeys.get());
}
