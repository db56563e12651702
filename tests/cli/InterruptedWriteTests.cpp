// syx2qvel collection cut short by real signals, killed outright, and refused by the system: what is
// left beside the output, what becomes of the old collection, and what the user is told; a write in
// another PID namespace keeps its temporary file while one here cleans up; a folder closed to the
// user who scans it.

#include "CliTestSupport.h"

#include <gtest/gtest.h>

#if !JUCE_WINDOWS

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace sysex;

namespace
{
namespace fs = std::filesystem;

/** A program started in the background, in a process group of its own (a signal reaches what a
    wrapper such as unshare starts, too), without core dumps, its standard input empty and its
    standard output and error caught in one file. Killed with its group if it is still there at the
    end.
*/
class Child
{
public:
    /** Starts `argv` (argv[0] found on PATH) in `directory`. */
    Child (const std::vector<std::string>& argv, const juce::File& directory)
        : errFile (directory.getChildFile ("stderr-" + juce::String (counter++)))
    {
        std::vector<std::string> storage (argv);
        std::vector<char*> pointers;
        for (auto& arg : storage)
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
            const auto in = open ("/dev/null", O_RDONLY);
            if (err < 0 || in < 0 || dup2 (err, STDERR_FILENO) < 0 || dup2 (err, STDOUT_FILENO) < 0 ||
                dup2 (in, STDIN_FILENO) < 0 || chdir (cwd.c_str()) != 0)
                _exit (126);
            execvp (pointers[0], pointers.data());
            _exit (127);
        }
        setpgid (pid, pid); // whichever of the two comes first
    }

    ~Child()
    {
        if (pid > 0 && !ended)
        {
            kill (-pid, SIGKILL);
            waitpid (pid, &status, 0);
        }
        errFile.deleteFile();
    }

    pid_t id() const { return pid; }

    /** Sends `signalNumber` to the process and everything it started. */
    void signal (int signalNumber) const { kill (-pid, signalNumber); }

    /** True while the process has not ended (a stopped one runs). */
    bool running()
    {
        if (!ended && waitpid (pid, &status, WNOHANG) == pid)
            ended = true;
        return !ended;
    }

    /** Waits for the end; the exit code, or -1 when it did not exit by itself (signalNumber then
        names the signal that ended it).
    */
    int wait (int& signalNumber)
    {
        if (!ended)
            waitpid (pid, &status, 0);
        ended = true;
        signalNumber = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }

    juce::String output() const { return errFile.loadFileAsString(); }

private:
    static inline int counter = 0;
    juce::File errFile;
    pid_t pid = -1;
    int status = 0;
    bool ended = false;
};

/** Every name in `folder`, hidden ones too, sorted. */
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    std::error_code error;
    for (fs::directory_iterator it (folder.getFullPathName().toStdString(), error), end; !error && it != end;
         it.increment (error))
        names.add (it->path().filename().string());
    names.sort (false);
    return names;
}

/** The temporary file of this process's write of `target`, as the writer names it. */
juce::String partialName (const juce::String& target, pid_t pid)
{
    return "." + target + "." + juce::String (pid) + ".0.partial";
}

/** A few thousand patches: `copies` folders each holding the real dumps (the dumps' own files are
    read-only for everybody, the copies readable by anybody).
*/
std::vector<std::string> realDumpCopies (const TempDir& temp, int copies)
{
    std::vector<std::string> folders;
    for (int k = 0; k < copies; ++k)
    {
        const auto folder = temp.file ("dumps" + juce::String (k));
        folder.createDirectory();
        for (const auto& dump :
             testdata::realDumpsDir().findChildFiles (juce::File::findFiles, false, "*.syx"))
            dump.copyFileTo (folder.getChildFile (dump.getFileName()));
        folders.push_back (folder.getFileName().toStdString());
    }
    return folders;
}

