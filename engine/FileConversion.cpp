/*
 * Turns the bytes of one dump into named patch XML texts, with a log and a list of the messages
 * that gave no patch. convertSysexFile reads the source and hands its bytes to convertSysexData,
 * which takes the singles first and then the multis, a batch at a time. Within a batch, converting
 * and writing may run on several threads, while naming and recording stay on the calling thread in
 * file order. queuePatch names a patch and queues it; writeQueued writes, records and empties the
 * queue. A writer failure ends the file and drops the patches recorded so far.
 */
#include "engine/FileConversion.h"

#include "dumps/DumpReader.h"
#include "dumps/ShownText.h"

#include "engine/MultiPatchConversion.h"
#include "engine/PatchTemplate.h"
#include "engine/SinglePatchConversion.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <mutex>

namespace
{
/** A run of code points that count as white space in a file name. */
struct CodePointRange
{
    // Both ends belong to the run, so a single code point stands twice, as in {0x00a0, 0x00a0}.
    juce::juce_wchar first;
    juce::juce_wchar last;
};

// The count in the type has to follow the rows: a row too few would leave a {0, 0} entry, which
// matches a NUL.
constexpr std::array<CodePointRange, 10> fileNameWhiteSpace{{
    {0x0009, 0x000d},
    {0x001c, 0x0020},
    {0x0085, 0x0085},
    {0x00a0, 0x00a0},
    {0x1680, 0x1680},
    {0x2000, 0x200a},
    {0x2028, 0x2029},
    {0x202f, 0x202f},
    {0x205f, 0x205f},
    {0x3000, 0x3000},
}};

bool isFileNameWhiteSpace (juce::juce_wchar c)
{
    return std::any_of (fileNameWhiteSpace.begin(), fileNameWhiteSpace.end(),
                        [c] (const CodePointRange& range) { return c >= range.first && c <= range.last; });
}

// Pads to two digits but never cuts: 7 gives "07" and 100 gives "100".
std::string twoDigits (int number)
{
    char text[16];
    std::snprintf (text, sizeof (text), "%02d", number);
    return text;
}

/** requested + "_" + the sanitized name, or requested alone when nothing of the name is left. */
juce::String withNamePart (const juce::String& stem, const PatchName& patchName)
{
    // A name such as "***" sanitizes to nothing; the stem then stands alone, without a trailing
    // "_".
    const auto part = sanitizeNamePart (patchName);
    return part.isEmpty() ? stem : stem + "_" + part;
}

// Takes the log and the skipped messages by value, so that a caller can move in what it has
// gathered and nothing of it is lost with the failure.
FileConversionResult failure (const juce::String& error, LogLines log = {},
                              std::vector<SkippedMessage> skipped = {})
{
    FileConversionResult result;
    result.error = error;
    result.log = std::move (log);
    result.skipped = std::move (skipped);
    return result;
}

SkippedMessage skippedMessage (const SysexMessage& message, const std::string& reason)
{
    // The block copies the bytes, since the result outlives the messages they come from.
    return {juce::MemoryBlock (message.data(), message.size()), juce::String::fromUTF8 (reason.c_str())};
}

/** What the patches of one file share while they are written. */
struct FileWriting
{
    // The references point at objects of the running convertSysexData call, so a FileWriting must
    // not outlive it. `naming` is held by value and serves singles and multis alike, so a multi
    // cannot get a name that a single already has.
    FileConversionResult& result;
    OutputNaming naming;
    const PatchWriter& writer;
    const PatchSink& sink;
    int templateParameterCount;
};

/** A patch converted and named, waiting for the patch writer; or a multi that gave no patch. */
struct PendingPatch
{
    /** The log lines that arose before the patch is written, in order. */
    LogLines logBefore;

    /** False for a skipped multi: only its log lines and `skip` go into the result. */
    bool present = true;
    // Filled only when `present` is false.
    SkippedMessage skip;

    juce::String name;
    // Emptied as soon as the patch is written.
    ParameterSet parameterSet;
    std::string description;
    // Points into the reader's messages, which have to live until the patch is recorded. Null for
    // a skipped multi.
    const SysexMessage* message = nullptr;
    bool isMulti = false;
    int program = 0;

