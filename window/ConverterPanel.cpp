/*
 * Builds and lays out the converter panel, paints its frame and list rows, and turns dropped,
 * chosen or command-line paths into rows of `entries`. These three ways in meet in addCollected(),
 * which collects and scans the dumps before it changes the list, then clears old marks and undo
 * steps and reports in the status line. updateConvertButton() derives what is shown and enabled
 * from `entries`, the name and `converting`, so it has to run after a change to any of them.
 * Choosers and menus answer later, through callbacks that hold a SafePointer because the panel may
 * be gone by then.
 */
#include "window/MainComponent.h"

#include "GuiResources.h"
#include "dumps/PathNames.h"
#include "gui/AlertManager.h"
#include "gui/ColourIds.h"
#include "gui/Fonts.h"
#include "gui/GlobalLookAndFeel.h"
#include "window/DialogWindows.h"
#include "window/PanelStyle.h"
#include "window/StatusReports.h"

using namespace panelstyle;

// The order of the steps matters: updateConvertButton() and resized() both dereference
// convertButton, so it has to exist before either runs. The help page is set up after the other
// controls so that it ends up above them.
MainComponent::Content::Content()
    : closeHelpButton (2, GuiResources::CloseIcon_svg, (size_t)GuiResources::CloseIcon_svgSize,
                       juce::Colour (0xff000000), white, white, white)
{
    alertManager = std::make_shared<velkor::gui::AlertManager> (*this);
    alertManager->scale = 0.32f;

    // The alerts get the application's shared look only when the default look and feel really is a
    // GlobalLookAndFeel; with another one the cast gives null and the manager keeps what it has.
    if (auto* global =
            dynamic_cast<velkor::gui::GlobalLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        alertManager->setLookAndFeel (global);

    titleLabel.setFont (displayFont (28.0f));
    titleLabel.setColour (juce::Label::textColourId, white);
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (titleLabel);

    setUpHelpButton();

    dropHintLabel.setFont (sansFont (22.0f));
    dropHintLabel.setColour (juce::Label::textColourId, lightGrey);
    dropHintLabel.setJustificationType (juce::Justification::centred);
    // Clicks on the hint reach the panel, which opens the chooser.
    dropHintLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (dropHintLabel);

    patchListBox.setRowHeight (36);
    patchListBox.setColour (juce::ListBox::backgroundColourId, background);
    patchListBox.setColour (juce::ListBox::outlineColourId, juce::Colour (0x00000000));
    patchListBox.setMultipleSelectionEnabled (false);
    addAndMakeVisible (patchListBox);

    collectionNameLabel.setFont (sansFont (20.0f));
    collectionNameLabel.setColour (juce::Label::textColourId, white);
    addAndMakeVisible (collectionNameLabel);

    collectionNameEditor.setText (untitledCollectionName, true);
    collectionNameEditor.setFont (sansFont (15.0f));
    collectionNameEditor.setColour (juce::TextEditor::outlineColourId, lightGrey);
    collectionNameEditor.setColour (juce::TextEditor::focusedOutlineColourId, accent);
    collectionNameEditor.setColour (juce::TextEditor::backgroundColourId, background);
    collectionNameEditor.setIndents (8, 4);
    // Typing can make the name blank or usable again, which decides whether Convert is enabled.
    collectionNameEditor.onTextChange = [this] { updateConvertButton(); };
    addAndMakeVisible (collectionNameEditor);

    convertButton = std::make_unique<velkor::gui::TextButton> ("Convert");
    convertButton->setColour (juce::TextButton::buttonColourId, accent);
    convertButton->setColour (velkor::gui::textButton_hoverTextColourId, white);
    convertButton->setColour (juce::TextButton::textColourOnId, black);
    convertButton->setColour (juce::TextButton::textColourOffId, black);
    convertButton->onClick = [this] { startConversion(); };
    addAndMakeVisible (*convertButton);

    statusLabel.setFont (sansFont (12.0f));
    statusLabel.setColour (juce::Label::textColourId, white);
    statusLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (statusLabel);

    setUpHelpPage();

    // Brings the controls in line with the empty list: hint shown, list hidden, Convert disabled.
    updateConvertButton();

    // Calls resized() at once, so every control placed there must have been created by now.
    setSize (MainComponent::designWidth, MainComponent::designHeight);
    setOpaque (true);
}

// The order of the steps is part of the contract. The thread has to be joined before the members
// go: the writer reports to `progress`, and destroying a std::thread that is still joinable ends
// the program.
MainComponent::Content::~Content()
{
    // Alerts go first, while the controls their callbacks refer to still exist.
    alertManager = nullptr;

    // windowListenedTo is a SafePointer, so it is null when the window was deleted first.
    // Otherwise the window would keep a pointer to windowKeys, which this panel owns.
    if (windowListenedTo != nullptr)
        windowListenedTo->removeKeyListener (windowKeys.get());

    // The close button is destroyed after iconLookAndFeel, so it must stop referring to it now.
    closeHelpButton.setLookAndFeel (nullptr);

    // Quitting during a conversion waits here until the file has been written.
    if (conversionThread.joinable())
        conversionThread.join();

    fileChooser = nullptr;
}

//==============================================================================
void MainComponent::Content::setStatus (const juce::String& text)
{
    // Replaces the whole text. showProgress() compares the label with progressStatus to see
    // whether another report was set in between, so progress texts have to be stored there as
    // well.
    statusLabel.setText (text, juce::dontSendNotification);
}

bool MainComponent::Content::isAlertShown() const
{
    // The manager is null once the destructor has released it, and a repaint or key may still ask.
    return alertManager != nullptr && !alertManager->getAlerts().isEmpty();
}

// Call this after a change to the list, the name or `converting`. The hint and the list are shown
// in turn, never together. A name of spaces only counts as blank, since it is trimmed here just as
// startConversion() trims it.
void MainComponent::Content::updateConvertButton()
{
    const auto hasEntries = !entries.isEmpty();
    dropHintLabel.setVisible (!hasEntries);
    patchListBox.setVisible (hasEntries);

    const auto isBusy = converting.load();
    const auto nameGiven = collectionNameEditor.getText().trim().isNotEmpty();
    convertButton->setEnabled (!isBusy && hasEntries && nameGiven);
    convertButton->setButtonText (isBusy ? "Converting..." : "Convert");
}

// The outline frames the list with a small margin. At 442 x 520, b is 480, then 436 after the 44
// for the title, which gives the rectangle 20, 64, 402 x 276; resized() puts the list at y 72 to
// 338, inside 64 to 340. The height stays at 180 while b lies between 180 and 340, and below that
// it shrinks with b. Change these numbers together with those in resized().
juce::Rectangle<int> MainComponent::Content::getDropArea() const
{
    auto b = juce::jmax (0, getHeight() - 40);
    const auto top = juce::jmin (b, 44);
    b -= top;
    const auto height = juce::jmin (b, b <= 340 ? 180 : b - 160);
    return {20, 20 + top, juce::jmax (0, getWidth() - 40), height};
}

//==============================================================================
void MainComponent::Content::paint (juce::Graphics& g)
{
    g.fillAll (background);

    // The same 88 pixel band as in resized(), which places the Convert button and the status line
    // in it.
    const auto band = juce::jmin (getHeight(), 88);
    g.setColour (bandColour);
    g.fillRect (0, getHeight() - band, getWidth(), band);
}

// Drawn after the children so that the list cannot cover the outline. For the same reason it would
// show through the help page or an alert, so it is left out while either is up.
void MainComponent::Content::paintOverChildren (juce::Graphics& g)
{
    if (isHelpVisible() || isAlertShown())
        return;

    const auto area = getDropArea().toFloat();
    g.setColour (dragOver ? accent : white);
    g.drawRect (juce::Rectangle<float> (area.getX() + 0.5f, area.getY() + 0.5f,
                                        juce::jmax (0.0f, area.getWidth() - 1.0f),
                                        juce::jmax (0.0f, area.getHeight() - 1.0f)),
                dragOver ? 2.0f : 1.0f);
}

// Hands out the height from top to bottom: `r` is what remains, and each part takes at most that,
// so a small panel squeezes the lower parts to nothing instead of giving them negative sizes. At
// 442 x 520 the list area gets y 60 to 350, the name label y 366 and the editor y 388 to 416.
void MainComponent::Content::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto w = juce::jmax (0, W - 40);
    const auto h = juce::jmax (0, H - 40);

    // Both buttons have the same bounds. The close button is a child of the help page, which
    // starts at 0, 0, so it appears exactly where the "?" was clicked.
    helpButton.setBounds (W - 40, 12, 28, 28);
    closeHelpButton.setBounds (W - 40, 12, 28, 28);

    const auto t = juce::jmin (h, 28);
    titleLabel.setBounds (20, 20, w - juce::jmin (w, 28), t);

    auto r = h - t;
    auto gap = juce::jmin (r, 12);
    r -= gap;
    const auto y0 = 20 + t + gap;

    // Leaves 150 for the name controls and the band, but keeps at least 180 for the list as long
    // as there is that much: r = 440 gives 290, r = 300 gives 180, r = 100 gives 100.
    const auto listHeight = juce::jmin (r, juce::jmax (180, r - 150));
    patchListBox.setBounds (20, y0 + 12, w, juce::jmax (0, listHeight - 24));
    dropHintLabel.setBounds (20, y0, w, listHeight);

    r -= listHeight;
    gap = juce::jmin (r, 16);
    r -= gap;
    const auto y1 = y0 + listHeight + gap;

    const auto n = juce::jmin (r, 16);
    collectionNameLabel.setBounds (20, y1, w, n);
    r -= n;

    gap = juce::jmin (r, 6);
    r -= gap;
    const auto y2 = y1 + n + gap;
    collectionNameEditor.setBounds (20, y2, w, juce::jmin (r, 28));

    // Measured from the bottom edge, independent of `r`. At a height of 520 the band starts at
    // 432, the button is centred at 465 (447 to 483) and the status line takes 500 to 518.
    const auto band = juce::jmin (H, 88);
    const auto s = juce::jmin (band, 22);
    statusLabel.setBounds (20, H - band + (band - s) + 2, juce::jmax (0, W - 40), juce::jmax (0, s - 4));

    convertButton->setSize (148, 36);
    convertButton->setCentrePosition (W / 2, H - band + (band - s) / 2);

    helpPanel.setBounds (0, 0, W, H);
    layOutHelpPage();
}

