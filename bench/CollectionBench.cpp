// Converts distinct dumps the way the Convert button and syx2qvel do, and compares the time with
// deflating the same uncompressed value-tree bytes: with zlib at the collection's settings (level
// -1, window bits 15, memory level 8, default strategy) as one stream on one thread, and with
// pigz -6 -z on as many threads as the writer.
//
// Cases, each in a fresh child process (so that memory freed by one does not hide the growth of
// the next), every file listed once:
// - the folder's dumps as 10 distinct sets (copies in their own folders, each copy's single
//   patches renamed by one name character, so every file is a different dump that is really
//   converted), at 1, 2, 4, 8 threads and every core: time, pigz, the ratios, the parallel
//   efficiency, peak memory and growth per patch;
// - one dump (rubidium_SANCHEZ.syx) at the default job count against pigz on every core;
// - one dump of 1,900 distinct singles followed by 3,000 one-patch dumps: memory;
// - under load, with a busy process per core: the default job count against fixed ones;
// - the archive's collection read back patch by patch, as syx2qvel inspect reads it: memory.
// Every time is the median of `samples` runs of its case, taken in turns with the other cases it is
// compared with (so that a slow spell of the machine falls on all of them alike); memory is the
// largest of the runs. Each target is printed as met or NOT MET; the exit code is 0 only when all
// are met.
//
//   collection_bench [--dir FOLDER] [--plain]
//
// --plain also writes the archive with the plain reference writer (slow, about 1 MiB per patch)
// and compares the uncompressed data.

#include "collection/CollectionReader.h"
#include "collection/CollectionStreamWriter.h"
#include "collection/CollectionWriter.h"
#include "collection/PatchScanner.h"
#include "collection/WorkerPool.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#ifndef QUORVELL_TESTDATA_DIR
#define QUORVELL_TESTDATA_DIR "../shared/testdata"
#endif

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int distinctSets = 10;

/** Runs of each timed case; the median is taken. */
constexpr int samples = 3;

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

/** A field of /proc/self/status in KiB (VmRSS, VmHWM); 0 where there is no such file. */
long long statusKiB (const std::string& field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (field + ":", 0) == 0)
            return std::stoll (line.substr (field.size() + 1));
    return 0;
}

/** Resets the peak resident size (VmHWM) to the current one; Linux only. */
void resetPeakMemory()
{
    std::ofstream clear ("/proc/self/clear_refs");
    clear << "5";
}

/** The dump with the last name character of every 399-byte single patch message set to `code`
    (its value byte pair: low seven bits, then bit 7), every message otherwise as it was.
*/
juce::MemoryBlock renamedDump (const juce::MemoryBlock& dump, char code)
{
    constexpr std::size_t singleSize = 399, lastNameValue = 195, headerSize = 6;
    auto bytes = dump;
    auto* data = static_cast<unsigned char*> (bytes.getData());
    for (std::size_t start = 0; start < bytes.getSize(); ++start)
    {
        if (data[start] != 0xf0 || start + singleSize > bytes.getSize())
            continue;
        const auto* end = std::find (data + start + 1, data + bytes.getSize(), 0xf7);
        if (static_cast<std::size_t> (end - (data + start)) + 1 == singleSize && data[start + 4] == 0x00)
        {
            data[start + headerSize + 2 * lastNameValue] = static_cast<unsigned char> (code);
            data[start + headerSize + 2 * lastNameValue + 1] = 0;
        }
    }
    return bytes;
}

/** `sets` folders under `root`, each with every dump of `dir`; set k > 0 renamed with ('A' + k). */
juce::StringArray makeDistinctSets (const juce::File& dir, const juce::File& root, int sets)
{
    juce::StringArray folders;
    const auto dumps = collectSyxFiles (juce::StringArray{dir.getFullPathName()});
    for (int k = 0; k < sets; ++k)
    {
        const auto folder = root.getChildFile ("set" + juce::String (k + 1).paddedLeft ('0', 2));
        folder.createDirectory();
        for (const auto& path : dumps)
        {
            juce::MemoryBlock dump;
            juce::File (path.fileText()).loadFileAsData (dump);
            const auto bytes = k == 0 ? dump : renamedDump (dump, static_cast<char> ('A' + k));
            folder.getChildFile (path.ownFileName()).replaceWithData (bytes.getData(), bytes.getSize());
        }
        folders.add (folder.getFullPathName());
    }
    return folders;
}