    /** The writer's answer, once written. */
    PatchXmlResult written;
};

/** Names a converted patch (its "output exists" warning goes into its log lines) and queues it. */
void queuePatch (FileWriting& file, PendingPatch pending, const juce::String& requestedName,
                 std::vector<PendingPatch>& queue)
{
    // Has to run in file order on one thread: each call adds to the used names, and the first
    // patch to ask for a name gets it without a number.
    pending.name = makeUniqueName (requestedName, file.naming);
    if (pending.name != requestedName)
        pending.logBefore.push_back ("WARNING: output exists for '" + requestedName.toStdString() +
                                     "'; writing as '" + pending.name.toStdString() + "'");
    queue.push_back (std::move (pending));
}

/** Records one written patch after its log lines. False when the writer failed: then the result
    holds the failure and no patches.
*/
bool recordPatch (FileWriting& file, PendingPatch& pending)
{
    auto& result = file.result;
    auto& written = pending.written;
    if (!written.ok)
    {
        result.success = false;
        result.error = juce::String::fromUTF8 (written.error.data(), (int)written.error.size());
        // Patches of earlier batches go too, even those the sink has already seen; the log and the
        // skipped messages stay.
        result.patches.clear();
        return false;
    }

    const int total = file.templateParameterCount;
    // With 500 template parameters and 120 written, the line says "120 of 500" and "380 parameters
    // preserved".
    result.log.push_back ("Wrote " + pending.name.toStdString() + ".xml: " + pending.description + "; " +
                          std::to_string (written.written) + " of " + std::to_string (total) +
                          " parameters written from SysEx, " + std::to_string (written.mappings) +
                          " mappings, " + std::to_string (total - written.written) +
                          " parameters preserved at template defaults");

    ConvertedPatch patch;
    patch.isMulti = pending.isMulti;
    patch.program = pending.program;
    patch.sysex = juce::MemoryBlock (pending.message->data(), pending.message->size());
    patch.name = pending.name;
    patch.xml = std::move (written.xml);
    result.patches.push_back (std::move (patch));
    // The sink gets the element inside the vector, so a text it takes is gone from the result as
    // well. The reference holds only during the call, as a later push_back may move the elements.
    if (file.sink)
        file.sink (result.patches.back());
    return true;
}

/** Writes the queued patches (at once, through `batches`, when given), then records them and
    their log lines in order; stops at a writer failure. False after one.
*/
bool writeQueued (FileWriting& file, std::vector<PendingPatch>& queue, const PatchBatches& batches,
                  int& multisConverted, int& multisSkipped)
{
    // Each call touches only the queue element of its own index, so the threads need no lock as
    // long as the queue does not change size meanwhile.
    const auto writeOne = [&file, &queue] (int i)
    {
        auto& pending = queue[static_cast<std::size_t> (i)];
        if (pending.present)
        {
            pending.written = file.writer (pending.parameterSet, pending.name, {});
            // Freed by the thread that wrote it: a set holds thousands of strings, too many to
            // leave for the one thread that records the batch.
            pending.parameterSet = {};
        }
    };
    // `run` returns only when all calls are done, so the loop that records below finds every
    // answer in place.
    if (batches.run)
        batches.run (static_cast<int> (queue.size()), writeOne);
    else
        for (int i = 0; i < static_cast<int> (queue.size()); ++i)
            writeOne (i);

    auto& result = file.result;
    for (auto& pending : queue)
    {
        // A skipped multi keeps its place in the queue so that its log lines come between those of
        // its neighbours.
        result.log.insert (result.log.end(), pending.logBefore.begin(), pending.logBefore.end());
        if (!pending.present)
        {
            result.skipped.push_back (std::move (pending.skip));
            ++multisSkipped;
            continue;
        }
        // Later patches of the batch may be written already but are not recorded. The queue stays
        // filled then, so the caller has to stop here.
        if (!recordPatch (file, pending))
            return false;
        multisConverted += pending.isMulti ? 1 : 0;
    }
    queue.clear();
    return true;
}

bool isMatrixTwelveMessage (const SysexMessage& message)
{
    // The size is tested first, so a message of two bytes or fewer is not read past its end.
    return message.size() > 2 && message[2] == sysex::matrixTwelveDevice;
}
} // namespace

