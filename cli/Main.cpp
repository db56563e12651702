#include "Commands.h"
#include "ProjectVersion.h"

#include "dumps/DumpSource.h"

#include <cstring>
#include <iostream>

// Each subcommand lives in its own source file and registers here.
juce::Array<Command> allCommands()
{
    return {
        Command{"xml", "[-r] PATH OUTDIR",
                "converts one dump, or those of a .zip or folder, and writes each patch's XML as "
                "OUTDIR/<name>.xml",
                runXmlCommand},
        Command{"scan", "[-r] PATH...",
                "lists the patches of dumps and folders: name, model, kind, program, file", runScanCommand},
        Command{"collection", "OUT PATH... [-r] [--name NAME] [--jobs N] [--quiet] [--strict]",
                "writes the patches of dumps and folders as one .qvelCol collection;\n"
                "      tells on standard error which patches were left out and why (--quiet: not),\n"
                "      --jobs N: N worker threads (default: one per hardware thread),\n"
                "      --strict: writes nothing when a patch would be left out or a message is damaged",
                runCollectionCommand},
        Command{"inspect", "FILE.qvelCol", "lists the name, instrument and patches of a collection file",
                runInspectCommand},
    };
}

int printUsage (const char* commandName)
{
    for (const auto& command : allCommands())
        if (juce::String (command.name) == commandName)
            std::cerr << "usage: syx2qvel " << command.name << " " << command.usage << "\n";
    return 2;
}

static void printHelp (std::ostream& out)
{
    out << "syx2qvel: converts Oberheim Xpander and Matrix-12 SysEx dumps for Velkor Quorvell\n\n"
           "usage: syx2qvel <command> [arguments]\n\ncommands:\n";
    for (const auto& command : allCommands())
        out << "  " << command.name << " " << command.usage << "\n      " << command.summary << "\n";
    out << "\ndumps: .syx, Standard MIDI Files (.mid, .smf) and .zip archives of them; a folder gives the\n"
           "dumps directly inside it, or at any depth with -r (--recursive)\n";
    out << "\noptions:\n  --version\n      prints the version of syx2qvel\n";
}

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (nameText (argv[i], std::strlen (argv[i])));

    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help"))
    {
        printHelp (std::cout);
        return 0;
    }

    if (args.size() == 1 && args[0] == "--version")
    {
        std::cout << "syx2qvel " << quorvell::projectVersion << "\n";
        return 0;
    }

    if (!args.isEmpty())
        for (const auto& command : allCommands())
            if (args[0] == command.name)
                return command.run (juce::StringArray (args.begin() + 1, args.size() - 1));

    printHelp (std::cerr);
    return 2;
}