// Only an empty list makes the drop area a button; once there are patches, clicks belong to the
// rows.
void MainComponent::Content::mouseDown (const juce::MouseEvent& e)
{
    if (entries.isEmpty() && !isHelpVisible() && getDropArea().contains (e.x, e.y))
        browseForFiles();
}

//==============================================================================
namespace
{
/** Whether a dropped item names a file of this machine: only a full path does. JUCE hands on a
    dropped link's text after "file://" (a relative "file://x.syx" arrives as "x.syx") and any
    other link as it is, and a relative path would otherwise be taken from the working directory.
*/
bool isLocalPath (const juce::String& item)
{
    return juce::File::isAbsolutePath (item);
}
} // namespace

// One usable item is enough to accept the whole drag; filesDropped() sorts out the rest.
// isLocalPath() is asked first, so that a juce::File is never made from a relative path. The
// content of a folder is not looked at here: one without dumps is accepted and then reported by
// addCollected(). addGivenFiles() uses the same test for its arguments.
bool MainComponent::Content::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (isLocalPath (path) && (isDumpFile (path) || juce::File (path).isDirectory()))
            return true;

    return false;
}

void MainComponent::Content::fileDragEnter (const juce::StringArray&, int, int)
{
    dragOver = true;
    repaint();
}

void MainComponent::Content::fileDragExit (const juce::StringArray&)
{
    dragOver = false;
    repaint();
}

