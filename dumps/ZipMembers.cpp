#include "dumps/ZipMembers.h"

#include <algorithm>

namespace
{
juce::String mebibytes (juce::int64 bytes)
{
    return juce::String (bytes / (1024 * 1024)) + " MiB";
}
} // namespace

ZipLimits dumpArchiveLimits()
{
    ZipLimits limits;
    limits.memberBytes = maxSyxFileBytes;
    limits.archiveBytes = maxArchiveBytes;
    limits.members = maxArchiveMembers;
    return limits;
}

ZipMembers::ZipMembers (const juce::String& reason) : openError (reason) {}

ZipMembers::ZipMembers (RegularFile file, ZipDirectory directory, const juce::String& name,
                        const ZipLimits& limits)
    : archiveName (name), archiveBytes (limits.archiveBytes),
      archive (std::make_unique<const ZipArchive> (std::move (file), std::move (directory), limits,
                                                   [] (const std::string& member)
                                                   { return isDumpFileName (nameText (member)); }))
{
    switch (archive->status())
    {
    case ZipArchive::Status::ok:
        break;
    case ZipArchive::Status::tooManyMembers:
        openError = archiveName + " holds more than " + juce::String (limits.members) + " members: not read";
        break;
    case ZipArchive::Status::duplicateName:
        openError =
            archiveName + " holds two members named " + nameText (archive->duplicateName()) + ": not read";
        break;
    case ZipArchive::Status::damaged:
        openError = archiveName + " is not a readable zip archive";
        break;
    }
}

std::vector<std::string> ZipMembers::dumpMemberNames() const
{
    std::vector<std::pair<juce::String, const std::string*>> dumps;
    if (archive != nullptr)
        for (const auto& member : archive->members())
            if (const auto text = nameText (member.name); isDumpFileName (text))
                dumps.emplace_back (text, &member.name);
    std::stable_sort (dumps.begin(), dumps.end(),
                      [] (const auto& a, const auto& b) { return a.first.compareIgnoreCase (b.first) < 0; });
    std::vector<std::string> names;
    for (const auto& dump : dumps)
        names.push_back (*dump.second);
    return names;
}

DumpBytes ZipMembers::read (const std::string& memberName) const
{
    DumpBytes dump;
    if (openError.isNotEmpty())
    {
        dump.error = openError;
        return dump;
    }

    const auto shown = archiveName + "/" + nameText (memberName);
    const auto* member = archive->find (memberName);
    if (member == nullptr)
    {
        dump.error = "file not found: " + shown;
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
