// The application shell: the top-level component that scales the panel, the main window and the
// application object.

#include "WindowTestSupport.h"

#include "app/QuorvellSysexConverterApplication.h"
#include "collection/CollectionReader.h"

using namespace windowtest;

namespace
{
using ApplicationShell = ApplicationLookAndFeelTest;

/** The application object with its look-and-feel installed and window open; needs a display. */
struct RunningApplication : public ::testing::Test
{
    // When this skips or its assertion fails, GoogleTest leaves out the test body but still calls
    // TearDown, so the teardown has to cope with an application that was not created.
    void SetUp() override
    {
        if (!hasDisplay())
            GTEST_SKIP() << "no display to open the window on";

        app = std::make_unique<QuorvellSysexConverterApplication>();
        app->initialise ({});
        ASSERT_NE (app->getMainWindow(), nullptr);
    }

    // The application object goes first, then the waiting messages are run, and the typeface cache
    // is emptied last, so that the next test starts from a settled state.
    void TearDown() override
    {
        // A test that has called shutdown but kept the object gets a second call here, so shutdown
        // must bear being called twice; ShutdownDuringAConversionWaitsForTheFile relies on that.
        if (app != nullptr)
            app->shutdown();

        app = nullptr;
        runPendingMessages();
        juce::Typeface::clearTypefaceCache();
    }

    std::unique_ptr<QuorvellSysexConverterApplication> app;
};
} // namespace

TEST_F (ApplicationShell, MainComponentHoldsThePanelAtTheDesignSize)
{
    MainComponent main;
    EXPECT_EQ (main.getWidth(), 442);
    EXPECT_EQ (main.getHeight(), 520);
    EXPECT_TRUE (main.isOpaque());
    ASSERT_EQ (main.getNumChildComponents(), 1);
    EXPECT_EQ (main.getChildComponent (0), &main.getContent());
    EXPECT_TRUE (main.getContent().isVisible());
    EXPECT_EQ (main.getContent().getBounds(), juce::Rectangle<int> (0, 0, 442, 520));
}

TEST_F (ApplicationShell, PanelIsScaledToTheComponentAndNeverReflows)
{
    struct Case
    {
        int width, height;
    };

    // The first size gives the identity, the next two are the window's limits, and 663 x 780 is
    // 1.5 times the design. 500 x 520 breaks the aspect ratio: x is scaled by 500 / 442, about
    // 1.13, and y by 1, which shows that the axes scale independently.
    const Case cases[] = {{442, 520}, {376, 442}, {774, 910}, {663, 780}, {500, 520}};

    MainComponent main;
    for (const auto& c : cases)
    {
        main.setSize (c.width, c.height);
        const auto& content = main.getContent();

        // getBounds leaves a component's transform out of account, so it stays at 442 x 520 while
        // the picture grows or shrinks. Layout inside the panel can therefore keep to design
        // coordinates.
        EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 442, 520))
            << c.width << " x " << c.height;
        EXPECT_EQ (content.getTransform(),
                   juce::AffineTransform::scale ((float)c.width / 442.0f, (float)c.height / 520.0f))
            << c.width << " x " << c.height;
        EXPECT_EQ (content.getDropArea(), juce::Rectangle<int> (20, 64, 402, 276));
    }
}

TEST_F (ApplicationShell, ScaledPictureIsTheDesignLayoutMagnified)
{
    MainComponent main;
    main.setSize (884, 1040);
    const auto image = snapshot (main);

    // The bottom band starts at design row 432, that is row 864 at twice the size.
    EXPECT_EQ (argbAt (image, 10, 862), 0xff1a1a1au);
    EXPECT_EQ (argbAt (image, 10, 866), 0xff2b2b2bu);
    EXPECT_EQ (argbAt (image, 883, 1039), 0xff2b2b2bu);

    // The drop outline's left edge, design x 20.5 with width 1: pixels 41 and 42 here.
    EXPECT_GT (image.getPixelAt (41, 400).getRed(), 0xc0);
    EXPECT_EQ (argbAt (image, 38, 400), 0xff1a1a1au);
}

TEST (Application, NamesItselfAndAllowsSeveralInstances)
{
    // Nothing calls initialise, so this test opens no window and needs no display, which is why it
    // does without the RunningApplication fixture.
    QuorvellSysexConverterApplication app;
    EXPECT_EQ (app.getApplicationName(), "Quorvell SysEx Conversion Tool");
    EXPECT_EQ (app.getApplicationVersion(), "1.0");
    EXPECT_TRUE (app.moreThanOneInstanceAllowed());
    EXPECT_EQ (app.getMainWindow(), nullptr);
    app.anotherInstanceStarted ("--anything");
    EXPECT_EQ (app.getMainWindow(), nullptr);
}

