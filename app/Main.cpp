/*
 * Starts the application: on Linux and BSD through a main of its own that hands over to JUCE only
 * once the printing options and the display check let it, elsewhere through JUCE's entry-point
 * macro.
 */
#include "QuorvellSysexConverterApplication.h"

#include "app/ProgramStart.h"

#if JUCE_LINUX || JUCE_BSD
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

JUCE_CREATE_APPLICATION_DEFINE (QuorvellSysexConverterApplication)

// The options that only print, and a missing display, are answered before JUCE starts: its
// windows cannot be placed without a display.
int main (int argc, char* argv[])
{
    // With argc 0 both ends are argv itself and the list is empty; with argc 3 it holds argv[1]
    // and argv[2].
    const std::vector<std::string> arguments (argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    const auto programName = argc > 0 ? std::filesystem::path (argv[0]).filename().string()
                                      : std::string ("quorvell-sysex-converter");

    if (const auto answered = programstart::answerInformationOption (arguments, programName, std::cout))
    {
        // Output may still sit in the stream's buffer, so only the flush shows whether it was
        // written, while the exit code can still become 1.
        if (std::cout.flush())
            return *answered;
        std::cerr << "cannot write to standard output: " << std::strerror (errno) << "\n";
        return 1;
    }

    if (const auto problem = programstart::displayProblem(); !problem.empty())
    {
        std::cerr << "cannot open a display: " << problem << "\n";
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**)argv);
}
#else
START_JUCE_APPLICATION (QuorvellSysexConverterApplication)
#endif
