// The Convert button and the convert flow: button state, the save chooser, the conversion thread
// and its posted result.

#include "WindowTestSupport.h"

#include "collection/CollectionReader.h"

using namespace windowtest;
using Inspect = ContentInspector;

namespace
{
/** The names in a written collection's patch metadata, in order. */
juce::StringArray collectionNames (const juce::File& file, juce::String* collectionName = nullptr)
{
    // The check is non-fatal because a fatal gtest assertion can't be used in a function that
    // returns a value. After a failed read the error is reported, and the caller compares whatever
    // names the tree yields.
    const auto read = readCollectionFile (file);
    EXPECT_TRUE (read.success) << read.error;

    juce::StringArray names;
    for (const auto& patch : read.tree)
    {
        const auto metadata = patch.getChildWithName ("metadata");
        names.add (metadata.getProperty ("name").toString());
        // Each patch overwrites the string, so the caller ends up with the last patch's value. A
        // collection without patches leaves it as it was passed in.
        if (collectionName != nullptr)
            *collectionName = metadata.getProperty ("collection").toString();
    }
    return names;
}

// Every test in this fixture gets a fresh panel and its own output directory. Tests drive the
// panel directly and answer its recorded chooser launches, so no dialog opens except in the last
// test, which builds a panel of its own.
struct ConvertFlow : public ApplicationLookAndFeelTest
{
    /** Runs the message loop until the posted completion has shown its result. */
    static bool waitForConversion (MainComponent::Content& panel)
    {
        // The converting state ends in a completion that is posted to the message loop, so the
        // loop has to run while waiting. Blocking this thread instead would keep the state from
        // ever changing.
        return runMessagesUntil ([&] { return !panel.isConverting(); }, 120000);
    }

    TempDir output; // outlives the panel, which may still be writing into it
    // Declared after the directory because members are destroyed in reverse order: the panel goes
    // first and the directory is still there while it does.
    SeamPanel panel;
};
} // namespace

TEST_F (ConvertFlow, ButtonNeedsPatchesAndANameAndStartsDisabled)
{
    auto& button = Inspect::convertButton (panel);
    auto& editor = Inspect::collectionNameEditor (panel);

    EXPECT_EQ (button.getButtonText(), "Convert");
    EXPECT_FALSE (button.isEnabled());
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId).getARGB(), 0xffffb047u);
    EXPECT_EQ (button.findColour (velkor::gui::textButton_hoverTextColourId).getARGB(), 0xffffffffu);
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId).getARGB(), 0xff000000u);
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId).getARGB(), 0xff000000u);

    struct Case
    {
        bool withPatches;
        const char* name;
        bool enabled;
    };

    // The button needs both halves: at least one patch and a name that is more than spaces. So "
    // " counts as no name, while " x " counts as one.
    const Case cases[] = {
        {false, "Untitled Collection", false},
        {true, "Untitled Collection", true},
        {true, "", false},
        {true, "   ", false},
        {true, " x ", true},
        {false, "x", false},
    };

    for (const auto& c : cases)
    {
        // All cases share one panel, so patches left from the case before must go first, or a case
        // without patches would find the button enabled.
        panel.removeAllItems();
        // Patches go in before the name is set, because adding a dump can fill in a collection
        // name by itself. The text set afterwards is then the one the button is judged by.
        if (c.withPatches)
            panel.addFiles (realDumps ({"rubidium_single_09_weirdlfo.syx"}));

        // The editor's own change notification arrives through the message loop.
        editor.setText (c.name, true);
        runPendingMessages();

        EXPECT_EQ (button.isEnabled(), c.enabled) << c.withPatches << " '" << c.name << "'";
        EXPECT_EQ (button.getButtonText(), "Convert");
    }
}

