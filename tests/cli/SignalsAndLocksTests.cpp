// syx2qvel run as processes apart: a collection write stopped while it writes (the signals that end
// it leave no temporary file; a write in another PID namespace keeps its temporary file while one
// here cleans up), and a scan run as another user, to whom a folder is closed.

#include "CliTestSupport.h"

#include <gtest/gtest.h>

#if !JUCE_WINDOWS

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace sysex;

namespace
{
/** A command run in a process group of its own, standard output and error to a file, without
    core dumps; killed with its group if it is still there at the end.
*/
class Group
{
public:
    Group (std::vector<std::string> argv, const juce::File& directory, const juce::File& errFile)
    {
        std::vector<char*> pointers;
        for (auto& arg : argv)
            pointers.push_back (arg.data());
        pointers.push_back (nullptr);
        const auto errPath = errFile.getFullPathName().toStdString();
        const auto cwd = directory.getFullPathName().toStdString();
        pid = fork();
        if (pid == 0)
        {
            setpgid (0, 0);
            const rlimit noCore{0, 0};
            setrlimit (RLIMIT_CORE, &noCore);
            const auto err = open (errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err < 0 || dup2 (err, STDERR_FILENO) < 0 || dup2 (err, STDOUT_FILENO) < 0 ||
                chdir (cwd.c_str()) != 0)
                _exit (126);
            execvp (pointers[0], pointers.data());
            _exit (127);
        }
        setpgid (pid, pid); // whichever of the two comes first
    }

    ~Group()
    {
        if (!ended)
        {
            kill (-pid, SIGKILL);
            waitpid (pid, &status, 0);
        }
    }

    void signal (int signalNumber) const { kill (-pid, signalNumber); }

    bool running()
    {
        if (!ended && waitpid (pid, &status, WNOHANG) == pid)
            ended = true;
        return !ended;
    }

    /** Waits for the end; the wait status. */
    int wait()
    {
        if (!ended)
            waitpid (pid, &status, 0);
        ended = true;
        return status;
    }

private:
    pid_t pid = -1;
    int status = 0;
    bool ended = false;
};

/** The names in `folder`, sorted. */
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (file.getFileName());
    names.sort (false);
    return names;
}

/** The temporary file in `folder` once it holds data (its writer has locked it by then); empty
    before.
*/
juce::String partialIn (const juce::File& folder)
{
    for (const auto& name : namesIn (folder))
        if (name.startsWith (".Set.qvelCol.") && name.endsWith (".partial") &&
            folder.getChildFile (name).getSize() > 0)
            return name;
    return {};
}

/** Dumps in folders dumps0, dumps1, ...: a few thousand patches, a write that takes a while. */
struct Workspace
{
    TempDir temp;
    juce::File out = temp.file ("out");
    juce::File err = temp.file ("stderr");
    std::vector<std::string> folders;

    Workspace()
    {
        out.createDirectory();
        for (int k = 0; k < 3; ++k)
        {
            const auto folder = temp.file ("dumps" + juce::String (k));
            folder.createDirectory();
            for (const auto& dump :
                 testdata::realDumpsDir().findChildFiles (juce::File::findFiles, false, "*.syx"))
                dump.copyFileTo (folder.getChildFile (dump.getFileName()));
            folders.push_back (folder.getFileName().toStdString());
        }
        restore();
    }

    void restore() const { out.getChildFile ("Set.qvelCol").replaceWithText ("old"); }

    /** `prefix` (a program that runs the rest, or nothing), then syx2qvel collection out/Set.qvelCol. */
    std::vector<std::string> command (std::vector<std::string> prefix) const
    {
        prefix.insert (prefix.end(), {cli::executable().getFullPathName().toStdString(), "collection",
                                      "out/Set.qvelCol", "--jobs", "2"});
        prefix.insert (prefix.end(), folders.begin(), folders.end());
        return prefix;
    }
};

/** Stops `group` once its temporary file in `space` holds data; true when it was caught so (still
    running, the file still there). A run that ended first is let go to its end.
*/
bool stopWhileWriting (Group& group, const Workspace& space)
{
    while (group.running() && partialIn (space.out).isEmpty())
        std::this_thread::yield();
    group.signal (SIGSTOP);
    if (group.running() && partialIn (space.out).isNotEmpty())
        return true;
    group.signal (SIGCONT);
    group.wait();
    return false;
}
} // namespace

