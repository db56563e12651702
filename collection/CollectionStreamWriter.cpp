#include "CollectionStreamWriter.h"

#include "CollectionWriterParts.h"

#include "ParallelDeflate.h"
#include "WorkerPool.h"

#include "../engine/FileConversion.h"

#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <set>
#include <utility>

namespace
{
using namespace collectionwriter;

/** The distinct source files of the entries (ignoring letter case, the first spelling kept). */
juce::StringArray distinctSourceFiles (const juce::Array<PatchEntry>& entries)
{
    juce::StringArray files;
    for (const auto& entry : entries)
        if (!files.contains (entry.sourceFile, true))
            files.add (entry.sourceFile);
    return files;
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

/** The number of distinct messages among the entries: about the patches that converting their
    file holds in memory at once.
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

/** How many patches may be converted or held prepared ahead of the writing: a patch takes about
    120 KiB as XML and as prepared bytes, so this bounds the memory of the conversions, whatever
    the size of the list. A file with more patches is still converted, alone.
*/
constexpr int patchesAhead = 384;

/** The conversion of a list's files on a pool, ahead of the writing of its children in list order
    on the calling thread.
*/
class ChildrenStreamer
{
public:
    ChildrenStreamer (const juce::Array<PatchEntry>& entriesToWrite, const juce::String& name,
                      WorkerPool& poolToUse)
        : entries (entriesToWrite), collectionName (name), pool (poolToUse),
          files (distinctSourceFiles (entries))
    {
        fileEntries.resize (static_cast<std::size_t> (files.size()));
        for (int e = 0; e < entries.size(); ++e)
        {
            const auto f = files.indexOf (entries.getReference (e).sourceFile, true);
            entryFile.push_back (f);
            fileEntries[static_cast<std::size_t> (f)].push_back (e);
        }
        for (const auto& indices : fileEntries)
            weight.push_back (distinctMessages (entries, indices));
        slots.resize (fileEntries.size());
    }

    ~ChildrenStreamer()
    {
        // The pool's tasks refer to this object.
        std::unique_lock<std::mutex> guard (lock);
        changed.wait (guard, [this] { return running == 0; });
    }

    StreamedChildren run (juce::OutputStream& children, const std::function<void (int, int)>& progress,
                          const std::function<bool()>& shouldStop)
    {
        StreamedChildren result;
        std::vector<std::size_t> cursor (fileEntries.size(), 0);
        const auto total = entries.size();
        auto reportedPiece = children.getPosition() / static_cast<juce::int64> (deflatePieceBytes);

        for (int e = 0; e < total; ++e)
        {
            const auto f = static_cast<std::size_t> (entryFile[static_cast<std::size_t> (e)]);
            if ((shouldStop && shouldStop()) || !waitFor (static_cast<int> (f)))
                break;

            // Written by its worker before it was marked ready, read here only afterwards.
            const auto& prepared = slots[f].prepared;
            const auto k = cursor[f]++;

            const auto p = prepared.entryPatch[k];
            if (p >= 0)
            {
                writePreparedPatch (prepared.patches[static_cast<std::size_t> (p)], collectionName,
                                    entries.getReference (e), children);
                ++result.childCount;
            }
            else
            {
                result.leftOut.push_back ({e, prepared.reasons[k]});
            }

            const auto fileDone = k + 1 == fileEntries[f].size();
            if (fileDone)
                release (f);

            const auto piece = children.getPosition() / static_cast<juce::int64> (deflatePieceBytes);
            if (progress && e + 1 < total && (fileDone || piece != reportedPiece))
                progress (e + 1, total);
            reportedPiece = piece;
        }

        const auto failed = firstFailedFile();
        if (failed >= 0)
        {
            result.error = "Failed converting " + fileNameOf (files[failed]) + "\n" +
                           slots[static_cast<std::size_t> (failed)].prepared.error;
            result.leftOut.clear();
        }

        // The warnings of every file converted, up to the one that failed.
        for (std::size_t f = 0; f < slots.size() && (failed < 0 || f < static_cast<std::size_t> (failed));
             ++f)
            result.warnings.addArray (slots[f].warnings);
        return result;
    }

private:
    struct Slot
    {
        bool ready = false;
        /** Not converted: a file before it failed, or the writing stopped. */
        bool skipped = false;
        PreparedFile prepared;
        /** The file's warnings, kept when its patches go. */
        juce::StringArray warnings;
    };

    static constexpr int none = std::numeric_limits<int>::max();

    /** Starts the conversions that memory allows, and file `needed` in any case. Calling thread. */
    void startConversions (int needed)
    {
        while (nextStart < files.size() && failure.load() == none)
        {
            const auto w = weight[static_cast<std::size_t> (nextStart)];
            if (nextStart > needed && (held + w > patchesAhead || nextStart - released >= 4 * pool.size()))
                return;
            held += w;
            const auto f = nextStart++;
            {
                std::lock_guard<std::mutex> guard (lock);
                ++running;
            }
            pool.submit ([this, f] { convert (f); });
        }
    }

    /** Converts file f. On the pool. */
    void convert (int f)
    {
        const auto skip = failure.load() < f || stopping.load();
        auto prepared = skip ? PreparedFile{}
                             : prepareFile (files[f], entries, fileEntries[static_cast<std::size_t> (f)]);
        const auto failed = !skip && prepared.error.isNotEmpty();

        std::lock_guard<std::mutex> guard (lock);
        auto& slot = slots[static_cast<std::size_t> (f)];
        slot.warnings = prepared.warnings;
        slot.prepared = std::move (prepared);
        slot.skipped = skip;
        slot.ready = true;
        if (failed && f < failure.load())
            failure = f;
        --running;
        changed.notify_all();
    }

    /** Waits until file f is prepared; false when a file failed to convert or f was skipped. */
    bool waitFor (int f)
    {
        startConversions (f);
        std::unique_lock<std::mutex> guard (lock);
        const auto& slot = slots[static_cast<std::size_t> (f)];
        changed.wait (guard, [&] { return slot.ready || failure.load() != none; });
        return failure.load() == none && !slot.skipped;
    }

    /** Frees the prepared patches of file f, whose entries are all written. */
    void release (std::size_t f)
    {
        {
            std::lock_guard<std::mutex> guard (lock);
            slots[f].prepared = PreparedFile{};
        }
        held -= weight[f];
        ++released;
    }

    /** The first file in list order that failed to convert, once every file before it converted;
        -1 when none failed. Stops the conversions not yet begun.
    */
    int firstFailedFile()
    {
        stopping = true;
        std::unique_lock<std::mutex> guard (lock);
        // Every file before a failed one was started before it, so each of them gets ready.
        changed.wait (guard,
                      [this]
                      {
                          for (int f = 0; f < failure.load() && f < nextStart; ++f)
                              if (!slots[static_cast<std::size_t> (f)].ready)
                                  return false;
                          return true;
                      });
        return failure.load() == none ? -1 : failure.load();
    }

    const juce::Array<PatchEntry>& entries;
    const juce::String& collectionName;
    WorkerPool& pool;

    // Fixed at the start: the distinct files, each entry's file, each file's entries and the
    // number of patches converting it holds.
    const juce::StringArray files;
    std::vector<int> entryFile;
    std::vector<std::vector<int>> fileEntries;
    std::vector<int> weight;

    // The calling thread's own: the next file to start, the files released, the patches held.
    int nextStart = 0;
    int released = 0;
    int held = 0;

    // Shared with the pool: the slots and `running` (conversions not yet done) under `lock`; a
    // slot's prepared file is its worker's until ready, then the calling thread's.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Slot> slots;
    int running = 0;
    std::atomic<int> failure{none};
    std::atomic<bool> stopping{false};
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

PreparedFile prepareFile (const juce::String& path, const juce::Array<PatchEntry>& entries,
                          const std::vector<int>& fileEntries)
{
    PreparedFile prepared;
    auto converted = convertSysexFile (path, {});
    if (!converted.success)
    {
        // A failure must read as one even when the engine gives no text.
        prepared.error = converted.error.isNotEmpty() ? converted.error : juce::String ("conversion failed");
        return prepared;
    }
    prepared.warnings = fileWarnings (converted, fileNameOf (path));

    // Each converted patch is prepared once, however many entries use it; its XML text goes then.
    std::vector<int> preparedIndex (converted.patches.size(), -1);
    for (const auto e : fileEntries)
    {
        const auto& entry = entries.getReference (e);
        const auto p = findPatchIndex (converted, entry);
        if (p < 0)
        {
            prepared.entryPatch.push_back (-1);
            prepared.reasons.push_back (leftOutReason (converted, entry));
            continue;
        }

        auto& index = preparedIndex[static_cast<std::size_t> (p)];
        if (index < 0)
        {
            index = static_cast<int> (prepared.patches.size());
            auto& xml = converted.patches[static_cast<std::size_t> (p)].xml;
            prepared.patches.push_back (preparePatch (xml));
            std::string().swap (xml);
        }
        const auto usable = prepared.patches[static_cast<std::size_t> (index)].isUsable();
        prepared.entryPatch.push_back (usable ? index : -1);
        prepared.reasons.push_back (usable ? juce::String() : juce::String (unreadablePatchReason));
    }
    return prepared;
}

StreamedChildren streamCollectionChildren (const juce::Array<PatchEntry>& entries,
                                           const juce::String& collectionName, WorkerPool& pool,
                                           juce::OutputStream& children,
                                           const std::function<void (int, int)>& progress,
                                           const std::function<bool()>& shouldStop)
{
    ChildrenStreamer streamer (entries, collectionName, pool);
    return streamer.run (children, progress, shouldStop);
}

CollectionResult buildCollectionPlain (juce::Array<PatchEntry> entries, juce::String collectionName,
                                       juce::File outputFile)
{
    if (const auto error = collectionInputError (entries, collectionName); error.isNotEmpty())
        return failedCollection (error);

    std::vector<std::pair<juce::String, FileConversionResult>> conversions;
    for (const auto& path : distinctSourceFiles (entries))
    {
        auto converted = convertSysexFile (path, {});
        if (!converted.success)
            return failedCollection ("Failed converting " + fileNameOf (path) + "\n" + converted.error);
        conversions.emplace_back (path, std::move (converted));
    }

    juce::ValueTree tree (collectionType);
    tree.setProperty ("name", collectionName, nullptr);
    tree.setProperty ("instrument", instrumentName, nullptr);

    int matched = 0;
    for (const auto& entry : entries)
    {
        for (const auto& [file, conversion] : conversions)
        {
            if (!file.equalsIgnoreCase (entry.sourceFile))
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
