#pragma once

#include "app/ConverterLookAndFeel.h"
#include "gui/AlertManager.h"
#include "window/MainComponent.h"

#include "support/TestData.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace juce
{
// JUCE's own step of its message loop (juce_linux_Messaging.cpp). The tests drive the loop one
// message at a time, because the modal loop functions are compiled out of this build.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

/** The window tests' view of the panel's private controls. */
struct ContentInspector
{
    using Content = MainComponent::Content;

    static juce::Label& titleLabel (Content& c) { return c.titleLabel; }
    static Content::HelpIconButton& helpButton (Content& c) { return c.helpButton; }
    static juce::ListBox& patchListBox (Content& c) { return c.patchListBox; }
    static juce::Label& dropHintLabel (Content& c) { return c.dropHintLabel; }
    static juce::Label& collectionNameLabel (Content& c) { return c.collectionNameLabel; }
    static juce::TextEditor& collectionNameEditor (Content& c) { return c.collectionNameEditor; }
    static velkor::gui::TextButton& convertButton (Content& c) { return *c.convertButton; }
    static juce::Label& statusLabel (Content& c) { return c.statusLabel; }
    static Content::HelpPanel& helpPanel (Content& c) { return c.helpPanel; }
    static juce::Label& helpTitleLabel (Content& c) { return c.helpTitleLabel; }
    static juce::Label& helpTextLabel (Content& c) { return c.helpTextLabel; }
    static juce::Label& importTitleLabel (Content& c) { return c.importTitleLabel; }
    static juce::Label& importTextLabel (Content& c) { return c.importTextLabel; }
    static velkor::upb::IconButton& closeHelpButton (Content& c) { return c.closeHelpButton; }
    static velkor::upb::LookAndFeel& iconLookAndFeel (Content& c) { return c.iconLookAndFeel; }
    static bool dragOver (const Content& c) { return c.dragOver; }
};

namespace windowtest
{

/** Runs JUCE's message loop until `done` holds or the time is up; returns `done`'s last answer. */
inline bool runMessagesUntil (const std::function<bool()>& done, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        if (!juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}

/** Handles every message already waiting (text-change notifications, posted calls, clicks). */
inline void runPendingMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

/** The panel with the choosers and the menu replaced by records, so no dialog or pop-up opens.
    A test answers a chooser by calling its recorded completion with the files a user would pick.
*/
struct SeamPanel : public MainComponent::Content
{
    struct ChooserLaunch
    {
        ChooserRequest request;
        ChooserCompletion completion;
    };

    struct MenuLaunch
    {
        juce::PopupMenu menu;
        juce::PopupMenu::Options options;
        std::function<void (int)> completion;
    };

    std::vector<ChooserLaunch> chooserLaunches;
    std::vector<MenuLaunch> menuLaunches;

    /** Answers the last chooser launched with `results` (empty: cancelled). */
    void answerChooser (const juce::Array<juce::File>& results)
    {
        ASSERT_FALSE (chooserLaunches.empty());
        chooserLaunches.back().completion (results);
    }

    /** Answers the last menu opened with a command id (0: dismissed). */
    void answerMenu (int result)
    {
        ASSERT_FALSE (menuLaunches.empty());
        menuLaunches.back().completion (result);
    }

protected:
    void launchChooser (const ChooserRequest& request, ChooserCompletion completion) override
    {
        chooserLaunches.push_back ({request, std::move (completion)});
    }

    void launchMenu (juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                     std::function<void (int)> completion) override
    {
        menuLaunches.push_back ({std::move (menu), options, std::move (completion)});
    }
};

/** Installs the application's look-and-feel as JUCE's default for the lifetime of a test. */
class ApplicationLookAndFeelTest : public ::testing::Test
{
protected:
    ApplicationLookAndFeelTest()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        // JUCE caches typefaces by font name; start from this look-and-feel's faces.
        juce::Typeface::clearTypefaceCache();
    }

    ~ApplicationLookAndFeelTest() override
    {
        runPendingMessages();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }

    ConverterLookAndFeel lookAndFeel;
};

/** A mouse event at (x, y) in `component`'s coordinates with the given buttons held. */
inline juce::MouseEvent mouseEventAt (juce::Component& component, float x, float y, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    return {juce::Desktop::getInstance().getMainMouseSource(),
            {x, y},
            mods,
            juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation,
            juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY,
            &component,
            &component,
            now,
            {x, y},
            now,
            1,
            false};
}

inline const juce::ModifierKeys leftButton{juce::ModifierKeys::leftButtonModifier};
inline const juce::ModifierKeys rightButton{juce::ModifierKeys::rightButtonModifier};

/** The full paths of real dumps by file name. */
inline juce::StringArray realDumps (std::initializer_list<const char*> names)
{
    juce::StringArray paths;
    for (auto* name : names)
        paths.add (testdata::realDump (name).getFullPathName());
    return paths;
}

/** The component as it paints itself with its children, at scale 1. */
inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

inline juce::uint32 argbAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

/** True when every channel of the two colours differs by at most `tolerance` (anti-aliased edges
    vary by a step or two with their position).
*/
inline bool nearlySame (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance &&
           std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance &&
           std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

/** The number of pixels in area that are exactly the given colour. */
inline int countPixels (const juce::Image& image, juce::uint32 argb, juce::Rectangle<int> area)
{
    auto count = 0;
    area = area.getIntersection (image.getBounds());

    for (auto y = area.getY(); y < area.getBottom(); ++y)
        for (auto x = area.getX(); x < area.getRight(); ++x)
            if (argbAt (image, x, y) == argb)
                ++count;

    return count;
}

/** True when an X display is there to put real windows on. JUCE installs an X error handler only
    inside a running JUCEApplication, so a test process that opens windows installs one itself:
    Xlib's default handler would end the process on a harmless error.
*/
inline bool hasDisplay()
{
    static const bool available = []
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            return false;

        if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        {
            using ErrorHandler = int (*) (void*, void*);
            using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

            if (auto* setHandler = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
                setHandler ([] (void*, void*) { return 0; });
        }

        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }();

    return available;
}

/** A temporary folder, deleted with everything in it at the end of its scope. */
struct TemporaryFolder
{
    TemporaryFolder() { folder.createDirectory(); }

    ~TemporaryFolder() { folder.deleteRecursively(); }

    /** Writes a file with the given bytes and returns its full path. */
    juce::String write (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        auto file = folder.getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        file.create(); // replaceWithData deletes the file instead of writing no bytes
        if (!bytes.isEmpty())
            file.replaceWithData (bytes.getData(), bytes.getSize());
        return file.getFullPathName();
    }

    juce::File folder = juce::File::createTempFile ("window-tests");

    JUCE_DECLARE_NON_COPYABLE (TemporaryFolder)
};

} // namespace windowtest
