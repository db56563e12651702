/*
 * Builds small zip archives in memory, edits single fields of their records and checks what
 * ZipArchive makes of them. The fixture writes the bytes to a temporary file, reads the directory
 * from it and hands both to the archive, whose status a test checks before it reads members. A
 * contradiction between records makes the whole archive damaged and leaves it without members,
 * while an unreadable member in an otherwise consistent archive is refused when it is read. Tests
 * that edit a member therefore change its directory entry and its local header together, unless
 * the disagreement is what they test.
 */
#include "dumps/ZipArchive.h"
#include "support/ZipBytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

using testsupport::makeZip;
using testsupport::memberBytes;
using testsupport::ZipEntry;
using testsupport::ZipImage;
using Bytes = std::vector<std::uint8_t>;

namespace
{
// The 64-bit type carries over to products such as 4 * mebibyte, the size of a member's data
// below.
constexpr std::int64_t mebibyte = 1024 * 1024;

/** A folder of its own for each test, removed afterwards. */
class ZipArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The counter parts the fixtures of one process, and the clock ticks in the name part
        // processes that each start counting at 0.
        static std::atomic<int> count{0};
        folder = std::filesystem::temp_directory_path() /
                 ("zip_archive_tests_" +
                  std::to_string (std::chrono::steady_clock::now().time_since_epoch().count()) + "_" +
                  std::to_string (count++));
        std::filesystem::create_directories (folder);
    }

    void TearDown() override
    {
        // The overload with an error code keeps a failed removal from throwing out of TearDown;
        // the result is ignored, as leftovers do not change what was tested.
        std::error_code error;
        std::filesystem::remove_all (folder, error);
    }

    // Writing a name again replaces that file, so a test that needs several files at once must
    // name them.
    std::filesystem::path write (const Bytes& bytes, const std::string& name = "a.zip")
    {
        const auto path = folder / name;
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete when its path is returned. Binary mode keeps Windows from turning 0A bytes into
        // 0D 0A.
        std::ofstream (path, std::ios::binary | std::ios::trunc)
            .write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize)bytes.size());
        return path;
    }

    // Each call rewrites the same "a.zip", so a test finishes reading one archive before it opens
    // the next.
    std::unique_ptr<ZipArchive> open (const Bytes& bytes, const ZipLimits& limits = {})
    {
        RegularFile file (write (bytes));
        // The directory must be read while `file` still owns the open file; the next statement
        // moves both into the archive. The predicate turns down folder entries, whose names end in
        // "/", and its back() needs a name that is not empty.
        auto directory = ZipDirectory::read (file, limits);
        return std::make_unique<ZipArchive> (std::move (file), std::move (directory), limits,
                                             [] (const ZipMember& member)
                                             { return member.name.back() != '/'; });
    }

    /** The member's bytes, or a description of why it was not read. */
    static std::string readMember (const ZipArchive& archive, const std::string& name)
    {
        // The three outcomes share one string, so a single EXPECT_EQ can tell a missing member
        // from a refused one and show which Read value came back. An empty member gives "", which
        // neither message can be mistaken for.
        const auto* member = archive.find (name);
        if (member == nullptr)
            return "not found";
        Bytes bytes;
        const auto read = archive.read (*member, bytes);
        if (read != ZipArchive::Read::ok)
            return "refused " + std::to_string ((int)read);
        return std::string (bytes.begin(), bytes.end());
    }

    static std::string text (const Bytes& bytes) { return std::string (bytes.begin(), bytes.end()); }

    std::filesystem::path folder;
};
} // namespace

