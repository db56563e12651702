// What the panel reports beside the bare results: progress while converting, the entries a
// collection was written without, damaged messages and unread files of a drop, and the failures
// of the conversion thread itself.

#include "WindowTestSupport.h"

#include "collection/CollectionReader.h"
#include "collection/SysexBuilders.h"
#include "support/CollectionData.h"
#include "support/MidiFileWriter.h"
#include "window/ConversionProgress.h"
#include "window/StatusReports.h"

#include <filesystem>
#include <limits>
#include <map>
#include <system_error>

using namespace windowtest;
using Inspect = ContentInspector;

//==============================================================================
TEST (StatusReports, NumbersAndTexts)
{
    struct Case
    {
        juce::String got, expected;
    };

    // The results build on each other: leftOne and leftTwo succeed with one and two entries left
    // out, while failed keeps leftOne's entry but not its success, so finished must look at
    // success before it counts.
    CollectionResult written;
    written.success = true;
    written.message = "Wrote 99 patch(es) to Odd.qvelCol";
    auto leftOne = written;
    leftOne.leftOut.push_back ({4, "device byte 03 is neither Xpander nor Matrix-12"});
    auto leftTwo = leftOne;
    leftTwo.leftOut.push_back ({7, "an erased multi"});
    auto failed = leftOne;
    failed.success = false;
    failed.message = "Failed to write /x/Odd.qvelCol";

    using namespace statusreport;
    // The arguments of added are the new patches, the new total, the damaged messages and the
    // problems. Only the first problem is spelled out: with B, C and D unread the text names B and
    // ends in "2 more file(s) not read". With nothing added, a problem takes the place of the "No
    // Matrix-12 / Xpander patches" sentence, and the damaged count comes after it.
    const Case cases[] = {
        {withThousands (0), "0"},
        {withThousands (999), "999"},
        {withThousands (1000), "1,000"},
        {withThousands (10990), "10,990"},
        {withThousands (1234567), "1,234,567"},
        {withThousands (-45000), "-45,000"},
        {progressText (3120, 10990), "Converting... 3,120 of 10,990 patch(es)"},
        {progressText (0, 1), "Converting... 0 of 1 patch(es)"},
        {progressText (0, 0), "Converting..."},
        {added (198, 198, 0, {}), "Added 198 patch(es). Total: 198"},
        {added (198, 198, 2, {}), "Added 198 patch(es). Total: 198; 2 damaged patch message(s) skipped"},
        {added (3, 5, 0, {"B.syx could not be read"}),
         "Added 3 patch(es). Total: 5; B.syx could not be read"},
        {added (3, 5, 1, {"B.syx could not be read", "C.syx could not be read", "D.syx could not be read"}),
         "Added 3 patch(es). Total: 5; 1 damaged patch message(s) skipped; B.syx could not be read; "
         "2 more file(s) not read"},
        {added (0, 4, 0, {}), "No Matrix-12 / Xpander patches found in the dropped files."},
        {added (0, 4, 2, {}),
         "No Matrix-12 / Xpander patches found in the dropped files. 2 damaged patch message(s) skipped"},
        {added (0, 0, 1, {"Huge.syx is larger than 16 MiB: not a patch dump"}),
         "Huge.syx is larger than 16 MiB: not a patch dump; 1 damaged patch message(s) skipped"},
        {finished (written), "Wrote 99 patch(es) to Odd.qvelCol"},
        {finished (leftOne), "Wrote 99 patch(es) to Odd.qvelCol; 1 left out"},
        {finished (leftTwo), "Wrote 99 patch(es) to Odd.qvelCol; 2 left out"},
        {finished (failed), "Failed to write /x/Odd.qvelCol"}, // nothing was left out of a file not written
        {writerFailure (juce::File ("/x/Odd"), "disk on fire").message,
         "Failed to write /x/Odd.qvelCol: disk on fire"},
        {writerFailure (juce::File ("/x/Odd.col"), "no").message, "Failed to write /x/Odd.col: no"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.got, c.expected);

    EXPECT_FALSE (writerFailure (juce::File ("/x/Odd"), "no").success);
}

//==============================================================================
namespace
{
/** A progress object whose refreshes are recorded with the time they came. */
struct RecordedProgress
{
    struct Refresh
    {
        int done, total;
        juce::uint32 at;
    };

    // Declared before progress, so it is destroyed after the object whose callback writes to it.
    std::vector<Refresh> refreshes;
    // The callback holds this, so a RecordedProgress must stay where it was made; in a copy, the
    // callback would still write to the first one.
    ConversionProgress progress{[this] (int done, int total) {
        refreshes.push_back ({done, total, juce::Time::getMillisecondCounter()});
    }};
};
} // namespace

TEST (ConversionProgressRefresh, AtMostFourTimesASecondAndOnlyWhenTheCountChanged)
{
    RecordedProgress recorded;
    recorded.progress.start();
    EXPECT_TRUE (recorded.progress.isRefreshing());

    // Workers report far more often than anyone could read: every patch of a big archive.
    std::atomic<bool> stop{false};
    // A plain int is enough because the worker alone touches it until the join; the test reads it
    // only afterwards.
    int last = 0;
    std::thread worker (
        [&]
        {
            for (; !stop && last < std::numeric_limits<int>::max(); ++last)
                recorded.progress.report (last, std::numeric_limits<int>::max());
            // The loop has already stepped past the last count it reported: after report (7) last
            // is 8, and this brings it back to 7.
            --last;
        });

    // However late the message thread runs, refreshes keep their distance.
    ASSERT_TRUE (runMessagesUntil ([&] { return recorded.refreshes.size() >= 4; }, patienceMs));
    // The flag has to be set before the join, as the worker loops until it sees it, and last may
    // be read only once the thread has ended.
    stop = true;
    worker.join();
    // The newest count is shown at the next refresh.
    EXPECT_TRUE (runMessagesUntil ([&] { return recorded.refreshes.back().done == last; }, patienceMs));

    // The loop begins with the second refresh, as each is measured against the one before. The
    // counter is unsigned, so the difference stays right even if it wraps round between two
    // refreshes.
    for (size_t i = 1; i < recorded.refreshes.size(); ++i)
        EXPECT_GE (recorded.refreshes[i].at - recorded.refreshes[i - 1].at,
                   (juce::uint32)ConversionProgress::refreshIntervalMs - 1) // the clock read twice
            << i;
    for (const auto& r : recorded.refreshes)
        EXPECT_EQ (r.total, std::numeric_limits<int>::max());

    // Nothing new reported: no refresh.
    const auto count = recorded.refreshes.size();
    runMessagesUntil ([] { return false; }, 600);
    EXPECT_EQ (recorded.refreshes.size(), count);
}

TEST (ConversionProgressRefresh, NeverRunsBackAndStopsWithTheConversion)
{
    RecordedProgress recorded;
    recorded.progress.start();

    // A slow worker's older count arrives after a newer one.
    recorded.progress.report (40, 100);
    // No messages run between the two reports, so both are in before the first refresh; the higher
    // count has to win, not the latest.
    recorded.progress.report (35, 100);
    ASSERT_TRUE (runMessagesUntil ([&] { return !recorded.refreshes.empty(); }, patienceMs));
    EXPECT_EQ (recorded.refreshes.back().done, 40);

    recorded.progress.report (41, 100);
    ASSERT_TRUE (runMessagesUntil ([&] { return recorded.refreshes.back().done == 41; }, patienceMs));

    // After stop nothing is shown, and a new start forgets the old count.
    recorded.progress.stop();
    EXPECT_FALSE (recorded.progress.isRefreshing());
    recorded.progress.report (90, 100);
    runMessagesUntil ([] { return false; }, 600);
    EXPECT_EQ (recorded.refreshes.back().done, 41);

    recorded.progress.start();
    // 2 is below both 41 and 90, so it can only be shown if start has reset the highest count.
    recorded.progress.report (2, 10);
    ASSERT_TRUE (runMessagesUntil ([&] { return recorded.refreshes.back().done == 2; }, patienceMs));
    EXPECT_EQ (recorded.refreshes.back().total, 10);
}

//==============================================================================
namespace
{
/** The panel with its writer and its thread start replaceable; empty means the real one. */
struct ScriptedPanel : public SeamPanel
{
    CollectionWriterFunction writer;
    std::function<void (std::function<void()>)> threadStarter;

protected:
    // An empty std::function tests false, so assigning nullptr to writer brings back the real one,
    // as AnExceptionFromTheWriterIsAFailureInTheStatusLine does after its loop.
    CollectionWriterFunction collectionWriter() override
    {
        return writer ? writer : SeamPanel::collectionWriter();
    }

    // The work passes unchanged to the replacement or to the base class. A replacement may throw
    // instead of running it, which is how a thread that cannot be created is simulated.
    void startConversionThread (std::function<void()> work) override
    {
        if (threadStarter)
            threadStarter (std::move (work));
        else
            SeamPanel::startConversionThread (std::move (work));
    }
};

/** A writer that tells when it has started, hands its progress callback to the test and waits
    until the test lets it end with `result`.
*/
struct HeldWriter
{
    // The two events keep the test and the worker in step: the worker signals started and then
    // waits for release, so in between the test can act while a conversion is surely running.
    juce::WaitableEvent started, release;
    std::atomic<int> calls{0};
    std::function<void (int, int)> progress; // set before `started` is signalled
    CollectionResult result;

    // The returned function keeps a pointer to this HeldWriter, which therefore has to outlive the
    // conversion thread. The result is read on that thread, so a test sets it before it converts.
    MainComponent::Content::CollectionWriterFunction function()
    {
        return [this] (juce::Array<PatchEntry>, juce::String, juce::File, const CollectionOptions& options)
        {
            ++calls;
            progress = options.progress;
            started.signal();
            // The wait has a limit, so a writer that is not released ends late instead of hanging
            // the tests.
            release.wait (patienceMs);
            return result;
        };
    }
};

struct Reports : public ApplicationLookAndFeelTest
{
    // Each test starts with one patch in the list, which is why totals count one more than the
    // test itself adds, unless it clears the list first.
    Reports() { panel.addFiles (realDumps ({"rubidium_single_09_weirdlfo.syx"})); }

    // A destructor's body runs before the members are destroyed, so a writer still held after a
    // failed assertion is let go before the panel is torn down.
    ~Reports() override { held.release.signal(); } // the panel waits for its thread

    // The two calls belong together: startConversion asks for the target, and answering with a
    // file sets the conversion going. The caller still has to wait for its end with
    // waitForConversion.
    void convertInto (const juce::File& target)
    {
        panel.startConversion();
        panel.answerChooser ({target});
    }

    bool waitForConversion()
    {
        return runMessagesUntil ([this] { return !panel.isConverting(); }, 120000);
    }

    // The order of these members counts: they are destroyed from the last to the first, so the
    // panel goes before the held writer its thread may be in, and before the folder that thread
    // writes to.
    TempDir output;
    HeldWriter held;
    ScriptedPanel panel;
};
} // namespace

TEST_F (Reports, StatusLineFollowsTheProgressUntilTheResultReplacesIt)
{
    held.result.success = true;
    held.result.message = "Wrote 10990 patch(es) to Archive.qvelCol";
    panel.writer = held.function();

    convertInto (output.file ("Archive.qvelCol"));
    EXPECT_EQ (statusOf (panel), "Converting...");
    ASSERT_TRUE (held.started.wait (10000));
    ASSERT_TRUE (held.progress != nullptr);

    held.progress (3120, 10990);
    EXPECT_TRUE (runMessagesUntil (
        [this] { return statusOf (panel) == "Converting... 3,120 of 10,990 patch(es)"; }, patienceMs))
        << statusOf (panel);

    // Reaching the total is not the end: the status line and the button keep saying
    // "Converting..." until the writer returns.
    held.progress (10990, 10990);
    EXPECT_TRUE (runMessagesUntil (
        [this] { return statusOf (panel) == "Converting... 10,990 of 10,990 patch(es)"; }, patienceMs))
        << statusOf (panel);
    EXPECT_EQ (Inspect::convertButton (panel).getButtonText(), "Converting...");

    held.release.signal();
    ASSERT_TRUE (waitForConversion());
    EXPECT_EQ (statusOf (panel), "Wrote 10990 patch(es) to Archive.qvelCol");

    // A late report of the finished conversion changes nothing.
    held.progress (5, 10990);
    runMessagesUntil ([] { return false; }, 600);
    EXPECT_EQ (statusOf (panel), "Wrote 10990 patch(es) to Archive.qvelCol");
}

TEST_F (Reports, ProgressDoesNotOverwriteWhatTheUserDidMeanwhile)
{
    held.result.message = "Wrote 1 patch(es) to Busy.qvelCol";
    panel.writer = held.function();

    convertInto (output.file ("Busy.qvelCol"));
    ASSERT_TRUE (held.started.wait (10000));
    held.progress (1, 4);
    ASSERT_TRUE (runMessagesUntil ([this] { return statusOf (panel) == "Converting... 1 of 4 patch(es)"; },
                                   patienceMs));

    // The list now holds the fixture's patch and this one, hence the total of 2 below. That
    // message has to stand although 3 of 4 is reported next.
    panel.addFiles (realDumps ({"rubidium_single_09_weirdlfo.syx"}));
    held.progress (3, 4);
    runMessagesUntil ([] { return false; }, 700);
    EXPECT_EQ (statusOf (panel), "Added 1 patch(es). Total: 2");

    held.release.signal();
    ASSERT_TRUE (waitForConversion());
    EXPECT_EQ (statusOf (panel), "Wrote 1 patch(es) to Busy.qvelCol");
}

TEST_F (Reports, TheRealWriterGetsAProgressCallback)
{
    // Whether the writer calls it is the writer's business; the panel hands it one that reports
    // into the status line, from any thread.
    CollectionOptions seen;
    // The wrapper notes the options and then calls the real buildCollection, so a real file is
    // written with what the panel handed over. The options are stored during the conversion and
    // read after it has ended.
    panel.writer = [&seen] (juce::Array<PatchEntry> entries, juce::String name, juce::File file,
                            const CollectionOptions& options)
    {
        seen = options;
        return buildCollection (std::move (entries), std::move (name), std::move (file), options);
    };

    convertInto (output.file ("Real.qvelCol"));
    ASSERT_TRUE (waitForConversion());
    EXPECT_EQ (statusOf (panel), "Wrote 1 patch(es) to Real.qvelCol");
    EXPECT_TRUE (seen.progress != nullptr);
    EXPECT_EQ (seen.jobs, 0); // the hardware's thread count
    EXPECT_FALSE (seen.refuseLeftOut);
}

TEST_F (Reports, AFailedWriteShowsTheSystemsReason)
{
    // The real writer, into a folder that cannot exist because a file holds its name.
    output.file ("Blocked").replaceWithText ("a file, not a folder");
    // Set.qvelCol would have to lie inside Blocked, which is an ordinary file, so the system
    // refuses the path. The expected ending is its text for that error.
    const auto target = output.file ("Blocked/Set.qvelCol");
    convertInto (target);
    ASSERT_TRUE (waitForConversion());
    EXPECT_EQ (statusOf (panel), "Failed to write " + target.getFullPathName() + ": Not a directory");
    EXPECT_EQ (output.file ("Blocked").loadFileAsString(), "a file, not a folder");
}

//==============================================================================
TEST_F (Reports, AnExceptionFromTheWriterIsAFailureInTheStatusLine)
{
    struct Case
    {
        std::function<void()> raise;
        const char* reason;
    };

    // One case for each way a failure is worded: a std::exception gives its what(), bad_alloc gets
    // a text of its own, and a thrown int, which carries no text, gets the general phrase.
    const Case cases[] = {
        {[] { throw std::runtime_error ("disk on fire"); }, "disk on fire"},
        {[] { throw std::bad_alloc(); }, "not enough memory"},
        {[] { throw 42; }, "an unexpected error"},
    };

    const auto target = output.file ("Old.qvelCol");
    target.replaceWithText ("the old collection");

    for (const auto& c : cases)
    {
        panel.writer = [&c] (juce::Array<PatchEntry>, juce::String, juce::File, const CollectionOptions&)
        {
            c.raise();
            // raise has thrown by now; the return is there to give the lambda the result type that
            // the writer function needs.
            return CollectionResult();
        };

        convertInto (target);
        ASSERT_TRUE (waitForConversion()) << c.reason;
        EXPECT_EQ (statusOf (panel), "Failed to write " + target.getFullPathName() + ": " + c.reason);
        EXPECT_EQ (target.loadFileAsString(), "the old collection");
        EXPECT_TRUE (Inspect::convertButton (panel).isEnabled());
        EXPECT_EQ (Inspect::convertButton (panel).getButtonText(), "Convert");
    }

    // The panel stays usable: the real writer then replaces the file.
    panel.writer = nullptr;
    convertInto (target);
    ASSERT_TRUE (waitForConversion());
    EXPECT_EQ (statusOf (panel), "Wrote 1 patch(es) to Old.qvelCol");
}

TEST_F (Reports, AThreadThatCannotStartResetsConverting)
{
    // A std::system_error with this code is what std::thread throws when the system has no thread
    // to give.
    panel.threadStarter = [] (std::function<void()>)
    { throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again)); };

    convertInto (output.file ("NoThread.qvelCol"));
    EXPECT_FALSE (panel.isConverting());
    EXPECT_TRUE (statusOf (panel).startsWith ("Could not start converting: ")) << statusOf (panel);
    // The reason after the prefix comes from the system and may vary, so the test only demands
    // that there is one.
    EXPECT_GT (statusOf (panel).length(), juce::String ("Could not start converting: ").length());
    EXPECT_TRUE (Inspect::convertButton (panel).isEnabled());
    EXPECT_EQ (Inspect::convertButton (panel).getButtonText(), "Convert");

    panel.threadStarter = nullptr;
    convertInto (output.file ("Thread.qvelCol"));
    ASSERT_TRUE (waitForConversion());
    EXPECT_EQ (statusOf (panel), "Wrote 1 patch(es) to Thread.qvelCol");
}

