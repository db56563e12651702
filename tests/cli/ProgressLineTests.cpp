/*
 * Checks the count that is redrawn in place on a terminal while patches are converted: its
 * wording, when it is drawn, and how it is wiped. The text goes to a writer function instead of a
 * terminal, mostly one that records each write as a frame. Tests that pass an interval of 0 call
 * drawLatest themselves and can compare exact frames. Those that rely on the line's own thread
 * pass a few milliseconds and wait for a result with a deadline, since its timing is not fixed.
 */
#include "cli/ProgressLine.h"
#include "collection/CollectionWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
/** What a progress line wrote, guarded: its drawing thread writes while the test reads. */
struct Frames
{
    std::mutex lock;
    std::vector<std::string> frames;

    // The returned function keeps a pointer to this object, so a Frames must outlive the line that
    // writes to it. The tests declare it first, which destroys it last.
    ProgressLine::Writer writer()
    {
        return [this] (const std::string& text)
        {
            const std::lock_guard<std::mutex> guard (lock);
            frames.push_back (text);
        };
    }

    // Hands out a copy made under the lock, which the test can then examine while the drawing
    // thread goes on adding frames.
    std::vector<std::string> get()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return frames;
    }
};

/** Waits until `condition` holds, a minute at most (a machine with every core busy may be slow). */
template <typename Condition> bool eventually (Condition condition)
{
    // The steady clock is not moved by changes to the system time, so the minute stays a minute.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (1);
    while (!condition())
    {
        // The deadline is looked at after the condition has failed, so a condition that comes true
        // during the last sleep still counts.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}
} // namespace

TEST (ProgressLine, CountsWithCommasBetweenGroupsOfThreeDigits)
{
    // The numbers sit on the edges of the grouping: 999 takes no comma, 1000 is the first to take
    // one, and 1234567 needs two.
    EXPECT_EQ (progressText (3120, 10990), "Converting... 3,120 of 10,990 patch(es)");
    EXPECT_EQ (progressText (0, 999), "Converting... 0 of 999 patch(es)");
    EXPECT_EQ (progressText (1000, 1234567), "Converting... 1,000 of 1,234,567 patch(es)");
}

TEST (ProgressLine, AReportOnlyStoresTheCountWhichTheNextRedrawShowsAndWipesAtTheEnd)
{
    Frames recorded;
    ProgressLine line (true, recorded.writer(), 0);
    line.start();
    line.update (1, 10990);
    line.update (3120, 10990);
    line.update (2000, 10990); // a slower worker's older count: never shown
    // Three updates have added no frame; the one present comes from start.
    EXPECT_EQ (recorded.get(), std::vector<std::string>{"\rConverting..."});

    // Draws 3,120 although 2,000 was reported later: the highest count wins, not the latest call.
    line.drawLatest();
    line.drawLatest(); // nothing new: nothing drawn
    line.update (10990, 10990);
    line.drawLatest();
    line.finish();
    line.update (10990, 10990); // after the end: nothing
    line.drawLatest();
    line.finish();

    // The last text drawn is one character longer than this one, "10,990" against "3,120", hence
    // the extra blank in the wipe: 39 + 1 = 40. The closing return leaves the cursor at the start
    // of the line.
    const std::string wide = "Converting... 3,120 of 10,990 patch(es)";
    EXPECT_EQ (recorded.get(), (std::vector<std::string>{
                                   "\rConverting...",
                                   "\r" + wide,
                                   "\rConverting... 10,990 of 10,990 patch(es)",
                                   "\r" + std::string (wide.size() + 1, ' ') + "\r",
                               }));
}

TEST (ProgressLine, AShorterTextBlanksTheRestOfTheLongerOne)
{
    Frames recorded;
    ProgressLine line (true, recorded.writer(), 0);
    line.update (4, 12345);
    line.drawLatest();
    // The count has to rise from 4 to 5, as a lower one would not be drawn. The text gets shorter
    // through the total, from 35 characters to 30, so five blanks must follow it.
    line.update (5, 9);
    line.drawLatest();
    const auto frames = recorded.get();
    ASSERT_EQ (frames.size(), 2u);
    const auto longer = progressText (4, 12345).toStdString();
    const auto shorter = progressText (5, 9).toStdString();
    EXPECT_EQ (frames[1], "\r" + shorter + std::string (longer.size() - shorter.size(), ' '));
}

TEST (ProgressLine, ItsOwnThreadRedrawsTheLatestCountEveryInterval)
{
    Frames recorded;
    ProgressLine line (true, recorded.writer(), 5);
    line.start();
    line.update (7, 9);
    const auto seven = "\r" + progressText (7, 9).toStdString();
    // The 7 must be seen before the 9 is reported, or the thread might skip it and the number of
    // frames below would vary. Finding the text at position 0 with rfind is a prefix test, which
    // allows for blanks after it.
    EXPECT_TRUE (eventually ([&] { return recorded.get().back().rfind (seven, 0) == 0; }));
    line.update (9, 9);
    EXPECT_TRUE (eventually ([&] { return recorded.get().back().rfind ("\rConverting... 9 of 9", 0) == 0; }));
    line.finish();
    const auto frames = recorded.get();
    // The leading return in `seven` takes up no column, hence the 1 taken off. "9 of 9" is as wide
    // as "7 of 9", so either gives the width to wipe.
    EXPECT_EQ (frames.back(), "\r" + std::string (seven.size() - 1, ' ') + "\r");
    // Each count once: the thread draws only what changed.
    EXPECT_EQ (frames.size(), 4u);
}

TEST (ProgressLine, APausedTerminalNeverHoldsUpAReport)
{
    // A terminal that takes nothing until released, as one paused with Ctrl-S.
    std::mutex lock;
    std::condition_variable released;
    bool open = false;
    std::atomic<int> writes{0};
    ProgressLine line (
        true,
        [&] (const std::string&)
        {
            // Letting the first write through means that start cannot get stuck on the closed
            // terminal.
            if (++writes == 1)
                return; // "Converting..." goes out before the pause
            std::unique_lock<std::mutex> guard (lock);
            released.wait (guard, [&] { return open; });
        },
        1);
    line.start();
    line.update (1, 1000000);
    // The writer counts before it waits, so a count of 2 means that the drawing thread has entered
    // the write that does not return.
    ASSERT_TRUE (eventually ([&] { return writes.load() == 2; })); // the drawing thread is stuck

    // A worker's reports all return while the terminal stays paused.
    std::atomic<bool> reported{false};
    // The reports run on their own thread so that a blocking update would show up as a timeout
    // below instead of hanging the test.
    std::thread worker (
        [&]
        {
            for (int done = 2; done <= 1000000; ++done)
                line.update (done, 1000000);
            reported = true;
        });
    // An expectation, not an assertion: leaving the test here would destroy a thread that has not
    // been joined, which ends the whole process.
    EXPECT_TRUE (eventually ([&] { return reported.load(); }));
    {
        // The flag changes under the lock so that the waiting writer cannot miss the wake-up
        // between testing the flag and going to sleep. It stays true, so later writes pass
        // straight through.
        const std::lock_guard<std::mutex> guard (lock);
        open = true;
    }
    released.notify_all();
    worker.join();
    line.finish();
}

TEST (ProgressLine, DisabledItWritesNothingAtAll)
{
    // The inner scope ends before the frames are checked, so anything written on destruction would
    // be caught too.
    Frames recorded;
    {
        ProgressLine line (false, recorded.writer(), 1);
        line.start();
        line.update (1, 2);
        line.drawLatest();
        line.finish();
    }
    EXPECT_TRUE (recorded.get().empty());

    ProgressLine unused (true, recorded.writer(), 1);
    unused.finish(); // nothing drawn, nothing to wipe
    EXPECT_TRUE (recorded.get().empty());
}
