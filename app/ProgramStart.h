#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

/**
    What the application does before it opens its window: the options that only print (--help,
    --version) and, on Linux, the check that a display can be opened at all. JUCE's windows need
    an X display; without one they would fail as soon as the first window is placed.
*/
namespace programstart
{
/** For arguments that are exactly "--help" or "--version" (the program's arguments after its
    name): prints the usage (naming the program `programName`) or "Quorvell SysEx Conversion Tool"
    and the version to `out`, and gives the exit code 0. Any other arguments give nothing: they are
    the paths to list.
*/
std::optional<int> answerInformationOption (const std::vector<std::string>& arguments,
                                            const std::string& programName, std::ostream& out);

/** Why no window can be opened: "DISPLAY is not set", or "no X server at DISPLAY=:5"
    (the value escaped for showing); empty when the display named by DISPLAY could be opened.
    Always empty where there is no X display to ask for (Windows).
*/
std::string displayProblem();
} // namespace programstart
