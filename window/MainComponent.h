#pragma once

#include "collection/CollectionWriter.h"
#include "collection/PatchScanner.h"
#include "gui/IconButton.h"
#include "gui/PluginLookAndFeel.h"
#include "gui/TextButton.h"
#include "window/ConversionProgress.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace velkor::gui
{
class AlertManager;
}

/**
    The window's content: the converter panel laid out at the 442 x 520 design size and scaled as a
    whole, by a component transform, to whatever size the window has.

    The panel (Content) is declared here, inside the class that owns it, and implemented in the
    window module's sources: ConverterPanel.cpp (frame, drop target, patch list), ConvertFlow.cpp,
    HelpPage.cpp, PatchListEditing.cpp (row menu, rename, remove) and PatchListHistory.cpp (undo
    and redo of those edits).
*/
class MainComponent : public juce::Component
{
public:
    /** The size the panel is laid out for, and its width / height ratio. */
    static constexpr int designWidth = 442;
    static constexpr int designHeight = 520;
    static constexpr double designAspectRatio = 0.85;

    /**
        The converter panel: title, patch list (or a drop hint while it is empty), collection name,
        Convert button, status line and the help page.

        Dropped or chosen .syx files are scanned on the message thread and their patches appended
        to the list. A conversion runs on a thread of its own with a copy of the list, and posts
        its result back through a weak reference, so a panel deleted meanwhile is never touched;
        the destructor waits for a running conversion to finish writing.
    */
    class Content : public juce::Component, public juce::FileDragAndDropTarget, public juce::ListBoxModel
    {
    public:
        /** The round "?" button in the top-right corner that opens the help page. */
        class HelpIconButton : public juce::Button
        {
        public:
            HelpIconButton();

            /** Draws a circle with a "?": white, accent under the mouse, light grey while held. */
            void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted,
                              bool shouldDrawButtonAsDown) override;