/** `prefix` (a program that runs the rest, or nothing), then syx2qvel collection out/Set.qvelCol
    FOLDERS... --jobs JOBS.
*/
std::vector<std::string> collectionArgs (const std::vector<std::string>& folders, const char* jobs = "4",
                                         std::vector<std::string> prefix = {})
{
    prefix.insert (prefix.end(),
                   {cli::executable().getFullPathName().toStdString(), "collection", "out/Set.qvelCol"});
    prefix.insert (prefix.end(), folders.begin(), folders.end());
    prefix.insert (prefix.end(), {"--jobs", jobs});
    return prefix;
}

/** Watches `folder` while `child` runs, adding every name seen there to `seen`, until its
    temporary file `partial` holds data (its writer has locked it by then) and `watchFor` has
    passed; then stops the child (SIGSTOP). True when it was caught so while it writes (its
    temporary file still there); otherwise the child has been let run to its end.
*/
bool stopWhileWriting (Child& child, const juce::File& folder, const juce::String& partial,
                       std::chrono::milliseconds watchFor, juce::StringArray& seen)
{
    const auto until = std::chrono::steady_clock::now() + watchFor;
    for (auto appeared = false; child.running(); std::this_thread::yield())
    {
        for (const auto& name : namesIn (folder))
        {
            seen.addIfNotAlreadyThere (name);
            appeared = appeared || (name == partial && folder.getChildFile (name).getSize() > 0);
        }
        if (appeared && std::chrono::steady_clock::now() >= until)
        {
            child.signal (SIGSTOP);
            if (child.running() && folder.getChildFile (partial).exists())
                return true;
            break;
        }
    }
    if (child.running())
        child.signal (SIGCONT);
    int ended = 0;
    child.wait (ended);
    return false;
}

const juce::String oldCollection ("the collection the user already had");

/** A temporary folder with real dump copies and an old collection at out/Set.qvelCol. */
struct Workspace
{
    TempDir temp;
    std::vector<std::string> folders = realDumpCopies (temp, 3);
    juce::File out = temp.file ("out");

    Workspace()
    {
        out.createDirectory();
        restoreOldCollection();
    }

    /** Puts the old collection back, after a write that ran to its end. */
    void restoreOldCollection() { out.getChildFile ("Set.qvelCol").replaceWithText (oldCollection); }
};
} // namespace