TEST_F (RunningApplication, OpensOneCentredResizableWindowAtTheDesignSize)
{
    auto* window = app->getMainWindow();
    EXPECT_EQ (window->getName(), "Quorvell SysEx Conversion Tool");
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_TRUE (window->isResizable());
    EXPECT_EQ (window->getBackgroundColour().getARGB(), 0xff1a1a1au);
    EXPECT_EQ (window->getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasCloseButton,
               juce::ComponentPeer::windowHasCloseButton);

    auto* main = dynamic_cast<MainComponent*> (window->getContentComponent());
    ASSERT_NE (main, nullptr);
    EXPECT_EQ (main->getWidth(), 442);
    EXPECT_EQ (main->getHeight(), 520);
    EXPECT_EQ (window->getWidth(), 442);
    EXPECT_EQ (window->getHeight(), 520);

    const auto* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getScreenBounds());
    ASSERT_NE (display, nullptr);
    const auto offset = window->getScreenBounds().getCentre() - display->userArea.getCentre();
    EXPECT_LE (std::abs (offset.x), 1);
    EXPECT_LE (std::abs (offset.y), 1);

    // The application's look-and-feel is JUCE's default while the window is open.
    EXPECT_NE (dynamic_cast<ConverterLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    EXPECT_EQ (&main->getContent().getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
}

TEST_F (RunningApplication, ResizingKeepsTheAspectRatioWithinTheLimits)
{
    auto* window = app->getMainWindow();
    auto* constrainer = window->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 376);
    EXPECT_EQ (constrainer->getMinimumHeight(), 442);
    EXPECT_EQ (constrainer->getMaximumWidth(), 774);
    EXPECT_EQ (constrainer->getMaximumHeight(), 910);
    // 442 / 520 is exactly 0.85. The limits are whole pixels near that ratio: 376 / 442 is about
    // 0.8507 and 774 / 910 about 0.8505.
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 0.85);

    struct Case
    {
        int width, height;
    };

    // Dragging the bottom-right corner to these sizes.
    const Case drags[] = {{600, 600}, {1000, 1000}, {100, 100}, {442, 900}, {774, 910}, {300, 800}};

    for (const auto& d : drags)
    {
        const auto start = window->getBounds();
        // The flags name the stretched edges in the order top, left, bottom, right. The start is
        // whatever the previous drag left, so the drags build on one another.
        constrainer->setBoundsForComponent (window, start.withSize (d.width, d.height), false, false, true,
                                            true);
        const auto b = window->getBounds();

        EXPECT_GE (b.getWidth(), 376) << d.width << " x " << d.height;
        EXPECT_GE (b.getHeight(), 442) << d.width << " x " << d.height;
        EXPECT_LE (b.getWidth(), 774) << d.width << " x " << d.height;
        EXPECT_LE (b.getHeight(), 910) << d.width << " x " << d.height;
        // One pixel of rounding at the smallest height moves the ratio by about 1 / 442 = 0.0023,
        // so 0.005 admits rounding but not a free shape such as 600 x 600, whose ratio is 1.
        EXPECT_NEAR ((double)b.getWidth() / b.getHeight(), 0.85, 0.005) << d.width << " x " << d.height;

        // The panel follows: still laid out at the design size, scaled to the window.
        auto* main = dynamic_cast<MainComponent*> (window->getContentComponent());
        ASSERT_NE (main, nullptr);
        EXPECT_EQ (main->getContent().getBounds(), juce::Rectangle<int> (0, 0, 442, 520));
        EXPECT_EQ (main->getContent().getTransform(),
                   juce::AffineTransform::scale ((float)main->getWidth() / 442.0f,
                                                 (float)main->getHeight() / 520.0f));
    }
}

TEST_F (RunningApplication, ShutdownClosesTheWindowBeforeTheLookAndFeel)
{
    // A SafePointer turns null when its component is deleted, so it tells a destroyed window from
    // one that getMainWindow merely no longer returns.
    juce::Component::SafePointer<juce::Component> window (app->getMainWindow());

    app->shutdown();
    EXPECT_EQ (app->getMainWindow(), nullptr);
    EXPECT_EQ (window.getComponent(), nullptr);
    EXPECT_EQ (dynamic_cast<ConverterLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);

    // Destroying the object after shutdown is part of the test; the null pointer also keeps
    // TearDown from calling shutdown again.
    app = nullptr;
}

