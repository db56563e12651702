/*
 * Offers the dump members of one zip archive by name and reads them one at a time, turning each
 * refusal into a sentence for the user. The constructor has ZipArchive check the archive and turns
 * a status other than ok into openError, which read() then returns for every member.
 * dumpMemberNames() hands out raw names, and read() and memberText() look members up by those same
 * bytes. The decoded text serves only for display, sorting and the test of the extension.
 */
#include "dumps/ZipMembers.h"

#include "dumps/ShownText.h"
#include "dumps/ZipNameText.h"

#include <algorithm>

namespace
{
juce::String mebibytes (juce::int64 bytes)
{
    return juce::String (bytes / (1024 * 1024)) + " MiB";
}

bool holdsNul (const std::string& rawName)
{
    return rawName.find ('\0') != std::string::npos;
}

juce::String textOf (const ZipMember& member)
{
    return zipMemberText (member.name, member.flags);
}

bool hasDumpName (const ZipMember& member)
{
    return isDumpFileName (textOf (member));
}

/** A member listed as a dump: its name ends like one's, or holds a NUL byte, so that reading it
    says why it is refused (a reader that stops at the NUL would take "x.syx\0.txt" for "x.syx").
*/
bool isListed (const ZipMember& member)
{
    return holdsNul (member.name) || hasDumpName (member);
}

/** What a refused archive's message adds to "is not a readable zip archive". */
juce::String refusalReason (const ZipArchive& archive)
{
    const juce::String reason (archive.reason());
    if (archive.status() == ZipArchive::Status::unsupported)
        return ": " + reason;
    if (reason.isEmpty())
        return {};
    // A damaged member is named before the reason, as in "Bank.zip is not a readable zip archive:
    // damaged: a.syx: its data runs into the directory".
    const auto* member = archive.damagedMember();
    return ": damaged: " + (member != nullptr ? shownText (textOf (*member)) + ": " : juce::String()) +
           reason;
}
} // namespace

ZipLimits dumpArchiveLimits()
{
    // directoryBytes keeps the default of ZipLimits.
    ZipLimits limits;
    limits.memberBytes = maxSyxFileBytes;
    limits.archiveBytes = maxArchiveBytes;
    limits.members = maxArchiveMembers;
    return limits;
}

// The reason must not be empty: archive stays null here, and read() tests only openError before
// using it.
ZipMembers::ZipMembers (const juce::String& reason) : openError (reason) {}

// The filter is narrower than isListed(): a name with a NUL byte is listed but takes nothing from
// the archive's total, as read() refuses it.
ZipMembers::ZipMembers (RegularFile file, ZipDirectory directory, const juce::String& name,
                        const ZipLimits& limits)
    : archiveName (shownText (name)), archiveBytes (limits.archiveBytes),
      archive (std::make_unique<const ZipArchive> (
          std::move (file), std::move (directory), limits,
          [] (const ZipMember& member) { return hasDumpName (member) && !holdsNul (member.name); }))
{
    switch (archive->status())
    {
    case ZipArchive::Status::ok:
        break;
    case ZipArchive::Status::tooManyMembers:
        openError = archiveName + " holds more than " + juce::String (limits.members) + " members: not read";
        break;
    case ZipArchive::Status::duplicateName:
        // damagedMember() is not null here, since ZipArchive stores the second of the two members
        // along with this status.
        openError = archiveName + " holds two members named " +
                    shownText (textOf (*archive->damagedMember())) + ": not read";
        break;
    case ZipArchive::Status::damaged:
    case ZipArchive::Status::unsupported:
        openError = archiveName + " is not a readable zip archive" + refusalReason (*archive);
        break;
    }
}

std::vector<std::string> ZipMembers::dumpMemberNames() const
{
    // The pointers refer to names inside the archive's own list, which stays as it is while they
    // are sorted.
    std::vector<std::pair<juce::String, const std::string*>> dumps;
    if (archive != nullptr)
        for (const auto& member : archive->members())
            if (isListed (member))
                dumps.emplace_back (textOf (member), &member.name);
    // Names that differ only in case, such as "A.syx" and "a.syx", compare equal and keep their
    // directory order.
    std::stable_sort (dumps.begin(), dumps.end(),
                      [] (const auto& a, const auto& b) { return a.first.compareIgnoreCase (b.first) < 0; });
    std::vector<std::string> names;
    for (const auto& dump : dumps)
        names.push_back (*dump.second);
    return names;
}

juce::String ZipMembers::memberText (const std::string& rawName) const
{
    const auto* member = archive != nullptr ? archive->find (rawName) : nullptr;
    // A name the archive does not hold has no flags to go by, so its bytes alone give the text.
    return member != nullptr ? textOf (*member) : nameText (rawName);
}

DumpBytes ZipMembers::read (const std::string& memberName) const
{
    DumpBytes dump;
    // This comes first because archive may be null, and a refused archive lists no members, so
    // each name would otherwise be reported as not found.
    if (openError.isNotEmpty())
    {
        dump.error = openError;
        return dump;
    }

    const auto shown = archiveName + "/" + shownText (memberText (memberName));
    const auto* member = archive->find (memberName);
    if (member == nullptr)
    {
        dump.error = "file not found: " + shown;
        return dump;
    }
    // ZipArchive would not stop such a member: left out of the total, it keeps withinTotal true.
    if (holdsNul (memberName))
    {
        dump.error = shown + " has a NUL byte in its name: not read";
        return dump;
    }

    std::vector<std::uint8_t> bytes;
    switch (archive->read (*member, bytes))
    {
    case ZipArchive::Read::ok:
        if (bytes.empty())
        {
            dump.empty = true;
            dump.error = "file is empty: " + shown;
        }
        else
            dump.bytes.replaceAll (bytes.data(), bytes.size());
        break;
    case ZipArchive::Read::encrypted:
        dump.error = shown + " is encrypted: not read";
        break;
    case ZipArchive::Read::unsupportedMethod:
        dump.error = shown + " is compressed with a method this program does not read";
        break;
    case ZipArchive::Read::tooLarge:
        dump.tooLarge = true;
        dump.error = tooLargeDumpMessage (shown);
        break;
    // Depends on directory order, not on what was read before: with the default 64 MiB, five dumps
    // of 16 MiB each leave the first four readable and the fifth refused.
    case ZipArchive::Read::beyondTotal:
        dump.error =
            shown + ": its archive gives more than " + mebibytes (archiveBytes) + " in all; not read";
        break;
    case ZipArchive::Read::damaged:
        dump.error = shown + " is damaged: its bytes do not match the archive's record of them";
        break;
    case ZipArchive::Read::unreadable:
        dump.error = "could not read: " + shown;
        break;
    }
    return dump;
}