TEST_F (ConvertFlow, SaveChooserProposesTheNameOnTheDesktop)
{
    panel.addFiles (realDumps ({"rubidium_single_09_weirdlfo.syx"}));
    // Set without a change notification, so the proposed file name must come from the editor's
    // text as it stands at the click. The spaces around it are trimmed: "  My Pads " becomes "My
    // Pads.qvelCol".
    Inspect::collectionNameEditor (panel).setText ("  My Pads ", false);

    // triggerClick posts the click instead of performing it, so no chooser is launched until the
    // messages have run.
    Inspect::convertButton (panel).triggerClick();
    runPendingMessages();

    // Fatal on purpose, since the next line takes a reference to the first launch.
    ASSERT_EQ (panel.chooserLaunches.size(), 1u);
    const auto& request = panel.chooserLaunches[0].request;
    EXPECT_EQ (request.title, "Save collection");
    EXPECT_EQ (
        request.initialFileOrDirectory,
        juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getChildFile ("My Pads.qvelCol"));
    EXPECT_EQ (request.filePatterns, "*.qvelCol");
    EXPECT_EQ (request.flags, juce::FileBrowserComponent::saveMode |
                                  juce::FileBrowserComponent::canSelectFiles |
                                  juce::FileBrowserComponent::warnAboutOverwriting);

    // Cancelling the chooser changes nothing.
    panel.answerChooser ({});
    // An empty answer stands for a cancelled chooser. The status still shows the text from adding
    // the file, and the button stays enabled for another try.
    EXPECT_FALSE (panel.isConverting());
    EXPECT_EQ (statusOf (panel), "Added 1 patch(es). Total: 1");
    EXPECT_TRUE (Inspect::convertButton (panel).isEnabled());
}

TEST_F (ConvertFlow, NothingStartsWithoutPatchesOrName)
{
    // Called directly, past the disabled button: startConversion has to check for patches and a
    // name itself and return before it opens a chooser.
    panel.startConversion();
    EXPECT_TRUE (panel.chooserLaunches.empty());

    panel.addFiles (realDumps ({"rubidium_single_09_weirdlfo.syx"}));
    Inspect::collectionNameEditor (panel).setText ("  ", false);
    panel.startConversion();
    EXPECT_TRUE (panel.chooserLaunches.empty());
}

TEST_F (ConvertFlow, ConvertsRealDumpsIntoACollection)
{
    // The first dump holds 200 patches and the second holds one, which gives the 201 expected
    // below.
    panel.addFiles (realDumps ({"rubidium_XP_94.syx", "rubidium_single_09_weirdlfo.syx"}));
    Inspect::collectionNameEditor (panel).setText ("Ninety Four", false);
    const auto target = output.dir.getChildFile ("Ninety Four.qvelCol");

    // Starting only opens the chooser. The conversion thread begins once the chooser is answered
    // with a file.
    panel.startConversion();
    panel.answerChooser ({target});

    auto& button = Inspect::convertButton (panel);
    // These checks don't race with the thread, however fast it is: the state is reset by the
    // posted completion, and no messages have run since the answer.
    EXPECT_TRUE (panel.isConverting());
    EXPECT_FALSE (button.isEnabled());
    EXPECT_EQ (button.getButtonText(), "Converting...");
    EXPECT_EQ (statusOf (panel), "Converting...");

    // A second click while converting does nothing.
    panel.startConversion();
    EXPECT_EQ (panel.chooserLaunches.size(), 1u);

    ASSERT_TRUE (waitForConversion (panel));
    EXPECT_EQ (statusOf (panel), "Wrote 201 patch(es) to Ninety Four.qvelCol");
    EXPECT_TRUE (button.isEnabled());
    EXPECT_EQ (button.getButtonText(), "Convert");

    juce::String collection;
    // The file must list the patches in the panel's order. Collection name and file name are the
    // same here; the test of the list snapshot tells them apart.
    EXPECT_EQ (collectionNames (target, &collection), entryNames (panel));
    EXPECT_EQ (collection, "Ninety Four");
    EXPECT_EQ (panel.getEntries().size(), 201);
}

