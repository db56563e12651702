/*
 * Runs the built syx2qvel as a separate process with good and bad command lines and checks its
 * exit code and the exact text of both streams. Each test makes its own TempDir, writes one input
 * file there and passes the directory to cli::run as the working directory, so the relative paths
 * in the arguments resolve inside it. The usage strings are compared character for character, so a
 * change to the program's wording has to be made here too.
 */
#include "CliTestSupport.h"

#include <gtest/gtest.h>

using namespace sysex;

namespace
{
const juce::String collectionUsage =
    "usage: syx2qvel collection OUT PATH... [-r] [--name NAME] [--jobs N] [--quiet] [--strict]\n";
const juce::String scanUsage = "usage: syx2qvel scan [-r] PATH...\n";
const juce::String xmlUsage = "usage: syx2qvel xml [-r] PATH OUTDIR\n";
const juce::String inspectUsage = "usage: syx2qvel inspect FILE.qvelCol\n";
// Just the first line of the help text: cases that expect it are matched by prefix and substring,
// not as a whole.
const juce::String help = "usage: syx2qvel <command> [arguments]\n";
} // namespace

TEST (Arguments, SayWhatWasWrongOnTheLineBeforeTheUsageAndTouchNothing)
{
    TempDir temp;
    // A real input, so that a command line accepted by mistake, such as one with --recursiv
    // ignored, would have something to convert and would leave a file behind.
    writeFile (temp.file ("Bank.syx"), makeSingle (1, "BRASS"));

    // For --jobs both sides of the range are tried: 0 and -2 are too small, 257 is one past the
    // limit, and 99999999999, which does not fit in 32 bits, must get the same message as 257
    // rather than wrap round.
    const struct
    {
        juce::StringArray args;
        juce::String wrong, usage;
    } cases[] = {
        {{"bogus"}, "unknown command bogus", help},
        {{"--frobnicate"}, "unknown option --frobnicate", help},
        {{"collection", "Out", "Bank.syx", "--recursiv"}, "unknown option --recursiv", collectionUsage},
        {{"collection", "--frobnicate", "Out", "Bank.syx"}, "unknown option --frobnicate", collectionUsage},
        {{"collection", "Out", "Bank.syx", "-x"}, "unknown option -x", collectionUsage},
        {{"collection", "Out", "Bank.syx", "--quiet=yes"}, "unknown option --quiet=yes", collectionUsage},
        {{"collection", "Out", "Bank.syx", "-rq"}, "unknown option -rq", collectionUsage},
        {{"collection", "Out", "Bank.syx", "--name"}, "--name needs a value", collectionUsage},
        {{"collection", "Out", "Bank.syx", "--jobs", "0"},
         "--jobs needs a whole number of at least 1",
         collectionUsage},
        {{"collection", "Out", "Bank.syx", "--jobs", "abc"},
         "--jobs needs a whole number of at least 1",
         collectionUsage},
        {{"collection", "Out", "Bank.syx", "--jobs=-2"},
         "--jobs needs a whole number of at least 1",
         collectionUsage},
        {{"collection", "Out", "Bank.syx", "--jobs", "257"},
         "--jobs allows at most 256 threads",
         collectionUsage},
        {{"collection", "Out", "Bank.syx", "--jobs", "99999999999"},
         "--jobs allows at most 256 threads",
         collectionUsage},
        {{"collection"}, "OUT and PATH are needed", collectionUsage},
        {{"collection", "Out"}, "no PATH given after OUT", collectionUsage},
        {{"collection", "", "Bank.syx"}, "OUT is empty", collectionUsage},
        {{"scan"}, "no PATH given", scanUsage},
        {{"scan", "--all", "Bank.syx"}, "unknown option --all", scanUsage},
        {{"xml", "Bank.syx"}, "PATH and OUTDIR are needed", xmlUsage},
        {{"xml", "Bank.syx", "out", "extra"}, "too many arguments", xmlUsage},
        {{"xml", "-x", "Bank.syx", "out"}, "unknown option -x", xmlUsage},
        {{"inspect"}, "no FILE given", inspectUsage},
        {{"inspect", "a.qvelCol", "b.qvelCol"}, "one FILE only", inspectUsage},
        {{"inspect", "--verbose", "a.qvelCol"}, "unknown option --verbose", inspectUsage},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto result = cli::run (c.args, temp.dir);
        // A run that could not be started or timed out gives -1, so it cannot pass for a usage
        // error.
        EXPECT_EQ (result.exitCode, 2);
        EXPECT_EQ (result.out, "");
        if (c.usage == help)
            EXPECT_TRUE (result.err.startsWith (c.wrong + "\n") && result.err.contains ("\n" + c.usage))
                << result.err;
        else
            EXPECT_EQ (result.err, c.wrong + "\n" + c.usage);
    }
    // The one entry is Bank.syx; the caught streams do not count, as cli::run keeps them in a
    // TempDir of its own.
    EXPECT_EQ (temp.dir.findChildFiles (juce::File::findFilesAndDirectories, true).size(), 1);
    EXPECT_FALSE (temp.file ("Out.qvelCol").exists());
}

TEST (Arguments, TakeOptionsAnywhereAndPathsThatBeginWithADashGivenAsSuch)
{
    TempDir temp;
    writeFile (temp.file ("-r.syx"), makeSingle (2, "NOTFLAG"));

    // The leading "./" keeps the file name from being read as the option -r, while the bare -r
    // after the path still counts as one.
    const auto dash = cli::run ({"scan", "./-r.syx", "-r"}, temp.dir);
    EXPECT_EQ (dash.exitCode, 0) << dash.err;
    EXPECT_TRUE (dash.out.startsWith ("NOTFLAG\t")) << dash.out;

    // Options stand before, between and after the paths, with a value given both as --name=Keys
    // and as --jobs 2.
    const auto written =
        cli::run ({"collection", "--quiet", "Out", "--name=Keys", "./-r.syx", "--jobs", "2"}, temp.dir);
    EXPECT_EQ (written.exitCode, 0) << written.err;
    // The file is named after OUT, not after --name, and --quiet leaves this line in place.
    EXPECT_EQ (written.out, "Wrote 1 patch(es) to Out.qvelCol\n");
}
