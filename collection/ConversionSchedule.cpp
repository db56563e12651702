#include "ConversionSchedule.h"

#include "CollectionWriterParts.h"
#include "FileEntriesWriter.h"
#include "WorkerPool.h"

#include "../engine/FileConversion.h"
#include "../engine/PatchXmlWriter.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace
{
using namespace collectionwriter;

/** What one file converting holds besides its patches packed while they wait (counted as they
    are packed): the batch of patches being converted and written, each with its parameters, its
    XML text and its prepared bytes, and the piece its segment fills.
*/
std::size_t liveCost (int batchSize, std::size_t pieceBytes)
{
    constexpr std::size_t livePatchBytes = 384 * 1024;
    return static_cast<std::size_t> (batchSize) * livePatchBytes + pieceBytes + deflateWindowBytes;
}

/** The patches of one file converted at a time when `running` files convert on `threads`: the
    threads the other files leave free, so that one dump alone uses them all.
*/
int batchSizeFor (int threads, int running)
{
    return std::clamp (threads - running, 1, 16);
}

/** The list laid out by file, fixed at the start: the distinct files, each entry's segment (a run
    of consecutive entries of one file) and each file's entries in list order.
*/
struct FilePlan
{
    SourceFiles source;
    std::vector<int> entrySegment;
    std::vector<std::vector<int>> fileEntries;
    int segmentCount = 0;
};

FilePlan planFiles (const juce::Array<PatchEntry>& entries)
{
    FilePlan plan;
    plan.source = sourceFilesOf (entries);
    plan.fileEntries.resize (plan.source.files.size());
    for (int e = 0; e < entries.size(); ++e)
    {
        const auto f = plan.source.entryFile[static_cast<std::size_t> (e)];
        if (e == 0 || f != plan.source.entryFile[static_cast<std::size_t> (e) - 1])
            ++plan.segmentCount;
        plan.entrySegment.push_back (plan.segmentCount - 1);
        plan.fileEntries[static_cast<std::size_t> (f)].push_back (e);
    }
    return plan;
}

/** The list's files converted on a pool, each writing its own entries' children as segments of
    the compressed data. The entries, the name, the pool and the progress callback are lent by the
    caller for the object's life; everything else it owns.
*/
class ConversionSchedule
{
public:
    ConversionSchedule (const juce::Array<PatchEntry>& entriesToWrite, const juce::String& name,
                        WorkerPool& poolToUse, juce::OutputStream& scratch,
                        const std::function<void (int, int)>& progressToCall, const StreamTuning& tuningToUse,
                        const InOrderOutput* inOrder)
        : entries (entriesToWrite), collectionName (name), pool (poolToUse), progress (progressToCall),
          tuning (tuningToUse), plan (planFiles (entriesToWrite)),
          deflate (scratch, poolToUse, tuningToUse.pieceBytes),
          reasons (static_cast<std::size_t> (entriesToWrite.size()))
    {
        slots.resize (plan.source.files.size());
        live.resize (plan.source.files.size());
        if (inOrder != nullptr)
            deflate.follow (*inOrder);
    }

    ~ConversionSchedule()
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
                              return running == 0 &&
                                     (nextStart == fileCount() || failure.load() != none || deflate.failed());
                          });
        }

        const auto failed = failure.load();
        if (failed != none)
            result.error = "Failed converting " + fileAt (failed).displayName() + "\n" +
                           slots[static_cast<std::size_t> (failed)].error;
        else if (!deflate.finish (plan.segmentCount))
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
        result.piecesFollowed = deflate.piecesFollowed();
        return result;
    }

