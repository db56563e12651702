#include "CollectionStreamWriter.h"

#include "CollectionWriterParts.h"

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
#include <set>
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

/** The number of distinct messages among the entries: about the patches their file holds while
    it is converted and written.
*/
int distinctMessages (const juce::Array<PatchEntry>& entries, const std::vector<int>& indices)
{
    std::set<std::string> messages;
    for (const auto e : indices)
    {
        const auto& sysex = entries.getReference (e).sysex;
        messages.emplace (static_cast<const char*> (sysex.getData()), sysex.getSize());
    }
    return static_cast<int> (messages.size());
}

/** How many patches the files converting at one time may hold, packed: a few tens of MiB, whatever
    the size of the list. A file with more patches is still converted, alone.
*/
constexpr int patchesAhead = 2048;

/** The most files converting at one time on a pool of `threads`: two in three threads convert,
    the rest compress. Each conversion runs slower the more run beside it (on 15 threads, 15 at
    once took several times as long each as 10 at once), and the pieces must keep up.
*/
int conversionsFor (int threads)
{
    return std::max (1, 2 * threads / 3);
}

/** A prepared patch held compressed (zlib level 1) until its entries are written: a converted
    patch takes some 120 KiB as text or prepared bytes, and about a tenth of that packed.
*/
struct PackedPatch
{
    /** The prepared patch without its bytes or XML text. */
    PreparedPatch patch;
    std::string packed;
    std::size_t size = 0;
};

/** The part of a prepared patch that is packed: its bytes, or the text of a parsed one. */
std::string& bulkOf (PreparedPatch& patch)
{
    return patch.form == PreparedPatch::Form::parsed ? patch.xml : patch.bytes;
}

PackedPatch packPatch (PreparedPatch patch)
{
    PackedPatch packed;
    auto& bulk = bulkOf (patch);
    packed.size = bulk.size();
    auto length = compressBound (static_cast<uLong> (bulk.size()));
    packed.packed.resize (length);
    if (compress2 (reinterpret_cast<Bytef*> (packed.packed.data()), &length,
                   reinterpret_cast<const Bytef*> (bulk.data()), static_cast<uLong> (bulk.size()), 1) == Z_OK)
    {
        packed.packed.resize (length);
        packed.packed.shrink_to_fit(); // the bound was reserved and filled; keep only what is used
        std::string().swap (bulk);
    }
    else
    {
        packed.packed.clear(); // kept as it is
    }
    packed.patch = std::move (patch);
    return packed;
}

PreparedPatch unpackPatch (const PackedPatch& packed)
{
    auto patch = packed.patch;
    if (packed.packed.empty())
        return patch;
    auto& bulk = bulkOf (patch);
    bulk.resize (packed.size);
    auto length = static_cast<uLongf> (packed.size);
    if (uncompress (reinterpret_cast<Bytef*> (bulk.data()), &length,
                    reinterpret_cast<const Bytef*> (packed.packed.data()),
                    static_cast<uLong> (packed.packed.size())) != Z_OK ||
        length != packed.size)
        return PreparedPatch{}; // cannot happen for data packed here; the entry is left out then
    return patch;
}

/** convertSysexFile, with every patch prepared and packed as the engine writes it, by output
    name, so that a file's XML texts are never all in memory at once: the result's XML texts are
    left empty.
*/
FileConversionResult convertPacked (const DumpSource& source, std::map<juce::String, PackedPatch>& packed)
{
    return convertSysexFile (
        source, {},
        [&packed] (const ParameterSet& parameterSet, const juce::String& name, const juce::String& notes)
        {
            auto written = writePatchXml (parameterSet, name, notes);
            if (written.ok)
            {
                packed[name] = packPatch (preparePatch (written.xml));
                std::string().swap (written.xml);
            }
            return written;
        });
}

/** The list's files converted on a pool, each writing its own entries' children as segments of
    the compressed data (a segment: a run of consecutive entries of one file).
*/
class ChildrenStreamer
{
public:
    ChildrenStreamer (const juce::Array<PatchEntry>& entriesToWrite, const juce::String& name,
                      WorkerPool& poolToUse, juce::OutputStream& scratch,
                      const std::function<void (int, int)>& progressToCall)
        : entries (entriesToWrite), collectionName (name), pool (poolToUse), progress (progressToCall),
          source (sourceFilesOf (entries)), files (source.files), deflate (scratch, poolToUse)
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
        for (const auto& indices : fileEntries)
            weight.push_back (distinctMessages (entries, indices));
        reasons.resize (static_cast<std::size_t> (entries.size()));
        slots.resize (fileEntries.size());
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

