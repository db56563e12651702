// The manual page describes every command and option that --help lists.

#include "CliTestSupport.h"
#include "support/ManualPage.h"

#include <gtest/gtest.h>

// The manual pages are those of the Debian package.
#if !JUCE_WINDOWS
TEST (ManualPage, DescribesEveryCommandAndOptionOfTheHelp)
{
    const auto page = manualpage::sections ("syx2qvel");
    // These are expectations rather than assertions, so one run names all the absent or repeated
    // headings.
    for (const auto* section :
         {"NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "OPTIONS", "EXIT STATUS", "FILES"})
        EXPECT_EQ (page.count (section), 1u) << section;

    const auto help = cli::run ({"--help"}).out;
    const auto options = manualpage::helpOptions (help);
    // The loop below passes without a single check when no options were parsed; these two known
    // ones rule that out.
    EXPECT_TRUE (options.contains ("--strict") && options.contains ("--version")) << help;
    for (const auto& option : options)
        EXPECT_TRUE (page.at ("OPTIONS").contains (".B") &&
                     page.at ("OPTIONS").contains (manualpage::asRoff (option)))
            << option;

    // Each command in the synopsis and as an entry of its own.
    juce::StringArray commands;
    bool inCommands = false;
    for (const auto& line : juce::StringArray::fromLines (help))
    {
        // A line without indent switches the state: "commands:" opens the list, and anything else
        // closes it, an empty line included. Inside the list, exactly two spaces mark a command
        // and three or more a continuation, so "  scan PATH" would yield "scan".
        if (!line.startsWith (" "))
            inCommands = line == "commands:";
        else if (inCommands && line.startsWith ("  ") && !line.startsWith ("   "))
            commands.add (line.trim().upToFirstOccurrenceOf (" ", false, false));
    }
    // The comparison also covers the order, and keeps the loop below from running over nothing.
    EXPECT_EQ (commands, juce::StringArray ("xml", "scan", "collection", "inspect"));
    for (const auto& command : commands)
    {
        EXPECT_TRUE (page.at ("SYNOPSIS").contains (".B syx2qvel " + command + "\n")) << command;
        EXPECT_TRUE (page.at ("COMMANDS").contains ("\\fB" + command + "\\fR")) << command;
    }

    for (const auto* status : {".B 0\n", ".B 1\n", ".B 2\n"})
        EXPECT_TRUE (page.at ("EXIT STATUS").contains (status)) << status;
}
#endif
