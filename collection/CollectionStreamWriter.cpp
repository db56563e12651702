#include "CollectionStreamWriter.h"

#include "CollectionWriterParts.h"
#include "FileEntriesWriter.h"

#include "ParallelDeflate.h"
#include "WorkerPool.h"

#include "../engine/FileConversion.h"
#include "../engine/PatchXmlWriter.h"
#include "dumps/DumpReader.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace
{
using namespace collectionwriter;

/** The distinct source files of a list and each entry's file among them. */
struct SourceFiles
{
    /** Each source once, in order of first appearance, as its first entry names it. */
    std::vector<DumpSource> files;

    /** For each entry, the index of its file in files. */
    std::vector<int> entryFile;
};

/** The entries' sources, each once: two entries share a source when their sources name the same
    dump (DumpSource's identity).
*/
SourceFiles sourceFilesOf (const juce::Array<PatchEntry>& entries)
{
    SourceFiles source;
    std::unordered_map<std::string, int> index;
    for (const auto& entry : entries)
    {
        const auto [at, added] = index.emplace (entry.sourceFile.identity(), (int)source.files.size());
        if (added)
            source.files.push_back (entry.sourceFile);
        source.entryFile.push_back (at->second);
    }
    return source;
}

/** The first converted patch of the entry's kind with the entry's message bytes, or -1. */
int findPatchIndex (const FileConversionResult& result, const PatchEntry& entry)
{
    const auto wantMulti = entry.kind == PatchKind::multi;
    for (std::size_t i = 0; i < result.patches.size(); ++i)
        if (result.patches[i].isMulti == wantMulti && result.patches[i].sysex == entry.sysex)
            return static_cast<int> (i);
    return -1;
}

/** What one file converting holds besides its patches packed while they wait (counted as they
    are packed): the batch of patches being written, each with its parameters, its XML text and
    its prepared bytes, and the piece its segment fills.
*/
std::size_t liveCost (int batchSize, std::size_t pieceBytes)
{
    constexpr std::size_t livePatchBytes = 384 * 1024;
    return static_cast<std::size_t> (batchSize) * livePatchBytes + pieceBytes + deflateWindowBytes;
}

/** The patches of one file written at a time when `running` files convert on `threads`: the
    threads the other files leave free, so that one dump alone uses them all.
*/
int batchSizeFor (int threads, int running)
{
    return std::clamp (threads - running, 1, 16);
}

/** The list's files converted on a pool, each writing its own entries' children as segments of
    the compressed data (a segment: a run of consecutive entries of one file).
*/
class ChildrenStreamer
{
public:
    ChildrenStreamer (const juce::Array<PatchEntry>& entriesToWrite, const juce::String& name,
                      WorkerPool& poolToUse, juce::OutputStream& scratch,
                      const std::function<void (int, int)>& progressToCall, const StreamTuning& tuningToUse)
        : entries (entriesToWrite), collectionName (name), pool (poolToUse), progress (progressToCall),
          tuning (tuningToUse), source (sourceFilesOf (entries)), files (source.files),
          deflate (scratch, poolToUse, tuning.pieceBytes)
    {
        fileEntries.resize (static_cast<std::size_t> (files.size()));
        for (int e = 0; e < entries.size(); ++e)
        {
            const auto f = source.entryFile[static_cast<std::size_t> (e)];
            if (e == 0 || f != source.entryFile[static_cast<std::size_t> (e) - 1])
                ++segmentCount;
            entrySegment.push_back (segmentCount - 1);
            fileEntries[static_cast<std::size_t> (f)].push_back (e);
        }
        reasons.resize (static_cast<std::size_t> (entries.size()));
        slots.resize (fileEntries.size());
        live.resize (fileEntries.size());
    }

    ~ChildrenStreamer()
    {
        // The pool's tasks refer to this object.
        std::unique_lock<std::mutex> guard (lock);
        changed.wait (guard, [this] { return running == 0; });
    }

    StreamedChildren run()
    {
        StreamedChildren result;
        {
            std::unique_lock<std::mutex> guard (lock);
            startConversions();
            changed.wait (guard,
                          [this] {
                              return running == 0 && (nextStart == (int)files.size() ||
                                                      failure.load() != none || deflate.failed());
                          });
        }

        const auto failed = failure.load();
        if (failed != none)
            result.error = "Failed converting " + files[(std::size_t)failed].displayName() + "\n" +
                           slots[static_cast<std::size_t> (failed)].error;
        else if (!deflate.finish (segmentCount))
            result.scratchFailed = true;

        // The warnings of every file converted, up to the one that failed.
        for (std::size_t f = 0; f < slots.size() && static_cast<int> (f) < failed; ++f)
        {
            result.warnings.addArray (slots[f].warnings);
            result.childCount += slots[f].children;
        }
        if (failed != none || result.scratchFailed)
            return result;

        for (int e = 0; e < entries.size(); ++e)
            if (reasons[static_cast<std::size_t> (e)].isNotEmpty())
                result.leftOut.push_back ({e, reasons[static_cast<std::size_t> (e)]});
        result.pieces = deflate.pieces();
        result.adler = deflate.adler();
        result.length = deflate.length();
        return result;
    }

private:
    struct Slot
    {
        juce::String error;
        juce::StringArray warnings;
        int children = 0;
    };

    static constexpr int none = std::numeric_limits<int>::max();

    /** Starts the conversions that the pool and the memory budget allow, at least one: what the
        files converting may hold, the pieces handed to the pool and those parked for their
        dictionary count together. Under `lock`.
    */
    void startConversions()
    {
        while (nextStart < (int)files.size() && failure.load() == none && !deflate.failed())
        {
            const auto batch = batchSizeFor (pool.size(), running);
            const auto w = liveCost (batch, tuning.pieceBytes);
            const auto inUse = held + packedBytes.load() + deflate.parkedSize() + deflate.inFlightLimit();
            if (running > 0 && (running >= pool.size() || inUse + w > tuning.budgetBytes))
                return;
            held += w;
            live[static_cast<std::size_t> (nextStart)] = {batch, w};
            ++running;
            const auto f = nextStart++;
            pool.submit ([this, f] { convert (f); });
        }
    }

    /** True when the file's work is no longer needed: a file before it failed, or the scratch
        stream did.
    */
    bool abandoned (int f) const { return failure.load() < f || deflate.failed(); }

    /** Converts file f and writes its entries. On the pool. */
    void convert (int f)
    {
        if (!abandoned (f))
            writeFile (f);

        std::lock_guard<std::mutex> guard (lock);
        held -= live[static_cast<std::size_t> (f)].cost;
        --running;
        startConversions();
        changed.notify_all();
    }

    /** Converts file f and writes its entries as its patches come. */
    void writeFile (int f)
    {
        auto& slot = slots[static_cast<std::size_t> (f)];
        FileEntriesWriter writer (list, fileEntries[static_cast<std::size_t> (f)], reasons,
                                  [this] (bool report)
                                  {
                                      ++done;
                                      if (report)
                                          reportProgress();
                                  });
        // The patches of the file are written and prepared a batch at a time on every thread
        // free to help, and taken in order by the writer of the file's entries.
        std::mutex preparedLock;
        std::map<juce::String, PreparedPatch> prepared;
        PatchBatches batches;
        batches.size = live[static_cast<std::size_t> (f)].batch;
        batches.run = [this] (int count, const std::function<void (int)>& write)
        { pool.runAll (count, write); };
        const auto converted = convertSysexFile (
            files[(std::size_t)f], {},
            [&] (const ParameterSet& parameterSet, const juce::String& name, const juce::String& notes)
            {
                auto written = writePatchXml (parameterSet, name, notes);
                if (written.ok)
                {
                    auto patch = preparePatch (written.xml);
                    std::string().swap (written.xml);
                    std::lock_guard<std::mutex> guard (preparedLock);
                    prepared[name] = std::move (patch);
                }
                return written;
            },
            [&] (ConvertedPatch& patch)
            {
                if (abandoned (f))
                    writer.stop(); // nothing after this file is finished any more
                PreparedPatch ready;
                {
                    std::lock_guard<std::mutex> guard (preparedLock);
                    if (const auto at = prepared.find (patch.name); at != prepared.end())
                    {
                        ready = std::move (at->second);
                        prepared.erase (at);
                    }
                }
                writer.add (patch, std::move (ready));
            },
            batches);
        if (!conversionIsUsable (converted))
        {
            // A failure must read as one even when the engine gives no text. What the file wrote
            // is never finished: the collection fails.
            slot.error = converted.error.isNotEmpty() ? converted.error : juce::String ("conversion failed");
            std::lock_guard<std::mutex> guard (lock);
            if (f < failure.load())
                failure = f;
            return;
        }
        slot.warnings = fileWarnings (converted, files[(std::size_t)f].givenName());
        if (abandoned (f))
            writer.stop();
        writer.finish (converted);
        slot.children = writer.children();
    }

    /** Calls `progress` with the entries done so far, one thread at a time, so the counts rise; a
        thread that finds another one reporting leaves it to that one, and never waits.
    */
    void reportProgress()
    {
        if (!progress || reporting.exchange (true, std::memory_order_acquire))
            return;
        if (const auto count = done.load(); count < entries.size())
            progress (count, entries.size());
        reporting.store (false, std::memory_order_release);
    }

    const juce::Array<PatchEntry>& entries;
    const juce::String& collectionName;
    WorkerPool& pool;
    const std::function<void (int, int)>& progress;
    const StreamTuning tuning;

    // Fixed at the start: the distinct files and each entry's file, each entry's segment, each
    // file's entries and the number of patches converting it holds.
    const SourceFiles source;
    const std::vector<DumpSource>& files;
    std::vector<int> entrySegment;
    std::vector<std::vector<int>> fileEntries;

    int segmentCount = 0;

    ParallelDeflate deflate;
    const ListContext list{entries, collectionName, entrySegment, deflate, packedBytes};

    // Each written only by the worker of the entry's or slot's file, read by the calling thread
    // once every worker is done.
    std::vector<juce::String> reasons;
    std::vector<Slot> slots;

    // Shared, under `lock`: the next file to start, conversions running, patches held by them.
    std::mutex lock;
    std::condition_variable changed;
    int nextStart = 0;
    int running = 0;
    std::size_t held = 0;

    // Set when a file starts, read by its worker: its batch size and what it may hold besides
    // its packed patches, which are counted in packedBytes by the writers of the files' entries.
    struct Live
    {
        int batch = 1;
        std::size_t cost = 0;
    };
    std::vector<Live> live;
    std::atomic<std::size_t> packedBytes{0};
    std::atomic<int> failure{none};

    std::atomic<int> done{0};
    std::atomic<bool> reporting{false};
};
} // namespace

