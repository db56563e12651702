/*
 * Checks the progress line by the exact text it writes, against a clock the test moves by hand.
 * RecordedLine hands the line two callbacks, one that stores each written string and one that
 * reads a number of milliseconds. A test advances that number, calls update and compares the
 * stored frames, so no real time has to pass.
 */
#include "cli/ProgressLine.h"
#include "collection/CollectionWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/** A progress line that writes into `frames` and reads its time from `now`. */
struct RecordedLine
{
    std::vector<std::string> frames;
    double now = 1000.0;
    ProgressLine line;

    // Both callbacks hold this, so a copied or moved RecordedLine would still use the old object's
    // frames and clock. Keep it where it was made.
    explicit RecordedLine (bool enabled = true)
        : line (
              enabled, [this] (const std::string& text) { frames.push_back (text); }, [this] { return now; })
    {
    }
};
} // namespace

TEST (ProgressLine, CountsWithCommasBetweenGroupsOfThreeDigits)
{
    EXPECT_EQ (progressText (3120, 10990), "Converting... 3,120 of 10,990 patch(es)");
    EXPECT_EQ (progressText (0, 999), "Converting... 0 of 999 patch(es)");
    EXPECT_EQ (progressText (1000, 1234567), "Converting... 1,000 of 1,234,567 patch(es)");
}

TEST (ProgressLine, RedrawsAtMostFiveTimesASecondAndWipesWhatItDrew)
{
    RecordedLine recorded;
    auto& line = recorded.line;
    line.start();
    line.update (1, 10990); // at once after the start: not drawn
    recorded.now += 199;
    line.update (2, 10990); // still too soon
    recorded.now += 1;
    line.update (3120, 10990); // 200 ms after the start
    recorded.now += 500;
    line.update (10990, 10990);
    line.finish();
    line.update (10990, 10990); // after the end: nothing

    const std::string wide = "Converting... 3,120 of 10,990 patch(es)";
    // The last text drawn has 40 characters, one more than wide, so finish writes 40 blanks
    // between two carriage returns.
    EXPECT_EQ (recorded.frames, (std::vector<std::string>{
                                    "\rConverting...",
                                    "\r" + wide,
                                    "\rConverting... 10,990 of 10,990 patch(es)",
                                    "\r" + std::string (wide.size() + 1, ' ') + "\r",
                                }));
}

TEST (ProgressLine, AShorterTextBlanksTheRestOfTheLongerOne)
{
    RecordedLine recorded;
    recorded.line.update (12345, 12345);
    recorded.now += 1000;
    // The first text had 40 characters and this one has 30, so ten blanks follow it. The first
    // update was drawn without a call to start.
    recorded.line.update (5, 9);
    ASSERT_EQ (recorded.frames.size(), 2u);
    const auto longer = progressText (12345, 12345).toStdString();
    const auto shorter = progressText (5, 9).toStdString();
    EXPECT_EQ (recorded.frames[1], "\r" + shorter + std::string (longer.size() - shorter.size(), ' '));
}

TEST (ProgressLine, DisabledItWritesNothingAtAll)
{
    RecordedLine recorded (false);
    recorded.line.start();
    recorded.line.update (1, 2);
    recorded.line.finish();
    EXPECT_TRUE (recorded.frames.empty());

    RecordedLine unused;
    unused.line.finish(); // nothing drawn, nothing to wipe
    EXPECT_TRUE (unused.frames.empty());
}