TEST_F (ConvertFlow, MessageLoopKeepsRunningDuringAConversion)
{
    panel.addFiles (realDumps ({"rubidium_FACTORY1_XP.syx"}));
    panel.startConversion();
    panel.answerChooser ({output.dir.getChildFile ("Factory.qvelCol")});

    // Posted after the conversion started: it runs before the result (about a second of work on
    // the conversion thread) is posted, so the panel still reads as converting.
    auto probeRan = false, convertingAtProbe = false;
    juce::MessageManager::callAsync (
        [&]
        {
            probeRan = true;
            convertingAtProbe = panel.isConverting();
        });

    ASSERT_TRUE (waitForConversion (panel));
    // The two flags separate the failures: if the probe ran but did not see the panel converting,
    // its message was delivered only after the result.
    EXPECT_TRUE (probeRan);
    EXPECT_TRUE (convertingAtProbe);
    EXPECT_EQ (statusOf (panel), "Wrote 100 patch(es) to Factory.qvelCol");
}

TEST_F (ConvertFlow, ConversionWorksOnTheListAsItWasWhenItStarted)
{
    panel.addFiles (realDumps ({"rubidium_FACTORY1_XP.syx"}));
    // Taken before the edits, because entryNames reads the panel's current list, which is empty by
    // the time the file is compared.
    const auto before = entryNames (panel);
    const auto target = output.dir.getChildFile ("Snapshot.qvelCol");

    panel.startConversion();
    panel.answerChooser ({target});

    // Editing while converting: the file being written keeps the list it started with.
    panel.removeItem (0);
    // Removing, clearing, adding and clearing again all happen before the loop runs, so the panel
    // still counts as converting throughout. The list ends up empty, which the button check at the
    // end relies on.
    panel.removeAllItems();
    panel.addFiles (realDumps ({"rubidium_single_09_weirdlfo.syx"}));
    panel.removeAllItems();
    Inspect::collectionNameEditor (panel).setText ("Other Name", false);

    ASSERT_TRUE (waitForConversion (panel));
    EXPECT_EQ (statusOf (panel), "Wrote 100 patch(es) to Snapshot.qvelCol");

    juce::String collection;
    EXPECT_EQ (collectionNames (target, &collection), before);
    // The name was filled in from the dump's file name and fixed at the start. Neither the later
    // "Other Name" nor the target's "Snapshot" may turn up here.
    EXPECT_EQ (collection, "rubidium_FACTORY1_XP");

    // The list is empty now: the button stays disabled.
    EXPECT_FALSE (Inspect::convertButton (panel).isEnabled());
    // The caption follows the conversion and the enabled state follows the list, so the button
    // reads "Convert" again although it is disabled.
    EXPECT_EQ (Inspect::convertButton (panel).getButtonText(), "Convert");
}

TEST_F (ConvertFlow, ASecondConversionAfterTheFirstWritesItsOwnFile)
{
    panel.addFiles (realDumps ({"rubidium_single_09_weirdlfo.syx"}));

    for (const auto* name : {"First.qvelCol", "Second.qvelCol"})
    {
        panel.startConversion();
        panel.answerChooser ({output.dir.getChildFile (name)});
        // The wait is needed before the next round, because startConversion does nothing while a
        // conversion is running.
        ASSERT_TRUE (waitForConversion (panel));
        EXPECT_EQ (statusOf (panel), juce::String ("Wrote 1 patch(es) to ") + name);
        EXPECT_EQ (collectionNames (output.dir.getChildFile (name)), juce::StringArray ("WEIRDLFO"));
    }

    EXPECT_EQ (panel.chooserLaunches.size(), 2u);
}

TEST_F (ConvertFlow, AFailedWriteShowsItsTextAndKeepsTheList)
{
    panel.addFiles (realDumps ({"rubidium_single_09_weirdlfo.syx"}));

    // A path below a plain file can never be created.
    const auto blocker = output.write ("blocker", juce::MemoryBlock ("x", 1));
    // The target lies two levels below the plain file, so its parent directory can't be created
    // either.
    const auto target = juce::File (blocker).getChildFile ("sub").getChildFile ("Out.qvelCol");

    panel.startConversion();
    panel.answerChooser ({target});
    ASSERT_TRUE (waitForConversion (panel));

    EXPECT_TRUE (statusOf (panel).startsWith ("Failed to write ")) << statusOf (panel);
    EXPECT_FALSE (target.exists());
    // A failure ends the converting state just as a success does. The patch is still listed, so
    // the user can convert again to another place.
    EXPECT_EQ (panel.getEntries().size(), 1);
    EXPECT_TRUE (Inspect::convertButton (panel).isEnabled());
    EXPECT_EQ (Inspect::convertButton (panel).getButtonText(), "Convert");
}

