#pragma once

#include "Arguments.h"

#include "../collection/PatchScanner.h"
#include "dumps/DumpSource.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/** The subcommands of syx2qvel. Each takes the arguments after its own name, writes its output to
    standard output and its errors to standard error, and returns the process exit code:
    0 success, 1 failure, 2 wrong arguments.
*/
struct Command
{
    const char* name;
    const char* usage;                                 // the arguments, e.g. "FILE OUTDIR"
    const char* summary;                               // one line for --help
    int (*run) (const std::vector<std::string>& args); // the bytes of each argument
};

/** Every subcommand, in the order --help lists them. */
juce::Array<Command> allCommands();

/** Prints "usage: syx2qvel <name> <usage>" for the subcommand named `commandName` to standard
    error and returns 2 (the exit code of wrong arguments).
*/
int printUsage (const char* commandName);

/** Prints what was wrong with the arguments ("--jobs needs a whole number of at least 1") on a
    line of its own, then the usage of the subcommand named `commandName`, and returns 2.
*/
int usageError (const char* commandName, const juce::String& whatWasWrong);

/** syx2qvel xml [-r] PATH OUTDIR: converts one dump (.syx, .mid, .smf), or every dump of a zip
    archive or folder, and writes each patch's XML as OUTDIR/<name>.xml (names kept unique across
    the dumps). Prints the conversions' log lines to standard output; on failure prints "error: "
    and the failure text to standard error, writes nothing and returns 1.
*/
int runXmlCommand (const std::vector<std::string>& args);

/** syx2qvel scan PATH...: lists every patch found in the .syx files and folders given, and says on
    standard error how many damaged patch messages were skipped.
*/
int runScanCommand (const std::vector<std::string>& args);

/** syx2qvel collection OUT PATH... [-r] [--name NAME] [--jobs N] [--quiet] [--strict]: writes the
    patches of the dumps and folders given as one collection file. OUT is refused (exit 2, nothing
    read or written) when its name ends in .syx, .mid, .smf or .zip, or when it is one of the
    files read.

    Standard error names what could not be read (findPatches), then gets the engine's warnings
    ("warning: FILE: text") and one line per entry left out ("left out: NAME (FILE, program P):
    reason"), each FILE as given, unless --quiet; and, when it is a terminal and not --quiet, a
    progress line that is wiped before the result. --jobs N (1 to 256) sets the number of worker
    threads. --strict writes nothing and returns 1 when anything given was not read in full, any
    patch message was skipped as damaged or any entry would be left out, after naming each of them
    (every dump with damaged messages, "FILE: N damaged patch message(s) skipped", and even with
    --quiet the entries left out) and a one-line summary; otherwise the exit code is 0 whenever
    the file was written. Every path is named as it was given.
*/
int runCollectionCommand (const std::vector<std::string>& args);

/** syx2qvel inspect FILE.qvelCol: lists the patches of a collection file. */
int runInspectCommand (const std::vector<std::string>& args);

/** "-r", "--recursive": read given folders at any depth. */
constexpr OptionRule recursiveOption{"--recursive", false, "-r"};

/** The dumps and patches found in the paths given on a command line. */
struct FoundPatches
{
    /** The dumps collected, in the order the scan read them. */
    std::vector<DumpSource> files;

    /** One entry per patch found, in file order. */
    juce::Array<PatchEntry> entries;

    /** Patch messages the scanner skipped as damaged. */
    int damagedMessages = 0;

    /** Every dump in which the scanner skipped damaged patch messages, with their number. */
    std::vector<std::pair<DumpSource, int>> damagedFiles;

    /** Things given or found that were not read in full: a path that names nothing, a given file
        that is not a dump, a dump that could not be read (refused, unreadable, damaged).
    */
    int unread = 0;
};

/** Collects the dumps among `paths` (the bytes of .syx, .mid, .smf and .zip files, archive
    members or folders, as given: relative to the working directory; with `recursive`, folders at
    any depth) and scans them, as the converter window does with dropped files. Names on standard
    error, by the path as given (shown), every path that names nothing ("PATH: no such file or
    folder") or that is longer than the system takes ("PATH: name too long"), every given file
    that is not a dump, every dump that could not be read (the reader's text) and every given file
    in which no patch was found. Then prints "No dump files found." (after a line
    "FOLDER: N subfolder(s) not read (use -r to read them)" for every given folder that holds
    folders, without `recursive`) or
    "No Matrix-12 / Xpander patches found in the files given." when there is nothing to list, and
    returns false. With `reportDamaged`, the number of damaged messages skipped is printed as "N
    damaged patch message(s) skipped" (when it is not 0).
*/
bool findPatches (const std::vector<std::string>& paths, bool recursive, bool reportDamaged,
                  FoundPatches& found);
