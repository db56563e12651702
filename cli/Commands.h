#pragma once

#include "dumps/DumpSource.h"

#include <juce_core/juce_core.h>

#include <filesystem>
#include <vector>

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

/** syx2qvel scan PATH...: lists every patch found in the .syx files and folders given, and says on
    standard error how many damaged patch messages were skipped.
*/
int runScanCommand (const juce::StringArray& args);

/** syx2qvel collection OUT PATH... [--name NAME] [--jobs N] [--quiet] [--strict]: writes the
    patches of the .syx files and folders given as one collection file.

    Standard error gets the engine's warnings ("warning: FILE: text") and one line per entry left
    out ("left out: NAME (FILE, program P): reason"), unless --quiet; and, when it is a terminal
    and not --quiet, a progress line that is wiped before the result. --jobs N (N at least 1)
    sets the number of worker threads. --strict writes nothing and returns 1 when any patch
    message was skipped as damaged or any entry would be left out; otherwise the exit code is 0
    whenever the file was written.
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
    "No Matrix-12 / Xpander patches found in the files given." and a line for every file refused
    or unreadable to standard error, and returns false when no patch was found. `damagedMessages`
    is set to the number of patch messages the scanner skipped as damaged; with `reportDamaged`
    that number is printed as "N damaged patch message(s) skipped" (when it is not 0).
*/
bool findPatches (const juce::StringArray& paths, std::vector<DumpSource>& files,
                  juce::Array<PatchEntry>& entries, int& damagedMessages, bool reportDamaged,
                  bool recursive = false);

/** The platform path of a command-line argument, made absolute from the working directory. */
std::filesystem::path argumentPath (const juce::String& argument);
