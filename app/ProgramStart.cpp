/*
 * Settles what needs no window: a lone printing option, and whether the X server can be reached.
 * Both functions report through their result and leave exiting to the caller. An empty optional or
 * an empty string lets the start go on; a number is the exit code to end with, and a text is the
 * reason no window can open. They share no state.
 */
#include "app/ProgramStart.h"

#include "ProjectVersion.h"
#include "dumps/DumpSource.h"
#include "dumps/ShownText.h"

#include <cstdlib>

#if JUCE_LINUX || JUCE_BSD
#include <X11/Xlib.h>
#endif

namespace programstart
{
std::optional<int> answerInformationOption (const std::vector<std::string>& arguments,
                                            const std::string& programName, std::ostream& out)
{
    // An option counts only when it stands alone: "--help a.syx" gives nothing here, just as an
    // empty list does.
    if (arguments.size() != 1)
        return std::nullopt;

    if (arguments[0] == "--version")
    {
        out << "Quorvell SysEx Conversion Tool " << quorvell::projectVersion << "\n";
        return 0;
    }

    if (arguments[0] == "--help")
    {
        out << "usage: " << programName << " [PATH...]\n"
            << "       " << programName << " --help | --version\n\n"
            << "Opens the window of the Quorvell SysEx Conversion Tool, which converts Oberheim Xpander\n"
               "and Matrix-12 patch dumps (.syx, .mid, .smf and .zip archives of them) into one .qvelCol\n"
               "collection for Velkor Quorvell. Each PATH (a dump, a folder of dumps or an archive) is\n"
               "listed at once, as a drop of it onto the window lists it.\n\n"
               "options:\n"
               "  --help\n      prints this help\n"
               "  --version\n      prints the version\n\n"
               "The window needs a display: without one (DISPLAY not set, or no X server answering\n"
               "there) the program says so and exits with 1. syx2qvel converts without a window.\n";
        return 0;
    }

    return std::nullopt;
}

std::string displayProblem()
{
#if JUCE_LINUX || JUCE_BSD
    // JUCE itself would try ":0.0" without DISPLAY, which names no display the user chose.
    const char* name = std::getenv ("DISPLAY");
    // A DISPLAY set to an empty text is reported like a missing one, before Xlib is asked.
    if (name == nullptr || *name == '\0')
        return "DISPLAY is not set";

    auto* display = XOpenDisplay (name);
    if (display == nullptr)
        return "no X server at DISPLAY=" + shownText (nameText (std::string (name))).toStdString();

    // The connection was only a probe, and Xlib leaves closing it to whoever opened it.
    XCloseDisplay (display);
#endif
    return {};
}
} // namespace programstart