TEST_F (ConvertFlow, DestroyingThePanelWaitsForTheFileAndShowsNothing)
{
    const auto target = output.dir.getChildFile ("Closing.qvelCol");

    {
        // Held by pointer so that the test picks the moment of destruction; the fixture's own
        // panel takes no part.
        auto closing = std::make_unique<SeamPanel>();
        closing->addFiles (realDumps ({"rubidium_XP_94.syx"}));
        closing->startConversion();
        closing->answerChooser ({target});
        // Without a conversion in progress, destroying the panel would prove nothing about waiting
        // for it.
        ASSERT_TRUE (closing->isConverting());
        closing = nullptr; // joins the conversion thread
    }

    // The file is complete as soon as the panel is gone.
    EXPECT_EQ (collectionNames (target).size(), 200);

    // The completion posted meanwhile finds no panel and does nothing.
    runPendingMessages();
}

//==============================================================================
namespace
{
// Searches depth first and returns the first match, or null if there is none. An earlier child's
// whole subtree is searched before the next child, and the parent itself is not considered.
template <typename ComponentType> ComponentType* findDescendant (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<ComponentType*> (child))
            return found;

        if (auto* found = findDescendant<ComponentType> (*child))
            return found;
    }

    return nullptr;
}

// Index 0 is the frontmost modal component. Null means that no dialog is open.
juce::Component* modalDialog()
{
    auto* modal = juce::ModalComponentManager::getInstance();
    return modal->getNumModalComponents() > 0 ? modal->getModalComponent (0) : nullptr;
}
} // namespace

TEST_F (ConvertFlow, RealChoosersOpenAsDialogsAndCloseWithThePanel)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no display to open the dialogs on";
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "a native dialog would open, which no test can answer";

    // The panel without seams: its choosers are JUCE's own dialog boxes here.
    auto real = std::make_unique<MainComponent::Content>();
    // Opened asynchronously, so the messages have to run before the dialog is looked up.
    real->browseForFiles();
    runPendingMessages();

    auto* dialog = modalDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Select SysEx dumps");
    auto* browser = findDescendant<juce::FileBrowserComponent> (*dialog);
    ASSERT_NE (browser, nullptr);
    EXPECT_FALSE (browser->isSaveMode());
    EXPECT_EQ (browser->getRoot(), juce::File::getSpecialLocation (juce::File::userHomeDirectory));

    // The save chooser replaces the open one, whose dialog closes.
    real->addFiles (realDumps ({"rubidium_single_09_weirdlfo.syx"}));
    Inspect::collectionNameEditor (*real).setText ("My Pads", false);
    real->startConversion();
    runPendingMessages();

    // Dialog and browser are both looked up again, because the earlier pointers belong to the
    // dialog that has closed.
    dialog = modalDialog();
    ASSERT_NE (dialog, nullptr);
    // Exactly one modal component shows that the first dialog was replaced and not merely covered
    // by the second.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
    EXPECT_EQ (dialog->getName(), "Save collection");
    browser = findDescendant<juce::FileBrowserComponent> (*dialog);
    ASSERT_NE (browser, nullptr);
    EXPECT_TRUE (browser->isSaveMode());
    EXPECT_EQ (
        browser->getSelectedFile (0),
        juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getChildFile ("My Pads.qvelCol"));

    // Closing the window with a chooser open closes the chooser and converts nothing.
    real = nullptr;
    // Modal components are dismissed through the message loop, so it runs once more before the
    // check.
    runPendingMessages();
    EXPECT_EQ (modalDialog(), nullptr);
}
