#pragma once

// Runs the built syx2qvel (SYX2QVEL_PATH) as a separate process, as a user would, and gives back
// its exit status and what it wrote to each stream.

#include "collection/SysexBuilders.h"
#include "support/TestData.h"

#include <juce_core/juce_core.h>

#include <vector>

#if !JUCE_WINDOWS
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace cli
{
/** What one run of syx2qvel gave. */
struct Run
{
    /** The exit code; -1 when the process could not be run or did not finish in time. */
    int exitCode = -1;

    /** The signal that ended the process (a crash), 0 when it exited by itself. */
    int signal = 0;

    juce::String out;
    juce::String err;
};

inline juce::File executable()
{
    return juce::File (SYX2QVEL_PATH);
}

#if JUCE_WINDOWS
/** Without fork the two streams arrive merged in `out`, and a crash is not told apart; standard
    error is never a terminal.
*/
inline Run run (const juce::StringArray& args, const juce::File& = {}, bool = false)
{
    juce::StringArray command (executable().getFullPathName());
    command.addArray (args);
    Run result;
    juce::ChildProcess process;
    if (!process.start (command))
        return result;
    result.out = process.readAllProcessOutput();
    if (process.waitForProcessToFinish (120000))
        result.exitCode = (int)process.getExitCode();
    return result;
}
#else
/** Runs syx2qvel with `args`, in `workingDirectory` when one is given, its standard output and
    standard error caught in files. Gives up (and kills it) after two minutes. With
    `terminalStandardError`, standard error is a terminal instead (a pseudo-terminal in raw mode,
    so the bytes arrive as written) and `err` holds what was written to it.
*/
inline Run run (const juce::StringArray& args, const juce::File& workingDirectory = {},
                bool terminalStandardError = false)
{
    sysex::TempDir streams;
    const auto outFile = streams.file ("stdout").getFullPathName().toStdString();
    const auto errFile = streams.file ("stderr").getFullPathName().toStdString();
    const auto program = executable().getFullPathName().toStdString();
    const auto directory = workingDirectory.getFullPathName().toStdString();

    // Everything the child needs is prepared before fork: it only calls exec and what leads to it.
    std::vector<std::string> argStorage{program};
    for (const auto& arg : args)
        argStorage.push_back (arg.toStdString());
    std::vector<char*> argv;
    for (auto& arg : argStorage)
        argv.push_back (arg.data());
    argv.push_back (nullptr);

    Run result;
    /** Closes its descriptor on every way out. */
    struct Descriptor
    {
        int fd = -1;
        ~Descriptor() { reset(); }
        void reset()
        {
            if (fd >= 0)
                close (fd);
            fd = -1;
        }
    };
    Descriptor terminalHolder, terminalSideHolder;
    auto& terminal = terminalHolder.fd;
    auto& terminalSide = terminalSideHolder.fd;
    if (terminalStandardError)
    {
        terminal = posix_openpt (O_RDWR | O_NOCTTY);
        if (terminal < 0 || grantpt (terminal) != 0 || unlockpt (terminal) != 0)
            return result;
        terminalSide = open (ptsname (terminal), O_RDWR | O_NOCTTY);
        termios mode{};
        if (terminalSide < 0 || tcgetattr (terminalSide, &mode) != 0)
            return result;
        cfmakeraw (&mode);
        tcsetattr (terminalSide, TCSANOW, &mode);
        fcntl (terminal, F_SETFL, O_NONBLOCK);
        fcntl (terminal, F_SETFD, FD_CLOEXEC);
    }
    juce::MemoryOutputStream terminalText;
    const auto readTerminal = [&]
    {
        char chunk[4096];
        for (ssize_t n; terminal >= 0 && (n = read (terminal, chunk, sizeof (chunk))) > 0;)
            terminalText.write (chunk, (size_t)n);
    };

    const auto pid = fork();
    if (pid < 0)
        return result;
    if (pid == 0)
    {
        const auto out = open (outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const auto err =
            terminalSide >= 0 ? terminalSide : open (errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2 (out, STDOUT_FILENO) < 0 || dup2 (err, STDERR_FILENO) < 0)
            _exit (126);
        if (!directory.empty() && chdir (directory.c_str()) != 0)
            _exit (126);
        execv (program.c_str(), argv.data());
        _exit (127);
    }

    terminalSideHolder.reset(); // the child holds its own copy

    int status = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + 120000;
    for (;;)
    {
        readTerminal(); // a full terminal buffer would stop the program
        const auto done = waitpid (pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            return result;
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            kill (pid, SIGKILL);
            waitpid (pid, &status, 0);
            return result;
        }
        juce::Thread::sleep (5);
    }

    if (WIFEXITED (status))
        result.exitCode = WEXITSTATUS (status);
    else if (WIFSIGNALED (status))
        result.signal = WTERMSIG (status);
    result.out = juce::File (outFile).loadFileAsString();
    result.err = juce::File (errFile).loadFileAsString();
    if (terminal >= 0)
    {
        readTerminal();
        result.err = terminalText.toString();
    }
    return result;
}
#endif

/** A run expected to fail, for tables of cases: what it tries, its arguments, the exit code it
    must give and the text its standard error must hold.
*/
struct FailingRun
{
    const char* label;
    juce::StringArray args;
    int exitCode;
    juce::String err;
};

/** The lines of a stream's text, without the final line break. */
inline juce::StringArray lines (const juce::String& text)
{
    auto all = juce::StringArray::fromLines (text);
    if (all.size() > 0 && all[all.size() - 1].isEmpty())
        all.remove (all.size() - 1);
    return all;
}
} // namespace cli

namespace juce
{
// Readable failure output for lists of lines.
inline void PrintTo (const StringArray& strings, std::ostream* out)
{
    *out << "{ \"" << strings.joinIntoString ("\", \"") << "\" }";
}
} // namespace juce