TEST (SignalsWhileWriting, HangUpPipeAndQuitLeaveNoTemporaryFileAndTheOldCollection)
{
    Workspace space;
    const struct
    {
        int signalNumber;
        const char* label;
        int exitCode; // -1: ended by the signal itself
    } cases[] = {
        {SIGHUP, "SIGHUP", 129},
        {SIGPIPE, "SIGPIPE", 141},
        {SIGQUIT, "SIGQUIT", -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        bool caught = false;
        // A run that ends before its temporary file is seen is tried again.
        for (int attempt = 0; attempt < 5 && !caught; ++attempt)
        {
            Group group (space.command ({}), space.temp.dir, space.err);
            caught = stopWhileWriting (group, space);
            if (!caught)
            {
                space.restore();
                continue;
            }
            group.signal (c.signalNumber);
            group.signal (SIGCONT);
            const auto status = group.wait();
            if (c.exitCode >= 0)
            {
                EXPECT_TRUE (WIFEXITED (status)) << space.err.loadFileAsString();
                EXPECT_EQ (WEXITSTATUS (status), c.exitCode);
            }
            else
            {
                EXPECT_TRUE (WIFSIGNALED (status));
                EXPECT_EQ (WTERMSIG (status), c.signalNumber);
            }
        }
        ASSERT_TRUE (caught) << "the temporary file was never seen";
        EXPECT_EQ (namesIn (space.out), juce::StringArray ("Set.qvelCol"));
        EXPECT_EQ (space.out.getChildFile ("Set.qvelCol").loadFileAsString(), "old");
    }
}

TEST (SignalsWhileWriting, AWriteInAnotherPidNamespaceKeepsItsTemporaryFileWhileAnotherWriteCleansUp)
{
    Workspace space;
    // A process id that runs nothing here: the other namespace's writer gets it, so its temporary
    // file names a process that a clean-up going by process ids would take for gone.
    const auto unused = fork();
    if (unused == 0)
        _exit (0);
    ASSERT_GT (unused, 0);
    waitpid (unused, nullptr, 0);
    const auto script = "echo " + std::to_string (unused - 1) + " > /proc/sys/kernel/ns_last_pid && \"$@\"";

    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt)
    {
        Group isolated (space.command ({"unshare", "--user", "--map-root-user", "--pid", "--fork",
                                        "--mount-proc", "sh", "-c", script, "sh"}),
                        space.temp.dir, space.err);
        caught = stopWhileWriting (isolated, space);
        if (!caught)
        {
            const auto text = space.err.loadFileAsString();
            if (text.contains ("unshare") || text.contains ("ns_last_pid"))
                GTEST_SKIP() << "no PID namespace here: " << text;
            space.restore();
            continue;
        }
        const auto theirs = partialIn (space.out);
        EXPECT_EQ (theirs, ".Set.qvelCol." + juce::String (unused) + ".0.partial");

        // A write here of the same collection, while the other one is stopped in its write.
        const auto here = cli::run ({"collection", "out/Set.qvelCol", "dumps0"}, space.temp.dir);
        EXPECT_EQ (here.exitCode, 0) << here.err;
        EXPECT_EQ (namesIn (space.out), juce::StringArray (theirs, "Set.qvelCol"));

        isolated.signal (SIGCONT);
        const auto status = isolated.wait();
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << space.err.loadFileAsString();
    }
    ASSERT_TRUE (caught) << "the temporary file was never seen";
    EXPECT_EQ (namesIn (space.out), juce::StringArray ("Set.qvelCol"));
    EXPECT_NE (space.out.getChildFile ("Set.qvelCol").loadFileAsString(), "old");
}
TEST (FoldersRefused, AFolderThatCannotBeListedIsNamedWithTheSystemsReasonAndTheRestIsRead)
{
    // Root may list any folder: the scan runs as nobody, and one folder is closed to everybody.
    TempDir temp;
    temp.file ("dumps/closed").createDirectory();
    testdata::realDump ("rubidium_single_09_weirdlfo.syx").copyFileTo (temp.file ("dumps/Bank.syx"));
    testdata::realDump ("rubidium_single_09_weirdlfo.syx").copyFileTo (temp.file ("dumps/closed/Hidden.syx"));
    for (const auto* path : {"", "dumps", "dumps/Bank.syx"})
        chmod (temp.file (path).getFullPathName().toRawUTF8(), 0755);
    chmod (temp.file ("dumps/closed").getFullPathName().toRawUTF8(), 0);
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to run the command as another user";

    const auto err = temp.file ("stderr");
    Group scan ({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                 cli::executable().getFullPathName().toStdString(), "scan", "-r", "dumps"},
                temp.dir, err);
    const auto status = scan.wait();
    chmod (temp.file ("dumps/closed").getFullPathName().toRawUTF8(), 0755);
    ASSERT_TRUE (WIFEXITED (status));
    if (WEXITSTATUS (status) == 126 || WEXITSTATUS (status) == 127)
        GTEST_SKIP() << "setpriv could not run the command as nobody";
    const auto lines = cli::lines (err.loadFileAsString());
    EXPECT_TRUE (lines.contains ("dumps/closed: the folder could not be read: Permission denied"))
        << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines.contains ("WEIRDLFO\tXpander\tSingle\t99\tdumps/Bank.syx")) << lines.joinIntoString ("\n");
}
#endif
