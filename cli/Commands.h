#pragma once

#include <juce_core/juce_core.h>

/** The subcommands of syx2qvel. Each takes the arguments after its own name, writes its output to
    standard output and its errors to standard error, and returns the process exit code:
    0 success, 1 failure, 2 wrong arguments.
*/
struct Command
{
    const char* name;
    const char* usage;   // the arguments, e.g. "FILE OUTDIR"
    const char* summary; // one line for --help
    int (*run) (const juce::StringArray& args);
};

/** Every subcommand, in the order --help lists them. */
juce::Array<Command> allCommands();

/** Prints "usage: syx2qvel <name> <usage>" to standard error and returns 2. */
int printUsage (const Command& command);
