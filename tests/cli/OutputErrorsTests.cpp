// Output that cannot be written (a full disk, a pipe whose reader has gone) fails the command.

#include "CliTestSupport.h"
#include "collection/CollectionReader.h"

#include <gtest/gtest.h>

#if !JUCE_WINDOWS
using namespace sysex;

namespace
{
// Launches the program with its two output streams set separately. Standard error is caught unless
// a test says otherwise, because the message about a lost standard output is read from there.
cli::Run runWith (const juce::StringArray& args, cli::Stream out, cli::Stream err = cli::Stream::caught)
{
    std::vector<std::string> bytes;
    for (const auto& arg : args)
        bytes.push_back (arg.toStdString());
    cli::Launch how;
    how.standardOutput = out;
    how.standardError = err;
    return cli::launch (bytes, how);
}

// The program's own words come before the colon; after it stands the system's text for the failed
// write, one for a full device and one for a pipe without a reader.
const juce::String noSpace = "cannot write to standard output: No space left on device";
const juce::String brokenPipe = "cannot write to standard output: Broken pipe";
} // namespace

TEST (OutputErrors, AFailedWriteToStandardOutputEndsWithOneAndSaysSo)
{
    TempDir temp;
    // The bank lies in a folder of its own because the scan case takes the folder and the xml case
    // the file.
    const auto bank =
        writeFile (temp.file ("dumps/Bank.syx"), concat ({makeSingle (1, "BRASS"), makeSingle (2, "PAD")}));
    const auto outDir = temp.file ("xml");
    const auto collection = temp.file ("Made.qvelCol");
    // The inspect case needs a readable collection, made here while output still works. Without it
    // that case would also end with 1, but for another reason.
    ASSERT_EQ (cli::run ({"collection", collection.getFullPathName(), bank.getFullPathName()}).exitCode, 0);

    struct Case
    {
        const char* label;
        juce::StringArray args;
    };
    const Case cases[] = {
        {"help", {"--help"}},
        {"version", {"--version"}},
        {"scan", {"scan", temp.file ("dumps").getFullPathName()}},
        {"inspect", {"inspect", collection.getFullPathName()}},
        {"xml", {"xml", bank.getFullPathName(), outDir.getFullPathName()}},
    };
    for (const auto& c : cases)
        for (const auto stream : {cli::Stream::full, cli::Stream::closedPipe})
        {
            const auto run = runWith (c.args, stream);
            // By default, writing to a pipe without a reader kills a POSIX process with SIGPIPE. A
            // signal of 0 shows that the program lived on to report the error and choose its exit
            // code.
            EXPECT_EQ (run.signal, 0) << c.label;
            EXPECT_EQ (run.exitCode, 1) << c.label;
            // The whole text is compared, so the message must come once and with nothing beside
            // it.
            EXPECT_EQ (run.err, (stream == cli::Stream::full ? noSpace : brokenPipe) + "\n") << c.label;
        }
}

TEST (OutputErrors, ACollectionWrittenStaysWrittenAndIsSaidSo)
{
    TempDir temp;
    const auto bank =
        writeFile (temp.file ("Bank.syx"), concat ({makeSingle (1, "BRASS"), makeSingle (2, "PAD")}));
    const auto out = temp.file ("Out.qvelCol");

    for (const auto stream : {cli::Stream::full, cli::Stream::closedPipe})
    {
        // Without this the second round could read back the collection that the first one left
        // behind.
        out.deleteFile();
        const auto run = runWith ({"collection", out.getFullPathName(), bank.getFullPathName()}, stream);
        EXPECT_EQ (run.signal, 0);
        EXPECT_EQ (run.exitCode, 1);
        // The report that standard output could not take moves into the parentheses, so an exit
        // code of 1 is not mistaken for a lost collection.
        EXPECT_EQ (run.err, (stream == cli::Stream::full ? noSpace : brokenPipe) +
                                " (the collection was written: Wrote 2 patch(es) to Out.qvelCol)\n");
        // Reading the file back proves the claim in the message: two singles went in, two children
        // come out.
        const auto read = readCollectionFile (out);
        ASSERT_TRUE (read.success) << read.error;
        EXPECT_EQ (read.tree.getNumChildren(), 2);
    }
}

TEST (OutputErrors, AFailedWriteToStandardErrorEndsWithOne)
{
    TempDir temp;
    // The damaged message's count goes to standard error; the listing itself can be written.
    const auto bank = writeFile (temp.file ("Bank.syx"),
                                 concat ({makeSingle (1, "BRASS"), resized (makeSingle (2, "SHORT"), -1)}));
    // With both streams working the same scan ends with 0, damaged message and all. The 1 expected
    // below therefore comes from the failed write alone.
    ASSERT_EQ (cli::run ({"scan", bank.getFullPathName()}).exitCode, 0);

    // The collection's warnings come after it is written, its report on standard output.
    const juce::StringArray commands[] = {
        {"scan", bank.getFullPathName()},
        {"collection", temp.file ("Out.qvelCol").getFullPathName(), bank.getFullPathName()},
    };
    for (const auto& args : commands)
        for (const auto stream : {cli::Stream::full, cli::Stream::closedPipe})
        {
            // The streams swap roles here: standard error is the broken one, so its text cannot be
            // checked, just the exit code and what reached standard output.
            const auto run = runWith (args, cli::Stream::caught, stream);
            EXPECT_EQ (run.signal, 0) << args[0];
            EXPECT_EQ (run.exitCode, 1) << args[0];
            // That one line is the row for BRASS in the scan and the written report in the
            // collection.
            EXPECT_EQ (cli::lines (run.out).size(), 1) << args[0];
        }
}
#endif