// No name is normalised, decoded or folded to one case: "./dot.syx" keeps its dot, and
// "dir/bank.syx" and "dir\bank.syx" are two members. An entry whose third value is false is stored
// instead of deflated, so both kinds of data are read here.
TEST_F (ZipArchiveTest, EveryMemberGivesItsOwnBytesByItsRawName)
{
    // Names are bytes: Latin-1, overlong UTF-8, dots, backslashes, drive letters, case twins.
    const std::vector<ZipEntry> entries{
        {"Patches/Voil\xe0 - strings.syx", memberBytes (1, 3000)},
        {"decoy\xc0\xaf.syx", memberBytes (2, 500), false},
        {"../../outside/secret.syx", memberBytes (3, 700)},
        {"./dot.syx", memberBytes (4, 800)},
        {"sub/../plain.syx", memberBytes (5, 900)},
        {"/absolute.syx", memberBytes (6, 100)},
        {"C:\\drive.syx", memberBytes (7, 110)},
        {"dir/bank.syx", memberBytes (8, 1200)},
        {"dir\\bank.syx", memberBytes (9, 1300)},
        {"Bank.syx", memberBytes (10, 1400)},
        {"BANK.syx", memberBytes (11, 1500), false},
        {"empty.syx", {}},
    };
    const auto archive = open (makeZip (entries).bytes);
    ASSERT_EQ (archive->status(), ZipArchive::Status::ok);
    ASSERT_EQ (archive->members().size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ (archive->members()[i].name, entries[i].name);
        EXPECT_EQ (readMember (*archive, entries[i].name), text (entries[i].data)) << entries[i].name;
    }
    // Neither a path with its ".." steps removed nor a bare last component finds a member, and
    // "bank.syx" does not match "Bank.syx" or "BANK.syx".
    EXPECT_EQ (readMember (*archive, "outside/secret.syx"), "not found");
    EXPECT_EQ (readMember (*archive, "bank.syx"), "not found");
}

