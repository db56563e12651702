// Converts archives of distinct dumps the way the Convert button and syx2qvel do, and compares the
// time with the part that cannot be avoided on one thread: deflating the same uncompressed
// value-tree bytes with zlib at the collection's settings (level -1, window bits 15, memory
// level 8, default strategy) as one stream.
//
// Cases: the folder's dumps as 1 and as 10 distinct sets (copies in their own folders, each copy's
// single patches renamed by one name character, so every file is a different dump that is really
// converted), and the folder's entries listed 16 times (the same files again, converted once).
// For each it prints, from one run: threads, time, single-thread zlib time and the ratio, peak
// resident memory and its growth per patch, and the compressed size against single-stream zlib.
// Each case runs in a fresh child process, so that memory freed by one case does not hide the
// growth of the next. The targets are checked on the 10-set archive.
//
//   collection_bench [--dir FOLDER] [--jobs N] [--plain]
//
// --jobs: the writer's threads (default: the hardware's). --plain also writes every case with the
// plain reference writer (slow, about 1 MiB per patch) and compares the uncompressed data.

#include "collection/CollectionStreamWriter.h"
#include "collection/CollectionWriter.h"
#include "collection/PatchScanner.h"
#include "collection/WorkerPool.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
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
constexpr int repeatedCopies = 16;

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

/** The list of a case: the entries of the folders' dumps, the repeated case's listed 16 times. */
juce::Array<PatchEntry> listFor (const juce::StringArray& folders, int copies)
{
    const auto entries = scanSyxFiles (collectSyxFiles (folders));
    juce::Array<PatchEntry> all;
    for (int i = 0; i < copies; ++i)
        all.addArray (entries);
    return all;
}

int distinctFiles (const juce::Array<PatchEntry>& entries)
{
    std::set<DumpSource> files;
    for (const auto& entry : entries)
        files.insert (entry.sourceFile);
    return (int)files.size();
}

/** One case, in this (fresh) process; prints its lines and "@ targets" for the 10-set case. */
int runCase (const juce::String& label, const juce::StringArray& folders, int copies, int jobs, bool plain,
             const juce::File& out)
{
    const auto entries = listFor (folders, copies);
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

    const auto zlib = timeZlib (out);
    const auto patches = result.message.fromFirstOccurrenceOf ("Wrote ", false, false).getIntValue();
    const auto written = out.getSize();
    const auto growthKiB = static_cast<double> (peak - rssBefore);
    const auto ratio = seconds / zlib.seconds;
    const auto sizeRatio = static_cast<double> (written) / static_cast<double> (zlib.compressedBytes);
    std::printf ("%-14s %2d files %5d patches %7.1f MiB  threads %2d  time %6.2f s  zlib %6.2f s  "
                 "ratio %5.2f  peak RSS %6.1f MiB  growth %6.1f MiB = %5.1f KiB/patch  size %9lld / %9lld "
                 "= %6.4f\n",
                 label.toRawUTF8(), distinctFiles (entries), patches,
                 static_cast<double> (zlib.uncompressedBytes) / (1024.0 * 1024.0),
                 WorkerPool::threadCountFor (jobs), seconds, zlib.seconds, ratio,
                 static_cast<double> (peak) / 1024.0, growthKiB / 1024.0, growthKiB / patches,
                 static_cast<long long> (written), zlib.compressedBytes, sizeRatio);
    if (patches != entries.size() || !zlib.ok)
        std::printf ("%s: only %d of %d entries written\n", label.toRawUTF8(), patches, entries.size());

    auto ok = patches == entries.size() && zlib.ok;
    if (plain)
    {
        const auto plainFile = out.getSiblingFile ("plain.qvelCol");
        const auto plainResult = buildCollectionPlain (entries, "Bench", plainFile);
        const auto same = plainResult.success && timeZlib (plainFile).data == zlib.data;
        std::printf ("%-14s uncompressed data %s the plain writer's\n", label.toRawUTF8(),
                     same ? "identical to" : "DIFFERENT from");
        plainFile.deleteFile();
        ok = ok && same;
    }
    std::printf ("@ %.4f %.2f %.2f %.5f\n", ratio, growthKiB / patches, static_cast<double> (peak) / 1024.0,
                 sizeRatio);
    return ok ? 0 : 1;
}

