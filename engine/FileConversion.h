#pragma once

#include "dumps/DumpSource.h"
#include "engine/ParameterSet.h"
#include "engine/PatchXmlWriter.h"
#include "engine/SysexReader.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

/** One patch of a dump, converted and written as patch XML. */
struct ConvertedPatch
{
    /** False for a single patch, true for a multi patch. */
    bool isMulti = false;

    /** The program number, byte 5 of the patch's message (0 to 255). */
    int program = 0;

    /** The patch's complete message exactly as read, F0 through F7. */
    juce::MemoryBlock sysex;

    /** The output name, unique within the file's result, without the ".xml" extension. */
    juce::String name;

    /** The patch XML text, UTF-8, exactly as the patch writer produced it. */
    std::string xml;
};

/** A patch message of a file that the engine did not convert. */
struct SkippedMessage
{
    /** The message as read, F0 through F7. */
    juce::MemoryBlock sysex;

    /** Why it gave no patch, in words for the user. */
    juce::String reason;
};

/** The answer of the conversion of one .syx file. */
struct FileConversionResult
{
    /** True when the whole file was converted. */
    bool success = false;

    /** The reason for the failure when success is false; empty otherwise. */
    juce::String error;

    /** True when the file was read and holds patch messages, but none the engine converts (every
        one of another device, cut short, ...): success is false and error says so, as for a file
        that is no dump, while skipped gives each message's reason. A collection leaves such a
        file's patches out rather than fail.
    */
    bool noConvertiblePatch = false;

    /** When the dump was read only in part (DumpBytes::damage: a damaged Standard MIDI File), why,
        naming it; the result is that of the messages read. Empty when the dump was read whole.
    */
    juce::String damage;

    /** Warning and progress lines in the order they arose, each a UTF-8 line without line break.
        Kept on failure as well. The lines are byte strings because they quote patch names, which
        may hold any character, a NUL included.
    */
    LogLines log;

    /** One entry per written patch: the singles in file order, then the multis in file order.
        Always empty when success is false.
    */
    std::vector<ConvertedPatch> patches;

    /** The patch messages of the file that gave no patch, each with the reason in a musician's
        words ("device byte 03 is neither Xpander nor Matrix-12"): first those the reader passed
        over (singles of the wrong length, other devices), then the multis the multi conversion
        skipped (wrong length, erased), each group in file order. Kept on failure as well; a
        writer failure (which drops the patches) leaves it as far as it got.
    */
    std::vector<SkippedMessage> skipped;
};

/** Answers whether a candidate output file name (the patch name followed by ".xml", in the name's
    own letter case) is already taken somewhere else. May be empty.
*/
using NameTakenPredicate = std::function<bool (const juce::String& candidateFileName)>;

/** Reads the dump at `path` (readDumpFile) and converts every single and multi patch in it.

    Fails with readDumpFile's text when the dump cannot be read (those failures leave the log
    empty). Otherwise the result is that of convertSysexData on the dump's bytes and file name,
    with the dump's damage when it was read only in part.
*/
FileConversionResult convertSysexFile (const DumpSource& source, const NameTakenPredicate& nameTaken = {});

/** Converts the patches of a dump already in memory. `fileName` is the file's name without
    directories; it gives the output names and appears in the messages.

    Fails with "file is empty: " + fileName when there are no bytes, with the reader's text when
    the data holds no patch, with "could not derive a patch name from input filename: " + fileName
    when the file name leaves no base name, and with the patch writer's text when a patch cannot be
    written; the patches converted until then are dropped, the log is kept.
*/
FileConversionResult convertSysexData (const juce::MemoryBlock& bytes, const juce::String& fileName,
                                       const NameTakenPredicate& nameTaken = {});

/** Writes one converted patch as patch XML: the parameter set, the output name, the notes text. */
using PatchWriter = std::function<PatchXmlResult (const ParameterSet& parameterSet, const juce::String& name,
                                                  const juce::String& notes)>;

/** Receives each patch as soon as it is converted, before the next one is: it may take the
    patch's XML text (leaving it empty), so that a file's texts need not all be in memory at once.
*/
using PatchSink = std::function<void (ConvertedPatch& patch)>;

/** Converts, then writes, several patches of a file at once: `run (count, work)` calls work (0)
    to work (count - 1), each once, on any threads, and returns when all are done. Up to `size()`
    patches are handed over at a time, asked before each batch (the threads free to help may
    change while a file converts); one at a time without `size`. With an empty `run`, patches are
    converted and written one by one.
*/
struct PatchBatches
{
    std::function<int()> size;
    std::function<void (int count, const std::function<void (int)>& write)> run;
};

/** convertSysexData with another patch writer than writePatchXml on the embedded template (tests
    use one that fails), a sink (may be empty) that sees every patch as it is converted, and
    batches of patches written at once (the writer must then be callable from several threads).
    The result does not depend on the batches.
*/
FileConversionResult convertSysexData (const juce::MemoryBlock& bytes, const juce::String& fileName,
                                       const NameTakenPredicate& nameTaken, const PatchWriter& writer,
                                       const PatchSink& sink = {}, const PatchBatches& batches = {});

/** convertSysexFile with another patch writer than writePatchXml on the embedded template, and a
    sink (may be empty) that sees every patch as it is converted (the collection writer streams
    them into the collection in order).
*/
FileConversionResult convertSysexFile (const DumpSource& source, const NameTakenPredicate& nameTaken,
                                       const PatchWriter& writer, const PatchSink& sink = {},
                                       const PatchBatches& batches = {});

/** The stem of every output name of a file: the file name without its extension (a last "." that
    is neither the first character nor preceded only by dots), with every "." and every white-space
    character replaced by "_". Bank.A.syx gives Bank_A; .syx gives _syx.
*/
juce::String deriveBaseName (const juce::String& fileName);

/** Makes a patch name fit for an output name: every character other than an ASCII letter, an ASCII
    digit, "_" or "-" becomes "_", then leading and trailing "_" are removed. A NUL inside the
    name counts as one character like any other. PAD 1 gives PAD_1.
*/
juce::String sanitizeNamePart (const PatchName& name);

/** The output names handed out so far for one file, and the caller's view of names taken
    elsewhere.
*/
struct OutputNaming
{
    /** Every name handed out, in lower case, followed by ".xml" (UTF-8). Hashed: names made from a
        long file name share a long beginning, which an ordered set would compare again and again.
    */
    std::unordered_set<std::string> used;

    /** Names taken outside this file's result; may be empty. */
    NameTakenPredicate nameTaken;
};

/** Returns `requested` when neither `naming` nor its predicate has it taken, otherwise the first
    free one of requested + " (2)", requested + " (3)", ...; the name returned is marked as used.
*/
juce::String makeUniqueName (const juce::String& requested, OutputNaming& naming);
