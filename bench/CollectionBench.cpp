// Converts a folder of dumps the way the Convert button does and compares the time with the part
// that cannot be avoided: deflating the same uncompressed value-tree bytes with zlib at the
// collection's settings (level -1, window bits 15, memory level 8, default strategy).
//
// For every size (copies of the folder's entries, as a user listing the folder several times) it
// prints the time per patch of the conversion, the zlib time on the bytes that conversion wrote,
// their ratio, the peak resident memory during the conversion and its growth per patch. Every
// path and size runs in a fresh child process, so that memory freed by one run does not hide the
// growth of the next.
//
//   collection_bench [--dir FOLDER] [--sizes 1,4,16] [--repeats N] [--plain | --paths LIST]
//
// Paths: button (buildCollection, what the Convert button and syx2qvel call), plain (the reference:
// the whole value tree built from parsed XML, then written), stream (the streamed writer alone).
// --plain is --paths button,plain; the files of all paths of one size are compared byte for byte.

#include "collection/CollectionStreamWriter.h"
#include "collection/CollectionWriter.h"
#include "collection/PatchScanner.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#ifndef QUORVELL_TESTDATA_DIR
#define QUORVELL_TESTDATA_DIR "../shared/testdata"
#endif

namespace
{
using Clock = std::chrono::steady_clock;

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

/** Resets the peak resident size (VmHWM) to the current one; Linux only, harmless elsewhere. */
void resetPeakMemory()
{
    std::ofstream clear ("/proc/self/clear_refs");
    clear << "5";
}

struct Run
{
    bool ok = false;
    juce::String message;
    int patches = 0;
    double seconds = 0.0;
    long long rssBeforeKiB = 0;
    long long peakKiB = 0;
};

using Converter = std::function<CollectionResult (const juce::Array<PatchEntry>&, const juce::File&)>;

Run timeConversion (const Converter& convert, const juce::Array<PatchEntry>& entries, const juce::File& out)
{
    Run run;
    run.rssBeforeKiB = statusKiB ("VmRSS");
    resetPeakMemory();
    const auto start = Clock::now();
    const auto result = convert (entries, out);
    run.seconds = secondsSince (start);
    run.peakKiB = statusKiB ("VmHWM");
    run.ok = result.success;
    run.message = result.message;
    run.patches = result.message.fromFirstOccurrenceOf ("Wrote ", false, false).getIntValue();
    return run;
}

struct ZlibRun
{
    bool ok = false;
    double seconds = 0.0;
    long long uncompressedBytes = 0;
    bool sameBytes = false;
};

/** Inflates `file` in pieces and times only the deflating of every piece with a fresh zlib
    stream at the collection's settings; checks that the result equals the file.
*/
ZlibRun timeZlib (const juce::File& file)
{
    ZlibRun run;
    juce::MemoryBlock compressed;
    if (!file.loadFileAsData (compressed))
        return run;

    z_stream inflater{};
    z_stream deflater{};
    if (inflateInit (&inflater) != Z_OK)
        return run;
    if (deflateInit2 (&deflater, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    {
        inflateEnd (&inflater);
        return run;
    }

    std::vector<unsigned char> piece (8 << 20);
    std::vector<unsigned char> output (1 << 20);
    std::string recompressed;
    inflater.next_in = static_cast<Bytef*> (compressed.getData());
    inflater.avail_in = static_cast<uInt> (compressed.getSize());

    auto inflated = Z_OK;
    auto deflated = Z_OK;
    while (inflated == Z_OK)
    {
        inflater.next_out = piece.data();
        inflater.avail_out = static_cast<uInt> (piece.size());
        inflated = inflate (&inflater, Z_NO_FLUSH);
        if (inflated != Z_OK && inflated != Z_STREAM_END)
            break;

        const auto pieceSize = piece.size() - inflater.avail_out;
        run.uncompressedBytes += static_cast<long long> (pieceSize);
        const auto flush = inflated == Z_STREAM_END ? Z_FINISH : Z_NO_FLUSH;

        const auto start = Clock::now();
        deflater.next_in = piece.data();
        deflater.avail_in = static_cast<uInt> (pieceSize);
        do
        {
            deflater.next_out = output.data();
            deflater.avail_out = static_cast<uInt> (output.size());
            deflated = deflate (&deflater, flush);
            recompressed.append (reinterpret_cast<const char*> (output.data()),
                                 output.size() - deflater.avail_out);
        } while (deflater.avail_out == 0 || (flush == Z_FINISH && deflated == Z_OK));
        run.seconds += secondsSince (start);
    }

    run.ok = inflated == Z_STREAM_END && deflated == Z_STREAM_END;
    run.sameBytes = recompressed.size() == compressed.getSize() &&
                    std::equal (recompressed.begin(), recompressed.end(),
                                static_cast<const char*> (compressed.getData()));
    inflateEnd (&inflater);
    deflateEnd (&deflater);
    return run;
}

juce::Array<PatchEntry> repeated (const juce::Array<PatchEntry>& entries, int copies)
{
    juce::Array<PatchEntry> all;
    all.ensureStorageAllocated (entries.size() * copies);
    for (int i = 0; i < copies; ++i)
        all.addArray (entries);
    return all;
}

struct Measured
{
    Run convert;
    ZlibRun zlib;
};

/** The best of `repeats` conversions (by time; memory of the first) and the zlib time on the
    bytes the last one wrote.
*/
Measured measure (const Converter& convert, const juce::Array<PatchEntry>& entries, const juce::File& out,
                  int repeats)
{
    Measured m;
    for (int i = 0; i < repeats; ++i)
    {
        auto run = timeConversion (convert, entries, out);
        if (i == 0 || run.seconds < m.convert.seconds)
        {
            const auto firstPeak = m.convert.peakKiB, firstRss = m.convert.rssBeforeKiB;
            m.convert = run;
            if (i > 0)
            {
                m.convert.peakKiB = firstPeak;
                m.convert.rssBeforeKiB = firstRss;
            }
        }
        if (!run.ok)
            return m;
    }

    for (int i = 0; i < repeats; ++i)
    {
        auto run = timeZlib (out);
        if (i == 0 || run.seconds < m.zlib.seconds)
            m.zlib = run;
    }
    return m;
}

void printRow (const char* path, int copies, const Measured& m, double treeBytesPerPatch)
{
    const auto& c = m.convert;
    if (!c.ok || c.patches <= 0 || !m.zlib.ok)
    {
        std::printf ("%-6s %3dx  FAILED: %s\n", path, copies, c.message.toRawUTF8());
        return;
    }

    const auto growthKiB = static_cast<double> (c.peakKiB - c.rssBeforeKiB);
    std::printf ("%-6s %3dx %6d patches  %8.1f us/patch  zlib %8.1f us/patch  ratio %5.2f  "
                 "peak RSS %8.1f MiB  growth %8.1f MiB = %7.1f KiB/patch (%4.2f trees)  recompressed %s\n",
                 path, copies, c.patches, 1e6 * c.seconds / c.patches, 1e6 * m.zlib.seconds / c.patches,
                 c.seconds / m.zlib.seconds, static_cast<double> (c.peakKiB) / 1024.0, growthKiB / 1024.0,
                 growthKiB / c.patches, 1024.0 * growthKiB / c.patches / treeBytesPerPatch,
                 m.zlib.sameBytes ? "identical" : "DIFFERENT");
    std::fflush (stdout);
}

std::vector<int> parseSizes (const juce::String& text)
{
    std::vector<int> sizes;
    for (const auto& token : juce::StringArray::fromTokens (text, ",", ""))
        if (token.getIntValue() > 0)
            sizes.push_back (token.getIntValue());
    return sizes;
}

bool sameFileBytes (const juce::File& a, const juce::File& b)
{
    juce::MemoryBlock x, y;
    return a.loadFileAsData (x) && b.loadFileAsData (y) && x == y;
}

Converter converterFor (const juce::String& path)
{
    if (path == "plain")
        return [] (const juce::Array<PatchEntry>& list, const juce::File& out)
        { return buildCollectionPlain (list, "Bench", out); };
    return [] (const juce::Array<PatchEntry>& list, const juce::File& out)
    { return buildCollection (list, "Bench", out); };
}

/** One measurement in this process (fresh, so that its memory figures are its own). */
int runOne (const juce::File& dir, const juce::String& path, int copies, int repeats, const juce::File& out)
{
    const auto entries = repeated (scanSyxFiles (collectSyxFiles ({dir.getFullPathName()})), copies);
    if (entries.isEmpty())
    {
        std::printf ("no patches found in %s\n", dir.getFullPathName().toRawUTF8());
        return 1;
    }
    const auto m = measure (converterFor (path), entries, out, repeats);
    const auto treeBytes =
        m.convert.patches > 0 ? static_cast<double> (m.zlib.uncompressedBytes) / m.convert.patches : 1.0;
    printRow (path.toRawUTF8(), copies, m, treeBytes);
    // For the parent: patches, growth in KiB, tree bytes per patch.
    std::printf ("@ %d %lld %.1f\n", m.convert.patches, m.convert.peakKiB - m.convert.rssBeforeKiB,
                 treeBytes);
    return m.convert.ok ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    auto dir = juce::File (QUORVELL_TESTDATA_DIR).getChildFile ("real");
    std::vector<int> sizes{1, 4, 16};
    int repeats = 3;
    juce::StringArray paths{"button"};
    juce::String only;
    juce::File out;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--dir" && i + 1 < argc)
            dir = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (arg == "--sizes" && i + 1 < argc)
            sizes = parseSizes (argv[++i]);
        else if (arg == "--repeats" && i + 1 < argc)
            repeats = juce::jmax (1, juce::String (argv[++i]).getIntValue());
        else if (arg == "--plain")
            paths = {"button", "plain"};
        else if (arg == "--paths" && i + 1 < argc)
            paths = juce::StringArray::fromTokens (argv[++i], ",", "");
        else if (arg == "--only" && i + 2 < argc) // internal: one measurement, in a child process
            only = argv[++i], out = juce::File (argv[++i]);
        else
        {
            std::fprintf (stderr, "usage: collection_bench [--dir FOLDER] [--sizes 1,4,16] [--repeats N] "
                                  "[--plain | --paths button,plain,stream]\n");
            return 2;
        }
    }

    if (only.isNotEmpty())
        return runOne (dir, only.upToFirstOccurrenceOf (":", false, false),
                       only.fromFirstOccurrenceOf (":", false, false).getIntValue(), repeats, out);

    const auto entryCount = scanSyxFiles (collectSyxFiles ({dir.getFullPathName()})).size();
    std::printf ("%d entries in %s; best of %d runs, each path and size in a fresh process; zlib = deflate "
                 "level -1, window 15, memLevel 8 on the bytes written\n"
                 "ratio = conversion time / zlib time; growth = peak RSS during the conversion - RSS before, "
                 "per patch and in uncompressed trees of one patch\n",
                 entryCount, dir.getFullPathName().toRawUTF8(), repeats);
    std::fflush (stdout);

    struct Growth
    {
        int copies;
        juce::StringArray fields; // "@", patches, growth KiB, tree bytes per patch
        int patches() const { return fields[1].getIntValue(); }
        double growthKiB() const { return fields[2].getDoubleValue(); }
        double treeBytes() const { return fields[3].getDoubleValue(); }
    };
    std::map<juce::String, std::vector<Growth>> growth;

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    int failures = 0;
    for (const auto copies : sizes)
    {
        std::vector<juce::File> outputs;
        for (const auto& path : paths)
        {
            outputs.push_back (juce::File::createTempFile (".qvelCol"));
            juce::ChildProcess child;
            const juce::StringArray args{self,
                                         "--dir",
                                         dir.getFullPathName(),
                                         "--repeats",
                                         juce::String (repeats),
                                         "--only",
                                         path + ":" + juce::String (copies),
                                         outputs.back().getFullPathName()};
            if (!child.start (args, juce::ChildProcess::wantStdOut))
            {
                std::printf ("could not start %s\n", self.toRawUTF8());
                return 1;
            }
            for (const auto& line : juce::StringArray::fromLines (child.readAllProcessOutput()))
            {
                if (line.startsWith ("@ "))
                    growth[path].push_back (Growth{copies, juce::StringArray::fromTokens (line, false)});
                else if (line.isNotEmpty())
                    std::printf ("%s\n", line.toRawUTF8());
            }
            std::fflush (stdout);
            failures += child.getExitCode() != 0 ? 1 : 0;
        }
        for (std::size_t i = 1; i < outputs.size(); ++i)
            std::printf ("       %3dx  %s and %s files %s\n", copies, paths[0].toRawUTF8(),
                         paths[(int)i].toRawUTF8(),
                         sameFileBytes (outputs[0], outputs[i]) ? "identical" : "DIFFERENT");
        for (auto& file : outputs)
            file.deleteFile();
    }

    // How memory grows with the list: the slope between successive sizes.
    for (const auto& path : paths)
    {
        const auto& runs = growth[path];
        for (std::size_t i = 1; i < runs.size(); ++i)
        {
            const auto patches = runs[i].patches() - runs[i - 1].patches();
            const auto kib = runs[i].growthKiB() - runs[i - 1].growthKiB();
            if (patches > 0)
                std::printf ("%-6s %3dx -> %3dx: memory grows %7.1f KiB per added patch (%5.2f trees)\n",
                             path.toRawUTF8(), runs[i - 1].copies, runs[i].copies, kib / patches,
                             1024.0 * kib / patches / runs[i].treeBytes());
        }
    }
    return failures == 0 ? 0 : 1;
}
