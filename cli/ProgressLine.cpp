/*
 * Keeps one terminal line up to date by returning to its start and writing over it, remembering
 * how wide it has become so that it can be blanked at the end.
 */
#include "ProgressLine.h"

#include "../collection/CollectionWriter.h"

#include <juce_core/juce_core.h>

#include <cstdio>

#if JUCE_WINDOWS
#include <io.h>
#else
#include <unistd.h>
#endif

ProgressLine::ProgressLine (bool isEnabled, Writer textWriter, Clock timeSource)
    : enabled (isEnabled), writer (std::move (textWriter)), clock (std::move (timeSource))
{
    if (!writer)
        writer = [] (const std::string& text)
        {
            // The text has no newline, so it is flushed at once to be seen.
            std::fwrite (text.data(), 1, text.size(), stderr);
            std::fflush (stderr);
        };
    if (!clock)
        clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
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
    const std::lock_guard<std::mutex> guard (lock);
    if (!finished)
        draw ("Converting...");
}

void ProgressLine::update (int done, int total)
{
    if (!enabled)
        return;
    const std::lock_guard<std::mutex> guard (lock);
    // A count that comes too early is dropped, not queued: after a draw at 1000 ms, updates before
    // 1200 ms show nothing.
    if (finished || (drawnOnce && clock() - lastDraw < redrawInterval))
        return;
    draw (progressText (done, total).toStdString());
}

void ProgressLine::finish()
{
    if (!enabled)
        return;
    const std::lock_guard<std::mutex> guard (lock);
    if (drawnLength > 0 && !finished)
        writer ("\r" + std::string (drawnLength, ' ') + "\r");
    finished = true;
}

// Callers must already hold the lock, which is not recursive, so it must not be taken here.
void ProgressLine::draw (const std::string& text)
{
    // A shorter text than the last one leaves the rest of the old one: blank it.
    const auto padding = drawnLength > text.size() ? drawnLength - text.size() : 0;
    writer ("\r" + text + std::string (padding, ' '));
    // The padding counts too: 8 characters after the 13 of "Converting..." add 5 blanks and keep
    // the length at 13.
    drawnLength = text.size() + padding;
    drawnOnce = true;
    lastDraw = clock();
}