TEST (InterruptedWrite, ASignalWhileTheCollectionIsWrittenRemovesItsTemporaryFileAndKeepsTheOldOne)
{
    Workspace space;
    const struct
    {
        int signalNumber;
        const char* label;
        int exitCode; // -1: ended by the signal itself, which leaves nothing to clean up
    } cases[] = {
        {SIGINT, "SIGINT", 130},   {SIGTERM, "SIGTERM", 143}, {SIGHUP, "SIGHUP", 129},
        {SIGPIPE, "SIGPIPE", 141}, {SIGQUIT, "SIGQUIT", -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        bool caught = false;
        // A run that ends before its temporary file is seen is tried again.
        for (int attempt = 0; attempt < 5 && !caught; ++attempt)
        {
            Child child (collectionArgs (space.folders), space.temp.dir);
            juce::StringArray seen, scratch;
            caught = stopWhileWriting (child, space.out, partialName ("Set.qvelCol", child.id()), {}, seen);
            for (const auto& name : seen)
                if (name.endsWith (".pieces"))
                    scratch.add (name);
            EXPECT_TRUE (scratch.isEmpty()) << scratch.joinIntoString (", ");
            if (!caught)
            {
                space.restoreOldCollection();
                continue;
            }
            child.signal (c.signalNumber);
            child.signal (SIGCONT);
            int ended = 0;
            EXPECT_EQ (child.wait (ended), c.exitCode) << child.output();
            EXPECT_EQ (ended, c.exitCode < 0 ? c.signalNumber : 0);
        }
        ASSERT_TRUE (caught) << "the temporary file was never seen";
        EXPECT_EQ (namesIn (space.out), juce::StringArray ("Set.qvelCol"));
        EXPECT_EQ (space.out.getChildFile ("Set.qvelCol").loadFileAsString(), oldCollection);
    }
}

TEST (InterruptedWrite, ASignalWhileConvertingLeavesNothingAndTheScratchFileIsNeverSeen)
{
    Workspace space;
    bool caught = false;
    // A run that is no longer writing when it is stopped is tried again.
    for (int attempt = 0; attempt < 5 && !caught; ++attempt)
    {
        // On one thread, so that the conversion lasts well beyond the watch.
        Child child (collectionArgs (space.folders, "1"), space.temp.dir);
        const auto partial = partialName ("Set.qvelCol", child.id());

        // Watch the folder for a while: the scratch file exists by now but has no name; the
        // temporary file the pieces go into in order does.
        juce::StringArray seen;
        caught = stopWhileWriting (child, space.out, partial, std::chrono::milliseconds (400), seen);
        seen.removeString (partial);
        EXPECT_EQ (seen, juce::StringArray ("Set.qvelCol"));
        if (!caught)
        {
            space.restoreOldCollection();
            continue;
        }
        child.signal (SIGINT);
        child.signal (SIGCONT);
        int ended = 0;
        EXPECT_EQ (child.wait (ended), 130) << child.output();
    }
    ASSERT_TRUE (caught) << "every run ended before it could be interrupted";
    EXPECT_EQ (namesIn (space.out), juce::StringArray ("Set.qvelCol"));
    EXPECT_EQ (space.out.getChildFile ("Set.qvelCol").loadFileAsString(), oldCollection);
}

TEST (InterruptedWrite, AKilledWriteLeavesOnlyItsTemporaryFileWhichTheNextWriteRemoves)
{
    Workspace space;
    pid_t killed = -1;
    for (int attempt = 0; attempt < 5 && killed < 0; ++attempt)
    {
        Child child (collectionArgs (space.folders), space.temp.dir);
        juce::StringArray seen;
        if (!stopWhileWriting (child, space.out, partialName ("Set.qvelCol", child.id()), {}, seen))
        {
            space.restoreOldCollection();
            continue;
        }
        child.signal (SIGKILL);
        killed = child.id();
        int ended = 0;
        child.wait (ended);
    }
    ASSERT_GT (killed, 0) << "the temporary file was never seen";

    // SIGKILL cannot be caught: the temporary file stays, the old collection too.
    const auto leftover = partialName ("Set.qvelCol", killed);
    EXPECT_EQ (namesIn (space.out), juce::StringArray (leftover, "Set.qvelCol"));
    EXPECT_EQ (space.out.getChildFile ("Set.qvelCol").loadFileAsString(), oldCollection);

    // A file of the same pattern that a running write owns is not touched (its lock, held here).
    const auto running = partialName ("Set.qvelCol", getpid());
    space.out.getChildFile (running).replaceWithText ("busy");
    const auto owner = open (space.out.getChildFile (running).getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_EQ (flock (owner, LOCK_EX | LOCK_NB), 0);

    const auto again = cli::run ({"collection", "out/Set.qvelCol", "dumps0"}, space.temp.dir);
    close (owner);
    ASSERT_EQ (again.exitCode, 0) << again.err;
    EXPECT_EQ (namesIn (space.out), juce::StringArray (running, "Set.qvelCol"));
}

TEST (InterruptedWrite, AWriteInAnotherPidNamespaceKeepsItsTemporaryFileWhileAnotherWriteCleansUp)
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
    const auto theirs = partialName ("Set.qvelCol", unused);

    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt)
    {
        Child isolated (collectionArgs (space.folders, "2",
                                        {"unshare", "--user", "--map-root-user", "--pid", "--fork",
                                         "--mount-proc", "sh", "-c", script, "sh"}),
                        space.temp.dir);
        juce::StringArray seen;
        caught = stopWhileWriting (isolated, space.out, theirs, {}, seen);
        if (!caught)
        {
            const auto text = isolated.output();
            if (text.contains ("unshare") || text.contains ("ns_last_pid"))
                GTEST_SKIP() << "no PID namespace here: " << text;
            space.restoreOldCollection();
            continue;
        }

        // A write here of the same collection, while the other one is stopped in its write.
        const auto here = cli::run ({"collection", "out/Set.qvelCol", "dumps0"}, space.temp.dir);
        EXPECT_EQ (here.exitCode, 0) << here.err;
        EXPECT_EQ (namesIn (space.out), juce::StringArray (theirs, "Set.qvelCol"));

        isolated.signal (SIGCONT);
        int ended = 0;
        EXPECT_EQ (isolated.wait (ended), 0) << isolated.output();
    }
    ASSERT_TRUE (caught) << "the temporary file was never seen";
    EXPECT_EQ (namesIn (space.out), juce::StringArray ("Set.qvelCol"));
    EXPECT_NE (space.out.getChildFile ("Set.qvelCol").loadFileAsString(), oldCollection);
}

