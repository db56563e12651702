#pragma once

#include "CollectionStreamWriter.h"
#include "CollectionWriterParts.h"
#include "ParallelDeflate.h"

#include "../engine/FileConversion.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// One file's entries streamed into the collection's segments while the file converts: the
// order of the list kept, a patch that must wait held packed.

/** A prepared patch held compressed (zlib level 1) while it waits for its entry: a converted
    patch takes some 120 KiB as prepared bytes, and about a tenth of that packed.
*/
struct PackedPatch
{
    /** The prepared patch without its bytes or XML text. */
    PreparedPatch patch;
    std::string packed;
    std::size_t size = 0;
};

/** Packs the bulk of `patch` (its bytes, or the text of a parsed one) at zlib level 1. */
PackedPatch packPatch (PreparedPatch patch);

/** The patch as it was before packPatch; a skipped one if it cannot be unpacked. */
PreparedPatch unpackPatch (const PackedPatch& packed);

/** What an entry's patch is matched by: its kind and its message bytes. */
std::string matchKey (bool isMulti, const juce::MemoryBlock& sysex);

/** What the writer of one file's entries uses of the whole list, lent for the file's time. */
struct ListContext
{
    const juce::Array<PatchEntry>& entries;
    const juce::String& collectionName;
    /** Each entry's segment: a run of consecutive entries of one file. */
    const std::vector<int>& entrySegment;
    ParallelDeflate& deflate;
    /** The bytes of every file's patches held packed, kept up to date by their writers. */
    std::atomic<std::size_t>& packedBytes;
};

/** Writes the entries of one file, in list order, into their segments while the file's patches
    are converted: an entry goes as soon as its patch has come and every entry of the file before
    it is written. An entry matches the first patch of its kind with its message bytes, as
    findPatchIndex does. In the usual list, whose entries come in the order the engine converts,
    every patch goes straight in; one that must wait for an earlier entry is held packed.
*/
class FileEntriesWriter
{
public:
    /** `indices`: the file's entries in list order; the reasons of those left out go into
        `reasons` (by entry index). `entryDone` is called for each entry written or left out, with
        true when pieces were cut since the last call or it is the file's last.
    */
    FileEntriesWriter (const ListContext& listToUse, const std::vector<int>& fileIndices,
                       std::vector<juce::String>& reasonsToSet, std::function<void (bool report)> onEntryDone)
        : list (listToUse), indices (fileIndices), reasons (reasonsToSet),
          entryDone (std::move (onEntryDone)), patchAt (fileIndices.size(), -1)
    {
        for (std::size_t k = 0; k < indices.size(); ++k)
        {
            const auto& entry = list.entries.getReference (indices[k]);
            wanting[matchKey (entry.kind == PatchKind::multi, entry.sysex)].push_back (k);
        }
    }

    ~FileEntriesWriter()
    {
        for (const auto& held : patches)
            if (held.isPacked && held.uses > 0)
                list.packedBytes -= held.packed.packed.size();
    }

    /** Takes a patch as the engine converts it, with its prepared form. */
    void add (const ConvertedPatch& converted, PreparedPatch prepared)
    {
        const auto wanted = wanting.find (matchKey (converted.isMulti, converted.sysex));
        if (wanted == wanting.end())
            return;

        Held held;
        held.patch = std::move (prepared);
        held.uses = static_cast<int> (wanted->second.size());
        const auto id = static_cast<int> (patches.size());
        patches.push_back (std::move (held));
        for (const auto k : wanted->second)
            patchAt[k] = id;
        wanting.erase (wanted); // a later patch with the same bytes is not the entries' match

        writeReady();
        auto& added = patches[static_cast<std::size_t> (id)];
        if (added.uses > 0)
        {
            added.packed = packPatch (std::move (added.patch));
            list.packedBytes += added.packed.packed.size();
            added.isPacked = true;
        }
    }

    /** The conversion is over: writes the entries left, each one without a patch left out with
        the reason `conversion` gives.
    */
    void finish (const FileConversionResult& conversion)
    {
        for (; cursor < indices.size() && !stopped; ++cursor)
        {
            if (patchAt[cursor] >= 0)
            {
                writeEntry (cursor);
                continue;
            }
            // Its segment is begun all the same: every segment must end, an empty one too.
            const auto e = indices[cursor];
            enterSegmentOf (e);
            reasons[static_cast<std::size_t> (e)] =
                collectionwriter::leftOutReason (conversion, list.entries.getReference (e));
            entryDone (cursor + 1 == indices.size());
        }
        if (segment != nullptr && !stopped)
            segment->end();
    }

    /** Stops writing: the collection is abandoned, its segments need not end. */
    void stop() { stopped = true; }

    /** The children written. */
    int children() const { return written; }

private:
    struct Held
    {
        PreparedPatch patch;
        /** Set while the patch waits for an entry: then `patch` is empty. */
        PackedPatch packed;
        bool isPacked = false;
        int uses = 0;
    };

    /** Writes the entries from the cursor on whose patches have come. */
    void writeReady()
    {
        for (; cursor < indices.size() && patchAt[cursor] >= 0 && !stopped; ++cursor)
            writeEntry (cursor);
    }

    /** Ends the current segment when entry e is in another one, and begins that. */
    void enterSegmentOf (int e)
    {
        const auto segmentIndex = list.entrySegment[static_cast<std::size_t> (e)];
        if (segment != nullptr && segmentIndex == currentSegment)
            return;
        if (segment != nullptr)
            segment->end();
        segment = std::make_unique<ParallelDeflate::Segment> (list.deflate, segmentIndex);
        currentSegment = segmentIndex;
    }

    void writeEntry (std::size_t k)
    {
        const auto e = indices[k];
        enterSegmentOf (e);

        auto& held = patches[static_cast<std::size_t> (patchAt[k])];
        const auto unpacked = held.isPacked ? unpackPatch (held.packed) : PreparedPatch{};
        const auto& patch = held.isPacked ? unpacked : held.patch;
        if (patch.isUsable())
        {
            writePreparedPatch (patch, list.collectionName, list.entries.getReference (e), *segment);
            ++written;
        }
        else
        {
            reasons[static_cast<std::size_t> (e)] = collectionwriter::unreadablePatchReason;
        }
        if (--held.uses == 0)
        {
            list.packedBytes -= held.packed.packed.size();
            const auto gone = std::move (held); // frees it: assigning an empty one keeps the buffers
        }

        const auto cut = segment->piecesCut();
        entryDone (cut != reportedPieces || k + 1 == indices.size());
        reportedPieces = cut;
    }

    const ListContext& list;
    const std::vector<int>& indices;
    std::vector<juce::String>& reasons;
    const std::function<void (bool)> entryDone;

    std::unordered_map<std::string, std::vector<std::size_t>> wanting; // by matchKey, not yet come
    std::vector<int> patchAt; // for each entry of the file, its patch in `patches`, or -1
    std::vector<Held> patches;
    std::size_t cursor = 0;

    std::unique_ptr<ParallelDeflate::Segment> segment;
    int currentSegment = -1;
    int reportedPieces = 0;
    int written = 0;
    bool stopped = false;
};