StreamTuning streamTuningFor (int entries)
{
    constexpr std::size_t perEntry = 8 * 1024, least = 24 * 1024 * 1024, most = 96 * 1024 * 1024;
    StreamTuning tuning;
    tuning.budgetBytes =
        std::clamp (perEntry * static_cast<std::size_t> (std::max (entries, 0)), least, most);
    return tuning;
}

juce::MemoryBlock collectionRootHead (const juce::String& collectionName, int childCount)
{
    juce::ValueTree root (collectionType);
    root.setProperty ("name", collectionName, nullptr);
    root.setProperty ("instrument", instrumentName, nullptr);

    // A node without children ends in its child count 0, a single 00 byte; the real count goes
    // in its place.
    juce::MemoryOutputStream head;
    root.writeToStream (head);
    head.setPosition (static_cast<juce::int64> (head.getDataSize()) - 1);
    head.writeCompressedInt (childCount);
    return head.getMemoryBlock();
}

StreamedChildren compressCollectionChildren (const juce::Array<PatchEntry>& entries,
                                             const juce::String& collectionName, WorkerPool& pool,
                                             juce::OutputStream& scratch,
                                             const std::function<void (int, int)>& progress,
                                             const StreamTuning& tuning)
{
    ChildrenStreamer streamer (entries, collectionName, pool, scratch, progress, tuning);
    return streamer.run();
}

