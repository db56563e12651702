#include "dumps/ZipMembers.h"

#include "dumps/NativeFile.h"

#include <algorithm>
#include <array>

// The parts of a zip archive read here (all numbers little-endian):
//
//   end of central directory, within the last 22 + 65535 bytes:
//     0 signature 50 4B 05 06, 4 this disk, 6 directory's disk, 8 entries on this disk,
//     10 entries in all, 12 directory size, 16 directory offset, 20 comment length
//   central directory entry, one per member, 46 bytes and then name, extra field and comment:
//     0 signature 50 4B 01 02, 8 flags (bit 0: encrypted), 10 method (0 stored, 8 deflate),
//     16 CRC-32, 20 compressed size, 24 size, 28 name length, 30 extra length, 32 comment length

namespace
{
constexpr juce::uint32 endRecordSignature = 0x06054b50;
constexpr juce::uint32 directoryEntrySignature = 0x02014b50;
constexpr std::size_t endRecordSize = 22;
constexpr std::size_t maxCommentLength = 65535;
constexpr std::size_t directoryEntrySize = 46;
constexpr juce::uint16 encryptedFlag = 0x0001;
constexpr juce::uint16 storedMethod = 0;
constexpr juce::uint16 deflateMethod = 8;

/** A directory of 10000 members with names, extra fields and comments of ordinary length stays far
    below this; one claimed larger is not read into memory.
*/
constexpr juce::uint32 maxDirectoryBytes = 16 * 1024 * 1024;

juce::uint16 le16 (const juce::uint8* p)
{
    return static_cast<juce::uint16> (p[0] | (p[1] << 8));
}

juce::uint32 le32 (const juce::uint8* p)
{
    return static_cast<juce::uint32> (p[0]) | (static_cast<juce::uint32> (p[1]) << 8) |
           (static_cast<juce::uint32> (p[2]) << 16) | (static_cast<juce::uint32> (p[3]) << 24);
}

constexpr std::array<juce::uint32, 256> makeCrcTable()
{
    std::array<juce::uint32, 256> table{};
    for (juce::uint32 n = 0; n < 256; ++n)
    {
        auto c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr auto crcTable = makeCrcTable();

/** The CRC-32 a zip archive records for a member's bytes. */
juce::uint32 crc32 (const juce::MemoryBlock& bytes)
{
    juce::uint32 c = 0xffffffffu;
    const auto* p = static_cast<const juce::uint8*> (bytes.getData());
    for (std::size_t i = 0; i < bytes.getSize(); ++i)
        c = crcTable[(c ^ p[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

bool readAt (juce::InputStream& in, juce::int64 position, juce::MemoryBlock& block, std::size_t size)
{
    block.setSize (size);
    return in.setPosition (position) && in.read (block.getData(), (int)size) == (int)size;
}

/** Gives juce::ZipFile a stream of its own for every member it inflates, so that members can be
    inflated on several threads at once.
*/
class NativeFileSource : public juce::InputSource
{
public:
    explicit NativeFileSource (std::filesystem::path file) : file (std::move (file)) {}

    juce::InputStream* createInputStream() override
    {
        auto stream = std::make_unique<nativefile::NativeFileInputStream> (file);
        return stream->openedOk() ? stream.release() : nullptr;
    }

    juce::InputStream* createInputStreamFor (const juce::String&) override { return nullptr; }
    juce::int64 hashCode() const override { return (juce::int64)std::hash<std::string>() (file.string()); }

private:
    std::filesystem::path file;
};

} // namespace

ZipMembers::ZipMembers (const std::filesystem::path& file, const juce::String& name) : archiveName (name)
{
    const auto unreadable = archiveName + " is not a readable zip archive";
    openError = unreadable;

    if (!std::filesystem::is_regular_file (nativefile::statusOf (file)))
        return;
    auto stream = std::make_unique<nativefile::NativeFileInputStream> (file);
    if (!stream->openedOk())
        return;

    const auto length = stream->getTotalLength();
    const auto tailSize = (std::size_t)juce::jmin (length, (juce::int64) (endRecordSize + maxCommentLength));
    if (tailSize < endRecordSize)
        return;

    juce::MemoryBlock tail;
    if (!readAt (*stream, length - (juce::int64)tailSize, tail, tailSize))
        return;
    const auto* t = static_cast<const juce::uint8*> (tail.getData());

    // The last end record wins, as with juce::ZipFile.
    auto at = (juce::int64) (tailSize - endRecordSize);
    while (at >= 0 && le32 (t + at) != endRecordSignature)
        --at;
    if (at < 0)
        return;

    const auto* end = t + at;
    const auto endPosition = length - (juce::int64)tailSize + at;
    const auto entries = le16 (end + 10);
    const auto directorySize = le32 (end + 12);
    const auto directoryOffset = le32 (end + 16);
    if (le16 (end + 4) != 0 || le16 (end + 6) != 0 || le16 (end + 8) != entries ||
        (juce::int64)directoryOffset + directorySize != endPosition || directorySize > maxDirectoryBytes)
        return;

    if (entries > maxArchiveMembers)
    {
        openError =
            archiveName + " holds more than " + juce::String (maxArchiveMembers) + " members: not read";
        return;
    }

    juce::MemoryBlock directory;
    if (!readAt (*stream, directoryOffset, directory, directorySize))
        return;
    const auto* d = static_cast<const juce::uint8*> (directory.getData());

    std::vector<Member> listed;
    std::size_t pos = 0;
    for (int i = 0; i < entries; ++i)
    {
        if (directorySize - pos < directoryEntrySize || le32 (d + pos) != directoryEntrySignature)
            return;
        const auto* e = d + pos;
        const std::size_t nameLength = le16 (e + 28);
        const auto entrySize = directoryEntrySize + nameLength + le16 (e + 30) + le16 (e + 32);
        if (directorySize - pos < entrySize)
            return;

        Member member;
        member.rawName.assign (reinterpret_cast<const char*> (e + directoryEntrySize), nameLength);
        member.path = nameText (member.rawName);
        member.flags = le16 (e + 8);
        member.method = le16 (e + 10);
        member.crc = le32 (e + 16);
        member.size = le32 (e + 24);
        listed.push_back (member);
        pos += entrySize;
    }

    // juce::ZipFile reads the same directory again; it must find the same members.
    stream.reset();
    zip = std::make_unique<juce::ZipFile> (new NativeFileSource (file));
    if (zip->getNumEntries() != (int)listed.size())
        return;
    for (int i = 0; i < zip->getNumEntries(); ++i)
        if (zip->getEntry (i)->filename != listed[(std::size_t)i].path)
            return;

    // Only an archive that can be read lists members.
    members = std::move (listed);
    for (std::size_t i = 0; i < members.size(); ++i)
        memberIndex.emplace (members[i].rawName, (int)i);
    openError.clear();
}

ZipMembers::~ZipMembers() = default;

std::vector<std::string> ZipMembers::dumpMemberNames() const
{
    std::vector<const Member*> dumps;
    for (const auto& member : members)
        if (isDumpFileName (member.path))
            dumps.push_back (&member);
    std::stable_sort (dumps.begin(), dumps.end(),
                      [] (const Member* a, const Member* b)
                      { return a->path.compareIgnoreCase (b->path) < 0; });
    std::vector<std::string> names;
    for (const auto* member : dumps)
        names.push_back (member->rawName);
    return names;
}

DumpBytes ZipMembers::read (const std::string& memberName, juce::int64& inflatedInAll) const
{
    DumpBytes dump;
    const auto shown = archiveName + "/" + nameText (memberName);

    if (openError.isNotEmpty())
    {
        dump.error = openError;
        return dump;
    }

    const auto found = memberIndex.find (memberName);
    if (found == memberIndex.end())
    {
        dump.error = "file not found: " + shown;
        return dump;
    }

    const auto index = found->second;
    const auto& member = members[(std::size_t)index];
    if ((member.flags & encryptedFlag) != 0)
    {
        dump.error = shown + " is encrypted: not read";
        return dump;
    }
    if (member.method != storedMethod && member.method != deflateMethod)
    {
        dump.error = shown + " is compressed with a method this program does not read";
        return dump;
    }

    const auto budget = maxArchiveBytes - inflatedInAll;
    const auto limit = juce::jmin (maxSyxFileBytes, budget);
    std::unique_ptr<juce::InputStream> in (zip->createStreamForEntry (index));
    if (in == nullptr)
    {
        dump.error = "could not read: " + shown;
        return dump;
    }

    const auto inflated = nativefile::readAtMost (*in, limit, dump.bytes);
    inflatedInAll += inflated;

    if (inflated > maxSyxFileBytes)
    {
        dump.bytes.reset();
        dump.tooLarge = true;
        dump.error = tooLargeDumpMessage (shown);
    }
    else if (inflated > budget)
    {
        dump.bytes.reset();
        dump.error = shown + ": its archive gives more than " +
                     juce::String (maxArchiveBytes / (1024 * 1024)) + " MiB in all; not read";
    }
    else if (inflated != (juce::int64)member.size || crc32 (dump.bytes) != member.crc)
    {
        dump.bytes.reset();
        dump.error = shown + " is damaged: its bytes do not match the archive's record of them";
    }
    else if (dump.bytes.isEmpty())
    {
        dump.empty = true;
        dump.error = "file is empty: " + shown;
    }
    return dump;
}
