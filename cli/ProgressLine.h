#pragma once

#include <functional>
#include <mutex>
#include <string>

/** A one-line progress indicator for a terminal (progressText): redrawn in place with a carriage return, at
   most once per redrawInterval, and wiped again before the command prints its result.

    update may be called from any thread (the collection writer reports from its workers); the
    lock serialises the drawing and guards the state below, which only this object touches.
*/
class ProgressLine
{
public:
    /** Milliseconds between two redraws, at least. */
    static constexpr double redrawInterval = 200.0;

    using Writer = std::function<void (const std::string& text)>;
    using Clock = std::function<double()>; // milliseconds, never going back

    /** Draws nothing at all unless `enabled`. By default the text goes to standard error and the
        time is the process's high-resolution millisecond counter.
    */
    explicit ProgressLine (bool enabled, Writer writer = {}, Clock clock = {});

    /** True when standard error is a terminal: the only place a progress line belongs. */
    static bool standardErrorIsTerminal();

    /** Draws "Converting..." before the first count arrives. */
    void start();

    /** Redraws the line with the count, unless it was drawn less than redrawInterval ago. */
    void update (int done, int total);

    /** Wipes the line (spaces over it, the cursor back at its start); later updates draw nothing. */
    void finish();

private:
    void draw (const std::string& text);

    const bool enabled;
    Writer writer;
    Clock clock;

    std::mutex lock;
    bool finished = false;
    bool drawnOnce = false;
    double lastDraw = 0.0;
    std::size_t drawnLength = 0;
};
