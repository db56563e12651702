#include "dumps/ZipArchive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

// The records of a zip archive read here (all numbers little-endian):
//
//   end of central directory, within the last 22 + 65535 bytes:
//     0 signature 50 4B 05 06, 4 this disk, 6 directory's disk, 8 entries on this disk,
//     10 entries in all, 12 directory size, 16 directory offset, 20 comment length
//   central directory entry, one per member, 46 bytes and then name, extra field and comment:
//     0 signature 50 4B 01 02, 8 flags, 10 method, 16 CRC-32, 20 compressed size, 24 size,
//     28 name length, 30 extra length, 32 comment length, 34 disk, 42 local header offset
//   local header, 30 bytes and then name, extra field and the member's data:
//     0 signature 50 4B 03 04, 6 flags, 8 method, 14 CRC-32, 18 compressed size, 22 size,
//     26 name length, 28 extra length
//
//   Zip64 end of central directory locator, 20 bytes just before the end record:
//     0 signature 50 4B 06 07
//
// Flags: bit 0 encrypted, bit 3 sizes and CRC-32 follow the data (the local header may hold
// zeros), bit 6 strongly encrypted, bit 11 the name is UTF-8. Methods: 0 stored, 8 deflated. A
// value of FFFF or FFFFFFFF, or a locator, stands for a Zip64 record, which no dump archive needs:
// such archives are not read.

namespace
{
constexpr std::uint32_t endSignature = 0x06054b50;
constexpr std::uint32_t entrySignature = 0x02014b50;
constexpr std::uint32_t localSignature = 0x04034b50;
constexpr std::size_t endSize = 22;
constexpr std::size_t maxCommentLength = 65535;
constexpr std::size_t entrySize = 46;
constexpr std::size_t localSize = 30;
constexpr std::uint16_t encryptedFlags = 0x0001 | 0x0040;
constexpr std::uint16_t descriptorFlag = 0x0008;
constexpr std::uint16_t storedMethod = 0;
constexpr std::uint16_t deflatedMethod = 8;
constexpr std::uint32_t zip64Marker = 0xffffffffu;
constexpr std::uint32_t zip64LocatorSignature = 0x07064b50;
constexpr std::size_t zip64LocatorSize = 20;
constexpr const char* zip64Reason = "zip64 archives are not read";
constexpr std::size_t chunkSize = 64 * 1024;

std::uint16_t le16 (const std::uint8_t* p)
{
    return static_cast<std::uint16_t> (p[0] | (p[1] << 8));
}

std::uint32_t le32 (const std::uint8_t* p)
{
    return static_cast<std::uint32_t> (p[0]) | (static_cast<std::uint32_t> (p[1]) << 8) |
           (static_cast<std::uint32_t> (p[2]) << 16) | (static_cast<std::uint32_t> (p[3]) << 24);
}

std::uint32_t crcOf (const std::uint8_t* bytes, std::size_t size)
{
    auto crc = crc32 (0L, Z_NULL, 0);
    while (size > 0)
    {
        const auto part = (uInt)std::min (size, (std::size_t)0x40000000);
        crc = crc32 (crc, bytes, part);
        bytes += part;
        size -= part;
    }
    return (std::uint32_t)crc;
}

/** What a member's local header `l` (its 30 bytes and its name) says otherwise than the directory
    entry read into `member`; nullptr when they agree. With flag bit 3 the local header may give
    zeros for the CRC-32 and sizes.
*/
const char* localDisagreement (const ZipMember& member, const std::uint8_t* l)
{
    const bool laterSizes = (member.flags & descriptorFlag) != 0;
    const auto agrees = [laterSizes] (std::uint32_t inLocal, std::uint32_t inDirectory)
    { return inLocal == inDirectory || (laterSizes && inLocal == 0); };
    if (le16 (l + 6) != member.flags)
        return "its local header gives other flags than the directory";
    if (le16 (l + 8) != member.method)
        return "its local header gives another method than the directory";
    if (le16 (l + 26) != member.name.size() ||
        std::memcmp (member.name.data(), l + localSize, member.name.size()) != 0)
        return "its local header gives another name than the directory";
    if (!agrees (le32 (l + 14), member.crc))
        return "its local header gives another CRC-32 than the directory";
    if (!agrees (le32 (l + 18), member.compressedSize) || !agrees (le32 (l + 22), member.size))
        return "its local header gives other sizes than the directory";
    return nullptr;
}

std::uint64_t hashOf (const std::vector<std::uint8_t>& directory, const std::uint8_t* endRecord)
{
    const auto* data = directory.data();
    auto adler = adler32 (1L, endRecord, (uInt)endSize);
    for (std::size_t done = 0; done < directory.size();)
    {
        const auto part = (uInt)std::min (directory.size() - done, (std::size_t)0x40000000);
        adler = adler32 (adler, data + done, part);
        done += part;
    }
    return ((std::uint64_t)crcOf (directory.data(), directory.size()) << 32) | (std::uint64_t)adler;
}
} // namespace

