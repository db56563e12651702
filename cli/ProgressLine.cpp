/*
 * Keeps one line of progress text that is redrawn in place. Workers post their counts into an
 * atomic without taking the lock, and a drawer thread turns the latest one into text at each
 * interval. The mutex guards the finished flag and the drawing, so nothing is drawn once finish
 * has begun to wipe the line.
 */
#include "ProgressLine.h"

#include "../collection/CollectionWriter.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdio>

#if JUCE_WINDOWS
#include <io.h>
#else
#include <unistd.h>
#endif

ProgressLine::ProgressLine (bool isEnabled, Writer textWriter, int redrawEvery)
    : enabled (isEnabled), interval (redrawEvery), writer (std::move (textWriter))
{
    if (!writer)
        writer = [] (const std::string& text)
        {
            std::fwrite (text.data(), 1, text.size(), stderr);
            std::fflush (stderr);
        };
}

ProgressLine::~ProgressLine()
{
    finish();
}

bool ProgressLine::standardErrorIsTerminal()
{
#if JUCE_WINDOWS
    return _isatty (_fileno (stderr)) != 0;
#else
    return isatty (STDERR_FILENO) != 0;
#endif
}

void ProgressLine::start()
{
    if (!enabled)
        return;
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (finished)
            return;
        draw ("Converting...");
    }
    // Without a positive interval no thread runs, and only calls to drawLatest redraw. Assigning
    // over a joinable thread would terminate the program.
    if (interval > 0 && !drawer.joinable())
        drawer = std::thread ([this] { drawEvery (interval); });
}

void ProgressLine::update (int done, int total) noexcept
{
    // Both counts share one word, so they are always read as a pair: 3 of 10 becomes
    // 0x000000030000000A.
    const auto next = (static_cast<std::uint64_t> (static_cast<std::uint32_t> (juce::jmax (0, done))) << 32) |
                      static_cast<std::uint32_t> (juce::jmax (0, total));
    auto current = latest.load (std::memory_order_relaxed);

    // Workers finish in any order; keep the report with the most entries done.
    while ((current == none || (next >> 32) >= (current >> 32)) &&
           !latest.compare_exchange_weak (current, next, std::memory_order_relaxed))
    {
    }
}

void ProgressLine::drawLatest()
{
    if (!enabled)
        return;
    const std::lock_guard<std::mutex> guard (lock);
    const auto now = latest.load (std::memory_order_relaxed);
    if (finished || now == none || now == drawn)
        return;
    drawn = now;
    draw (progressText (static_cast<int> (now >> 32), static_cast<int> (now & 0xffffffffu)).toStdString());
}

void ProgressLine::finish()
{
    if (!enabled)
        return;
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (finished)
            return;
        // Set under the lock so the drawer cannot miss the wake-up; the lock is released before
        // the join because the drawer needs it to return.
        finished = true;
    }
    stopping.notify_all();
    if (drawer.joinable())
        drawer.join();
    if (drawnLength > 0)
        writer ("\r" + std::string (drawnLength, ' ') + "\r");
}

void ProgressLine::drawEvery (int intervalMs)
{
    for (;;)
    {
        {
            // This scope frees the mutex before drawLatest locks it again.
            std::unique_lock<std::mutex> guard (lock);
            if (stopping.wait_for (guard, std::chrono::milliseconds (intervalMs),
                                   [this] { return finished; }))
                return;
        }
        drawLatest();
    }
}

void ProgressLine::draw (const std::string& text)
{
    // A shorter text than the last one leaves the rest of the old one: blank it.
    const auto padding = drawnLength > text.size() ? drawnLength - text.size() : 0;
    writer ("\r" + text + std::string (padding, ' '));
    // Never shrinks: after 13 characters, a text of 8 gets 5 blanks and the length stays 13,
    // enough for finish to wipe everything.
    drawnLength = text.size() + padding;
}
