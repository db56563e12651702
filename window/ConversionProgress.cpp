#include "window/ConversionProgress.h"

ConversionProgress::ConversionProgress (std::function<void (int, int)> showProgress)
    : show (std::move (showProgress))
{
}

ConversionProgress::~ConversionProgress()
{
    stopTimer();
}

void ConversionProgress::start()
{
    latest = none;
    shown = none;
    // The timer only looks: a late timer callback of JUCE's is followed by an early one, so the
    // time since the last refresh is measured here.
    startTimer (checkIntervalMs);
}

void ConversionProgress::stop()
{
    stopTimer();
}

std::uint64_t ConversionProgress::pack (int done, int total) noexcept
{
    // 3 of 10 packs to 0x30000000A. Clamping negatives to zero keeps both halves below 2^31, so a
    // report can't equal `none`.
    return (static_cast<std::uint64_t> (static_cast<std::uint32_t> (juce::jmax (0, done))) << 32) |
           static_cast<std::uint32_t> (juce::jmax (0, total));
}

void ConversionProgress::report (int done, int total) noexcept
{
    const auto next = pack (done, total);
    // A failed exchange reloads `current`, so the loop compares afresh with what another thread
    // stored.
    auto current = latest.load (std::memory_order_relaxed);

    // Workers finish in any order; keep the report with the most patches done.
    while ((current == none || (next >> 32) >= (current >> 32)) &&
           !latest.compare_exchange_weak (current, next, std::memory_order_relaxed))
    {
    }
}

void ConversionProgress::timerCallback()
{
    const auto now = latest.load (std::memory_order_relaxed);
    const auto at = juce::Time::getMillisecondCounter();
    if (now == none || now == shown || (shown != none && at - shownAt < (juce::uint32)refreshIntervalMs))
        return;

    shown = now;
    shownAt = at;
    if (show)
        show (static_cast<int> (now >> 32), static_cast<int> (now & 0xffffffffu));
}