void printTarget (const char* what, double value, const char* comparison, double limit, bool met)
{
    std::printf ("target %-28s %9.3f %s %7.3f  %s\n", what, value, comparison, limit,
                 met ? "met" : "NOT MET");
}
} // namespace

int main (int argc, char** argv)
{
    auto dir = juce::File (QUORVELL_TESTDATA_DIR).getChildFile ("real");
    int jobs = 0;
    bool plain = false;
    juce::String only;
    juce::StringArray onlyFolders;
    juce::File out;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--dir" && i + 1 < argc)
            dir = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (arg == "--jobs" && i + 1 < argc)
            jobs = juce::String (argv[++i]).getIntValue();
        else if (arg == "--plain")
            plain = true;
        else if (arg == "--case" && i + 3 < argc) // internal: one case, in a child process
            only = argv[++i], out = juce::File (argv[++i]),
            onlyFolders = juce::StringArray::fromTokens (argv[++i], "|", "");
        else
        {
            std::fprintf (stderr, "usage: collection_bench [--dir FOLDER] [--jobs N] [--plain]\n");
            return 2;
        }
    }

    if (only.isNotEmpty())
        return runCase (only, onlyFolders, only.startsWith ("repeated") ? repeatedCopies : 1, jobs, plain,
                        out);

    const auto cores = static_cast<int> (std::thread::hardware_concurrency());
    std::printf (
        "dumps of %s; %d cores; time = buildCollection; zlib = one deflate stream, level -1, window 15, "
        "memLevel 8, one thread, on the same uncompressed bytes; ratio = time / zlib; growth = peak RSS "
        "during the conversion - RSS before; size = file / single-stream zlib\n",
        dir.getFullPathName().toRawUTF8(), cores);
    std::fflush (stdout);

    const juce::TemporaryFile scratch ("bench");
    const auto root = scratch.getFile();
    root.createDirectory();
    const auto oneSet = juce::StringArray (dir.getFullPathName());
    const auto tenSets = makeDistinctSets (dir, root.getChildFile ("archive"), distinctSets);

    struct Case
    {
        juce::String label;
        juce::StringArray folders;
    };
    const Case cases[] = {{"1 set", oneSet},
                          {juce::String (distinctSets) + " sets", tenSets},
                          {"repeated " + juce::String (repeatedCopies) + "x", oneSet}};

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    int failures = 0;
    juce::StringArray targets;
    for (const auto& c : cases)
    {
        juce::StringArray args{self, "--jobs", juce::String (jobs)};
        if (plain)
            args.add ("--plain");
        args.addArray ({"--case", c.label, root.getChildFile ("out.qvelCol").getFullPathName(),
                        c.folders.joinIntoString ("|")});
        juce::ChildProcess child;
        if (!child.start (args, juce::ChildProcess::wantStdOut))
        {
            std::printf ("could not start %s\n", self.toRawUTF8());
            return 1;
        }
        for (const auto& line : juce::StringArray::fromLines (child.readAllProcessOutput()))
        {
            if (line.startsWith ("@ "))
            {
                if (c.folders == tenSets)
                    targets = juce::StringArray::fromTokens (line.substring (2), false);
            }
            else if (line.isNotEmpty())
            {
                std::printf ("%s\n", line.toRawUTF8());
            }
        }
        std::fflush (stdout);
        failures += child.getExitCode() != 0 ? 1 : 0;
    }
    root.deleteRecursively();

    if (targets.size() == 4)
    {
        const auto ratioLimit = std::max (0.3, 2.0 / std::min (std::max (cores, 1), 8));
        const auto ratio = targets[0].getDoubleValue(), growth = targets[1].getDoubleValue();
        const auto peak = targets[2].getDoubleValue(), size = targets[3].getDoubleValue();
        std::printf ("targets on the %d-set archive, %d cores:\n", distinctSets, cores);
        printTarget ("ratio", ratio, "<=", ratioLimit, ratio <= ratioLimit);
        printTarget ("growth KiB per patch", growth, "<=", 16.0, growth <= 16.0);
        printTarget ("peak RSS MiB", peak, "<=", 256.0, peak <= 256.0);
        printTarget ("size / single-stream zlib", size, "<=", 1.01, size <= 1.01);
        failures += ratio <= ratioLimit && growth <= 16.0 && peak <= 256.0 && size <= 1.01 ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}
