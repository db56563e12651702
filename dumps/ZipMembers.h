#pragma once

#include "dumps/DumpReader.h"
#include "dumps/DumpSource.h"

#include <juce_core/juce_core.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

/** The most members a zip archive may have to be read at all. */
constexpr int maxArchiveMembers = 10000;

/** The most bytes the members of one archive may give, inflated, in all (each member stays within
    maxSyxFileBytes as well).
*/
constexpr juce::int64 maxArchiveBytes = 64 * 1024 * 1024;

/** The dump members of one zip archive, inflated with juce::ZipFile within the limits above.

    juce::ZipFile neither tells an encrypted member from another nor bounds what it inflates, and it
    trusts the archive's directory; so the central directory is also walked here, once, for each
    member's flags, method, CRC-32 and sizes, and an archive whose directory does not hold together
    is refused before juce::ZipFile reads it.
*/
class ZipMembers
{
public:
    /** Opens the archive at `file`; `archiveName` (its file name, e.g. "Bank.zip") names it in
        messages. Only a regular file is opened.
    */
    ZipMembers (const std::filesystem::path& file, const juce::String& archiveName);
    ~ZipMembers();

    /** Why the archive cannot be read: archiveName + " is not a readable zip archive", or
        archiveName + " holds more than 10000 members: not read"; empty when it can.
    */
    const juce::String& error() const { return openError; }

    /** The raw names (the bytes the directory gives) of its members whose names end in .syx, .mid
        or .smf (any letter case), sorted by their texts ignoring letter case; directories and nested
        archives are not members that are read.
    */
    std::vector<std::string> dumpMemberNames() const;

    /** Inflates the member with the raw name `memberName` (as dumpMemberNames gives it), adding the number of
       bytes inflated to `inflatedInAll` (the archive's total so far; they count even when the member is
       refused). Fails, naming archive and member as archiveName + "/" + the member's name, when it is not in
       the archive, encrypted, stored with a method other than deflate or none, gives more than
       maxSyxFileBytes (tooLarge; judged by the bytes inflated, not by the size the archive records), takes
       the total beyond maxArchiveBytes, or gives bytes other than those the archive records (size or CRC-32).
        Members may be read from several threads at once.
    */
    DumpBytes read (const std::string& memberName, juce::int64& inflatedInAll) const;

private:
    struct Member
    {
        std::string rawName;
        juce::String path;
        juce::uint16 flags = 0;
        juce::uint16 method = 0;
        juce::uint32 crc = 0;
        juce::uint32 size = 0;
    };

    juce::String archiveName;
    juce::String openError;
    std::vector<Member> members;
    // Each member's index by its raw name; the first of two with the same name.
    std::map<std::string, int> memberIndex;
    std::unique_ptr<juce::ZipFile> zip;
};