void MainComponent::Content::filesDropped (const juce::StringArray& files, int, int)
{
    // The hover state ends here, as fileDragExit() ends it for a drag that leaves.
    dragOver = false;
    juce::StringArray local, notLocal;
    for (const auto& path : files)
        (isLocalPath (path) ? local : notLocal).add (path);
    // addFiles() must come first: it sets the status line in every case, and the note about the
    // other items is added to the text it left there.
    addFiles (local);
    setStatus (statusreport::withNote (statusLabel.getText(), statusreport::notLocalFiles (notLocal)));
    repaint();
}

// Full paths are shortened to their file names, other items are shown as they came. With no items
// at all the present status stays.
void MainComponent::Content::dropNotTaken (const juce::StringArray& items)
{
    juce::StringArray local, notLocal;
    for (const auto& item : items)
        isLocalPath (item) ? local.add (juce::File (item).getFileName()) : notLocal.add (item);
    if (local.isEmpty() && notLocal.isEmpty())
        return;
    setStatus (
        statusreport::withNote (statusreport::notDumps (local), statusreport::notLocalFiles (notLocal)));
}

//==============================================================================
int MainComponent::Content::getNumRows()
{
    return entries.size();
}

void MainComponent::Content::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height,
                                               bool rowIsSelected)
{
    // The list box can ask for rows past the end, for which getReference() has no entry to return.
    if (!juce::isPositiveAndBelow (rowNumber, entries.size()))
        return;

    const auto& entry = entries.getReference (rowNumber);

    if (rowIsSelected)
    {
        g.setColour (selectedRowColour);
        g.fillRect (0, 0, width, height);
    }

    g.setColour (white);
    g.setFont (sansFont (14.0f));
    // Text starts at 12 and is width - 48 wide, which leaves the last 36 pixels of the row to the
    // three dots.
    g.drawText (entry.name, 12, 2, width - 48, height / 2, juce::Justification::centredLeft, true);

    // An entry the last collection was written without says why in place of its description.
    const auto leftOutReason = getLeftOutReason (rowNumber);
    // Whatever is not matrixTwelve reads "Xpander" and whatever is not multi reads "Single", so a
    // value added to either enum would take one of these names without notice.
    const juce::String description =
        leftOutReason.isNotEmpty()
            ? "Left out: " + leftOutReason
            : juce::String (entry.model == SynthModel::matrixTwelve ? "Matrix-12 " : "Xpander ") +
                  (entry.kind == PatchKind::multi ? "Multi" : "Single");
    g.setColour (leftOutReason.isNotEmpty() ? accent : grey);
    g.setFont (sansFont (11.0f));
    g.drawText (description, 12, height / 2 - 1, width - 48, height / 2, juce::Justification::centredLeft,
                true);

    // The three-dot marker that opens the row's menu.
    g.setColour (lightGrey);
    // The dots are centred 28, 22 and 16 pixels from the right edge, within the 40 pixel strip
    // that listBoxItemClicked() tests.
    for (int i = -1; i <= 1; ++i)
        g.fillEllipse ((float)(width - 22 + 6 * i) - 1.5f, (float)height * 0.5f - 1.5f, 3.0f, 3.0f);
}