TEST_F (Reports, TheSaveChooserAnsweringTwiceStartsOneConversion)
{
    held.result.message = "Wrote 1 patch(es) to Once.qvelCol";
    panel.writer = held.function();

    panel.startConversion();
    panel.answerChooser ({output.file ("Once.qvelCol")});
    ASSERT_TRUE (held.started.wait (10000));

    // Would wait for the running thread (which waits for the test) if it were not ignored.
    const auto before = juce::Time::getMillisecondCounter();
    panel.answerChooser ({output.file ("Twice.qvelCol")});
    // The held writer waits at most patienceMs for its release. A second answer that waited for
    // the thread would take about that long, so a quick return shows that it did not.
    EXPECT_LT (juce::Time::getMillisecondCounter() - before, (juce::uint32)patienceMs);
    EXPECT_TRUE (panel.isConverting());

    held.release.signal();
    ASSERT_TRUE (waitForConversion());
    EXPECT_EQ (held.calls.load(), 1);
    EXPECT_EQ (statusOf (panel), "Wrote 1 patch(es) to Once.qvelCol");
}

//==============================================================================
namespace
{
/** Three singles; the middle one has device byte 03, which the engine does not convert. */
juce::String writeOddDump (const TempDir& folder)
{
    // The third argument of makeSingle sets the device byte. In the list made from this dump ODD
    // is row 1, the row the tests expect to be marked.
    return folder.write ("Odd.syx", sysex::block (sysex::concat ({sysex::makeSingle (0, "FIRST"),
                                                                  sysex::makeSingle (1, "ODD", 0x03),
                                                                  sysex::makeSingle (2, "THIRD")})));
}

/** A dump whose only patch is refused: the real single of rubidium_single_09_weirdlfo.syx with
    device byte 03. The scanner lists it as an Xpander single; the engine converts nothing in it.
*/
juce::String writeRefusedDump (const TempDir& folder)
{
    juce::MemoryBlock bytes;
    testdata::realDump ("rubidium_single_09_weirdlfo.syx").loadFileAsData (bytes);
    bytes[2] = 0x03; // F0 10 device 01 00 program ...
    return folder.write ("Refused.syx", bytes);
}

constexpr juce::uint32 accent = 0xffffb047;

/** The pixels of `area` in the accent's warm hue, at any coverage: text edges blend the accent
    into the ground, the white and grey texts have no hue at all.
*/
int accentPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    auto count = 0;
    area = area.getIntersection (image.getBounds());
    for (auto y = area.getY(); y < area.getBottom(); ++y)
        for (auto x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // The accent itself has red 255, green 176 and blue 71, so red minus blue is 184; at
            // half coverage over a neutral ground it is still 92, while a grey pixel gives 0. The
            // limit of 48 lies between.
            if (c.getAlpha() > 0 && c.getRed() - c.getBlue() >= 48 && c.getGreen() > c.getBlue())
                ++count;
        }
    return count;
}
} // namespace

