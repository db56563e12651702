#pragma once

// Runs the built syx2qvel (SYX2QVEL_PATH) as a separate process, as a user would, and gives back
// its exit status and what it wrote to each stream.

#include "collection/SysexBuilders.h"
#include "files/SystemHeaders.h"
#include "support/TestData.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <string>
#include <vector>
#if !JUCE_WINDOWS
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <termios.h>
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
/** `arg` as one argument of a Windows command line, quoted as the C runtime splits it again:
    inside quotes, backslashes are doubled only where a quote follows them.
*/
inline juce::String quoteArgument (const juce::String& arg)
{
    if (arg.isNotEmpty() && !arg.containsAnyOf (" \t\n\v\""))
        return arg;
    juce::String quoted ("\"");
    int backslashes = 0;
    for (auto p = arg.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '\\')
        {
            ++backslashes;
            continue;
        }
        quoted << juce::String::repeatedString ("\\", c == '"' ? 2 * backslashes + 1 : backslashes);
        quoted += juce::String::charToString (c);
        backslashes = 0;
    }
    return quoted + juce::String::repeatedString ("\\", 2 * backslashes) + "\"";
}

/** Runs syx2qvel with `args`, in `workingDirectory` when one is given, its standard output and
    standard error caught in files (the line ends come back as "\n", as on other systems), its
    standard input empty. Gives up (and ends it) after two minutes. A process ended by an
    exception (its exit code an NTSTATUS error such as 0xC0000005) counts as a crash: its code is
    the signal. Standard error is never a terminal here.
*/
inline Run run (const juce::StringArray& args, const juce::File& workingDirectory = {}, bool = false)
{
    sysex::TempDir streams;
    const auto outFile = streams.file ("stdout");
    const auto errFile = streams.file ("stderr");

    SECURITY_ATTRIBUTES inherited{sizeof (SECURITY_ATTRIBUTES), nullptr, TRUE};
    const auto openForChild = [&inherited] (const juce::String& path, bool write)
    {
        return CreateFileW (path.toWideCharPointer(), write ? GENERIC_WRITE : GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                            write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE handles[] = {openForChild ("NUL", false), openForChild (outFile.getFullPathName(), true),
                        openForChild (errFile.getFullPathName(), true)};

    juce::String commandLine = quoteArgument (executable().getFullPathName());
    for (const auto& arg : args)
        commandLine << " " << quoteArgument (arg);
    std::wstring commandBuffer (commandLine.toWideCharPointer()); // CreateProcessW may write to it
    const auto directory = workingDirectory.getFullPathName();

    Run result;
    PROCESS_INFORMATION process{};
    bool started = false;
    if (std::none_of (std::begin (handles), std::end (handles),
                      [] (HANDLE h) { return h == INVALID_HANDLE_VALUE; }))
    {
        STARTUPINFOW startup{};
        startup.cb = sizeof (startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = handles[0];
        startup.hStdOutput = handles[1];
        startup.hStdError = handles[2];
        // Under Wine on a busy machine a process now and then fails to start; that says
        // nothing about syx2qvel, so the start is tried a few times.
        for (int attempt = 0; attempt < 5 && !started; ++attempt)
        {
            if (attempt > 0)
                Sleep (200 * attempt);
            started = CreateProcessW (nullptr, commandBuffer.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW, nullptr,
                                      directory.isEmpty() ? nullptr : directory.toWideCharPointer(),
                                      &startup, &process) != 0;
        }
    }
    // The child has inherited its own copies of the three handles.
    for (auto handle : handles)
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle (handle);
    if (!started)
        return result;

    if (WaitForSingleObject (process.hProcess, 120000) == WAIT_OBJECT_0)
    {
        DWORD code = 0;
        GetExitCodeProcess (process.hProcess, &code);
        if ((code & 0xC0000000u) == 0xC0000000u)
            result.signal = (int)code;
        else
            result.exitCode = (int)code;
    }
    else
    {
        TerminateProcess (process.hProcess, 1);
        WaitForSingleObject (process.hProcess, INFINITE);
    }
    CloseHandle (process.hThread);
    CloseHandle (process.hProcess);
    if (result.exitCode < 0 && result.signal == 0)
        return result;

    result.out = outFile.loadFileAsString().replace ("\r\n", "\n");
    result.err = errFile.loadFileAsString().replace ("\r\n", "\n");
    return result;
}
#else
/** Where a started program's standard output or error goes. */
enum class Stream
{
    caught,    ///< a file, read back into Run::out or Run::err
    full,      ///< /dev/full: every write fails with "No space left on device"
    closedPipe ///< a pipe whose reading end is closed: every write fails with a broken pipe
};

/** How a program is started, beside its arguments. */
struct Launch
{
    /** The program to run; syx2qvel when not given. */
    juce::File program;

    /** Changes to the environment it inherits: "NAME=value" sets NAME, "NAME" removes it. */
    std::vector<std::string> environment;

    Stream standardOutput = Stream::caught;
    Stream standardError = Stream::caught;

    /** The working directory; the test's own when not given. */
    juce::File workingDirectory;

    /** Standard error is a terminal (a pseudo-terminal in raw mode, so the bytes arrive as
        written), and Run::err holds what was written to it.
    */
    bool terminalStandardError = false;
};

/** The environment of this process with `changes` (Launch::environment) made to it. */
inline std::vector<std::string> changedEnvironment (const std::vector<std::string>& changes)
{
    const auto nameOf = [] (const std::string& entry) { return entry.substr (0, entry.find ('=')); };
    std::vector<std::string> result;
    for (auto** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string current (*entry);
        if (std::none_of (changes.begin(), changes.end(),
                          [&] (const std::string& change) { return nameOf (change) == nameOf (current); }))
            result.push_back (current);
    }
    for (const auto& change : changes)
        if (change.find ('=') != std::string::npos)
            result.push_back (change);
    return result;
}

/** Runs the program `how` names with `args` (the bytes of each argument, which need not be
    UTF-8), its streams as `how` says. Gives up (and kills it) after two minutes.
*/
inline Run launch (const std::vector<std::string>& args, const Launch& how)
{
    sysex::TempDir streams;
    const auto outFile = streams.file ("stdout").getFullPathName().toStdString();
    const auto errFile = streams.file ("stderr").getFullPathName().toStdString();
    const auto program =
        (how.program == juce::File() ? executable() : how.program).getFullPathName().toStdString();
    const auto directory = how.workingDirectory.getFullPathName().toStdString();
    const auto terminalStandardError = how.terminalStandardError;

    // Everything the child needs is prepared before fork: it only calls exec and what leads to it.
    std::vector<std::string> argStorage{program};
    argStorage.insert (argStorage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : argStorage)
        argv.push_back (arg.data());
    argv.push_back (nullptr);
    auto environmentStorage = changedEnvironment (how.environment);
    std::vector<char*> envp;
    for (auto& entry : environmentStorage)
        envp.push_back (entry.data());
    envp.push_back (nullptr);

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

    // A pipe's reading end is closed at once, so that the child finds no reader.
    Descriptor closedPipeHolder;
    if (how.standardOutput == Stream::closedPipe || how.standardError == Stream::closedPipe)
    {
        int ends[2];
        if (pipe (ends) != 0)
            return result;
        close (ends[0]);
        closedPipeHolder.fd = ends[1];
    }
    const auto openStream = [&] (Stream stream, const std::string& caughtIn)
    {
        switch (stream)
        {
        case Stream::full:
            return open ("/dev/full", O_WRONLY);
        case Stream::closedPipe:
            return closedPipeHolder.fd;
        case Stream::caught:
            break;
        }
        return open (caughtIn.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    };

    const auto pid = fork();
    if (pid < 0)
        return result;
    if (pid == 0)
    {
        // A broken pipe ends the child as it would end it when started from a shell.
        signal (SIGPIPE, SIG_DFL);
        const auto out = openStream (how.standardOutput, outFile);
        const auto err = terminalSide >= 0 ? terminalSide : openStream (how.standardError, errFile);
        if (out < 0 || err < 0 || dup2 (out, STDOUT_FILENO) < 0 || dup2 (err, STDERR_FILENO) < 0)
            _exit (126);
        if (!directory.empty() && chdir (directory.c_str()) != 0)
            _exit (126);
        execve (program.c_str(), argv.data(), envp.data());
        _exit (127);
    }

    terminalSideHolder.reset(); // the child holds its own copies
    closedPipeHolder.reset();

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

/** Runs syx2qvel with `args` (the bytes of each argument, which need not be UTF-8), in
    `workingDirectory` when one is given, its standard output and standard error caught in files
    (or standard error a terminal: Launch::terminalStandardError).
*/
inline Run runWithBytes (const std::vector<std::string>& args, const juce::File& workingDirectory = {},
                         bool terminalStandardError = false)
{
    Launch how;
    how.workingDirectory = workingDirectory;
    how.terminalStandardError = terminalStandardError;
    return launch (args, how);
}

/** runWithBytes with each argument's UTF-8 bytes. */
inline Run run (const juce::StringArray& args, const juce::File& workingDirectory = {},
                bool terminalStandardError = false)
{
    std::vector<std::string> bytes;
    for (const auto& arg : args)
        bytes.push_back (arg.toStdString());
    return runWithBytes (bytes, workingDirectory, terminalStandardError);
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