TEST_F (RunningApplication, DestroyingWithoutShutdownAlsoClosesEverything)
{
    juce::Component::SafePointer<juce::Component> window (app->getMainWindow());

    // A rename alert is open, as a user might leave it.
    auto* main = dynamic_cast<MainComponent*> (app->getMainWindow()->getContentComponent());
    ASSERT_NE (main, nullptr);
    main->getContent().addFiles (realDumps ({"rubidium_single_09_weirdlfo.syx"}));
    main->getContent().renameItem (0);

    // No shutdown comes first, so the destructor alone has to close the window, with the alert
    // still open, and take back the default look-and-feel.
    app = nullptr;
    EXPECT_EQ (window.getComponent(), nullptr);
    EXPECT_EQ (dynamic_cast<ConverterLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST_F (RunningApplication, ShutdownDuringAConversionWaitsForTheFile)
{
    auto* main = dynamic_cast<MainComponent*> (app->getMainWindow()->getContentComponent());
    ASSERT_NE (main, nullptr);

    // The real panel's chooser would open a dialog; its completion is what a chosen file runs.
    TempDir output;
    const auto target = output.dir.getChildFile ("Quitting.qvelCol");
    auto& content = main->getContent();
    content.addFiles (realDumps ({"rubidium_XP_94.syx"}));
    content.saveFileChosen (target, "Quitting");
    ASSERT_TRUE (content.isConverting());

    app->shutdown();
    // No messages are run between shutdown and this read, so the file must be complete when
    // shutdown returns.
    const auto read = readCollectionFile (target);
    ASSERT_TRUE (read.success) << read.error;
    EXPECT_EQ (read.tree.getNumChildren(), 200);
}

TEST_F (RunningApplication, EveryDropIsTakenAndWhatThePanelCannotTakeIsNamed)
{
    auto* window = app->getMainWindow();
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);
    auto& panel = dynamic_cast<MainComponent*> (window->getContentComponent())->getContent();

    TempDir folder;
    const auto notes = folder.write ("notes.txt", juce::MemoryBlock ("x", 1));
    // Where a relative link would lead if it were taken from the working directory.
    const auto dump = realDumps ({"rubidium_single_09_weirdlfo.syx"});
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    folder.dir.setAsCurrentWorkingDirectory();
    // x.syx really exists in the working directory, so resolving the relative name would list a
    // patch and fail the check for an empty list.
    juce::File (dump[0]).copyFileTo (folder.dir.getChildFile ("x.syx"));

    struct Case
    {
        juce::StringArray files;
        juce::String text;
        juce::String status;
    };
    const Case cases[] = {
        {{notes}, {}, "notes.txt: not a dump or folder"},
        {{"https://example.org/bank.syx"}, {}, "https://example.org/bank.syx is not a local file"},
        {{"x.syx"}, {}, "x.syx is not a local file"},
        {{},
         "https://example.org/a.syx\nhttps://example.org/b.syx",
         "https://example.org/a.syx, https://example.org/b.syx are not local files"},
    };

    // Each drop lands where the one before it did, so the window must have a target for it again.
    const juce::Point<int> centre (221, 202);
    // The point is the middle of the drop area: 20 + 402 / 2 = 221 and 64 + 276 / 2 = 202. The
    // info is taken by value so that its position can be filled in here.
    const auto drop = [&] (juce::ComponentPeer::DragInfo info)
    {
        info.position = centre;
        peer->handleDragMove (info);
        return peer->handleDragDrop (info);
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        // JUCE hands the drop to the component in a later message, so true only says that a target
        // took it; the status has to be awaited.
        EXPECT_TRUE (drop ({c.files, c.text, {}}));
        EXPECT_TRUE (runMessagesUntil ([&] { return statusOf (panel) == c.status; }, patienceMs))
            << statusOf (panel);
        EXPECT_TRUE (panel.getEntries().isEmpty());

        // A usable dump right after the refusal shows that the panel still takes drops; the list
        // is then emptied for the next case.
        EXPECT_TRUE (drop ({dump, {}, {}}));
        EXPECT_TRUE (runMessagesUntil ([&] { return !panel.getEntries().isEmpty(); }, patienceMs));
        panel.removeAllItems();
    }
    // The checks since the directory was switched are EXPECTs, which do not leave the function, so
    // a failed one still gets here and the directory is restored before folder goes out of scope.
    workingDirectory.setAsCurrentWorkingDirectory();
}
