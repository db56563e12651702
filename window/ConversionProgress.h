#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>

/**
    How far a collection write has come: the writer reports patches done of the total from its
    threads, and a timer on the message thread hands the latest count on a few times a second at
    most, and only when it changed.

    report() may be called from any thread; everything else belongs to the message thread.
*/
class ConversionProgress : private juce::Timer
{
public:
    /** The shortest time between two refreshes. */
    static constexpr int refreshIntervalMs = 250;
    /** How often the latest count is looked at. */
    static constexpr int checkIntervalMs = refreshIntervalMs / 5;

    /** `show` receives (done, total) on the message thread. */
    explicit ConversionProgress (std::function<void (int done, int total)> show);
    ~ConversionProgress() override;

    /** Forgets what an earlier write reported and starts refreshing. */
    void start();

    /** Stops refreshing: what is reported afterwards is not shown. */
    void stop();

    /** True between start() and stop(). */
    bool isRefreshing() const { return isTimerRunning(); }

    /** Records that `done` of `total` patches are written. Lock-free; a report with fewer patches
        done than one before it (from a slower worker) is ignored, so the count never runs back.
    */
    void report (int done, int total) noexcept;

private:
    void timerCallback() override;

    static std::uint64_t pack (int done, int total) noexcept;

    std::function<void (int, int)> show;

    // Written by the writer's threads (report) and read by the timer on the message thread; both
    // numbers share one word so that a refresh never pairs the count of one report with the total
    // of another. `none` until the first report.
    static constexpr std::uint64_t none = ~std::uint64_t{0};
    std::atomic<std::uint64_t> latest{none};

    // Message thread only: what was handed to `show` last, and when (Time::getMillisecondCounter).
    std::uint64_t shown = none;
    juce::uint32 shownAt = 0;

    JUCE_DECLARE_NON_COPYABLE (ConversionProgress)
};
