#pragma once

#include "dumps/DumpReader.h"
#include "dumps/DumpSource.h"

#include <juce_core/juce_core.h>

#include <filesystem>
#include <vector>

/** What a patch list entry holds: one sound or a split/layer of several. */
enum class PatchKind : juce::int32
{
    single = 0,
    multi = 1
};

/** The hardware a patch was saved from. */
enum class SynthModel : juce::int32
{
    xpander = 0,
    matrixTwelve = 1
};

/** One patch found in a dump: a row of the patch list, and what the collection writer converts. */
struct PatchEntry
{
    /** The name shown in the list and written into the patch's metadata in the collection. */
    juce::String name;

    /** The dump the patch was found in, as it was handed to the scanner: a .syx file, a Standard
        MIDI File, or a member of a zip archive.
    */
    DumpSource sourceFile;

    /** The patch's message from F0 through F7: 399 bytes for a single patch, 243 for a Matrix-12
        multi patch, 123 for an Xpander multi patch. */
    juce::MemoryBlock sysex;

    PatchKind kind = PatchKind::single;
    SynthModel model = SynthModel::xpander;

    /** The program number, byte 5 of the message, 0 to 255. */
    juce::int32 program = 0;
};

/** Returns a message for a file that is too large to be a patch dump (larger than
    maxSyxFileBytes), naming the file; an empty string when the file is not too large (or does not
    exist). The message reads e.g. "Bank.syx is larger than 16 MiB: not a patch dump".
*/
juce::String checkSyxFileSize (const juce::String& path);

/** True when `path` names an existing file (not a directory) whose extension is ".syx" in any
    letter case.
*/
bool isSyxFile (const juce::String& path);

/** True when `path` names a dump the scanner reads: an existing entry that is not a directory
    whose name ends in .syx, .mid, .smf or .zip (any letter case).
*/
bool isDumpFile (const juce::String& path);

/** Collects the dumps among `paths` (platform paths as given: a relative one is taken from the
    working directory and stays relative in messages): a directory contributes the dumps directly inside it
   (with `recursive`, those of its sub-directories at any depth too, each real directory once), a path is
   taken when isDumpFile holds, anything else is skipped. A zip archive contributes its .syx, .mid and .smf
   members at any depth inside it, each as archiveMemberPath of the archive and the member (nested archives
   are not opened), or itself when it cannot be read as an archive. Entries with a dump's name that are not
   regular files are collected as well (reading them refuses them without opening them). Sources are
   de-duplicated by what they name (DumpSource's identity) and sorted by their paths (givenName), ignoring
   letter case. A folder that cannot be listed is never passed over in silence: when `problems` is
   given, "FOLDER: the folder could not be read: " and the system's reason is appended to it.
*/
std::vector<DumpSource> collectSyxFiles (const std::vector<std::filesystem::path>& paths,
                                         bool recursive = false, juce::StringArray* problems = nullptr);

/** The number of folders directly inside `folder` (a symbolic link to a folder counts as one):
    those collectSyxFiles passes over without `recursive`. 0 when `folder` is no folder or cannot
    be listed.
*/
int countSubfolders (const std::filesystem::path& folder);

/** collectSyxFiles of paths the desktop gave as texts (dropped or chosen; nativePathOf). */
std::vector<DumpSource> collectSyxFiles (const juce::StringArray& paths, bool recursive = false,
                                         juce::StringArray* problems = nullptr);

/** Finds the Xpander and Matrix-12 single and multi patch messages of one dump (DumpReader::read),
    in file order, with their names, models and program numbers. A dump that cannot be read, is
    empty, is larger than maxSyxFileBytes or holds no acceptable message gives an empty list; the
    scanner reports nothing itself (see scanSyxFiles).
*/
juce::Array<PatchEntry> scanSyxFile (const DumpSource& source);

/** scanSyxFile over `files`, concatenated in order, with one reader for all (the members of one
    archive count together towards its limits). When `problems` is given, the reader's message is
    appended to it for every file that could not be read: refused for its size, not a regular file,
    unreadable or vanished, a damaged archive, a refused archive member (an empty file is no
    problem); and for a damaged Standard MIDI File, whose patches before the defect (and in its
    other tracks) are listed all the same. When `damagedMessages` is given, it is set to the number
    of patch messages skipped as damaged (an Oberheim patch header on a message of the wrong
    length, such as a truncated single, or on a message cut before its F7).
    When `damagedByFile` is given, it is set to the same count for each file, in the order of `files`.
*/
juce::Array<PatchEntry> scanSyxFiles (const std::vector<DumpSource>& files,
                                      juce::StringArray* problems = nullptr, int* damagedMessages = nullptr,
                                      std::vector<int>* damagedByFile = nullptr);

/** The name of an entry whose patch has no readable name: the file stem, "_M" for a multi or "_"
    for a single, and the program number with at least two digits (Strings_07, Strings_M112).
*/
juce::String fallbackPatchName (const PatchEntry& entry);