FileConversionResult convertSysexFile (const DumpSource& source, const NameTakenPredicate& nameTaken)
{
    // Without a sink or batches, the patches are converted and written one by one on the calling
    // thread.
    return convertSysexFile (
        source, nameTaken,
        [] (const ParameterSet& parameterSet, const juce::String& name, const juce::String& notes)
        { return writePatchXml (parameterSet, name, notes); });
}

FileConversionResult convertSysexFile (const DumpSource& source, const NameTakenPredicate& nameTaken,
                                       const PatchWriter& writer, const PatchSink& sink,
                                       const PatchBatches& batches)
{
    const auto dump = readDump (source);
    if (!dump.ok())
        return failure (dump.error);

    auto result = convertSysexData (dump.bytes, dump.fileName, nameTaken, writer, sink, batches);
    // Set here because convertSysexData sees only bytes, not how they were read; a failed
    // conversion carries the damage too.
    result.damage = dump.damage;
    return result;
}

FileConversionResult convertSysexData (const juce::MemoryBlock& bytes, const juce::String& fileName,
                                       const NameTakenPredicate& nameTaken)
{
    return convertSysexData (
        bytes, fileName, nameTaken,
        [] (const ParameterSet& parameterSet, const juce::String& name, const juce::String& notes)
        { return writePatchXml (parameterSet, name, notes); });
}