ZipDirectory ZipDirectory::read (const RegularFile& file, const ZipLimits& limits)
{
    ZipDirectory directory;
    const auto refused = [&directory] (Status status, std::string reason)
    {
        directory.status = status;
        directory.reason = std::move (reason);
        return directory;
    };
    const auto length = file.size();
    if (length < (std::int64_t)endSize)
        return directory;

    const auto tailSize = (std::size_t)std::min (length, (std::int64_t) (endSize + maxCommentLength));
    const auto tailStart = length - (std::int64_t)tailSize;
    std::vector<std::uint8_t> tail (tailSize);
    if (!file.readAt (tailStart, tail.data(), tailSize))
        return directory;

    // Every signature that could be taken for the end record counts, so that no two readers of
    // the file can settle on different ones.
    const std::uint8_t* end = nullptr;
    int found = 0;
    for (std::size_t at = 0; at + endSize <= tailSize; ++at)
    {
        const auto* p = tail.data() + at;
        if (le32 (p) != endSignature)
            continue;
        const auto position = tailStart + (std::int64_t)at;
        const bool commentReachesEnd = position + (std::int64_t)endSize + le16 (p + 20) == length;
        const bool directoryReachesIt = (std::int64_t)le32 (p + 16) + le32 (p + 12) == position;
        if (commentReachesEnd || directoryReachesIt)
        {
            ++found;
            end = p;
        }
    }
    if (found == 0)
        return directory;
    if (found > 1)
        return refused (Status::damaged, "more than one end record");

    const auto position = tailStart + (end - tail.data());
    const auto entries = le16 (end + 10);
    const auto size = le32 (end + 12);
    const auto offset = le32 (end + 16);
    const auto hasZip64Locator = [&]
    {
        std::uint8_t locator[4];
        return position >= (std::int64_t)zip64LocatorSize &&
               file.readAt (position - (std::int64_t)zip64LocatorSize, locator, sizeof locator) &&
               le32 (locator) == zip64LocatorSignature;
    };
    if (entries == 0xffff || size == zip64Marker || offset == zip64Marker || hasZip64Locator())
        return refused (Status::unsupported, zip64Reason);
    if (le16 (end + 4) != 0 || le16 (end + 6) != 0 || le16 (end + 8) != entries)
        return refused (Status::unsupported, "split archives are not read");
    if (position + (std::int64_t)endSize + le16 (end + 20) != length)
        return refused (Status::damaged, "the end record's comment does not end with the file");
    if ((std::int64_t)size > position || (std::int64_t)offset + size > position)
        return refused (Status::damaged, "the directory runs past the end record");

    if (entries > limits.members)
    {
        directory.status = Status::tooManyMembers;
        return directory;
    }
    if ((std::int64_t)size > limits.directoryBytes)
        return refused (Status::unsupported, "directories larger than " +
                                                 std::to_string (limits.directoryBytes / (1024 * 1024)) +
                                                 " MiB are not read");
    if (size < entries * entrySize)
        return refused (Status::damaged, "the directory is too small for its entries");

    // A self-extractor's program before an archive whose offsets were left as they were: the
    // directory ends at the end record all the same.
    const auto start = position - (std::int64_t)size;
    const auto shift = start - (std::int64_t)offset;
    const auto startsAnEntry = [&file] (std::int64_t at)
    {
        std::uint8_t signature[4];
        return file.readAt (at, signature, sizeof signature) && le32 (signature) == entrySignature;
    };
    if (shift != 0 && entries > 0 && (!startsAnEntry (start) || startsAnEntry (offset)))
        return refused (Status::damaged, "the directory is not where the end record places it");

    directory.bytes.resize (size);
    if (!file.readAt (start, directory.bytes.data(), size))
        return {};
    directory.offset = start;
    directory.shift = shift;
    directory.entries = entries;
    directory.hash = hashOf (directory.bytes, end);
    directory.status = Status::ok;
    return directory;
}

