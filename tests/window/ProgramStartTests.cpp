// The built application started as a user starts it: the options that only print, and what it
// does where no window can be opened.

#include "cli/CliTestSupport.h"
#include "support/ManualPage.h"

#include "ProjectVersion.h"

#include <gtest/gtest.h>

#if !JUCE_WINDOWS
namespace
{
// Runs the built application as a child process and compares its exit code, standard output and
// standard error with exact expected texts. Every test goes through one launch helper, which takes
// the arguments, the environment entries and the kind of standard output to attach. DISPLAY is
// unset, empty or unusable in each launch, so no run depends on a real screen. The manual page is
// checked against the help text the program itself prints, which ties the two together.
cli::Run startApplication (const std::vector<std::string>& args, const std::vector<std::string>& environment,
                           cli::Stream standardOutput = cli::Stream::caught)
{
    cli::Launch how;
    how.program = juce::File (QUORVELL_APP_PATH);
    how.environment = environment;
    how.standardOutput = standardOutput;
    return cli::launch (args, how);
}
} // namespace

TEST (ProgramStart, WithoutADisplaySaysSoAndExitsWithOne)
{
    struct Case
    {
        std::vector<std::string> args;
        std::string display; // "" for none
        const char* err;
    };
    // An option counts only when it is spelled exactly and stands alone: "--helpx" and "--help
    // Bank.syx" both go on to open a window and fail there. An empty DISPLAY is reported like an
    // unset one. Control characters in the value must come out as visible text, so byte 0x1b is
    // printed as the four characters \x1B.
    const Case cases[] = {
        {{}, "", "cannot open a display: DISPLAY is not set\n"},
        {{"Bank.syx", "Dumps"}, "", "cannot open a display: DISPLAY is not set\n"},
        {{"--helpx"}, "", "cannot open a display: DISPLAY is not set\n"},
        {{"--help", "Bank.syx"}, "", "cannot open a display: DISPLAY is not set\n"},
        {{}, "DISPLAY=", "cannot open a display: DISPLAY is not set\n"},
        {{}, "DISPLAY=no display here", "cannot open a display: no X server at DISPLAY=no display here\n"},
        {{"Bank.syx"},
         "DISPLAY=\x1b]0;x\x07",
         "cannot open a display: no X server at DISPLAY=\\x1B]0;x\\x07\n"},
    };
    for (const auto& c : cases)
    {
        const auto label = juce::String (c.display) + " " + juce::String (c.args.size()) + " argument(s)";
        // A bare "DISPLAY" without an equals sign stands for the variable being unset, which
        // differs from "DISPLAY=", where it is set but empty.
        const auto run = startApplication (c.args, {c.display.empty() ? "DISPLAY" : c.display});
        EXPECT_EQ (run.signal, 0) << label;
        EXPECT_EQ (run.exitCode, 1) << label;
        EXPECT_EQ (run.err, c.err) << label;
        EXPECT_EQ (run.out, "") << label;
    }
}

TEST (ProgramStart, HelpAndVersionPrintWithoutAWindow)
{
    // No display is needed, so none is given: a window would fail to open.
    const auto version = startApplication ({"--version"}, {"DISPLAY"});
    EXPECT_EQ (version.exitCode, 0);
    // The number comes from the project's version header, so a version bump needs no edit here.
    EXPECT_EQ (version.out,
               juce::String ("Quorvell SysEx Conversion Tool ") + quorvell::projectVersion + "\n");
    EXPECT_EQ (version.err, "");

    const auto help = startApplication ({"--help"}, {"DISPLAY"});
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_EQ (help.err, "");
    const auto lines = cli::lines (help.out);
    ASSERT_GE (lines.size(), 2);
    EXPECT_EQ (lines[0], "usage: QuorvellSysexConverter [PATH...]");
    EXPECT_EQ (lines[1], "       QuorvellSysexConverter --help | --version");
    EXPECT_TRUE (lines.contains ("  --version")) << help.out;
    EXPECT_TRUE (help.out.contains ("needs a display")) << help.out;
}

TEST (ProgramStart, TheManualPageDescribesTheOptionsAndTheDisplay)
{
    const auto page = manualpage::sections ("quorvell-sysex-converter");
    for (const auto* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "ENVIRONMENT"})
        EXPECT_EQ (page.count (section), 1u) << section;

    const auto help = startApplication ({"--help"}, {"DISPLAY"}).out;
    const auto options = manualpage::helpOptions (help);
    // The comparison is exact, in order too: an option added to the help text fails here until it
    // is listed, and the loop below then requires it in the manual page.
    EXPECT_EQ (options, juce::StringArray ("--help", "--version"));
    for (const auto& option : options)
    {
        EXPECT_TRUE (page.at ("SYNOPSIS").contains (manualpage::asRoff (option))) << option;
        // The closing newline makes the option end its line, so a longer option with the same
        // beginning does not match.
        EXPECT_TRUE (page.at ("OPTIONS").contains (".B " + manualpage::asRoff (option) + "\n")) << option;
    }
    // This is the prefix shared by the display errors expected in the first test; rewording the
    // message means changing the page as well.
    EXPECT_TRUE (page.at ("DESCRIPTION").contains ("cannot open a display:"));
    EXPECT_TRUE (page.at ("ENVIRONMENT").contains (".B DISPLAY"));
    for (const auto* status : {".B 0\n", ".B 1\n"})
        EXPECT_TRUE (page.at ("EXIT STATUS").contains (status)) << status;
}

TEST (ProgramStart, AnAnswerThatCannotBeWrittenFails)
{
    for (const auto* option : {"--help", "--version"})
    {
        // Standard output here refuses the text for lack of space, so the run must report the
        // failed write and exit with 1 rather than 0.
        const auto run = startApplication ({option}, {"DISPLAY"}, cli::Stream::full);
        EXPECT_EQ (run.exitCode, 1) << option;
        EXPECT_EQ (run.err, "cannot write to standard output: No space left on device\n") << option;
    }
}
#endif
