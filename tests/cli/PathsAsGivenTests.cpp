// Every path a command prints is the path as it was given: never made absolute, ".." kept.

#include "CliTestSupport.h"

#include <gtest/gtest.h>

using namespace sysex;

TEST (PathsAsGiven, MessagesNameThePathsAsGiven)
{
    TempDir temp;
    writeFile (temp.file ("dumps/Bank.syx"), makeSingle (1, "BRASS"));
    writeFile (temp.file ("dumps/Cut.syx"), resized (makeSingle (2, "CUT"), -1));
    // A regular file stands where the collection case names a folder, which makes its write fail.
    // Its content plays no part.
    writeFile (temp.file ("dumps/afile"), makeSingle (3, "NOT A FOLDER"));
    temp.file ("cli").createDirectory();

    // Each expected text repeats the argument's spelling, "./../" included. The collection case
    // adds the ending to "Out" and stops where the system's reason begins, as that wording varies.
    const cli::FailingRun cases[] = {
        {"inspect", {"inspect", "../dumps/gone.qvelCol"}, 1, "../dumps/gone.qvelCol: no such file\n"},
        {"scan",
         {"scan", "./../dumps/gone.syx", "../dumps/Cut.syx"},
         1,
         "./../dumps/gone.syx: no such file or folder\n../dumps/Cut.syx: no Xpander or Matrix-12 patch "
         "found\n"
         "1 damaged patch message(s) skipped\nNo Matrix-12 / Xpander patches found in the files given.\n"},
        {"collection",
         {"collection", "../dumps/afile/Out", "../dumps/Bank.syx"},
         1,
         "Failed to write ../dumps/afile/Out.qvelCol: "},
    };
    for (const auto& c : cases)
    {
        // Running from the empty "cli" folder makes the ".." in the arguments necessary to reach
        // the dumps.
        const auto run = cli::run (c.args, temp.file ("cli"));
        EXPECT_EQ (run.exitCode, c.exitCode) << c.label;
        EXPECT_TRUE (run.err.startsWith (c.err)) << run.err; // the system's reason follows a failed write
        // A prefix match alone would let further messages through; equal line counts do not. The
        // scan case expects four lines.
        EXPECT_EQ (cli::lines (run.err).size(), cli::lines (c.err).size()) << run.err;
    }
}
