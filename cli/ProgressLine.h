#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

/** A one-line progress indicator for a terminal (progressText): redrawn in place with a carriage
    return by a thread of its own, a few times a second, and wiped again before the command prints
    its result.

    update() only stores the count into an atomic and may be called from any thread: a worker that
    reports never waits for the terminal, even one that is paused (Ctrl-S, a stopped pager).
    Everything else belongs to the thread that made the line.
*/
class ProgressLine
{
public:
    /** Milliseconds between two redraws. */
    static constexpr int redrawInterval = 200;

    using Writer = std::function<void (const std::string& text)>;

    /** Draws nothing at all unless `enabled`. By default the text goes to standard error. With an
        `interval` of 0 no drawing thread runs and the line changes only on drawLatest() (tests).
    */
    explicit ProgressLine (bool enabled, Writer writer = {}, int interval = redrawInterval);

    /** Finishes the line. */
    ~ProgressLine();

    /** True when standard error is a terminal: the only place a progress line belongs. */
    static bool standardErrorIsTerminal();

    /** Draws "Converting..." and starts redrawing the latest count every interval. */
    void start();

    /** Records that `done` of `total` entries are written, for the next redraw. Lock-free and
        never blocks; a count below one recorded before (from a slower worker) is ignored.
    */
    void update (int done, int total) noexcept;

    /** Draws the latest count now when it differs from what is drawn (what the thread does every
        interval). Not after finish().
    */
    void drawLatest();

    /** Stops redrawing and wipes the line (spaces over it, the cursor back at its start); later
        updates draw nothing.
    */
    void finish();

private:
    void draw (const std::string& text);
    void drawEvery (int interval);

    const bool enabled;
    const int interval;
    Writer writer;

    // done in the high 32 bits, total in the low ones, so that a redraw never pairs the count of
    // one report with the total of another; `none` before the first report.
    static constexpr std::uint64_t none = ~std::uint64_t{0};
    std::atomic<std::uint64_t> latest{none};

    // The drawing thread and the thread that owns the line both draw: `lock` orders them.
    std::mutex lock;
    std::condition_variable stopping;
    bool finished = false;
    std::uint64_t drawn = none;
    std::size_t drawnLength = 0;
    std::thread drawer;
};