namespace
{
/** Runs `script` with sh in a mount namespace of its own as root there; -1 when that is not
    possible here.
*/
int runIsolated (const std::string& script, const std::vector<std::string>& args, const juce::File& directory,
                 juce::String& output)
{
    std::vector<std::string> argv{"unshare", "--mount", "--map-root-user", "sh", "-c", script, "sh"};
    argv.insert (argv.end(), args.begin(), args.end());
    Child child (argv, directory);
    int ended = 0;
    const auto code = child.wait (ended);
    output = child.output();
    return code;
}
} // namespace

TEST (InterruptedWrite, AFullDiskIsNamedAndKeepsTheOldCollection)
{
    TempDir temp;
    testdata::realDump ("rubidium_FACTORY1_XP.syx").copyFileTo (temp.file ("Bank.syx"));
    const auto measured = cli::run ({"collection", "Measure.qvelCol", "Bank.syx"}, temp.dir);
    ASSERT_EQ (measured.exitCode, 0) << measured.err;
    const auto size = temp.file ("Measure.qvelCol").getSize();

    // A small disk of its own, mounted where only this process tree sees it.
    const std::string script = "mkdir -p disk && mount -t tmpfs -o size=\"$1\" tmpfs disk || exit 99\n"
                               "printf old > disk/Set.qvelCol\n"
                               "\"$2\" collection disk/Set.qvelCol Bank.syx\n"
                               "echo \"exit $?\"; ls -A disk; cat disk/Set.qvelCol\n";
    const auto written = [&] (juce::int64 room)
    {
        juce::String output;
        const auto code =
            runIsolated (script, {std::to_string (room), cli::executable().getFullPathName().toStdString()},
                         temp.dir, output);
        return code == 0 ? cli::lines (output) : juce::StringArray ("no tmpfs of our own: " + output);
    };

    // The scratch file does not fit, or it fits and the collection beside it does not.
    for (const auto room : {size / 2, size * 9 / 10})
    {
        SCOPED_TRACE ("room " + juce::String (room));
        const auto lines = written (room);
        if (lines[0].startsWith ("no tmpfs"))
            GTEST_SKIP() << lines[0];
        EXPECT_EQ (lines, juce::StringArray ("Failed to write disk/Set.qvelCol: No space left on device",
                                             "exit 1", "Set.qvelCol", "old"));
    }

    // Room for twice the collection is enough however far the copying into the collection lags
    // behind: the scratch file never holds more than the compressed patches, and the temporary
    // file the collection. What went on leaves the scratch file, but how much has at any moment
    // depends on the machine's load. Each of the three files (the old collection too, until the
    // rename) may take part of a page more than its bytes.
    const auto page = static_cast<juce::int64> (::sysconf (_SC_PAGESIZE));
    auto lines = written (size * 2 + 3 * page);
    lines.removeRange (3, lines.size());
    EXPECT_EQ (lines, juce::StringArray ("Wrote 100 patch(es) to Set.qvelCol", "exit 0", "Set.qvelCol"));
}