    /** Starts the conversions that memory and the pool allow, at least one. Under `lock`. */
    void startConversions()
    {
        while (nextStart < (int)files.size() && failure.load() == none && !deflate.failed())
        {
            const auto w = weight[static_cast<std::size_t> (nextStart)];
            if (running > 0 && (held + w > patchesAhead || running >= conversionsFor (pool.size())))
                return;
            held += w;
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
        held -= weight[static_cast<std::size_t> (f)];
        --running;
        startConversions();
        changed.notify_all();
    }

    void writeFile (int f)
    {
        auto& slot = slots[static_cast<std::size_t> (f)];
        const auto& indices = fileEntries[static_cast<std::size_t> (f)];
        std::map<juce::String, PackedPatch> packed;
        auto converted = convertPacked (files[f], packed);
        if (!converted.success)
        {
            // A failure must read as one even when the engine gives no text.
            slot.error = converted.error.isNotEmpty() ? converted.error : juce::String ("conversion failed");
            std::lock_guard<std::mutex> guard (lock);
            if (f < failure.load())
                failure = f;
            return;
        }
        slot.warnings = fileWarnings (converted, files[(std::size_t)f].displayName());

        // Each converted patch is prepared once, as it is written, and goes after its last entry.
        std::vector<int> patchOf;
        std::vector<int> uses (converted.patches.size(), 0);
        for (const auto e : indices)
        {
            const auto& entry = entries.getReference (e);
            patchOf.push_back (findPatchIndex (converted, entry));
            if (patchOf.back() < 0)
                reasons[static_cast<std::size_t> (e)] = leftOutReason (converted, entry);
            else
                ++uses[static_cast<std::size_t> (patchOf.back())];
        }

        std::unique_ptr<ParallelDeflate::Segment> segment;
        int reportedPieces = 0;
        for (std::size_t k = 0; k < indices.size(); ++k)
        {
            if (abandoned (f))
                return; // its segments stay open: nothing after them is finished any more
            const auto e = indices[k];
            if (segment == nullptr || entrySegment[static_cast<std::size_t> (e)] !=
                                          entrySegment[static_cast<std::size_t> (indices[k - 1])])
            {
                if (segment != nullptr)
                    segment->end();
                segment = std::make_unique<ParallelDeflate::Segment> (
                    deflate, entrySegment[static_cast<std::size_t> (e)]);
            }

            if (const auto p = static_cast<std::size_t> (patchOf[k]); patchOf[k] >= 0)
            {
                auto& held = packed[converted.patches[p].name];
                const auto patch = held.patch.isUsable() ? unpackPatch (held) : PreparedPatch{};
                if (patch.isUsable())
                {
                    writePreparedPatch (patch, collectionName, entries.getReference (e), *segment);
                    ++slot.children;
                }
                else
                {
                    reasons[static_cast<std::size_t> (e)] = unreadablePatchReason;
                }
                if (--uses[p] == 0)
                    held = PackedPatch{};
            }

            ++done;
            if (segment->piecesCut() != reportedPieces || k + 1 == indices.size())
            {
                reportedPieces = segment->piecesCut();
                reportProgress();
            }
        }
        if (segment != nullptr)
            segment->end();
    }

    /** Calls `progress` with the entries done so far, one thread at a time, so the counts rise. */
    void reportProgress()
    {
        if (!progress)
            return;
        std::lock_guard<std::mutex> guard (progressLock);
        if (const auto count = done.load(); count < entries.size())
            progress (count, entries.size());
    }

    const juce::Array<PatchEntry>& entries;
    const juce::String& collectionName;
    WorkerPool& pool;
    const std::function<void (int, int)>& progress;

    // Fixed at the start: the distinct files and each entry's file, each entry's segment, each
    // file's entries and the number of patches converting it holds.
    const SourceFiles source;
    const std::vector<DumpSource>& files;
    std::vector<int> entrySegment;
    std::vector<std::vector<int>> fileEntries;
    std::vector<int> weight;
    int segmentCount = 0;

    ParallelDeflate deflate;

    // Each written only by the worker of the entry's or slot's file, read by the calling thread
    // once every worker is done.
    std::vector<juce::String> reasons;
    std::vector<Slot> slots;

    // Shared, under `lock`: the next file to start, conversions running, patches held by them.
    std::mutex lock;
    std::condition_variable changed;
    int nextStart = 0;
    int running = 0;
    int held = 0;
    std::atomic<int> failure{none};

    std::atomic<int> done{0};
    std::mutex progressLock;
};
} // namespace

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
                                             const std::function<void (int, int)>& progress)
{
    ChildrenStreamer streamer (entries, collectionName, pool, scratch, progress);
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
        if (!converted.success)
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