TEST_F (ZipArchiveTest, AmbiguousOrDisagreeingRecordsMakeTheArchiveDamaged)
{
    // One member is deflated and the other stored. The cases rely on that: changing the method of
    // "two.syx" to 8 makes its records disagree, and its two sizes must stay equal.
    const std::vector<ZipEntry> two{{"one.syx", memberBytes (1, 2000)},
                                    {"two.syx", memberBytes (2, 2000), false}};
    const auto ordinary = makeZip (two);

    /** The ordinary archive with one edit. */
    const auto edited = [&ordinary] (auto&& edit)
    {
        // Each case edits its own copy, so edits do not add up and the cases can stand in any
        // order.
        auto zip = ordinary;
        edit (zip);
        return zip.bytes;
    };

    // Each edit aims at one check, and the reason shows which one answered. When the entry of
    // "two.syx" is pointed at the local header of "one.syx", for example, the differing methods
    // are reported, not the shared header.
    const struct
    {
        const char* what;
        Bytes bytes;
        std::string reason;
        // Stays null where the end record or the directory as a whole is at fault.
        const char* member = nullptr; ///< the member at fault, when the damage is one member's
    } cases[] = {
        {"a second, consistent end record and directory in the comment",
         [&]
         {
             // The comment holds a copy of the directory and an end record naming that copy: two
             // readers taking different end records would each find a whole archive.
             const auto plain = makeZip (two);
             // The end record follows the directory directly, so this difference is the
             // directory's size. The comment must hold a copy of it and a further end record,
             // which takes 22 bytes without a comment of its own.
             const auto directorySize = plain.end - plain.central[0];
             const auto comment = directorySize + 22;
             auto zip = makeZip (two, std::string (comment, 'x'));
             // The comment starts right after the fixed 22 bytes of the real end record.
             const auto copy = zip.end + 22;
             std::memcpy (zip.bytes.data() + copy, zip.bytes.data() + zip.central[0], directorySize);
             // The first 16 bytes carry the signature, the counts and the directory's size, which
             // hold for the copy too. The offset is then set to the copy and the comment length to
             // 0, so that this record also ends exactly at the end of the file.
             std::memcpy (zip.bytes.data() + copy + directorySize, zip.bytes.data() + zip.end, 16);
             zip.put32 (copy + directorySize + 16, (std::uint32_t)copy);
             zip.put16 (copy + directorySize + 20, 0);
             return zip.bytes;
         }(),
         "more than one end record"},
        {"a second end record one byte into our comment",
         [&]
         {
             // The 23 bytes leave room for one byte of comment and a 22-byte record: the comment
             // starts at zip.end + 22, the record at zip.end + 23. With its own comment length set
             // to 0 it ends with the file, as the real one does.
             auto zip = makeZip (two, std::string (23, 'x'));
             const auto fake = zip.end + 23;
             std::memcpy (zip.bytes.data() + fake, zip.bytes.data() + zip.end, 20);
             zip.put16 (fake + 20, 0);
             return zip.bytes;
         }(),
         "more than one end record"},
        {"directory flags differ from the local header",
         edited ([] (ZipImage& z) { z.put16 (z.central[0] + 8, 2); }),
         "its local header gives other flags than the directory", "one.syx"},
        {"directory method differs", edited ([] (ZipImage& z) { z.put16 (z.central[1] + 10, 8); }),
         "its local header gives another method than the directory", "two.syx"},
        {"directory CRC-32 differs", edited ([] (ZipImage& z) { z.put32 (z.central[0] + 16, 1); }),
         "its local header gives another CRC-32 than the directory", "one.syx"},
        {"directory size differs", edited ([] (ZipImage& z) { z.put32 (z.central[0] + 24, 10); }),
         "its local header gives other sizes than the directory", "one.syx"},
        {"directory compressed size differs", edited ([] (ZipImage& z) { z.put32 (z.central[1] + 20, 10); }),
         "its local header gives other sizes than the directory", "two.syx"},
        {"directory name differs", edited ([] (ZipImage& z) { z.bytes[z.central[0] + 46] = 'O'; }),
         "its local header gives another name than the directory", "One.syx"},
        {"local name differs", edited ([] (ZipImage& z) { z.bytes[z.local[1] + 30] = 'T'; }),
         "its local header gives another name than the directory", "two.syx"},
        {"members overlap",
         edited (
             [] (ZipImage& z)
             {
                 // The first member's data, as both records give it, runs into the second
                 // member.
                 const auto size = z.get32 (z.central[0] + 20) + 40;
                 // Both records get the larger size, or their disagreement would be reported
                 // instead. The second local header with its 7-byte name takes 37 bytes, so 40
                 // more bytes of data run past it. The member named is the one lying inside, not
                 // the one that grew.
                 z.put32 (z.central[0] + 20, size);
                 z.put32 (z.local[0] + 18, size);
             }),
         "its local header lies within another member", "two.syx"},
        {"two entries for one local header",
         edited ([] (ZipImage& z) { z.put32 (z.central[1] + 42, (std::uint32_t)z.local[0]); }),
         "its local header gives another method than the directory", "two.syx"},
        {"local header offset outside the file",
         edited ([] (ZipImage& z) { z.put32 (z.central[1] + 42, 0x7fffffff); }),
         "its local header would lie outside the members", "two.syx"},
        {"data running into the directory",
         edited (
             [] (ZipImage& z)
             {
                 // The last member's data ends where the directory begins, so one byte more is
                 // enough. All four size fields change because a stored member's size and
                 // compressed size must agree; only the reach of the data is then wrong.
                 const auto size = z.get32 (z.central[1] + 20) + 1;
                 z.put32 (z.central[1] + 20, size);
                 z.put32 (z.local[1] + 18, size);
                 z.put32 (z.central[1] + 24, size);
                 z.put32 (z.local[1] + 22, size);
             }),
         "its data runs into the directory", "two.syx"},
        {"directory offset outside the file", edited ([] (ZipImage& z) { z.put32 (z.end + 16, 0xfffffff0); }),
         "the directory runs past the end record"},
        {"entry count larger than the directory",
         edited (
             [] (ZipImage& z)
             {
                 // Both counts change, the one for this disk and the total, so that they still
                 // agree. Three entries need at least 3 x 46 = 138 bytes, while two with 7-byte
                 // names and no extra fields take 106.
                 z.put16 (z.end + 8, 3);
                 z.put16 (z.end + 10, 3);
             }),
         "the directory is too small for its entries"},
        {"bytes between the directory and the end record",
         [&]
         {
             auto bytes = ordinary.bytes;
             // The end record still gives the old offset and size, but the directory now ends 16
             // bytes before it. Counting the size back from the end record therefore misses the
             // first entry.
             bytes.insert (bytes.begin() + (long)ordinary.end, 16, 'x');
             return bytes;
         }(),
         "the directory is not where the end record places it"},
        {"a program before the archive, with a directory entry where the offsets place it",
         [&]
         {
             // A self-extractor's offsets left as they were, but the recorded offset of the directory
             // finds an entry as well: two readers could take two directories.
             Bytes bytes (ordinary.central[0] + 100, 'x');
             const std::uint8_t entry[] = {0x50, 0x4b, 0x01, 0x02};
             // The filler is 100 bytes longer than the recorded offset, so the signature fits
             // inside it. This entry is what sets the case apart from the self-extractor that is
             // read in a later test.
             std::memcpy (bytes.data() + ordinary.central[0], entry, sizeof entry);
             bytes.insert (bytes.end(), ordinary.bytes.begin(), ordinary.bytes.end());
             return bytes;
         }(),
         "the directory is not where the end record places it"},
        {"cut off", Bytes (ordinary.bytes.begin(), ordinary.bytes.end() - 30), ""},
        {"no archive at all", memberBytes (3, 500), ""},
        {"empty", {}, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto archive = open (c.bytes);
        EXPECT_EQ (archive->status(), ZipArchive::Status::damaged);
        // The last three cases expect an empty reason. Cutting off 30 bytes takes away the whole
        // 22-byte end record, so there is no directory to find fault with.
        EXPECT_EQ (archive->reason(), c.reason);
        // The name is the directory's, not the local header's: after the edit that turns "o" into
        // "O" in the directory, "One.syx" is expected. No member at fault compares as an empty
        // string.
        EXPECT_EQ (archive->damagedMember() != nullptr ? archive->damagedMember()->name.c_str() : "",
                   std::string (c.member != nullptr ? c.member : ""));
        // One contradiction withholds every member, also those whose own records agree.
        EXPECT_TRUE (archive->members().empty());
        EXPECT_EQ (archive->find ("one.syx"), nullptr);
    }

    // The ordinary archive itself is read, and so is one with a comment.
    EXPECT_EQ (open (ordinary.bytes)->status(), ZipArchive::Status::ok);
    // The comment ends in "PK", the first two bytes of a record signature, which alone must not
    // count as a second end record.
    EXPECT_EQ (open (makeZip (two, "a comment PK").bytes)->status(), ZipArchive::Status::ok);
}

TEST_F (ZipArchiveTest, Zip64AndSplitArchivesAreNotRead)
{
    const std::vector<ZipEntry> two{{"one.syx", memberBytes (1, 2000)},
                                    {"two.syx", memberBytes (2, 2000), false}};
    const auto ordinary = makeZip (two);
    const auto edited = [&ordinary] (auto&& edit)
    {
        auto zip = ordinary;
        edit (zip);
        return zip.bytes;
    };
    const std::string zip64 = "zip64 archives are not read";

    // Only the all-ones values mark Zip64. An offset of 7FFFFFFF or FFFFFFF0 is merely out of
    // range and makes the archive damaged in the test above, while FFFFFFFF makes it unsupported.
    const struct
    {
        const char* what;
        Bytes bytes;
        std::string reason;
    } cases[] = {
        {"a Zip64 locator before the end record",
         [&]
         {
             // Where a Zip64 archive keeps its locator (of the Zip64 end record, left out here).
             auto bytes = ordinary.bytes;
             Bytes locator (20, 0);
             locator[0] = 0x50, locator[1] = 0x4b, locator[2] = 0x06, locator[3] = 0x07;
             // Other bytes inserted at this place make the archive damaged, so the locator has to
             // be recognised before the gap in front of the end record is judged.
             bytes.insert (bytes.begin() + (long)ordinary.end, locator.begin(), locator.end());
             return bytes;
         }(),
         zip64},
        {"the end record's entries marked FFFF",
         edited (
             [] (ZipImage& z)
             {
                 z.put16 (z.end + 8, 0xffff);
                 z.put16 (z.end + 10, 0xffff);
             }),
         zip64},
        {"the directory's offset marked FFFFFFFF",
         edited ([] (ZipImage& z) { z.put32 (z.end + 16, 0xffffffff); }), zip64},
        {"a member's sizes marked FFFFFFFF in the directory",
         edited ([] (ZipImage& z) { z.put32 (z.central[1] + 24, 0xffffffff); }), zip64},
        {"a member's local header offset marked FFFFFFFF",
         edited ([] (ZipImage& z) { z.put32 (z.central[1] + 42, 0xffffffff); }), zip64},
        {"a member's local sizes marked FFFFFFFF (sizes in a Zip64 extra field)",
         edited (
             [] (ZipImage& z)
             {
                 // The directory keeps the real sizes, so the two records now disagree as well;
                 // the Zip64 marker must win over that damage.
                 z.put32 (z.local[0] + 18, 0xffffffff);
                 z.put32 (z.local[0] + 22, 0xffffffff);
             }),
         zip64},
        {"a split archive", edited ([] (ZipImage& z) { z.put16 (z.end + 6, 1); }),
         "split archives are not read"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto archive = open (c.bytes);
        EXPECT_EQ (archive->status(), ZipArchive::Status::unsupported);
        // The reason tells the two unsupported kinds apart, since Zip64 and split archives share
        // one status.
        EXPECT_EQ (archive->reason(), c.reason);
        EXPECT_TRUE (archive->members().empty());
    }
}

TEST_F (ZipArchiveTest, ASelfExtractorWhoseOffsetsWereNotAdjustedIsRead)
{
    // A program put before the archive, its offsets left as they were: the directory ends at the
    // end record, so it is found there, and every member as far after its recorded offset.
    const std::vector<ZipEntry> entries{{"one.syx", memberBytes (1, 2000)},
                                        {"two.syx", memberBytes (2, 700), false}};
    const auto zip = makeZip (entries);
    // With 1 byte in front, the recorded directory offset points one byte before the directory;
    // with 4096 it points into the filler. Neither place holds an entry signature, so only the
    // directory at the end record remains.
    for (const std::size_t stub : {1u, 4096u})
    {
        SCOPED_TRACE (stub);
        Bytes bytes (stub, 'M');
        bytes.insert (bytes.end(), zip.bytes.begin(), zip.bytes.end());
        const auto archive = open (bytes);
        ASSERT_EQ (archive->status(), ZipArchive::Status::ok) << archive->reason();
        ASSERT_EQ (archive->members().size(), entries.size());
        for (const auto& entry : entries)
            EXPECT_EQ (readMember (*archive, entry.name), text (entry.data));
    }
}

TEST_F (ZipArchiveTest, TwoMembersOfOneRawNameRefuseTheArchive)
{
    // The twins differ in content and have another member between them, so neither equal data nor
    // neighbouring entries are needed for the refusal. Neither the first nor the last of the two
    // is preferred: no member is given at all.
    const auto archive = open (
        makeZip ({{"a/bank.syx", memberBytes (1, 100)}, {"b.syx", {}}, {"a/bank.syx", memberBytes (2, 100)}})
            .bytes);
    EXPECT_EQ (archive->status(), ZipArchive::Status::duplicateName);
    EXPECT_EQ (archive->duplicateName(), "a/bank.syx");
    EXPECT_TRUE (archive->members().empty());
}

TEST_F (ZipArchiveTest, MembersAreJudgedByTheirRecordsAndTheirBytes)
{
    // Each member gets one fault of its own, so a refusal can be traced to a single cause.
    auto zip = makeZip ({{"locked.syx", memberBytes (1, 100)},
                         {"shrunk.syx", memberBytes (2, 100)},
                         {"bzip.syx", memberBytes (3, 100), false},
                         {"stored-lies.syx", memberBytes (4, 100), false},
                         {"crc.syx", memberBytes (5, 100)},
                         {"bomb.syx", Bytes (4 * mebibyte, 0)}});
    // Writes one value at its place in the directory entry and in the local header, which keep the
    // same field at different offsets. The records then agree and the archive opens, leaving the
    // fault to be met when the member is read.
    const auto both = [&zip] (std::size_t member, std::size_t centralAt, std::size_t localAt, auto value)
    {
        // The value's type sets the width, hence the casts in the calls. A plain int would write
        // four bytes: at offset 8 of a directory entry that covers the flags and the method behind
        // them.
        if constexpr (sizeof (value) == 2)
        {
            zip.put16 (zip.central[member] + centralAt, value);
            zip.put16 (zip.local[member] + localAt, value);
        }
        else
        {
            zip.put32 (zip.central[member] + centralAt, value);
            zip.put32 (zip.local[member] + localAt, value);
        }
    };
    both (0, 8, 6, (std::uint16_t)1);        // encrypted
    both (1, 24, 22, (std::uint32_t)99);     // records one byte fewer than it inflates to
    both (2, 10, 8, (std::uint16_t)12);      // bzip2
    both (3, 24, 22, (std::uint32_t)90);     // stored, size and compressed size disagree
    both (4, 16, 14, (std::uint32_t)0x1234); // wrong CRC-32
    both (5, 24, 22, (std::uint32_t)4000);   // 4 MiB of zeros recorded as 4000 bytes

    const auto archive = open (zip.bytes);
    // Faults of single members do not count against the archive, so all six can be asked for.
    ASSERT_EQ (archive->status(), ZipArchive::Status::ok);
    EXPECT_EQ (readMember (*archive, "locked.syx"),
               "refused " + std::to_string ((int)ZipArchive::Read::encrypted));
    const auto damaged = "refused " + std::to_string ((int)ZipArchive::Read::damaged);
    EXPECT_EQ (readMember (*archive, "shrunk.syx"), damaged);
    EXPECT_EQ (readMember (*archive, "bzip.syx"),
               "refused " + std::to_string ((int)ZipArchive::Read::unsupportedMethod));
    EXPECT_EQ (readMember (*archive, "stored-lies.syx"), damaged);
    EXPECT_EQ (readMember (*archive, "crc.syx"), damaged);
    EXPECT_EQ (readMember (*archive, "bomb.syx"), damaged);
}

TEST_F (ZipArchiveTest, LimitsHoldWhateverTheRecordsClaim)
{
    // In directory order, "a.syx" brings the total to 1000 and "b.syx" to 2000; "c.syx" would make
    // 3000, over 2500. "big.syx" is one byte over the member limit and must not count, or "b.syx"
    // would already reach 3001. The five entries, the folder included, just meet the member limit.
    ZipLimits limits;
    limits.memberBytes = 1000;
    limits.archiveBytes = 2500;
    limits.members = 5;

    // Directory order decides which members the total leaves out, for every reading.
    const auto archive = open (makeZip ({{"a.syx", memberBytes (1, 1000)},
                                         {"big.syx", memberBytes (2, 1001)},
                                         {"b.syx", memberBytes (3, 1000)},
                                         {"folder/", {}},
                                         {"c.syx", memberBytes (4, 1000)}})
                                   .bytes,
                               limits);
    ASSERT_EQ (archive->status(), ZipArchive::Status::ok);
    const auto beyond = "refused " + std::to_string ((int)ZipArchive::Read::beyondTotal);
    // The refused members are asked for first and everything twice: neither the order of reads nor
    // an earlier read may change which members fit into the total.
    for (int pass = 0; pass < 2; ++pass)
    {
        EXPECT_EQ (readMember (*archive, "c.syx"), beyond);
        EXPECT_EQ (readMember (*archive, "big.syx"),
                   "refused " + std::to_string ((int)ZipArchive::Read::tooLarge));
        EXPECT_EQ (readMember (*archive, "b.syx"), text (memberBytes (3, 1000)));
        EXPECT_EQ (readMember (*archive, "a.syx"), text (memberBytes (1, 1000)));
    }

    // One member more than the limit: not read at all.
    std::vector<ZipEntry> six;
    // Six members of 10 bytes stay far below both byte limits, so only their number can refuse the
    // archive. Without the last one, five are accepted again.
    for (int i = 0; i < 6; ++i)
        six.push_back ({std::to_string (i) + ".syx", memberBytes (i, 10)});
    EXPECT_EQ (open (makeZip (six).bytes, limits)->status(), ZipArchive::Status::tooManyMembers);
    six.pop_back();
    EXPECT_EQ (open (makeZip (six).bytes, limits)->status(), ZipArchive::Status::ok);
}

TEST_F (ZipArchiveTest, LongNamesCostTheirBytes)
{
    // Ten members with names of 65535 bytes.
    std::vector<ZipEntry> entries;
    // 65531 letters and ".syx" make 65535 bytes, the most a 16-bit name length can give. The first
    // letter differs from member to member, so the names stay distinct.
    for (int i = 0; i < 10; ++i)
        entries.push_back ({std::string (65531, (char)('a' + i)) + ".syx", memberBytes (i, 400)});
    // The ten names alone bring the directory to over 655350 bytes, which the default limits must
    // let through.
    const auto archive = open (makeZip (entries).bytes);
    ASSERT_EQ (archive->status(), ZipArchive::Status::ok);
    for (const auto& entry : entries)
        EXPECT_EQ (readMember (*archive, entry.name), text (entry.data));
}

TEST_F (ZipArchiveTest, TheDirectoryHashFollowsTheDirectory)
{
    const auto first = makeZip ({{"a.syx", memberBytes (1, 100)}});
    auto renamed = first;
    // The name changes in both records and keeps its length, so the archive stays consistent and
    // as long as before. Neither a size nor a mismatch can then explain the different hash.
    renamed.bytes[renamed.central[0] + 46] = 'b';
    renamed.bytes[renamed.local[0] + 30] = 'b';
    ASSERT_EQ (renamed.bytes.size(), first.bytes.size());

    ZipLimits limits;
    // All three files are open together, so each needs a name of its own. The copy shows that the
    // hash depends on the directory's bytes and not on the path.
    RegularFile a (write (first.bytes, "first.zip")), b (write (renamed.bytes, "renamed.zip")),
        c (write (first.bytes, "copy.zip"));
    const auto hashA = ZipDirectory::read (a, limits).hash;
    EXPECT_NE (hashA, ZipDirectory::read (b, limits).hash);
    EXPECT_EQ (hashA, ZipDirectory::read (c, limits).hash);
}
