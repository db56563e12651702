#pragma once

#include "files/RegularFile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

/** The limits a zip archive is read within. Smaller ones may be given (the fuzz harness does). */
struct ZipLimits
{
    /** The most bytes one member may give (by its record, and never more by inflating). */
    std::int64_t memberBytes = 16 * 1024 * 1024;

    /** The most bytes the members that are read may give together. */
    std::int64_t archiveBytes = 64 * 1024 * 1024;

    /** The most members an archive may have to be read at all. */
    int members = 10000;

    /** The largest central directory that is read into memory; 10000 members with names of
        ordinary length need far less.
    */
    std::int64_t directoryBytes = 16 * 1024 * 1024;
};

/** An archive's central directory as its one end record places it, read into memory. */
struct ZipDirectory
{
    enum class Status
    {
        ok,
        damaged,       ///< no end record, more than one, or one that does not fit the file
        unsupported,   ///< a Zip64 or split archive, or a directory beyond directoryBytes
        tooManyMembers ///< more members than the limit; the directory is not read
    };

    /** Finds the end record among the file's last 22 + 65535 bytes and reads the directory it
        names. An end record is a signature whose comment runs to the end of the file or whose
        directory ends where it begins; a file with more than one such is ambiguous, and damaged.

        The directory ends where the end record begins. When the offset the end record gives is
        smaller than that (a self-extractor whose program was put before an archive without its
        offsets being adjusted), the directory is read where it ends at the end record, and every
        offset the archive records is shifted by the same amount; as long as a directory entry is
        found there and not at the recorded offset, so that no reader can take the other one.
    */
    static ZipDirectory read (const RegularFile& file, const ZipLimits& limits);

    Status status = Status::damaged;

    /** Why the directory was not read (damaged or unsupported), in words: "more than one end
        record", "zip64 archives are not read"; empty when the file holds no end record at all.
    */
    std::string reason;

    /** Where the directory begins in the file; members lie before it. */
    std::int64_t offset = 0;

    /** What is added to every offset the archive records: the bytes before the archive's own
        start when its offsets were not adjusted to them; 0 otherwise.
    */
    std::int64_t shift = 0;

    /** The number of members the end record gives. */
    int entries = 0;

    /** The directory's bytes. */
    std::vector<std::uint8_t> bytes;

    /** A hash of the end record and the directory: what the archive holds, for caching. */
    std::uint64_t hash = 0;
};

/** One member as the central directory records it (its local header agrees). */
struct ZipMember
{
    /** The raw bytes of its name; never a file-system path. */
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t size = 0;

    /** Where its stored or deflated bytes begin in the file. */
    std::int64_t dataOffset = 0;

    /** False when the members read before it in the directory already take the archive's total;
        only members that are read (see ZipArchive) count.
    */
    bool withinTotal = true;
};

/** A zip archive read through one parser: its central directory decides the members, their
    methods, flags, sizes and offsets, and every member's bytes are read through that same
    directory, deflated ones with zlib's raw inflate.

    zlib is what the program links already; libzip and minizip would bring a second directory
    parser whose choices (which end record, which header wins) could again differ from the checks
    made here, so the directory is read here once and zlib only inflates.

    An archive whose records are ambiguous is damaged: more than one end record, a directory entry
    that disagrees with its member's local header (flags, method, name, CRC-32 or sizes), members
    that overlap, an offset outside the file. A split or Zip64 archive is not read (unsupported).
    reason() says which, and damagedMember() the member at fault. Memory stays within the
    limits whatever the records claim: the directory is read only within directoryBytes, and a
    member is inflated into at most its recorded size plus one byte, its record itself within
    memberBytes.
*/
class ZipArchive
{
public:
    enum class Status
    {
        ok,
        damaged,        ///< see above
        unsupported,    ///< a Zip64 or split archive, or a directory beyond directoryBytes
        tooManyMembers, ///< more members than the limit
        duplicateName   ///< two members with the same raw name; duplicateName() gives it
    };

    /** What reading one member gave. */
    enum class Read
    {
        ok,
        encrypted,         ///< flag bit 0 or 6
        unsupportedMethod, ///< neither stored (0) nor deflated (8)
        tooLarge,          ///< recorded larger than memberBytes
        beyondTotal,       ///< the members before it take the archive's total
        damaged,           ///< its bytes are not those its record gives (size, CRC-32, stream)
        unreadable         ///< the file could not be read
    };

    /** Reads the archive in `file`, which it keeps for reading members. `isRead` tells the
        members that are read (their names end in a dump's extension); only they count towards
        the archive's total, in directory order.
    */
    ZipArchive (RegularFile file, ZipDirectory directory, const ZipLimits& limits,
                const std::function<bool (const ZipMember&)>& isRead);

    Status status() const { return archiveStatus; }

    /** The name two members share when status() is duplicateName. */
    const std::string& duplicateName() const { return duplicate; }

    /** Why the archive is not read when status() is damaged or unsupported: what is damaged
        ("more than one end record", "its local header gives another method than the directory"),
        or what is not read ("zip64 archives are not read"); empty when the file holds no end
        record at all (it is no zip archive).
    */
    const std::string& reason() const { return refusal; }

    /** The member whose records are damaged, or the second of two with one name (duplicateName),
        as the directory gives it; nullptr when the damage is not one member's.
    */
    const ZipMember* damagedMember() const { return damaged.empty() ? nullptr : &damaged.front(); }

    /** The members in directory order; empty unless status() is ok. */
    const std::vector<ZipMember>& members() const { return listed; }

    /** The member with exactly this raw name, or nullptr. */
    const ZipMember* find (const std::string& rawName) const;

    /** The hash of the directory the archive was read from (ZipDirectory::hash). */
    std::uint64_t hash() const { return directoryHash; }

    /** Reads `member` (one of members()) into `bytes`: exactly its recorded size when ok, empty
        otherwise. Thread-safe.
    */
    Read read (const ZipMember& member, std::vector<std::uint8_t>& bytes) const;

private:
    bool readMembers (const ZipDirectory& directory);
    bool refuse (Status status, std::string reason, const ZipMember* member = nullptr);
    Read inflateMember (const ZipMember& member, std::vector<std::uint8_t>& bytes) const;

    RegularFile file;
    ZipLimits limits;
    Status archiveStatus = Status::damaged;
    std::string duplicate;
    std::string refusal;
    std::vector<ZipMember> damaged; // none, or the one member at fault
    std::vector<ZipMember> listed;
    std::unordered_map<std::string, std::size_t> byName;
    std::uint64_t directoryHash = 0;
};