FileConversionResult convertSysexData (const juce::MemoryBlock& bytes, const juce::String& fileName,
                                       const NameTakenPredicate& nameTaken, const PatchWriter& writer,
                                       const PatchSink& sink, const PatchBatches& batches)
{
    if (bytes.isEmpty())
        return failure ("file is empty: " + shownText (fileName));

    FileConversionResult result;
    auto read = readPatchMessages (bytes, result.log);
    // Done before the reader's verdict is looked at, so a failure lists these messages as well,
    // and they come ahead of any skipped multis.
    for (const auto& refused : read.refused)
        result.skipped.push_back (skippedMessage (refused.message, refused.reason));

    if (!read.ok)
    {
        // The skipped messages are moved out of `result` here, which is why the flag below is
        // taken from `failed`.
        auto failed = failure (juce::String::fromUTF8 (read.error.data(), (int)read.error.size()),
                               std::move (result.log), std::move (result.skipped));
        // Patch messages were there, only none of them is one the engine takes.
        failed.noConvertiblePatch = !failed.skipped.empty();
        return failed;
    }

    // Only an empty file name leaves no base, since an extension is cut only when something other
    // than dots stands before it.
    const auto base = deriveBaseName (fileName);
    if (base.isEmpty())
        return failure ("could not derive a patch name from input filename: " + shownText (fileName),
                        std::move (result.log), std::move (result.skipped));

    // Pending patches keep pointers into these messages, so `read` must stay unchanged until the
    // last batch is recorded.
    const auto& messages = read.messages;

    // Only a Matrix-12 multi makes a file 12-voice, even one that is skipped later.
    const bool twelveVoice =
        std::any_of (messages.multis.begin(), messages.multis.end(), isMatrixTwelveMessage);

    FileWriting file{result, {{}, nameTaken}, writer, sink, (int)patchTemplate().templateIds.size()};
    // Bank.syx with one single and nothing else gives plain "Bank"; with a second patch the first
    // single becomes "Bank_01" plus its name part.
    const bool loneSingle = messages.singles.size() == 1 && messages.multis.empty();

    // A batch of patches at a time is converted at once, then named with its log lines in file
    // order, then written at once; one patch at a time without `batches`.
    const auto nextBatch = [&batches] (std::size_t left)
    {
        // At least 1, because a batch of 0 would keep the loops below from ever advancing. With a
        // size of 4, ten singles go as 4, 4 and 2.
        const auto size = batches.run && batches.size ? std::max (1, batches.size()) : 1;
        return std::min (static_cast<std::size_t> (size), left);
    };
    const auto runEach = [&batches] (std::size_t count, const std::function<void (int)>& work)
    {
        if (batches.run)
            batches.run (static_cast<int> (count), work);
        else
            for (int i = 0; i < static_cast<int> (count); ++i)
                work (i);
    };
    std::vector<PendingPatch> queue;
    int multisConverted = 0;
    int multisSkipped = 0;

    const auto& singles = messages.singles;
    for (std::size_t start = 0, count = 0; start < singles.size(); start += count)
    {
        count = nextBatch (singles.size() - start);
        // Both vectors get their full size beforehand, so each thread fills its own slot and none
        // of them reallocates.
        std::vector<PendingPatch> converted (count);
        std::vector<PatchName> names (count);
        runEach (count,
                 [&] (int i)
                 {
                     const auto& message = singles[start + static_cast<std::size_t> (i)];
                     auto single = convertSinglePatch (message);
                     auto& pending = converted[static_cast<std::size_t> (i)];
                     // One Matrix-12 multi anywhere makes every single of the file 12-voice, so
                     // this has to be settled before the first single is converted.
                     pending.parameterSet = makeSingleParameterSet (single, !twelveVoice);
                     pending.description = "single '" + patchNameToUtf8 (single.name) + "' (program " +
                                           std::to_string (single.program) + ") -> " +
                                           (twelveVoice ? "12-voice" : "6-voice") + " across V1..V12";
                     pending.message = &message;
                     pending.program = single.program;
                     // Moved last, as the description above still reads the name.
                     names[static_cast<std::size_t> (i)] = std::move (single.name); // an inner NUL too
                 });
        for (std::size_t i = 0; i < count; ++i)
        {
            // Counts from 1 through the whole file, not the batch: with batches of 4, the second
            // single of the second batch is 4 + 1 + 1 = 6, named "_06".
            const auto index = static_cast<int> (start + i) + 1;
            queuePatch (file, std::move (converted[i]),
                        loneSingle ? base : withNamePart (base + "_" + twoDigits (index), names[i]), queue);
        }
        // recordPatch has already put the failure into `result`.
        if (!writeQueued (file, queue, batches, multisConverted, multisSkipped))
            return result;
    }

    if (!messages.multis.empty() && messages.singlesByProgram.empty())
        result.log.push_back ("WARNING: multi-mode patch(es) present but no single patches in file; tones "
                              "cannot be resolved (mixer/zone only where possible)");

    // The tone of each single a multi plays, converted once when a multi first needs it and
    // shared by the file's multis; only the programs the multis play are kept. The lock guards
    // the map alone: tones of different programs are converted at the same time.
    struct Tone
    {
        std::once_flag converted;
        VoiceParameters voice;
    };
    // A std::map keeps its entries where they are when others are added, so a pointer to a Tone
    // stays good after the lock is released. It also builds them in place, which a once_flag
    // needs, as it can be neither copied nor moved.
    std::map<int, Tone> tones;
    std::mutex tonesLock;
    const ToneLookup toneOf = [&] (int program) -> const VoiceParameters*
    {
        // Needs no lock, as nothing changes this map while multis are converted. A program without
        // a single in the file gives null.
        const auto single = messages.singlesByProgram.find (program);
        if (single == messages.singlesByProgram.end())
            return nullptr;
        Tone* tone = nullptr;
        {
            std::lock_guard<std::mutex> guard (tonesLock);
            tone = &tones[program];
        }
        // Threads that want the same program wait here until the first has converted it. After
        // that the voice no longer changes and can be read without the lock.
        std::call_once (tone->converted, [&] { tone->voice = convertSinglePatch (single->second).voice; });
        return &tone->voice;
    };
    const auto& multis = messages.multis;
    for (std::size_t start = 0, count = 0; start < multis.size(); start += count)
    {
        count = nextBatch (multis.size() - start);
        std::vector<PendingPatch> converted (count);
        std::vector<PatchName> names (count);
        runEach (count,
                 [&] (int i)
                 {
                     const auto& message = multis[start + static_cast<std::size_t> (i)];
                     auto& pending = converted[static_cast<std::size_t> (i)];
                     // Warnings go into the patch's own lines, not the shared log, where threads
                     // would collide and the order would depend on their timing.
                     const auto multi = convertMultiPatchWithTones (message, toneOf, pending.logBefore);
                     if (!multi.present)
                     {
                         pending.present = false;
                         pending.skip = skippedMessage (message, multi.skipReason);
                         return;
                     }
                     for (const auto& note : multi.notes)
                         pending.logBefore.push_back ("WARNING: multi program " +
                                                      std::to_string (multi.program) + ": " + note);

                     // Decides only the wording of the log line; the parameter set comes from the
                     // multi itself.
                     const bool xpander = message.size() > 2 && message[2] == sysex::xpanderDevice;
                     pending.description =
                         std::string (xpander ? "Xpander" : "Matrix-12") + " multi '" +
                         patchNameToUtf8 (multi.name) + "' (program " + std::to_string (multi.program) +
                         ") -> " +
                         (xpander ? "voices 1-6; V7-V12 disabled at template defaults" : "per-voice tones");
                     pending.parameterSet = multi.toParameterSet();
                     pending.message = &message;
                     pending.isMulti = true;
                     pending.program = multi.program;
                     names[static_cast<std::size_t> (i)] = multi.name;
                 });
        for (std::size_t i = 0; i < count; ++i)
        {
            // A skipped multi uses up its number: when the second of three is skipped, the others
            // are "_M01" and "_M03".
            const auto index = static_cast<int> (start + i) + 1;
            if (converted[i].present)
                queuePatch (file, std::move (converted[i]),
                            withNamePart (base + "_M" + twoDigits (index), names[i]), queue);
            else
                queue.push_back (std::move (converted[i]));
        }
        if (!writeQueued (file, queue, batches, multisConverted, multisSkipped))
            return result;
    }

    // A file with one single and no multi gets no summary line.
    if (messages.singles.size() > 1 || !messages.multis.empty())
        result.log.push_back ("Converted " + std::to_string (messages.singles.size()) + " single(s), " +
                              std::to_string (multisConverted) + " multi(s) (" +
                              std::to_string (multisSkipped) + " skipped) from " + fileName.toStdString());

    // Reached only when every batch was written; the earlier returns leave it false.
    result.success = true;
    return result;
}