private:
    struct Slot
    {
        juce::String error;
        juce::StringArray warnings;
        int children = 0;
    };

    /** Set when a file starts, read by its worker: its batch size and what it may hold besides its
        packed patches, which the writers of the files' entries count in packedBytes.
    */
    struct Live
    {
        int batch = 1;
        std::size_t cost = 0;
    };

    static constexpr int none = std::numeric_limits<int>::max();

    int fileCount() const { return static_cast<int> (plan.source.files.size()); }
    const DumpSource& fileAt (int f) const { return plan.source.files[static_cast<std::size_t> (f)]; }

    /** What counts against the memory budget: what the files converting hold, the patches packed
        while they wait, the pieces parked for their dictionary and those handed to the pool.
        Under `lock`.
    */
    std::size_t inUse() const
    {
        return held + packedBytes.load() + deflate.parkedSize() + deflate.inFlightLimit();
    }

    /** Starts the conversions that the pool and the memory budget (inUse) allow, at least one.
        Under `lock`.
    */
    void startConversions()
    {
        while (nextStart < fileCount() && failure.load() == none && !deflate.failed())
        {
            const auto batch = batchSizeFor (pool.size(), running);
            const auto w = liveCost (batch, tuning.pieceBytes);
            if (running > 0 && (running >= pool.size() || inUse() + w > tuning.budgetBytes))
                return;
            held += w;
            live[static_cast<std::size_t> (nextStart)] = {batch, w};
            ++running;
            const auto f = nextStart++;
            pool.submit ([this, f] { convert (f); });
        }
    }

    /** The patches file f converts next at once: as many as the threads the other files leave
        free, more only as far as the budget allows. A file that runs on after the others keeps
        every thread busy that way.
    */
    int nextBatch (int f)
    {
        std::lock_guard<std::mutex> guard (lock);
        auto& mine = live[static_cast<std::size_t> (f)];
        const auto batch = batchSizeFor (pool.size(), running - 1);
        const auto cost = liveCost (batch, tuning.pieceBytes);
        if (batch < mine.batch || inUse() - mine.cost + cost <= tuning.budgetBytes)
        {
            held = held - mine.cost + cost;
            mine = {batch, cost};
        }
        return mine.batch;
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
        const ListContext list{entries, collectionName, plan.entrySegment, deflate, packedBytes};
        FileEntriesWriter writer (list, plan.fileEntries[static_cast<std::size_t> (f)], reasons,
                                  [this] (bool report)
                                  {
                                      ++done;
                                      if (report)
                                          reportProgress();
                                  });
        // The patches of the file are converted, written and prepared a batch at a time on every
        // thread free to help, and taken in order by the writer of the file's entries.
        std::mutex preparedLock;
        std::unordered_map<juce::String, PreparedPatch> prepared;
        PatchBatches batches;
        batches.size = [this, f] { return nextBatch (f); };
        batches.run = [this] (int count, const std::function<void (int)>& work)
        { pool.runAll (count, work); };
        const auto converted = convertSysexFile (
            fileAt (f), {},
            [&] (const ParameterSet& parameterSet, const juce::String& name, const juce::String& notes)
            {
                PatchXmlResult written;
                auto patch = prepareWrittenPatch (parameterSet, name, notes, written);
                if (written.ok)
                {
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
        slot.warnings = fileWarnings (converted, fileAt (f).givenName());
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

    // Lent by the caller.
    const juce::Array<PatchEntry>& entries;
    const juce::String& collectionName;
    WorkerPool& pool;
    const std::function<void (int, int)>& progress;

    const StreamTuning tuning;
    const FilePlan plan;
    ParallelDeflate deflate;

    // Each written only by the worker of the entry's or slot's file, read by the calling thread
    // once every worker is done.
    std::vector<juce::String> reasons;
    std::vector<Slot> slots;

    // Shared, under `lock`: the next file to start, conversions running, what they hold, and each
    // file's batch and cost.
    std::mutex lock;
    std::condition_variable changed;
    int nextStart = 0;
    int running = 0;
    std::size_t held = 0;
    std::vector<Live> live;

    std::atomic<std::size_t> packedBytes{0};
    std::atomic<int> failure{none};
    std::atomic<int> done{0};
    std::atomic<bool> reporting{false};
};
} // namespace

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

StreamTuning streamTuningFor (int entries)
{
    constexpr std::size_t perEntry = 8 * 1024, least = 24 * 1024 * 1024, most = 96 * 1024 * 1024;
    StreamTuning tuning;
    tuning.budgetBytes =
        std::clamp (perEntry * static_cast<std::size_t> (std::max (entries, 0)), least, most);
    return tuning;
}

StreamedChildren compressCollectionChildren (const juce::Array<PatchEntry>& entries,
                                             const juce::String& collectionName, WorkerPool& pool,
                                             juce::OutputStream& scratch,
                                             const std::function<void (int, int)>& progress,
                                             const StreamTuning& tuning, const InOrderOutput* inOrder)
{
    ConversionSchedule schedule (entries, collectionName, pool, scratch, progress, tuning, inOrder);
    return schedule.run();
}
