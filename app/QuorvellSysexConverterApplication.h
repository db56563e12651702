#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ConverterLookAndFeel;
class QueuedXEvents;

/**
    The application object: installs the converter look-and-feel and opens the one converter
    window, listing the dumps given on the command line; closing the window quits. Several
    instances may run at once, each with its own window.
*/
class QuorvellSysexConverterApplication : public juce::JUCEApplication
{
public:
    /**
        The top-level window: a native-titled, resizable document window that owns the
        MainComponent and keeps the design aspect ratio while the user resizes it.
    */
    class MainWindow : public juce::DocumentWindow,
                       public juce::FileDragAndDropTarget,
                       public juce::TextDragAndDropTarget
    {
    public:
        /** The smallest and largest window sizes: 0.85 and 1.75 times the 442 x 520 design size. */
        static constexpr int minimumWidth = 376;
        static constexpr int minimumHeight = 442;
        static constexpr int maximumWidth = 774;
        static constexpr int maximumHeight = 910;

        /** Opens the window, centred at the design size and visible. The look-and-feel is used for
            the window itself when given (not owned; it must outlive the window).
        */
        MainWindow (const juce::String& name, juce::LookAndFeel* windowLookAndFeel);

        /** Asks the running application to quit, without confirmation. */
        void closeButtonPressed() override;

        /** The window takes every drop of files or text that the panel does not (the panel, a
            drop target inside the window, comes first): a text's lines count as dropped paths,
            and what the panel cannot take it reports (Content::dropNotTaken). A drop that no
            component takes would leave JUCE 7.0.5's peer holding the component it was dropped
            on with no target, so that no later drag over that component found one either.
        */
        bool isInterestedInFileDrag (const juce::StringArray& files) override;
        /** @internal */
        void filesDropped (const juce::StringArray& files, int x, int y) override;
        /** @internal */
        bool isInterestedInTextDrag (const juce::String& text) override;
        /** @internal */
        void textDropped (const juce::String& text, int x, int y) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

    QuorvellSysexConverterApplication();

    /** Deletes the window before the look-and-feel, also when shutdown has not run. */
    ~QuorvellSysexConverterApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;

    /** Creates and installs the look-and-feel, opens the window and adds the dumps, folders and
        archives the program's arguments name, as a drop of them does; arguments that name none
        are named in the status line (Content::addGivenFiles). Where JUCE's entry point runs
        first (Windows), a lone --help or --version prints and quits instead (ProgramStart.h); on
        Linux main answers them, and a missing display, before JUCE starts.
    */
    void initialise (const juce::String& commandLine) override;

    /** Deletes the window (waiting for a running conversion to finish writing), then uninstalls
        and deletes the look-and-feel.
    */
    void shutdown() override;

    /** Does nothing: every launch runs its own instance. */
    void anotherInstanceStarted (const juce::String& commandLine) override;

    /** Quits at once; there is nothing to confirm. */
    void systemRequestedQuit() override;

    /** The open window, or null before initialise and after shutdown. */
    MainWindow* getMainWindow() const noexcept { return mainWindow.get(); }

private:
    std::unique_ptr<QueuedXEvents> queuedXEvents;
    std::unique_ptr<ConverterLookAndFeel> lookAndFeel;
    std::unique_ptr<MainWindow> mainWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvellSysexConverterApplication)
};
