/*
 * Checks that --version prints the tool's name and the project version, is described in the help,
 * and is refused with exit code 2 when anything follows it.
 */
#include "CliTestSupport.h"
#include "ProjectVersion.h"

#include <gtest/gtest.h>

TEST (VersionOption, PrintsTheProjectVersionAndTheHelpListsIt)
{
    const juce::String version (quorvell::projectVersion);
    // Digits and exactly two dots, as in 1.2.3.
    EXPECT_TRUE (version.containsOnly ("0123456789.") && version.retainCharacters (".").length() == 2)
        << version;

    const auto run = cli::run ({"--version"});
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_EQ (run.out, "syx2qvel " + version + "\n");
    EXPECT_EQ (run.err, "");

    const auto help = cli::lines (cli::run ({"--help"}).out);
    const auto option = help.indexOf ("  --version");
    // indexOf gives -1 for a missing line, so this also fails when the option is not listed.
    ASSERT_GT (option, help.indexOf ("options:")) << help.joinIntoString ("\n");
    EXPECT_EQ (help[option + 1], "      prints the version of syx2qvel");
}

TEST (VersionOption, TakesNoArguments)
{
    const auto run = cli::run ({"--version", "scan"});
    EXPECT_EQ (run.exitCode, 2);
    EXPECT_EQ (run.out, "");
    EXPECT_TRUE (run.err.contains ("  --version")) << run.err;
}