CollectionResult buildCollectionPlain (juce::Array<PatchEntry> entries, juce::String collectionName,
                                       juce::File outputFile)
{
    if (const auto error = collectionInputError (entries, collectionName); error.isNotEmpty())
        return failedCollection (error);

    std::vector<std::pair<DumpSource, FileConversionResult>> conversions;
    for (const auto& source : sourceFilesOf (entries).files)
    {
        auto converted = convertSysexFile (source, {});
        if (!conversionIsUsable (converted))
            return failedCollection ("Failed converting " + source.displayName() + "\n" + converted.error);
        conversions.emplace_back (source, std::move (converted));
    }

    juce::ValueTree tree (collectionType);
    tree.setProperty ("name", collectionName, nullptr);
    tree.setProperty ("instrument", instrumentName, nullptr);

    int matched = 0;
    for (const auto& entry : entries)
    {
        for (const auto& [file, conversion] : conversions)
        {
            if (file != entry.sourceFile)
                continue;

            const auto p = findPatchIndex (conversion, entry);
            if (p < 0)
                break;

            const auto& xml = conversion.patches[static_cast<std::size_t> (p)].xml;
            auto root =
                juce::XmlDocument::parse (juce::String::fromUTF8 (xml.data(), static_cast<int> (xml.size())));
            if (root == nullptr || !root->hasTagName ("patch"))
                break;

            setPatchMetadata (*root, collectionName, entry);
            auto child = juce::ValueTree::fromXml (*root);
            if (child.isValid())
            {
                tree.appendChild (child, nullptr);
                ++matched;
            }
            break;
        }
    }

    return writeMatchedCollection (
        matched, outputFile, [&tree] (juce::OutputStream& out) { return writeCollectionStream (tree, out); });
}
