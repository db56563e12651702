#pragma once

#include "PatchScanner.h"

#include <juce_data_structures/juce_data_structures.h>

#include <filesystem>
#include <functional>
#include <vector>

/** A list entry that did not go into the collection, and why. */
struct LeftOutEntry
{
    /** The entry's index in the list given to buildCollection. */
    int entryIndex = -1;

    /** Why, in a musician's words: "device byte 03 is neither Xpander nor Matrix-12". */
    juce::String reason;
};

/** The outcome of one collection write. */
struct CollectionResult
{
    /** True only when the file was written completely. */
    bool success = false;

    /** The report shown to the user: "Wrote 12 patch(es) to My Pads.qvelCol" or the failure. */
    juce::String message;

    /** Full path of the written file, extension included; empty unless success. */
    juce::String outputPath;

    /** The entries that did not go into the collection, in list order. Filled whenever every
        source file converted, whether or not the file was then written.
    */
    std::vector<LeftOutEntry> leftOut;

    /** The engine's warnings for the converted files, in conversion order, each "FILE: text"
        (the dump by its path as given, DumpSource::givenName, so that copies of one name can be
        told apart, and the warning without its "WARNING: " prefix).
    */
    juce::StringArray warnings;
};

/** How buildCollection runs; the defaults are what the window uses. */
struct CollectionOptions
{
    /** The number of worker threads that convert and compress; 0 or less: the hardware's thread
        count. The written file does not depend on it.
    */
    int jobs = 0;

    /** Called with (entries done, entries in all) while the collection is written: `total` is the
        number of list entries, `done` the number whose patches are written or left out. Called
        from the worker threads, one call at a time and with `done` never falling, about once per
        source file or per compressed piece (some 256 KiB of the collection), then once with
        (total, total) from the calling thread when the file is written. No worker waits for it:
        one that finds a call running skips its own. It must be cheap. May be empty.
    */
    std::function<void (int done, int total)> progress;

    /** When true and any entry would be left out, nothing is written and the call fails with
        "N patch(es) would be left out; nothing written" (leftOut says which).
    */
    bool refuseLeftOut = false;
};

/** Converts the source files of `entries` (each distinct dump once, by what its source names:
    DumpSource's identity), matches every entry to the converted patch of the same kind with identical message
    bytes, stamps the entry's name, the collection name and the instrument into the patch's
    metadata and writes all matched patches as one compressed "VELKOR_COLLECTION" tree to
    `outputFile` (".qvelCol" appended when the path has no extension; a missing directory is
    created).

    The files are converted and the collection is compressed on options.jobs threads; the file
    written is the same for any number. The output's folder is created first; the compressed
    patches go through a nameless scratch file in it, and the collection through a temporary file
    beside it that replaces the output once complete and synced (files/ScratchFile.h,
    files/ReplacingFile.h). "Failed
    converting" names the first file in list order that failed; a file that is read but holds no
    patch the engine converts (all of another device, cut short, ...) does not fail: its entries
    are left out with the engine's reasons.

    Fails with "No patches to convert.", "Collection name is empty.", "Failed converting " + file
    name + "\n" + the engine's error, "No patches could be matched after conversion." or
    failedToWrite (full path, the system's reason). A failed write leaves an existing file unchanged.
*/
CollectionResult buildCollection (juce::Array<PatchEntry> entries, juce::String collectionName,
                                  juce::File outputFile, const CollectionOptions& options = {});

/** buildCollection of the file at the platform path `outputFile`, kept as it is (its bytes on
    Linux) through the checks, the temporary file, the rename and the messages (pathText).
*/
CollectionResult buildCollection (juce::Array<PatchEntry> entries, juce::String collectionName,
                                  const std::filesystem::path& outputFile,
                                  const CollectionOptions& options = {});

/** The platform path of a file the window names as a juce::File (nativePathOf its full path). */
std::filesystem::path platformPathOf (const juce::File& file);

/** The file a collection chosen as `outputFile` is written to: ".qvelCol" appended when the path
    has no extension (no "." after its last separator).
*/
std::filesystem::path collectionFileFor (const std::filesystem::path& outputFile);

/** collectionFileFor the platform path of `outputFile`, as a juce::File. */
juce::File collectionFileFor (const juce::File& outputFile);

/** "Failed to write " + `fullPath` (shown, shownText), followed by ": " + `reason` ("Permission denied", "No
   space left on device") unless the reason is empty (not known).
*/
juce::String failedToWrite (const juce::String& fullPath, const juce::String& reason);

/** `value` in decimal with "," between groups of three digits: 10990 gives 10,990. */
juce::String withThousands (int value);

/** The progress both front ends show while a collection is written: "Converting... 3,120 of
    10,990 patch(es)", or just "Converting..." before the total is known (total of 0 or less).
*/
juce::String progressText (int done, int total);

/** Stamps one parsed patch: on its first "metadata" child (tag compared ignoring letter case) sets
    "name" to the entry's name, "collection" to `collectionName` and "instrument" to "Quorvell".
    A patch without a metadata element is left unchanged.
*/
void setPatchMetadata (juce::XmlElement& patchElement, const juce::String& collectionName,
                       const PatchEntry& entry);

/** Writes `tree` in JUCE's binary value-tree form through a zlib compressor (level -1, default
    window) into `destination`, and finishes the zlib stream. Returns false when any write into
    `destination` failed; flushing `destination` itself is the caller's part.
*/
bool writeCollectionStream (const juce::ValueTree& tree, juce::OutputStream& destination);

/** Writes `tree` compressed to `file`, creating its parent directory when missing. The data goes
    to a temporary file beside `file`, which replaces `file` only once every write has succeeded
    and the data is synced to the disk; on failure `file` stays as it was and the temporary file
    is removed.
    A symbolic link is written through (the file it names is replaced). Returns true when `file`
    was written; false when it is empty, names a directory or anything else that is not a
    regular file (a device, a pipe), names a file without write access, or any step failed.
*/
bool writeCollectionTree (const juce::ValueTree& tree, const juce::File& file);