juce::String MainComponent::Content::getTooltipForRow (int row)
{
    if (!juce::isPositiveAndBelow (row, entries.size()))
        return {};
    const auto& entry = entries.getReference (row);
    return entry.sourceFile.givenName() + ", program " + juce::String (entry.program);
}

void MainComponent::Content::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    // A right click opens the menu anywhere on the row, a left click only on the marker strip: x
    // above 362 for a list 402 wide.
    const auto onMarker = e.mods.isLeftButtonDown() && e.x > patchListBox.getWidth() - 40;

    if (e.mods.isRightButtonDown() || onMarker)
        showItemMenu (row);
}

//==============================================================================
void MainComponent::Content::addFiles (const juce::StringArray& paths)
{
    addCollected (nativePathsOf (paths));
}

// Works in the caller's thread and returns when the scan is done. The list, its marks and its
// history stay untouched unless at least one patch was found; each way out sets the status line,
// which filesDropped() and addGivenFiles() rely on when they add their notes.
void MainComponent::Content::addCollected (const std::vector<std::filesystem::path>& paths)
{
    juce::StringArray unreadFolders;
    const auto files = collectSyxFiles (paths, false, &unreadFolders);
    if (files.empty())
    {
        // Unreadable folders take precedence over the subfolder count, because they may be the
        // reason that nothing was found.
        if (!unreadFolders.isEmpty())
        {
            setStatus (statusreport::added (0, entries.size(), 0, unreadFolders));
            return;
        }
        // A folder of folders is read one level deep: say what was passed over.
        int subfolders = 0;
        for (const auto& path : paths)
            subfolders += countSubfolders (path);
        setStatus (statusreport::noDumpFiles (subfolders));
        return;
    }

    // Folders and files that could not be read and damaged messages are named in the status line,
    // whether or not other files gave patches.
    auto problems = unreadFolders;
    int damaged = 0;
    const auto found = scanSyxFiles (files, &problems, &damaged);
    if (found.isEmpty())
    {
        setStatus (statusreport::added (0, entries.size(), damaged, problems));
        return;
    }

    // Has to be read before the append, since afterwards the list is never empty.
    const auto wasEmpty = entries.isEmpty();
    entries.addArray (found);
    // Also tells a running conversion that its row indexes are out of date. If it started at
    // listVersion 4 and this makes it 5, conversionFinished() receives 4 and marks no rows.
    listChanged();
    // Edits made before the files were added are no longer undone.
    startListHistory();

    // Makes the list box ask for the new row count; the repaint also redraws rows that were
    // already there and may have lost their marks.
    patchListBox.updateContent();
    patchListBox.repaint();

    // The first patches name the collection after the first file, unless the user named it.
    if (wasEmpty && collectionNameEditor.getText() == untitledCollectionName)
        collectionNameEditor.setText (fileStem (files[0].ownFileName()), true);

    setStatus (statusreport::added (found.size(), entries.size(), damaged, problems));
    updateConvertButton();
}

