#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <thread>

namespace juce
{
// JUCE's own step of its message loop (juce_linux_Messaging.cpp). The modal loop functions are
// compiled out of this build, so the tests drive the loop one message at a time.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace testsupport
{
/** How long a test waits for what must come (a refresh, a posted call): long enough for a
    machine with every core busy; only a test that fails waits that long.
*/
constexpr int patienceMs = 60000;

/** Handles every message already waiting (text-change notifications, posted calls, clicks,
    repaints), at most a thousand of them.
*/
inline void runPendingMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

/** Runs JUCE's message loop until `done` holds or `timeoutMs` milliseconds have passed; returns
    `done`'s last answer.
*/
inline bool runMessagesUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        if (!juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}
} // namespace testsupport