ZipArchive::ZipArchive (RegularFile openFile, ZipDirectory directory, const ZipLimits& readLimits,
                        const std::function<bool (const ZipMember&)>& isRead)
    : file (std::move (openFile)), limits (readLimits), directoryHash (directory.hash)
{
    switch (directory.status)
    {
    case ZipDirectory::Status::ok:
        break;
    case ZipDirectory::Status::tooManyMembers:
        archiveStatus = Status::tooManyMembers;
        return;
    case ZipDirectory::Status::unsupported:
        refuse (Status::unsupported, directory.reason);
        return;
    case ZipDirectory::Status::damaged:
        refuse (Status::damaged, directory.reason);
        return;
    }
    if (!readMembers (directory))
        return;

    for (std::size_t i = 0; i < listed.size(); ++i)
        if (!byName.emplace (listed[i].name, i).second)
        {
            archiveStatus = Status::duplicateName;
            duplicate = listed[i].name;
            damaged.push_back (listed[i]);
            listed.clear();
            byName.clear();
            return;
        }

    // The total is the members' recorded sizes, which inflating never exceeds, so it holds for
    // every reading of the archive, whoever reads which member when.
    std::int64_t total = 0;
    for (auto& member : listed)
    {
        if (!isRead (member) || (member.flags & encryptedFlags) != 0 ||
            (member.method != storedMethod && member.method != deflatedMethod) ||
            (std::int64_t)member.size > limits.memberBytes)
            continue;
        total += member.size;
        member.withinTotal = total <= limits.archiveBytes;
    }
    archiveStatus = Status::ok;
}

bool ZipArchive::refuse (Status status, std::string reason, const ZipMember* member)
{
    archiveStatus = status;
    refusal = std::move (reason);
    damaged.clear();
    if (member != nullptr)
        damaged.push_back (*member);
    listed.clear();
    return false;
}

bool ZipArchive::readMembers (const ZipDirectory& directory)
{
    struct Extent
    {
        std::int64_t start, end;
        std::size_t member;
    };
    std::vector<Extent> extents;
    const auto* d = directory.bytes.data();
    const auto size = directory.bytes.size();
    std::vector<std::uint8_t> local;
    const auto damagedBy = [this] (const char* reason, const ZipMember* member = nullptr)
    { return refuse (Status::damaged, reason, member); };

    std::size_t pos = 0;
    for (int i = 0; i < directory.entries; ++i)
    {
        if (size - pos < entrySize || le32 (d + pos) != entrySignature)
            return damagedBy ("the directory holds fewer entries than the end record gives");
        const auto* e = d + pos;
        const std::size_t nameLength = le16 (e + 28);
        const auto recordSize = entrySize + nameLength + le16 (e + 30) + le16 (e + 32);
        if (size - pos < recordSize)
            return damagedBy ("the directory holds fewer entries than the end record gives");

        ZipMember member;
        member.name.assign (reinterpret_cast<const char*> (e + entrySize), nameLength);
        member.flags = le16 (e + 8);
        member.method = le16 (e + 10);
        member.crc = le32 (e + 16);
        member.compressedSize = le32 (e + 20);
        member.size = le32 (e + 24);
        if (le16 (e + 34) == 0xffff || member.compressedSize == zip64Marker || member.size == zip64Marker ||
            le32 (e + 42) == zip64Marker)
            return refuse (Status::unsupported, zip64Reason);
        if (le16 (e + 34) != 0)
            return refuse (Status::unsupported, "split archives are not read");
        const std::int64_t headerOffset = le32 (e + 42) + directory.shift;
        if (headerOffset < 0 || headerOffset + (std::int64_t)localSize > directory.offset)
            return damagedBy ("its local header would lie outside the members", &member);

        // The local header must tell the same story as the directory.
        local.resize (localSize + nameLength);
        if (!file.readAt (headerOffset, local.data(), local.size()))
            return damagedBy ("its local header could not be read", &member);
        const auto* l = local.data();
        if (le32 (l) != localSignature)
            return damagedBy ("there is no local header where the directory places it", &member);
        if (le32 (l + 18) == zip64Marker || le32 (l + 22) == zip64Marker)
            return refuse (Status::unsupported, zip64Reason);
        if (const auto* disagreement = localDisagreement (member, l))
            return damagedBy (disagreement, &member);

        member.dataOffset = headerOffset + (std::int64_t)localSize + (std::int64_t)nameLength + le16 (l + 28);
        const auto dataEnd = member.dataOffset + (std::int64_t)member.compressedSize;
        if (dataEnd > directory.offset)
            return damagedBy ("its data runs into the directory", &member);
        extents.push_back ({headerOffset, dataEnd, listed.size()});
        listed.push_back (std::move (member));
        pos += recordSize;
    }
    if (pos != size)
        return damagedBy ("the directory holds more than the entries the end record gives");

    std::sort (extents.begin(), extents.end(),
               [] (const Extent& a, const Extent& b) { return a.start < b.start; });
    for (std::size_t i = 1; i < extents.size(); ++i)
        if (extents[i].start < extents[i - 1].end)
        {
            const auto member = listed[extents[i].member];
            return damagedBy ("its local header lies within another member", &member);
        }
    return true;
}

