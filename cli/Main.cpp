/*
 * Dispatches the command line to one subcommand through a table of names, help texts and function
 * pointers. The same table feeds the dispatch, the usage lines and the help, so an entry added to
 * it shows up in all three. Once the output streams are installed, each way out of main passes its
 * exit code through outputstreams::finish, which turns it into 1 when output could not be written.
 */
#include "Arguments.h"
#include "Commands.h"
#include "OutputStreams.h"
#include "ProjectVersion.h"

#include "dumps/DumpSource.h"

#include <iostream>

// Each subcommand lives in its own source file and registers here.
juce::Array<Command> allCommands()
{
    // A summary that runs on breaks its line itself and indents by six spaces, to match the indent
    // printHelp puts before it.
    return {
        Command{"xml", "[-r] PATH OUTDIR",
                "converts one dump, or those of a .zip or folder, and writes each patch's XML as "
                "OUTDIR/<name>.xml",
                runXmlCommand},
        Command{"scan", "[-r] PATH...",
                "lists the patches of dumps (.syx, .mid, .smf, .zip) and folders: name, model, kind,\n"
                "      program, file",
                runScanCommand},
        Command{"collection", "OUT PATH... [-r] [--name NAME] [--jobs N] [--quiet] [--strict]",
                "writes the patches of dumps and folders as one .qvelCol collection OUT (never a\n"
                "      file of the dumps read, nor a name ending in .syx, .mid, .smf or .zip);\n"
                "      tells on standard error which paths could not be read and which patches were\n"
                "      left out and why (see the options)",
                runCollectionCommand},
        Command{"inspect", "FILE.qvelCol", "lists the name, instrument and patches of a collection file",
                runInspectCommand},
    };
}

int usageError (const char* commandName, const juce::String& whatWasWrong)
{
    std::cerr << whatWasWrong.toRawUTF8() << "\n";
    return printUsage (commandName);
}

// Compares text, not pointers, through the juce::String. A name that matches no entry prints
// nothing, but the result is still 2.
int printUsage (const char* commandName)
{
    for (const auto& command : allCommands())
        if (juce::String (command.name) == commandName)
            std::cerr << "usage: syx2qvel " << command.name << " " << command.usage << "\n";
    return 2;
}

// The caller picks the stream: standard output when help was asked for, standard error when the
// arguments were wrong, so redirected output never receives help by mistake.
static void printHelp (std::ostream& out)
{
    out << "syx2qvel: converts Oberheim Xpander and Matrix-12 SysEx dumps for Velkor Quorvell\n\n"
           "usage: syx2qvel <command> [arguments]\n\ncommands:\n";
    for (const auto& command : allCommands())
        out << "  " << command.name << " " << command.usage << "\n      " << command.summary << "\n";
    out << "\ndumps: .syx, Standard MIDI Files (.mid, .smf) and .zip archives of them; a folder gives the\n"
           "dumps directly inside it, or at any depth with -r (--recursive)\n";
    out << "\noptions:\n"
           "  -r, --recursive\n      (scan, collection, xml) reads the folders given at any depth, each real "
           "folder\n"
           "      once\n"
           "  --name NAME\n      (collection) the collection's name; default: the name of the first file "
           "found\n"
           "  --jobs N\n      (collection) converts on N worker threads, 1 to 256; default: one per "
           "hardware\n"
           "      thread; the file written is the same for any N\n"
           "  --quiet\n      (collection) prints neither the warnings, the left-out lines nor the progress "
           "line\n"
           "  --strict\n      (collection) writes nothing and exits with 1 when anything given was not read "
           "in\n"
           "      full, a patch message was damaged or a patch would be left out, naming each\n"
           "  --help, -h\n      prints this help\n"
           "  --version\n      prints the version of syx2qvel\n";
    out << "\nexit status: 0 success; 1 failure, the reason on standard error (also when standard output\n"
           "or error could not be written); 2 wrong arguments\n";
}

int main (int argc, char* argv[])
{
    // Arguments stay bytes: a file name need not be valid UTF-8.
    const auto args = programArguments (argc, argv);
    // Must come before the first output: a failed write is recorded only by the buffer this puts
    // into std::cout.
    outputstreams::install();

    // Only a lone argument counts here: "--help xml" falls through to the end as an unknown option
    // and gives 2, while "xml --help" goes to the subcommand.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help"))
    {
        printHelp (std::cout);
        return outputstreams::finish (0);
    }

    if (args.size() == 1 && args[0] == "--version")
    {
        std::cout << "syx2qvel " << quorvell::projectVersion << "\n";
        return outputstreams::finish (0);
    }

    if (!args.empty())
    {
        // The subcommand's own name is dropped: "scan -r dumps" runs scan with {"-r", "dumps"},
        // and "scan" alone with an empty list.
        for (const auto& command : allCommands())
            if (args[0] == command.name)
                return outputstreams::finish (
                    command.run (std::vector<std::string> (args.begin() + 1, args.end())));
        // The size test comes first, so an empty argument is never indexed; it and a lone "-" are
        // reported as commands.
        std::cerr << (args[0].size() > 1 && args[0][0] == '-' ? "unknown option " : "unknown command ")
                  << shownArgument (args[0]).toRawUTF8() << "\n";
    }
    // Reached without a message when no arguments were given.
    printHelp (std::cerr);
    return outputstreams::finish (2);
}