        private:
            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpIconButton)
        };

        /** The help page's background; it covers the whole panel and swallows its clicks. */
        class HelpPanel : public juce::Component
        {
        public:
            HelpPanel() = default;

            void paint (juce::Graphics&) override;

        private:
            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpPanel)
        };

        /** What writes a collection: buildCollection's signature. */
        using CollectionWriterFunction = std::function<CollectionResult (
            juce::Array<PatchEntry>, juce::String, juce::File, const CollectionOptions&)>;

        /** The row menu's commands (PopupMenu item ids). */
        enum MenuCommand
        {
            renameCommand = 1,
            removeCommand = 2,
            removeAllCommand = 3
        };

        Content();

        /** Closes open alerts, waits for a running conversion to finish writing, then deletes the
            controls.
        */
        ~Content() override;

        //==============================================================================
        /** The list in the order the patches were added. */
        const juce::Array<PatchEntry>& getEntries() const noexcept { return entries; }

        /** Collects the .syx files among `paths` (files or folders), scans them and appends their
            patches, reporting the outcome in the status line. The first patches added while the
            name still reads "Untitled Collection" name the collection after the first file.
        */
        void addFiles (const juce::StringArray& paths);

        /** Adds the dumps, folders and archives given on the program's command line as a drop of
            them does (addFiles); a relative path is taken from the working directory. Arguments
            that name no dump or folder are named, as given, in the status line after the
            drop's report.
        */
        void addGivenFiles (const std::vector<std::filesystem::path>& arguments);

        /** Reports a drop onto the window that the panel did not take (isInterestedInFileDrag was
            false, or a text was dropped): `items` are the dropped paths or the text's lines. A
            full path is named as no dump or folder, anything else as no local file; the list is
            left as it is.
        */
        void dropNotTaken (const juce::StringArray& items);

        /** Opens the file chooser for .syx files and folders. */
        void browseForFiles();

        /** What the open chooser does with its results: adds them, or nothing when there are
            none (the chooser was cancelled).
        */
        void filesChosen (const juce::Array<juce::File>& results);

        /** The Convert button's action: asks where to save the collection. Does nothing while a
            conversion runs, with an empty list or a blank name.
        */
        void startConversion();

        /** What the save chooser does with the chosen file: nothing for an empty File (cancelled)
            or while a conversion runs (a second call of the completion); otherwise starts
            converting a copy of the list into it under collectionName. The status line shows the
            progress until the result replaces it.
        */
        void saveFileChosen (const juce::File& file, const juce::String& collectionName);

        /** Why the entry of a row was left out of the collection last written, or an empty string
            when it was not. Rows are marked after a write that left entries out, until the list
            changes (patches added, removed, renamed or cleared).
        */
        juce::String getLeftOutReason (int row) const;

        /** True from the start of a conversion until its result has been shown. */
        bool isConverting() const noexcept { return converting.load(); }

        /** The file the save chooser proposes: name + ".qvelCol" on the desktop. */
        static juce::File defaultCollectionFile (const juce::String& collectionName);

        /** Refreshes what depends on the list, the name and the conversion state: drop hint or
            list, and the Convert button's state and text.
        */
        void updateConvertButton();

        /** Shows or hides the help page. */
        void setHelpVisible (bool show);
        bool isHelpVisible() const noexcept { return helpPanel.isVisible(); }

        /** Opens the menu of a row next to its three-dot marker; nothing for a row past the end. */
        void showItemMenu (int row);

        /** Runs the menu command chosen for a row; 0 (menu dismissed) does nothing. */
        void menuItemChosen (int row, int menuResult);

        /** Opens the rename alert for a row, showing its name fully selected. */
        void renameItem (int row);

        /** Removes one entry and reports how many remain. */
        void removeItem (int row);

        /** Empties the list; does nothing (not even report) when it is empty already. */
        void removeAllItems();

        /** Undoes the last remove, Remove All or rename not undone yet, and says so in the status
            line ("Undone: Remove. Total: 5"). The history starts again when patches are added and
            when a collection has been written. False, with nothing changed, when there is nothing
            to undo or while an alert or the help page is shown.
        */
        bool undoListEdit();

        /** Does again the edit undone last ("Redone: Remove All. List cleared."); false as
            undoListEdit.
        */
        bool redoListEdit();

        /** The rectangle, in panel coordinates, that shows the drop outline and opens the chooser
            when clicked while the list is empty.
        */
        juce::Rectangle<int> getDropArea() const;

        /** The panel's alert manager (null only while the panel is being destroyed). */
        velkor::gui::AlertManager* getAlertManager() const noexcept { return alertManager.get(); }

        //==============================================================================
        /** @internal */
        void paint (juce::Graphics&) override;
        /** @internal */
        void paintOverChildren (juce::Graphics&) override;
        /** @internal */
        void resized() override;
        /** @internal */
        void mouseDown (const juce::MouseEvent&) override;
        /** Ctrl+Z (Cmd+Z on macOS) undoes a list edit, Ctrl+Shift+Z and Ctrl+Y redo it. The window
            passes them on when no control of the panel has the keyboard focus; a focused text
            box keeps them for its own text.
        */
        bool keyPressed (const juce::KeyPress&) override;
        /** @internal */
        void parentHierarchyChanged() override;

        /** @internal */
        bool isInterestedInFileDrag (const juce::StringArray& files) override;
        /** @internal */
        void fileDragEnter (const juce::StringArray& files, int x, int y) override;
        /** @internal */
        void fileDragExit (const juce::StringArray& files) override;
        /** @internal */
        void filesDropped (const juce::StringArray& files, int x, int y) override;

        /** @internal */
        int getNumRows() override;
        /** @internal */
        void paintListBoxItem (int rowNumber, juce::Graphics&, int width, int height,
                               bool rowIsSelected) override;
        /** @internal */
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;

        /** The row's dump, by its path as it was dropped, chosen or found in a folder given, and
            its program, so that copies of one dump in two folders can be told apart:
            "/home/me/dumps/a/Bank.zip/Xpander/Strings.syx, program 12" (control characters
            escaped, shownText). Empty for a row that does not exist.
        */
        juce::String getTooltipForRow (int row) override;

    protected:
        /** What a file chooser is opened with. */
        struct ChooserRequest
        {
            juce::String title;
            juce::File initialFileOrDirectory;
            juce::String filePatterns;
            int flags = 0; ///< juce::FileBrowserComponent::FileChooserFlags
        };

        /** Receives the chosen files; an empty list when the chooser was cancelled. */
        using ChooserCompletion = std::function<void (const juce::Array<juce::File>& results)>;

        /** Creates the chooser of `request` (replacing and deleting the one launched before) and
            launches it asynchronously; `completion` gets its results. The window tests replace
            this, so that no dialog opens, and call the completion themselves.
        */
        virtual void launchChooser (const ChooserRequest& request, ChooserCompletion completion);

        /** Shows a pop-up menu asynchronously. The window tests replace this to look at the menu
            and its placement without opening it.
        */
        virtual void launchMenu (juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                                 std::function<void (int)> completion);

        /** The writer a conversion runs on its thread: buildCollection. Asked on the message
            thread when a conversion starts; the window tests replace it to report progress, hold
            the thread or throw.
        */
        virtual CollectionWriterFunction collectionWriter();

        /** Starts conversionThread running `work`. Throws std::system_error when the system
            cannot start a thread (the window tests replace it to make it throw).
        */
        virtual void startConversionThread (std::function<void()> work);

    private:
        friend struct ContentInspector; // the window tests look at the controls directly

        class ListEdit;
        class WindowKeys;

        void setStatus (const juce::String& text);
        /** The list edits that can be undone. */
        enum class ListEditKind
        {
            remove,
            removeAll,
            rename
        };
        /** The row menu's text for `kind`, by which the status line names the step undone or
            redone: "Remove", "Remove All" or "Rename".
        */
        static juce::String commandText (ListEditKind kind);
        /** Makes a remove of `row`, a Remove All or a rename of `row` to `newName`, as one step of
            the list's history; false, with nothing changed, when the row or list is not there.
        */
        bool editList (ListEditKind kind, int row = 0, const juce::String& newName = {});
        /** Drops the list's edit history: the list has been written or added to. */
        void startListHistory();
        /** undoListEdit (`back`) or redoListEdit. */
        bool stepListHistory (bool back);
        /** Collects and scans the dumps of `paths` and appends their patches (addFiles,
            addGivenFiles).
        */
        void addCollected (const std::vector<std::filesystem::path>& paths);
        void showProgress (int done, int total);
        void conversionFinished (const CollectionResult& result, int listVersionAtStart);
        void listChanged();
        void setUpHelpButton();
        void setUpHelpPage();
        void layOutHelpPage();
        bool isAlertShown() const;

        juce::Array<PatchEntry> entries;
        juce::Label titleLabel{{}, "SysEx Files"};
        HelpIconButton helpButton;
        juce::ListBox patchListBox{"patches", this};
        juce::Label dropHintLabel{{}, "Drop .syx, .mid or .zip files here"};
        juce::Label collectionNameLabel{{}, "Collection Name"};
        juce::TextEditor collectionNameEditor;
        std::unique_ptr<velkor::gui::TextButton> convertButton;
        juce::Label statusLabel;
        HelpPanel helpPanel;
        juce::Label helpTitleLabel{{}, "Help"};
        juce::Label helpTextLabel;
        juce::Label importTitleLabel{{}, "Importing into Velkor Quorvell"};
        juce::Label importTextLabel;
        velkor::upb::IconButton closeHelpButton;
        velkor::upb::LookAndFeel iconLookAndFeel;
        bool dragOver = false;
        std::atomic<bool> converting{false};
        std::thread conversionThread;
        // Fed by the writer's threads, shown by a timer on the message thread.
        ConversionProgress progress{[this] (int done, int total) { showProgress (done, total); }};
        // The last progress text shown; a status set meanwhile (a drop, a removal) is not
        // overwritten by the next refresh. Message thread only.
        juce::String progressStatus;
        // Counts the changes of `entries`, so that a result can tell whether its entry indexes
        // still name the same rows. Message thread only.
        int listVersion = 0;
        // Row -> why its entry was left out of the last collection written. Message thread only.
        std::map<int, juce::String> leftOutReasons;
        // Counts the results shown, which set leftOutReasons: an undo brings back the marks an
        // edit took away only while they are still those of the last result. Message thread only.
        int resultsShown = 0;
        // The removes, Remove Alls and renames since the list was last written or added to; its
        // actions refer to this panel. Message thread only.
        juce::UndoManager listHistory;
        // Hands the undo and redo keys that reach the window to this panel.
        std::unique_ptr<juce::KeyListener> windowKeys;
        juce::Component::SafePointer<juce::Component> windowListenedTo;
        std::unique_ptr<juce::FileChooser> fileChooser;
        std::shared_ptr<velkor::gui::AlertManager> alertManager;
        // Shows the tooltips of the rows and of the help page's close button: a child on top of
        // the others (a tooltip window of its own on the desktop stayed after the pointer left).
        juce::TooltipWindow tooltipWindow{this, 600};

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
    };

    /** Creates the panel at the design size. */
    MainComponent();
    ~MainComponent() override;

    /** The converter panel. */
    Content& getContent() noexcept { return content; }

    /** @internal */
    void paint (juce::Graphics&) override;
    /** @internal */
    void resized() override;

private:
    Content content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