const ZipMember* ZipArchive::find (const std::string& rawName) const
{
    const auto found = byName.find (rawName);
    return found == byName.end() ? nullptr : &listed[found->second];
}

ZipArchive::Read ZipArchive::read (const ZipMember& member, std::vector<std::uint8_t>& bytes) const
{
    bytes.clear();
    if ((member.flags & encryptedFlags) != 0)
        return Read::encrypted;
    if (member.method != storedMethod && member.method != deflatedMethod)
        return Read::unsupportedMethod;
    if ((std::int64_t)member.size > limits.memberBytes)
        return Read::tooLarge;
    if (!member.withinTotal)
        return Read::beyondTotal;

    const auto result = inflateMember (member, bytes);
    if (result == Read::ok && crcOf (bytes.data(), bytes.size()) != member.crc)
    {
        bytes.clear();
        return Read::damaged;
    }
    if (result != Read::ok)
        bytes.clear();
    return result;
}

ZipArchive::Read ZipArchive::inflateMember (const ZipMember& member, std::vector<std::uint8_t>& bytes) const
{
    if (member.method == storedMethod)
    {
        if (member.compressedSize != member.size)
            return Read::damaged;
        bytes.resize (member.size);
        return file.readAt (member.dataOffset, bytes.data(), bytes.size()) ? Read::ok : Read::unreadable;
    }

    // One byte of room past the recorded size: a stream that fills it gives more than its record.
    bytes.resize ((std::size_t)member.size + 1);
    z_stream stream{};
    if (inflateInit2 (&stream, -MAX_WBITS) != Z_OK)
        return Read::unreadable;
    stream.next_out = bytes.data();
    stream.avail_out = (uInt)bytes.size();

    std::vector<std::uint8_t> chunk (chunkSize);
    auto position = member.dataOffset;
    std::int64_t left = member.compressedSize;
    auto result = Read::damaged;
    for (;;)
    {
        if (stream.avail_in == 0 && left > 0)
        {
            const auto part = (std::size_t)std::min ((std::int64_t)chunkSize, left);
            if (!file.readAt (position, chunk.data(), part))
            {
                result = Read::unreadable;
                break;
            }
            position += (std::int64_t)part;
            left -= (std::int64_t)part;
            stream.next_in = chunk.data();
            stream.avail_in = (uInt)part;
        }
        const auto status = inflate (&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END)
        {
            // All of its compressed bytes, no more, and exactly its recorded size.
            if (stream.avail_in == 0 && left == 0 && stream.total_out == member.size)
                result = Read::ok;
            break;
        }
        if ((status != Z_OK && status != Z_BUF_ERROR) || stream.avail_out == 0 ||
            (stream.avail_in == 0 && left == 0 && status == Z_BUF_ERROR))
            break;
    }
    inflateEnd (&stream);
    bytes.resize (result == Read::ok ? (std::size_t)member.size : 0);
    return result;
}
