#include "Interrupts.h"

#include "files/ReplacingFile.h"

#include <atomic>
#include <cstring>

#include "files/SystemHeaders.h"

#if !defined(_WIN32)
#include <csignal>
#endif

namespace interrupts
{
namespace
{
using NativeChar = std::filesystem::path::value_type;

// Longer paths than the system opens are never registered.
constexpr std::size_t maxPathLength =
#if defined(_WIN32)
    32768;
#else
    4096;
#endif

/** One registered path. `state` tells whether `path` may be read: a slot is filled while it is
    `busy`, then made `ready`; the handler reads only ready ones, and forgetting one only turns it
    `empty` again.
*/
struct Slot
{
    enum : int
    {
        empty,
        busy,
        ready
    };
    std::atomic<int> state{empty};
    NativeChar path[maxPathLength];
};

// A command writes one collection at a time, with one temporary file: a few slots are plenty.
Slot slots[4];

/** Removes every registered file; false when none was registered. */
bool removeRegistered()
{
    bool any = false;
    for (auto& slot : slots)
    {
        if (slot.state.load (std::memory_order_acquire) != Slot::ready)
            continue;
        any = true;
#if defined(_WIN32)
        DeleteFileW (slot.path);
#else
        unlink (slot.path);
#endif
    }
    return any;
}

#if defined(_WIN32)
BOOL WINAPI onConsoleEvent (DWORD event)
{
    removeRegistered();
    ExitProcess (event == CTRL_C_EVENT ? 130 : 143);
}
#else
// Whether standard error is a terminal, known before any signal comes.
bool errorsToTerminal = false;

/** The signals that end a command early: SIGQUIT comes last, for it ends the process its own way. */
constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT};

extern "C" void onSignal (int signalNumber)
{
    // Outside a write a broken pipe is only a write that fails, reported as any failed write is.
    if (!removeRegistered() && signalNumber == SIGPIPE)
        return;
    if (signalNumber == SIGQUIT)
    {
        // Ended as the default action ends it (with its core dump where the system keeps one):
        // raised again, it comes as soon as this handler returns.
        signal (SIGQUIT, SIG_DFL);
        raise (SIGQUIT);
        return;
    }
    // The progress line ends without a line break: the shell's prompt starts on a line of its own.
    [[maybe_unused]] const auto written = errorsToTerminal ? write (STDERR_FILENO, "\n", 1) : 0;
    _exit (128 + signalNumber);
}
#endif

void onTemporaryFile (const std::filesystem::path& path, bool exists)
{
    if (exists)
        interrupts::add (path);
    else
        interrupts::remove (path);
}
} // namespace

void install()
{
    files::setTemporaryFileHook (onTemporaryFile);
#if defined(_WIN32)
    SetConsoleCtrlHandler (onConsoleEvent, TRUE);
#else
    errorsToTerminal = isatty (STDERR_FILENO) != 0;
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    // Every handler ends the process: none may interrupt another half-way.
    for (const auto signalNumber : endingSignals)
        sigaddset (&action.sa_mask, signalNumber);
    for (const auto signalNumber : endingSignals)
        sigaction (signalNumber, &action, nullptr);
#endif
}

bool add (const std::filesystem::path& path)
{
    const auto& native = path.native();
    if (native.empty() || native.size() >= maxPathLength)
        return false;
    for (auto& slot : slots)
    {
        auto expected = static_cast<int> (Slot::empty);
        if (!slot.state.compare_exchange_strong (expected, Slot::busy, std::memory_order_acquire))
            continue;
        std::memcpy (slot.path, native.c_str(), (native.size() + 1) * sizeof (NativeChar));
        slot.state.store (Slot::ready, std::memory_order_release);
        return true;
    }
    return false;
}

void remove (const std::filesystem::path& path)
{
    // A ready slot's path changes only after it is emptied, so it can be compared in place.
    const auto& native = path.native();
    for (auto& slot : slots)
    {
        auto expected = static_cast<int> (Slot::ready);
        if (slot.state.load (std::memory_order_acquire) == Slot::ready && native == slot.path &&
            slot.state.compare_exchange_strong (expected, Slot::empty, std::memory_order_acq_rel))
            return;
    }
}
} // namespace interrupts
