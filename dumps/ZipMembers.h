#pragma once

#include "dumps/DumpReader.h"
#include "dumps/DumpSource.h"
#include "dumps/ZipArchive.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/** The most members a zip archive may have to be read at all. */
constexpr int maxArchiveMembers = 10000;

/** The most bytes the dump members of one archive may give in all (each member stays within
    maxSyxFileBytes as well). Judged by the members' records in directory order, which inflating
    never exceeds, so the total holds for the archive whoever reads it: the scan, the writer's
    conversions on several threads, and the scan again.
*/
constexpr juce::int64 maxArchiveBytes = 64 * 1024 * 1024;

/** The limits archives are read within: the ones above. */
ZipLimits dumpArchiveLimits();

/** The dump members of one zip archive (a ZipArchive), with the messages that name them. */
class ZipMembers
{
public:
    /** The archive open in `file`, whose directory is `directory`; `archiveName` (its file name,
        e.g. "Bank.zip") names it in messages, shown (shownText).
    */
    ZipMembers (RegularFile file, ZipDirectory directory, const juce::String& archiveName,
                const ZipLimits& limits = dumpArchiveLimits());

    /** An archive that could not be opened: error() is `reason`. */
    explicit ZipMembers (const juce::String& reason);

    /** Why the archive cannot be read: archiveName + " is not a readable zip archive", followed by
        what is not read (": zip64 archives are not read") or by what is damaged (": damaged: " and
        the member at fault + ": " when there is one, + ZipArchive::reason); archiveName + " holds
        more than 10000 members: not read", or archiveName + " holds two members named " + the name
        + ": not read"; empty when it can. Names are shown (shownText).
    */
    const juce::String& error() const { return openError; }

    /** The raw names (the bytes the directory gives) of its members whose names end in .syx, .mid
        or .smf (any letter case) or hold a NUL byte (which reading refuses), sorted by their texts
        ignoring letter case; directories and nested archives are not members that are read.
    */
    std::vector<std::string> dumpMemberNames() const;

    /** The text of the member named `rawName` as the zip format reads it (zipMemberText, by its
        flags); nameText's reading when there is no such member.
    */
    juce::String memberText (const std::string& rawName) const;

    /** The hash of the archive's directory (ZipDirectory::hash). */
    std::uint64_t directoryHash() const { return archive != nullptr ? archive->hash() : 0; }

    /** Reads the member with exactly the raw name `memberName`; "..", ".", "\" or a drive letter
        in it mean nothing but its own bytes. Fails, naming archive and member as archiveName + "/"
        + the member's name (memberText, shown), when it is not in the archive ("file not found: "),
        has a NUL byte in its name (the name is never cut at it), is encrypted, is
        stored with a method other than deflate or none, is recorded larger than maxSyxFileBytes
        (tooLarge), comes after members that take the archive beyond maxArchiveBytes, or gives
        bytes other than those the archive records (size or CRC-32). Members may be read from
        several threads at once.
    */
    DumpBytes read (const std::string& memberName) const;

private:
    juce::String archiveName;
    juce::String openError;
    juce::int64 archiveBytes = maxArchiveBytes;
    std::unique_ptr<const ZipArchive> archive;
};
