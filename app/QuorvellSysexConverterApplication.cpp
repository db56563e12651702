#include "QuorvellSysexConverterApplication.h"

#include "ConverterLookAndFeel.h"
#include "app/ProgramStart.h"
#include "QueuedXEvents.h"
#include "window/MainComponent.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
namespace juce
{
// The program's arguments as the system handed them over, set by JUCE's entry point.
extern const char* const* juce_argv;
extern int juce_argc;
} // namespace juce
#endif

namespace
{
const juce::Colour windowBackground{0xff1a1a1a};

/** The program's arguments as paths: on Linux their bytes unchanged (a name need not be UTF-8),
    on Windows the command line's own UTF-16 texts.
*/
std::vector<std::filesystem::path> commandLinePaths()
{
    std::vector<std::filesystem::path> paths;
#if JUCE_LINUX || JUCE_BSD
    for (int i = 1; i < juce::juce_argc; ++i)
        paths.emplace_back (std::string (juce::juce_argv[i]));
#else
    for (const auto& argument : juce::JUCEApplicationBase::getCommandLineParameterArray())
        paths.emplace_back (argument.toWideCharPointer());
#endif
    return paths;
}
} // namespace

QuorvellSysexConverterApplication::MainWindow::MainWindow (const juce::String& name,
                                                           juce::LookAndFeel* windowLookAndFeel)
    : DocumentWindow (name, windowBackground, DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);

    if (windowLookAndFeel != nullptr && windowLookAndFeel != &getLookAndFeel())
        setLookAndFeel (windowLookAndFeel);

    // The window takes the content's size, the 442 x 520 design size.
    setContentOwned (new MainComponent(), true);

    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    getConstrainer()->setFixedAspectRatio (MainComponent::designAspectRatio);

    centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

void QuorvellSysexConverterApplication::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

bool QuorvellSysexConverterApplication::MainWindow::isInterestedInFileDrag (const juce::StringArray&)
{
    return true;
}

void QuorvellSysexConverterApplication::MainWindow::filesDropped (const juce::StringArray& files, int x,
                                                                  int y)
{
    auto* main = dynamic_cast<MainComponent*> (getContentComponent());
    if (main == nullptr)
        return;
    // A text of full paths of dumps (a file manager's path copied as text) is what the panel takes.
    auto& content = main->getContent();
    if (content.isInterestedInFileDrag (files))
        content.filesDropped (files, x, y);
    else
        content.dropNotTaken (files);
}

bool QuorvellSysexConverterApplication::MainWindow::isInterestedInTextDrag (const juce::String&)
{
    return true;
}

void QuorvellSysexConverterApplication::MainWindow::textDropped (const juce::String& text, int x, int y)
{
    auto lines = juce::StringArray::fromLines (text);
    lines.trim();
    lines.removeEmptyStrings();
    filesDropped (lines, x, y);
}

QuorvellSysexConverterApplication::QuorvellSysexConverterApplication() = default;

QuorvellSysexConverterApplication::~QuorvellSysexConverterApplication()
{
    // The window's components use the look-and-feel, so the window goes first.
    mainWindow = nullptr;

    if (lookAndFeel != nullptr && &juce::LookAndFeel::getDefaultLookAndFeel() == lookAndFeel.get())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    lookAndFeel = nullptr;
}

const juce::String QuorvellSysexConverterApplication::getApplicationName()
{
    return "Quorvell SysEx Conversion Tool";
}

const juce::String QuorvellSysexConverterApplication::getApplicationVersion()
{
    return "1.0";
}

bool QuorvellSysexConverterApplication::moreThanOneInstanceAllowed()
{
    return true;
}

void QuorvellSysexConverterApplication::initialise (const juce::String&)
{
#if !(JUCE_LINUX || JUCE_BSD)
    // On Linux main answers these before JUCE starts; elsewhere JUCE's own entry point runs first.
    std::vector<std::string> arguments;
    for (const auto& argument : getCommandLineParameterArray())
        arguments.push_back (argument.toStdString());
    if (const auto answered =
            programstart::answerInformationOption (arguments, "QuorvellSysexConverter", std::cout))
    {
        setApplicationReturnValue (*answered);
        quit();
        return;
    }
#endif
    queuedXEvents = std::make_unique<QueuedXEvents>();

    // Installed before the previous one (if any) is deleted, so the default never dangles.
    auto newLookAndFeel = std::make_unique<ConverterLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (newLookAndFeel.get());
    lookAndFeel = std::move (newLookAndFeel);

    mainWindow = std::make_unique<MainWindow> (getApplicationName(), lookAndFeel.get());
    // The dumps a file manager opens with the program, or a user names when starting it.
    if (auto* main = dynamic_cast<MainComponent*> (mainWindow->getContentComponent()))
        main->getContent().addGivenFiles (commandLinePaths());
}

void QuorvellSysexConverterApplication::shutdown()
{
    // Deleting the window joins a running conversion, so this can wait until its file is written.
    mainWindow = nullptr;

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    lookAndFeel = nullptr;
    queuedXEvents = nullptr;
}

void QuorvellSysexConverterApplication::anotherInstanceStarted (const juce::String&) {}

void QuorvellSysexConverterApplication::systemRequestedQuit()
{
    quit();
}