TEST (InterruptedWrite, AFolderTheUserMayNotWriteIsNamed)
{
    // Root may write anywhere: the command runs as nobody, in a folder only root may write.
    TempDir temp;
    testdata::realDump ("rubidium_single_09_weirdlfo.syx").copyFileTo (temp.file ("Bank.syx"));
    temp.file ("locked").createDirectory();
    chmod (temp.dir.getFullPathName().toRawUTF8(), 0755);
    chmod (temp.file ("locked").getFullPathName().toRawUTF8(), 0755);
    chmod (temp.file ("Bank.syx").getFullPathName().toRawUTF8(), 0644);
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to run the command as another user";

    Child child ({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                  cli::executable().getFullPathName().toStdString(), "collection", "locked/Set", "Bank.syx"},
                 temp.dir);
    int ended = 0;
    const auto code = child.wait (ended);
    if (code == 126 || code == 127)
        GTEST_SKIP() << "setpriv could not run the command as nobody";
    EXPECT_EQ (code, 1);
    EXPECT_EQ (child.output(), "Failed to write locked/Set.qvelCol: Permission denied\n");
    EXPECT_EQ (namesIn (temp.file ("locked")), juce::StringArray());
}

TEST (FoldersRefused, AFolderThatCannotBeListedIsNamedWithTheSystemsReasonAndTheRestIsRead)
{
    // Root may list any folder: the scan runs as nobody, and one folder is closed to everybody.
    TempDir temp;
    // Its name holds an escape character, which the message shows escaped.
    const juce::String closed = "dumps/clo\x1bsed";
    temp.file (closed).createDirectory();
    testdata::realDump ("rubidium_single_09_weirdlfo.syx").copyFileTo (temp.file ("dumps/Bank.syx"));
    testdata::realDump ("rubidium_single_09_weirdlfo.syx").copyFileTo (temp.file (closed + "/Hidden.syx"));
    for (const auto* path : {"", "dumps", "dumps/Bank.syx"})
        chmod (temp.file (path).getFullPathName().toRawUTF8(), 0755);
    chmod (temp.file (closed).getFullPathName().toRawUTF8(), 0);
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to run the command as another user";

    Child scan ({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                 cli::executable().getFullPathName().toStdString(), "scan", "-r", "dumps"},
                temp.dir);
    int ended = 0;
    const auto code = scan.wait (ended);
    chmod (temp.file (closed).getFullPathName().toRawUTF8(), 0755);
    if (code == 126 || code == 127)
        GTEST_SKIP() << "setpriv could not run the command as nobody";
    ASSERT_GE (code, 0) << "ended by signal " << ended;
    const auto lines = cli::lines (scan.output());
    EXPECT_TRUE (lines.contains ("dumps/clo\\x1Bsed: the folder could not be read: Permission denied"))
        << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines.contains ("WEIRDLFO\tXpander\tSingle\t99\tdumps/Bank.syx"))
        << lines.joinIntoString ("\n");
}

TEST (InterruptedWrite, AMissingFolderIsWrittenWhateverTheTemporaryFolderIs)
{
    // The scratch file lives beside the output, in the folder made for it, never in TMPDIR.
    TempDir temp;
    testdata::realDump ("rubidium_FACTORY1_XP.syx").copyFileTo (temp.file ("Bank.syx"));
    for (const auto* tmpdir : {"/proc", "/nonexistent/tmp"})
    {
        SCOPED_TRACE (tmpdir);
        Child child ({"env", std::string ("TMPDIR=") + tmpdir,
                      cli::executable().getFullPathName().toStdString(), "collection", "new/deeper/Set",
                      "Bank.syx"},
                     temp.dir);
        int ended = 0;
        EXPECT_EQ (child.wait (ended), 0) << child.output();
        EXPECT_EQ (namesIn (temp.file ("new/deeper")), juce::StringArray ("Set.qvelCol"));
        temp.file ("new").deleteRecursively();
    }
}

#endif