juce::String deriveBaseName (const juce::String& fileName)
{
    auto name = fileName;
    const int lastDot = name.lastIndexOfChar ('.');

    // "a.b.syx" is cut at its last dot to "a.b" and ends as "a_b". In "..syx" only a dot stands
    // before the last one, so nothing is cut and it gives "__syx".
    if (lastDot > 0 && !name.substring (0, lastDot).containsOnly ("."))
        name = name.substring (0, lastDot);

    juce::String base;
    // Steps by whole characters, not bytes, so a letter such as "é" is tested once and kept.
    for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;
        base += (c == '.' || isFileNameWhiteSpace (c)) ? juce::juce_wchar ('_') : c;
    }

    return base;
}

juce::String sanitizeNamePart (const PatchName& name)
{
    std::string part;
    part.reserve (name.size());

    for (const char32_t c : name)
    {
        const bool keep = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') ||
                          c == U'_' || c == U'-';
        // One "_" for each code point, however many bytes it takes in UTF-8. The cast loses
        // nothing, as the characters kept are ASCII.
        part.push_back (keep ? (char)c : '_');
    }

    const auto first = part.find_first_not_of ('_');
    // True for an empty name and for one in which nothing but "_" is left.
    if (first == std::string::npos)
        return {};

    const auto last = part.find_last_not_of ('_');
    // " PAD 1*" has become "_PAD_1_": first is 1 and last is 5, so 5 characters from index 1 give
    // "PAD_1". The inner "_" stays.
    return juce::String (part.substr (first, last - first + 1));
}

juce::String makeUniqueName (const juce::String& requested, OutputNaming& naming)
{
    auto candidate = requested;

    // Starts at 2 because the bare request counts as the first.
    for (int n = 2;; ++n)
    {
        const auto fileName = candidate + ".xml";
        // Compared in lower case, so with "Pad" handed out a request for "PAD" gives "PAD (2)".
        // The predicate still sees the name in its own letter case, and is asked only when the set
        // does not hold the key.
        const auto key = fileName.toLowerCase().toStdString();
        const bool taken = naming.used.count (key) > 0 || (naming.nameTaken && naming.nameTaken (fileName));

        if (!taken)
        {
            naming.used.insert (key);
            return candidate;
        }

        // Built from the request each time, so the third try is "Pad (3)" and not "Pad (2) (3)".
        candidate = requested + " (" + juce::String (n) + ")";
    }
}