struct ZlibRun
{
    bool ok = false;
    double seconds = 0.0;
    long long uncompressedBytes = 0;
    long long compressedBytes = 0;
    juce::MemoryBlock data;
};

/** Inflates the collection file, then times deflating its data with one zlib stream. */
ZlibRun timeZlib (const juce::File& file)
{
    ZlibRun run;
    juce::MemoryBlock compressed;
    if (!file.loadFileAsData (compressed))
        return run;
    {
        juce::MemoryInputStream source (compressed, false);
        juce::GZIPDecompressorInputStream inflater (source);
        juce::MemoryOutputStream out;
        out.writeFromInputStream (inflater, -1);
        run.data = out.getMemoryBlock();
    }
    run.uncompressedBytes = static_cast<long long> (run.data.getSize());

    z_stream deflater{};
    if (deflateInit2 (&deflater, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return run;
    std::vector<unsigned char> output (1 << 20);
    const auto start = Clock::now();
    deflater.next_in = static_cast<Bytef*> (run.data.getData());
    deflater.avail_in = static_cast<uInt> (run.data.getSize());
    auto status = Z_OK;
    while (status == Z_OK)
    {
        deflater.next_out = output.data();
        deflater.avail_out = static_cast<uInt> (output.size());
        status = deflate (&deflater, Z_FINISH);
        run.compressedBytes += static_cast<long long> (output.size() - deflater.avail_out);
    }
    run.seconds = secondsSince (start);
    run.ok = status == Z_STREAM_END;
    deflateEnd (&deflater);
    return run;
}

/** The list of a case: the entries of the folders' dumps, each file once. */
juce::Array<PatchEntry> listFor (const juce::StringArray& folders)
{
    return scanSyxFiles (collectSyxFiles (folders));
}

int distinctFiles (const juce::Array<PatchEntry>& entries)
{
    std::set<DumpSource> files;
    for (const auto& entry : entries)
        files.insert (entry.sourceFile);
    return (int)files.size();
}

/** One case, in this (fresh) process. Prints "@ seconds peakMiB growthKiB patches zlibSeconds
    uncompressedBytes sizeRatio" for the parent; with `dataFile`, also times one-thread zlib on
    the collection's data and leaves that data in the file for pigz.
*/
int runCase (const juce::String& label, const juce::StringArray& folders, int jobs, bool plain,
             const juce::File& out, const juce::String& dataFile)
{
    const auto entries = listFor (folders);
    if (entries.isEmpty())
    {
        std::printf ("%s: no patches found\n", label.toRawUTF8());
        return 1;
    }

    CollectionOptions options;
    options.jobs = jobs;
    const auto rssBefore = statusKiB ("VmRSS");
    resetPeakMemory();
    const auto start = Clock::now();
    const auto result = buildCollection (entries, "Bench", out, options);
    const auto seconds = secondsSince (start);
    const auto peak = statusKiB ("VmHWM");
    if (!result.success)
    {
        std::printf ("%s: FAILED: %s\n", label.toRawUTF8(), result.message.toRawUTF8());
        return 1;
    }

    const auto patches = result.message.fromFirstOccurrenceOf ("Wrote ", false, false).getIntValue();
    const auto growthKiB = static_cast<double> (peak - rssBefore);
    auto ok = patches == entries.size();
    if (!ok)
        std::printf ("%s: only %d of %d entries written\n", label.toRawUTF8(), patches, entries.size());

    ZlibRun zlib;
    if (dataFile.isNotEmpty())
    {
        zlib = timeZlib (out);
        ok =
            ok && zlib.ok && juce::File (dataFile).replaceWithData (zlib.data.getData(), zlib.data.getSize());
    }
    if (plain)
    {
        const auto plainFile = out.getSiblingFile ("plain.qvelCol");
        const auto plainResult = buildCollectionPlain (entries, "Bench", plainFile);
        const auto same = plainResult.success && timeZlib (plainFile).data == timeZlib (out).data;
        std::printf ("%-18s uncompressed data %s the plain writer's\n", label.toRawUTF8(),
                     same ? "identical to" : "DIFFERENT from");
        plainFile.deleteFile();
        ok = ok && same;
    }
    const auto sizeRatio = zlib.compressedBytes > 0 ? static_cast<double> (out.getSize()) /
                                                          static_cast<double> (zlib.compressedBytes)
                                                    : 0.0;
    std::printf ("@ %.4f %.2f %.2f %d %.4f %lld %.5f %d\n", seconds, static_cast<double> (peak) / 1024.0,
                 growthKiB, patches, zlib.seconds, zlib.uncompressedBytes, sizeRatio,
                 distinctFiles (entries));
    return ok ? 0 : 1;
}

/** Reads `file` back patch by patch, each checked whole, in this (fresh) process; prints the same
    line as runCase with the patches read.
*/
int runReadBack (const juce::File& file)
{
    const auto rssBefore = statusKiB ("VmRSS");
    resetPeakMemory();
    const auto start = Clock::now();
    juce::FileInputStream in (file);
    CollectionFileReader reader (in);
    auto ok = in.openedOk() && reader.readHeader();
    int patches = 0;
    PatchSummary summary;
    while (ok && patches < reader.numPatches() && reader.skimPatch (summary))
        ++patches;
    ok = ok && patches == reader.numPatches() && reader.finish();
    const auto seconds = secondsSince (start);
    if (!ok)
    {
        std::printf ("read back: FAILED after %d patches: %s\n", patches, reader.error().toRawUTF8());
        return 1;
    }
    const auto peak = statusKiB ("VmHWM");
    std::printf ("@ %.4f %.2f %.2f %d 0 0 0 1\n", seconds, static_cast<double> (peak) / 1024.0,
                 static_cast<double> (peak - rssBefore), patches);
    return 0;
}

/** What a case's child process reported. */
struct CaseRun
{
    bool ok = false;
    double seconds = 0, peakMiB = 0, growthKiB = 0, zlibSeconds = 0, sizeRatio = 0;
    int patches = 0, files = 0;
    long long dataBytes = 0;

    double growthPerPatch() const { return patches > 0 ? growthKiB / patches : 0.0; }
};

/** The runs of one case: the median of the times, the largest memory, every run needed ok. */
struct CaseRuns
{
    std::vector<CaseRun> runs;

    void add (const CaseRun& run) { runs.push_back (run); }

    CaseRun summary() const
    {
        if (runs.empty())
            return {};
        auto result = runs.front();
        std::vector<double> seconds, zlibSeconds;
        for (const auto& run : runs)
        {
            result.ok = result.ok && run.ok;
            result.peakMiB = std::max (result.peakMiB, run.peakMiB);
            result.growthKiB = std::max (result.growthKiB, run.growthKiB);
            seconds.push_back (run.seconds);
            zlibSeconds.push_back (run.zlibSeconds);
        }
        result.seconds = median (seconds);
        result.zlibSeconds = median (zlibSeconds);
        return result;
    }
};

/** Runs one case in a fresh child process, so that memory freed by one case does not hide the
    growth of the next.
*/
CaseRun runProcess (const juce::StringArray& args)
{
    CaseRun run;
    juce::ChildProcess child;
    if (!child.start (args, juce::ChildProcess::wantStdOut))
        return run;
    for (const auto& line : juce::StringArray::fromLines (child.readAllProcessOutput()))
    {
        if (!line.startsWith ("@ "))
        {
            if (line.isNotEmpty())
                std::printf ("%s\n", line.toRawUTF8());
            continue;
        }
        const auto v = juce::StringArray::fromTokens (line.substring (2), false);
        if (v.size() < 8)
            continue;
        run.seconds = v[0].getDoubleValue(), run.peakMiB = v[1].getDoubleValue();
        run.growthKiB = v[2].getDoubleValue(), run.patches = v[3].getIntValue();
        run.zlibSeconds = v[4].getDoubleValue(), run.dataBytes = v[5].getLargeIntValue();
        run.sizeRatio = v[6].getDoubleValue(), run.files = v[7].getIntValue();
    }
    run.ok = child.waitForProcessToFinish (-1) && child.getExitCode() == 0 && run.patches > 0;
    return run;
}

CaseRun runChild (const juce::String& self, const juce::String& label, const juce::StringArray& folders,
                  int jobs, bool plain, const juce::File& out, const juce::String& dataFile = {})
{
    // Each case writes a new file: replacing the last case's collection would time the file
    // system freeing it as well.
    out.deleteFile();
    juce::StringArray args{self, "--jobs", juce::String (jobs)};
    if (plain)
        args.add ("--plain");
    args.addArray ({"--case", label, out.getFullPathName(), dataFile.isEmpty() ? "-" : dataFile,
                    folders.joinIntoString ("|")});
    return runProcess (args);
}

/** Seconds pigz takes at level 6 with zlib framing on `threads` threads for `data`, the median of
    `samples` runs; negative when it did not run.
*/
double timePigz (const juce::File& data, int threads)
{
    const auto command =
        "pigz -6 -z -p " + juce::String (threads) + " -c '" + data.getFullPathName() + "' > /dev/null";
    std::vector<double> seconds;
    for (int i = 0; i < samples; ++i)
    {
        const auto start = Clock::now();
        if (std::system (command.toRawUTF8()) != 0)
            return -1.0;
        seconds.push_back (secondsSince (start));
    }
    return median (seconds);
}

/** A 399-byte single patch message of `base` (a single) with the last three name characters set
    from `n`, so every n gives another patch.
*/
juce::MemoryBlock distinctSingle (const juce::MemoryBlock& base, int n)
{
    constexpr std::size_t headerSize = 6;
    auto bytes = base;
    auto* data = static_cast<unsigned char*> (bytes.getData());
    const int codes[] = {n / 676 % 26, n / 26 % 26, n % 26};
    for (std::size_t i = 0; i < 3; ++i)
    {
        data[headerSize + 2 * (193 + i)] = static_cast<unsigned char> ('A' + codes[i]);
        data[headerSize + 2 * (193 + i) + 1] = 0;
    }
    return bytes;
}

/** The single patch messages of the dumps in `dir`. */
std::vector<juce::MemoryBlock> singlesOf (const juce::File& dir)
{
    std::vector<juce::MemoryBlock> singles;
    for (const auto& source : collectSyxFiles (juce::StringArray{dir.getFullPathName()}))
    {
        juce::MemoryBlock dump;
        juce::File (source.fileText()).loadFileAsData (dump);
        const auto* data = static_cast<const unsigned char*> (dump.getData());
        for (std::size_t at = 0; at + 399 <= dump.getSize(); ++at)
            if (data[at] == 0xf0 && data[at + 398] == 0xf7 && data[at + 4] == 0x00 &&
                std::find (data + at + 1, data + at + 398, 0xf7) == data + at + 398)
                singles.emplace_back (data + at, 399);
    }
    return singles;
}

/** One dump of `large` distinct singles, then `small` one-patch dumps, in a folder whose listing
    puts the large one first.
*/
juce::String makeLargeFirstSet (const juce::File& dir, const juce::File& folder, int large, int small)
{
    const auto singles = singlesOf (dir);
    if (singles.empty())
        return {};
    folder.createDirectory();
    juce::MemoryOutputStream big;
    for (int n = 0; n < large; ++n)
        big << distinctSingle (singles[static_cast<std::size_t> (n) % singles.size()], n);
    folder.getChildFile ("a-large.syx").replaceWithData (big.getData(), big.getDataSize());
    for (int n = 0; n < small; ++n)
    {
        const auto one = distinctSingle (singles[static_cast<std::size_t> (n) % singles.size()], large + n);
        folder.getChildFile ("b-" + juce::String (n).paddedLeft ('0', 5) + ".syx")
            .replaceWithData (one.getData(), one.getSize());
    }
    return folder.getFullPathName();
}

/** `count` processes that keep a core busy each until they are killed. */
struct BusyProcesses
{
    BusyProcesses (const juce::String& self, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            processes.push_back (std::make_unique<juce::ChildProcess>());
            processes.back()->start (juce::StringArray{self, "--spin"}, 0);
        }
    }
    ~BusyProcesses()
    {
        for (auto& process : processes)
            process->kill();
    }
    std::vector<std::unique_ptr<juce::ChildProcess>> processes;
};

int failures = 0;

void printTarget (const juce::String& what, double value, const char* comparison, double limit, bool met)
{
    std::printf ("target %-44s %8.3f %s %7.3f  %s\n", what.toRawUTF8(), value, comparison, limit,
                 met ? "met" : "NOT MET");
    failures += met ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    auto dir = juce::File (QUORVELL_TESTDATA_DIR).getChildFile ("real");
    bool plain = false;
    int jobs = 0;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--dir" && i + 1 < argc)
            dir = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (arg == "--jobs" && i + 1 < argc) // for --case
            jobs = juce::String (argv[++i]).getIntValue();
        else if (arg == "--plain")
            plain = true;
        else if (arg == "--spin") // internal: a competing process
            for (volatile unsigned long spin = 0;; spin = spin + 1)
            {
            }
        else if (arg == "--read-back" && i + 1 < argc) // internal: a collection read back
            return runReadBack (juce::File (argv[i + 1]));
        else if (arg == "--case" && i + 4 < argc) // internal: one case, in a child process
        {
            const juce::String label (argv[i + 1]), data (argv[i + 3]);
            return runCase (label, juce::StringArray::fromTokens (argv[i + 4], "|", ""), jobs, plain,
                            juce::File (argv[i + 2]), data == "-" ? juce::String() : data);
        }
        else
        {
            std::fprintf (stderr, "usage: collection_bench [--dir FOLDER] [--plain]\n");
            return 2;
        }
    }

    const auto cores = static_cast<int> (std::thread::hardware_concurrency());
    const auto havePigz = std::system ("command -v pigz > /dev/null 2>&1") == 0;
    std::printf ("dumps of %s; %d cores. time = buildCollection; zlib = one deflate stream (level -1, "
                 "window 15, memLevel 8) on one thread; pigz = pigz -6 -z -p N; both on the collection's "
                 "uncompressed bytes, in the same run; efficiency = T1 / (N x TN); growth = peak RSS - RSS "
                 "before the write; each time the median of %d runs, memory the largest\n",
                 dir.getFullPathName().toRawUTF8(), cores, samples);
    if (!havePigz)
        std::printf ("pigz is missing (scripts/setup pigz installs it): its ratios are not measured\n");
    std::fflush (stdout);

    const juce::TemporaryFile scratch ("bench");
    const auto root = scratch.getFile();
    root.createDirectory();
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const auto out = root.getChildFile ("out.qvelCol");
    const auto data = root.getChildFile ("data.bin");
    const auto tenSets = makeDistinctSets (dir, root.getChildFile ("archive"), distinctSets);

    // The archive of distinct sets at 1, 2, 4, 8 threads and every core.
    std::vector<int> threadCounts{1, 2, 4, 8};
    if (cores > 8)
        threadCounts.push_back (cores);
    std::map<int, CaseRuns> sampled;
    for (int round = 0; round < samples; ++round)
        for (const auto n : threadCounts)
            sampled[n].add (runChild (self, juce::String (distinctSets) + " sets", tenSets, n,
                                      plain && n == 1 && round == 0, out,
                                      n == 1 ? data.getFullPathName() : juce::String()));
    std::map<int, CaseRun> runs;
    for (const auto& [n, caseRuns] : sampled)
    {
        const auto run = caseRuns.summary();
        if (!run.ok)
        {
            std::printf ("%d sets at %d threads: FAILED\n", distinctSets, n);
            ++failures;
            continue;
        }
        runs[n] = run;
    }
    if (runs.count (1) == 0)
        return 1;
    const auto zlibSeconds = runs[1].zlibSeconds, oneThread = runs[1].seconds;

    std::printf ("%d sets: %d files, %d patches, %.1f MiB uncompressed, size / one-stream zlib %.4f\n",
                 distinctSets, runs[1].files, runs[1].patches,
                 static_cast<double> (runs[1].dataBytes) / 1048576.0, runs[1].sizeRatio);
    std::printf ("  N   time s  pigz s  conv/pigz  conv/zlib  efficiency  peak MiB  growth KiB/patch\n");
    for (const auto& [n, run] : runs)
    {
        const auto pigz = havePigz ? timePigz (data, n) : -1.0;
        const auto efficiency = oneThread / (n * run.seconds);
        const auto byPigz = pigz > 0 ? run.seconds / pigz : 0.0;
        const auto byZlib = run.seconds / zlibSeconds;
        std::printf ("%3d  %7.2f %7.2f  %9.2f  %9.3f  %9.0f%%  %8.1f  %16.1f\n", n, run.seconds, pigz, byPigz,
                     byZlib, 100.0 * efficiency, run.peakMiB, run.growthPerPatch());
        const auto tag = " at N=" + juce::String (n);
        if (pigz > 0)
            printTarget ("conversion / pigz" + tag, byPigz, "<=", 1.5, byPigz <= 1.5);
        const auto zlibLimit = std::max (0.15, 1.7 / n);
        printTarget ("conversion / one-thread zlib" + tag, byZlib, "<=", zlibLimit, byZlib <= zlibLimit);
        if (n > 1)
            printTarget ("parallel efficiency" + tag, efficiency, ">=", 0.85, efficiency >= 0.85);
        printTarget ("growth KiB per patch" + tag, run.growthPerPatch(), "<=", 16.0,
                     run.growthPerPatch() <= 16.0);
        printTarget ("peak growth MiB" + tag, run.growthKiB / 1024.0, "<=", 256.0,
                     run.growthKiB / 1024.0 <= 256.0);
    }
    std::fflush (stdout);

    // The archive's collection, as the last run wrote it, read back as inspect reads it: memory
    // must not grow with the collection.
    {
        const auto run = runProcess ({self, "--read-back", out.getFullPathName()});
        std::printf (
            "read back (%d patches, %.1f MiB uncompressed): %.2f s, peak %.1f MiB, growth %.1f MiB\n",
            run.patches, static_cast<double> (runs[1].dataBytes) / 1048576.0, run.seconds, run.peakMiB,
            run.growthKiB / 1024.0);
        if (!run.ok || run.patches != runs[1].patches)
            ++failures;
        printTarget ("read back: peak growth MiB", run.growthKiB / 1024.0, "<=", 16.0,
                     run.ok && run.growthKiB / 1024.0 <= 16.0);
    }
    std::fflush (stdout);

    // One dump at the default job count against pigz on all threads.
    {
        const auto folder = root.getChildFile ("one");
        folder.createDirectory();
        dir.getChildFile ("rubidium_SANCHEZ.syx").copyFileTo (folder.getChildFile ("rubidium_SANCHEZ.syx"));
        CaseRuns oneDump;
        for (int i = 0; i < samples; ++i)
            oneDump.add (runChild (self, "one dump", {folder.getFullPathName()}, 0, false, out,
                                   data.getFullPathName()));
        const auto run = oneDump.summary();
        const auto pigz = havePigz && run.ok ? timePigz (data, cores) : -1.0;
        std::printf (
            "one dump (rubidium_SANCHEZ.syx, %d patches): default jobs %.3f s, pigz -p %d %.3f s, one-thread "
            "zlib %.3f s\n",
            run.patches, run.seconds, cores, pigz, run.zlibSeconds);
        if (!run.ok)
            ++failures;
        else if (pigz > 0)
            printTarget ("one dump / pigz on all threads", run.seconds / pigz, "<=", 2.0,
                         run.seconds / pigz <= 2.0);
    }

    // One large dump first, then thousands of small ones: memory must stay flat.
    {
        const auto folder = makeLargeFirstSet (dir, root.getChildFile ("large-first"), 1900, 3000);
        const auto run = runChild (self, "large dump first", {folder}, 0, false, out);
        std::printf (
            "large dump first (%d files, %d patches): default jobs %.2f s, peak %.1f MiB, growth %.1f MiB = "
            "%.1f KiB/patch\n",
            run.files, run.patches, run.seconds, run.peakMiB, run.growthKiB / 1024.0, run.growthPerPatch());
        if (!run.ok)
            ++failures;
        printTarget ("large first: growth KiB per patch", run.growthPerPatch(), "<=", 16.0,
                     run.ok && run.growthPerPatch() <= 16.0);
        printTarget ("large first: peak growth MiB", run.growthKiB / 1024.0, "<=", 256.0,
                     run.ok && run.growthKiB / 1024.0 <= 256.0);
        root.getChildFile ("large-first").deleteRecursively();
    }
    std::fflush (stdout);

    // Under load: as many busy processes as cores beside the write.
    {
        const BusyProcesses busy (self, cores);
        double best = 0, byDefault = 0;
        int bestJobs = 0;
        std::printf ("under load (%d busy processes), %d sets:", cores, distinctSets);
        const std::vector<int> jobCounts{4, 8, cores, 0};
        std::map<int, CaseRuns> loaded;
        for (int round = 0; round < samples; ++round)
            for (const auto n : jobCounts)
                loaded[n].add (runChild (self, "under load", tenSets, n, false, out));
        for (const auto n : jobCounts)
        {
            const auto run = loaded[n].summary();
            if (!run.ok)
            {
                ++failures;
                continue;
            }
            std::printf ("  %s %.2f s", n == 0 ? "default" : ("N=" + juce::String (n)).toRawUTF8(),
                         run.seconds);
            if (n == 0)
                byDefault = run.seconds;
            else if (best == 0 || run.seconds < best)
                best = run.seconds, bestJobs = n;
        }
        std::printf ("\n");
        if (best > 0 && byDefault > 0)
            printTarget ("under load: default / best fixed (N=" + juce::String (bestJobs) + ")",
                         byDefault / best, "<=", 1.2, byDefault / best <= 1.2);
    }

    root.deleteRecursively();
    std::printf ("%s\n", failures == 0 ? "every target met"
                                       : (juce::String (failures) + " target(s) not met").toRawUTF8());
    return failures == 0 ? 0 : 1;
}