void MainComponent::Content::addGivenFiles (const std::vector<std::filesystem::path>& arguments)
{
    // A start without arguments leaves the status line alone.
    if (arguments.empty())
        return;

    std::vector<std::filesystem::path> paths;
    juce::StringArray notDumps;
    for (const auto& argument : arguments)
    {
        // An empty argument would otherwise name the working directory.
        if (argument.empty())
        {
            notDumps.add ("\"\"");
            continue;
        }

        // As given, so that the status line names them so: the program never changes its working
        // directory, from which a relative path is opened.
        paths.push_back (argument);
        // What a drop of it would take (a drop's paths are absolute).
        std::error_code error;
        // isInterestedInFileDrag() takes full paths only, so "bank.syx" given in /home/me is
        // tested as /home/me/bank.syx. The error_code overload reports failure without throwing;
        // the argument is then tested as given, and a relative one ends up among notDumps.
        const auto full = std::filesystem::absolute (argument, error);
        if (!isInterestedInFileDrag (juce::StringArray (pathText (error ? argument : full))))
            notDumps.add (pathText (argument));
    }

    // Arguments named in notDumps are passed on too, except empty ones. The call is made even if
    // `paths` is empty, so that the status read in the next step belongs to this call.
    addCollected (paths);
    setStatus (statusreport::withNote (statusLabel.getText(), statusreport::notDumps (notDumps)));
}

void MainComponent::Content::browseForFiles()
{
    ChooserRequest request;
    request.title = "Select SysEx dumps";
    request.initialFileOrDirectory = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    request.filePatterns = "*.syx;*.mid;*.smf;*.zip";
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles |
                    juce::FileBrowserComponent::canSelectDirectories |
                    juce::FileBrowserComponent::canSelectMultipleItems;

    launchChooser (
        request,
        [safeThis = juce::Component::SafePointer<Content> (this)] (const juce::Array<juce::File>& results)
        {
            if (safeThis != nullptr)
                safeThis->filesChosen (results);
        });
}

void MainComponent::Content::filesChosen (const juce::Array<juce::File>& results)
{
    // A cancelled chooser changes nothing, not even the status line.
    if (results.isEmpty())
        return;

    juce::StringArray paths;
    for (const auto& file : results)
        paths.add (file.getFullPathName());

    addFiles (paths);
}

// The chooser is kept in a member because it has to live until the user answers, long after this
// returns. `request` is used only before the return, so a caller may pass a local one.
void MainComponent::Content::launchChooser (const ChooserRequest& request, ChooserCompletion completion)
{
    fileChooser = std::make_unique<juce::FileChooser> (request.title, request.initialFileOrDirectory,
                                                       request.filePatterns);

    // The chooser's own window is gone by the time the completion runs.
    fileChooser->launchAsync (request.flags,
                              [safeThis = juce::Component::SafePointer<Content> (this),
                               completion = std::move (completion)] (const juce::FileChooser& chooser)
                              {
                                  // Only the repaint depends on the panel. The completion is
                                  // called even when the panel is gone, so each completion has to
                                  // check a SafePointer of its own before it touches the panel.
                                  if (safeThis != nullptr)
                                      repaintAfterDialog (*safeThis);

                                  completion (chooser.getResults());
                              });
}

void MainComponent::Content::launchMenu (juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                                         std::function<void (int)> completion)
{
    // JUCE deletes the menu's window before it calls the completion.
    menu.showMenuAsync (options,
                        [safeThis = juce::Component::SafePointer<Content> (this),
                         completion = std::move (completion)] (int result)
                        {
                            // As in launchChooser(): repaint first, then the completion, which
                            // must itself cope with a deleted panel.
                            if (safeThis != nullptr)
                                repaintAfterDialog (*safeThis);

                            completion (result);
                        });
}