TEST_F (Reports, LeftOutEntriesAreCountedAndTheirRowsMarked)
{
    TempDir dumps;

    struct Case
    {
        const char* what;
        juce::StringArray files; // added one by one, in this order
        std::vector<int> leftOutRows;
        const char* target;
        juce::String status;
    };

    // In the first case two of three singles are written. In the second, row 0 is a good single,
    // row 1 the refused one, and the factory bank follows from row 2: 1 + 100 patches make 101. An
    // index counted within its own file would be 0 there and mark the wrong row.
    const Case cases[] = {
        {"a refused single between good ones",
         {writeOddDump (dumps)},
         {1},
         "Odd.qvelCol",
         "Wrote 2 patch(es) to Odd.qvelCol; 1 left out"},
        {"good dumps around a dump whose only single is refused",
         {testdata::realDump ("rubidium_single_09_weirdlfo.syx").getFullPathName(), writeRefusedDump (dumps),
          testdata::realDump ("rubidium_FACTORY1_XP.syx").getFullPathName()},
         {1},
         "Beside.qvelCol",
         "Wrote 101 patch(es) to Beside.qvelCol; 1 left out"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        panel.removeAllItems();
        // One call for each file keeps the list in the order given, on which the expected row
        // numbers rest.
        for (const auto& file : c.files)
            panel.addFiles ({file});
        const auto names = entryNames (panel);

        // What the writer says about the same list.
        const auto expected =
            buildCollection (panel.getEntries(), "Expected", output.file ("Expected.qvelCol"));
        ASSERT_TRUE (expected.success) << expected.message;
        std::map<int, juce::String> reasons;
        std::vector<int> rows;
        // The real writer has been run directly on the same entries, so the panel is measured
        // against what the writer really left out; the fixed leftOutRows then pin down which rows
        // those have to be.
        for (const auto& left : expected.leftOut)
        {
            reasons[left.entryIndex] = left.reason;
            rows.push_back (left.entryIndex);
            EXPECT_EQ (left.reason, "device byte 03 is neither Xpander nor Matrix-12");
        }
        ASSERT_EQ (rows, c.leftOutRows);

        const auto target = output.file (c.target);
        convertInto (target);
        ASSERT_TRUE (waitForConversion());
        EXPECT_EQ (statusOf (panel), c.status);

        // A marked row's second line gives the reason in the accent colour; the others keep their
        // grey description. And so the list box shows the rows in its view.
        const auto image = snapshot (Inspect::patchListBox (panel));
        juce::StringArray written;
        for (int row = 0; row < names.size(); ++row)
        {
            const auto marked = reasons.count (row) > 0;
            // The map is indexed only for a marked row, because operator[] would otherwise insert
            // an empty reason for the row.
            const auto reason = marked ? reasons[row] : juce::String();
            EXPECT_EQ (panel.getLeftOutReason (row), reason) << row;

            const auto painted = paintRow (panel, row, false);
            // Rows are 36 pixels high, so in the unscrolled list box row 3 covers y 108 to 143.
            const juce::Rectangle<int> inView{0, row * 36, 360, 36};
            if (marked)
            {
                EXPECT_TRUE (
                    sameTextPixels (painted, referenceRow (names[row], "Left out: " + reason, accent)))
                    << row;
                // The reason stands in the lower part of the row: the accent must be found from y
                // 17 down, and not in the line of the name above it, y 0 to 15.
                EXPECT_GT (accentPixels (painted, {0, 17, 360, 19}), 100) << row;
                EXPECT_EQ (accentPixels (painted, {0, 0, 360, 16}), 0) << row;
                if (inView.getBottom() <= image.getHeight())
                {
                    EXPECT_GT (accentPixels (image, inView.withTrimmedTop (17)), 100) << row;
                }
            }
            else
            {
                written.add (names[row]);
                EXPECT_TRUE (sameTextPixels (painted, referenceRow (names[row], "Xpander Single"))) << row;
                EXPECT_EQ (accentPixels (painted, painted.getBounds()), 0) << row;
                if (inView.getBottom() <= image.getHeight())
                {
                    EXPECT_EQ (accentPixels (image, inView), 0) << row;
                }
            }
        }

        // The collection holds the patches of the other rows, in list order.
        const auto read = readCollectionFile (target);
        ASSERT_TRUE (read.success) << read.error;
        EXPECT_EQ (testsupport::patchNames (read.tree), written);
    }
}

namespace
{
/** A change of the panel's list, named. */
struct ListChange
{
    const char* change;
    std::function<void (ScriptedPanel&)> apply;
};

/** The row menu's edits of a list of three (writeOddDump's, whose second row is left out). */
std::vector<ListChange> rowMenuEdits()
{
    // The edits assume the three rows of that list: FIRST at 0, the marked ODD at 1 and THIRD at
    // 2. A caller must set the list up again before each edit.
    return {
        {"remove of another row", [] (ScriptedPanel& p) { p.removeItem (0); }},
        {"remove of the marked row", [] (ScriptedPanel& p) { p.removeItem (1); }},
        {"remove all", [] (ScriptedPanel& p) { p.removeAllItems(); }},
        {"rename",
         [] (ScriptedPanel& p)
         {
             p.renameItem (2);
             auto* alert =
                 dynamic_cast<velkor::gui::AlertWithTextbox*> (p.getAlertManager()->getAlerts().getLast());
             ASSERT_NE (alert, nullptr);
             alert->getTextEditor().setText ("Renamed", false);
             // triggerClick posts the click instead of handling it at once, so without running the
             // messages the rename would not have happened when the lambda returns.
             alert->getButton (0)->triggerClick();
             runPendingMessages();
         }},
    };
}
} // namespace

TEST_F (Reports, MarksLastUntilTheListChanges)
{
    TempDir dumps;
    const auto odd = writeOddDump (dumps);

    auto cases = rowMenuEdits();
    cases.insert (cases.begin(), {"add", [] (ScriptedPanel& p)
                                  { p.addFiles (realDumps ({"rubidium_single_09_weirdlfo.syx"})); }});

    for (const auto& c : cases)
    {
        panel.removeAllItems();
        panel.addFiles ({odd});
        convertInto (output.file ("Odd.qvelCol"));
        ASSERT_TRUE (waitForConversion()) << c.change;
        ASSERT_TRUE (panel.getLeftOutReason (1).isNotEmpty()) << c.change;

        // Selecting, scrolling or renaming nothing (cancelled) is no change.
        Inspect::patchListBox (panel).selectRow (1);
        panel.renameItem (1);
        dynamic_cast<velkor::gui::AlertWithButtons*> (panel.getAlertManager()->getAlerts().getLast())
            ->getButton (1)
            ->triggerClick();
        runPendingMessages();
        ASSERT_TRUE (panel.getLeftOutReason (1).isNotEmpty()) << c.change;

        c.apply (panel);
        for (int row = 0; row < panel.getEntries().size(); ++row)
        {
            EXPECT_EQ (panel.getLeftOutReason (row), "") << c.change << " " << row;
            EXPECT_EQ (accentPixels (paintRow (panel, row, false), {0, 0, 402, 36}), 0)
                << c.change << " " << row;
        }
    }

    // A conversion with nothing left out reports exactly the writer's message.
    panel.removeAllItems();
    panel.addFiles (realDumps ({"rubidium_single_09_weirdlfo.syx"}));
    convertInto (output.file ("Clean.qvelCol"));
    ASSERT_TRUE (waitForConversion());
    EXPECT_EQ (statusOf (panel), "Wrote 1 patch(es) to Clean.qvelCol");
    EXPECT_EQ (panel.getLeftOutReason (0), "");
}

TEST_F (Reports, UndoingAnEditBringsBackTheMarksOfTheListItRestores)
{
    TempDir dumps;
    const auto odd = writeOddDump (dumps);

    // The list has one text for each row, empty where the row is unmarked. For the odd dump that
    // is an empty text, the reason and an empty text, so comparing whole lists also catches a mark
    // that has moved to another row.
    const auto marks = [this]
    {
        juce::StringArray reasons;
        for (int row = 0; row < panel.getEntries().size(); ++row)
            reasons.add (panel.getLeftOutReason (row));
        return reasons;
    };

    for (const auto& c : rowMenuEdits())
    {
        SCOPED_TRACE (c.change);
        panel.removeAllItems();
        panel.addFiles ({odd});
        convertInto (output.file ("Odd.qvelCol"));
        ASSERT_TRUE (waitForConversion());
        const auto written = marks();
        ASSERT_TRUE (written[1].isNotEmpty());

        c.apply (panel);
        // The two rounds run undo, redo, undo, redo. The second shows that redo takes the marks
        // away again and that the first undo did not use them up.
        for (int round = 0; round < 2; ++round)
        {
            EXPECT_TRUE (marks().joinIntoString ("").isEmpty());
            ASSERT_TRUE (panel.undoListEdit());
            EXPECT_EQ (marks(), written);
            EXPECT_GT (accentPixels (paintRow (panel, 1, false), {0, 0, 402, 36}), 0);
            ASSERT_TRUE (panel.redoListEdit());
        }
    }

    // A result shown since (a failed write clears the marks) makes the marks of before stale.
    panel.removeAllItems();
    panel.addFiles ({odd});
    convertInto (output.file ("Odd.qvelCol"));
    ASSERT_TRUE (waitForConversion());
    // This edit is made while the marks are still shown, so undoing it could bring them back; the
    // failed write that follows is what must prevent that.
    panel.removeItem (0);
    output.file ("Blocked").replaceWithText ("a file, not a folder");
    convertInto (output.file ("Blocked/Set.qvelCol"));
    ASSERT_TRUE (waitForConversion());
    ASSERT_TRUE (statusOf (panel).startsWith ("Failed to write"));
    ASSERT_TRUE (panel.undoListEdit());
    EXPECT_EQ (panel.getEntries().size(), 3);
    EXPECT_TRUE (marks().joinIntoString ("").isEmpty());
}

TEST_F (Reports, AListChangedDuringTheConversionGetsTheCountButNoMarks)
{
    TempDir dumps;
    panel.removeAllItems();
    panel.addFiles ({writeOddDump (dumps)});

    convertInto (output.file ("Odd.qvelCol"));
    // The row indexes of the result would name other entries now.
    panel.removeItem (0);
    ASSERT_TRUE (waitForConversion());

    // The conversion works on the list as it was at the start: of FIRST, ODD and THIRD two are
    // written. ODD was row 1 there and is row 0 now, so a mark put on row 1 would fall on THIRD.
    EXPECT_EQ (statusOf (panel), "Wrote 2 patch(es) to Odd.qvelCol; 1 left out");
    for (int row = 0; row < panel.getEntries().size(); ++row)
        EXPECT_EQ (panel.getLeftOutReason (row), "") << row;
}

//==============================================================================
TEST_F (Reports, ADropNamesTheDamagedMessagesItSkipped)
{
    int damaged = 0;
    scanSyxFiles (testdata::sources (realDumps ({"rubidium_SANCHEZ.syx"})), nullptr, &damaged);
    if (damaged == 0)
        GTEST_SKIP() << "this build's scanner does not count damaged messages";

    // The dump holds 200 patch messages; two singles are truncated (377 and 398 bytes).
    panel.removeAllItems();
    panel.addFiles (realDumps ({"rubidium_SANCHEZ.syx"}));
    EXPECT_EQ (statusOf (panel), "Added 198 patch(es). Total: 198; 2 damaged patch message(s) skipped");
}

TEST_F (Reports, ADropNamesTheFilesItCouldNotRead)
{
    TempDir folder;
    // Larger than any dump: refused by its size, never loaded (the file is sparse).
    const auto huge = folder.write ("Huge.syx", sysex::block (sysex::makeSingle (0, "HUGE")));
    // One byte over the limit is the smallest size that must be refused. The file still begins
    // with a sound single, so a scanner that read it would list HUGE.
    std::filesystem::resize_file (huge.toStdString(), (std::uintmax_t)maxSyxFileBytes + 1);

    panel.addFiles ({huge, testdata::realDump ("rubidium_single_09_weirdlfo.syx").getFullPathName()});
    EXPECT_EQ (statusOf (panel),
               "Added 1 patch(es). Total: 2; Huge.syx is larger than 16 MiB: not a patch dump");
    EXPECT_EQ (panel.getEntries().size(), 2);

    // A file without read permission (root reads it anyway).
    const auto locked = folder.write ("Locked.syx", sysex::block (sysex::makeSingle (0, "LOCKED")));
    juce::File (locked).setReadOnly (true);
    std::filesystem::permissions (locked.toStdString(), std::filesystem::perms::none);
    juce::StringArray problems;
    // The scanner is asked directly first: where the user can read the file anyway, there is no
    // problem for the panel to name.
    scanSyxFiles ({testdata::source (locked)}, &problems);
    if (problems.isEmpty())
        GTEST_SKIP() << "the file can be read here, or this build's scanner does not report it";

    panel.addFiles ({locked, testdata::realDump ("rubidium_single_09_weirdlfo.syx").getFullPathName()});
    EXPECT_TRUE (statusOf (panel).startsWith ("Added 1 patch(es). Total: 3; ")) << statusOf (panel);
    EXPECT_TRUE (statusOf (panel).contains ("Locked.syx")) << statusOf (panel);

    // Dropped alone, the file adds nothing, and the status must still name it instead of only
    // saying that no patches were found.
    panel.addFiles ({locked});
    EXPECT_TRUE (statusOf (panel).contains ("Locked.syx")) << statusOf (panel);
    EXPECT_EQ (panel.getEntries().size(), 3);
}

TEST_F (Reports, ADropListsTheIntactPatchesOfADamagedMidiFileAndNamesIt)
{
    TempDir folder;
    // The second of its three tracks breaks off at an event that does not fit.
    const auto file = folder.write (
        "Bank.mid", sysex::block (testsupport::midiFile (
                        1, {testsupport::MidiTrack().sysex (sysex::makeSingle (1, "ALPHA")).endOfTrack(),
                            testsupport::MidiTrack()
                                .sysex (sysex::makeSingle (2, "BRAVO"))
                                .raw (0, {0xf4})
                                .sysex (sysex::makeSingle (3, "CHARLIE")),
                            testsupport::MidiTrack().sysex (sysex::makeSingle (4, "DELTA")).endOfTrack()})));
    panel.removeAllItems();
    panel.addFiles ({file});
    // ALPHA and DELTA come from whole tracks and BRAVO stands before the bad event, which makes 3.
    // CHARLIE comes after that event in the same track and is lost, while the track behind it is
    // still read.
    EXPECT_EQ (statusOf (panel), "Added 3 patch(es). Total: 3; Bank.mid is a damaged Standard MIDI File: "
                                 "track 2: an unknown event F4");
    juce::StringArray names;
    for (const auto& entry : panel.getEntries())
        names.add (entry.name);
    EXPECT_EQ (names, juce::StringArray ("ALPHA", "BRAVO", "DELTA"));
}
