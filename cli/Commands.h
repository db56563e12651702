#pragma once

#include <juce_core/juce_core.h>

struct PatchEntry;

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

/** Prints "usage: syx2qvel <name> <usage>" for the subcommand named `commandName` to standard
    error and returns 2 (the exit code of wrong arguments).
*/
int printUsage (const char* commandName);

/** syx2qvel xml [-r] PATH OUTDIR: converts one dump (.syx, .mid, .smf), or every dump of a zip
    archive or folder, and writes each patch's XML as OUTDIR/<name>.xml (names kept unique across
    the dumps). Prints the conversions' log lines to standard output; on failure prints "error: "
    and the failure text to standard error, writes nothing and returns 1.
*/
int runXmlCommand (const juce::StringArray& args);

/** syx2qvel scan PATH...: lists every patch found in the .syx files and folders given. */
int runScanCommand (const juce::StringArray& args);

/** syx2qvel collection OUT PATH... [--name NAME]: writes the patches of the .syx files and folders
    given as one collection file.
*/
int runCollectionCommand (const juce::StringArray& args);

/** syx2qvel inspect FILE.qvelCol: lists the patches of a collection file. */
int runInspectCommand (const juce::StringArray& args);

/** True for "-r" and "--recursive", the flag that reads given folders at any depth. */
bool isRecursiveFlag (const juce::String& arg);

/** `args` without the recursive flags among them; `recursive` tells whether there was one. */
juce::StringArray withoutRecursiveFlags (const juce::StringArray& args, bool& recursive);

/** Collects the dumps among `paths` (.syx, .mid, .smf and .zip files or folders, relative to the
    working directory; with `recursive`, folders at any depth) and scans them, as the converter
    window does with dropped files. Prints "No .syx files found." or
    "No Matrix-12 / Xpander patches found in the dropped files." and a line for every file refused
    for its size to standard error, and returns false when no patch was found.
*/
bool findPatches (const juce::StringArray& paths, juce::StringArray& files, juce::Array<PatchEntry>& entries,
                  bool recursive = false);
