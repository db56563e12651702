// Crafted dumps, archives and file names, each once the way into a crash, a hang, a read of a file
// nobody named, lost patches or unbounded memory: scanned and written as any dump is.
#include "SysexBuilders.h"
#include "collection/CollectionWriter.h"

#include "collection/CollectionReader.h"
#include "dumps/DumpReader.h"
#include "support/MidiFileWriter.h"
#include "support/TestData.h"
#include "support/ZipBytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <thread>

#if !JUCE_WINDOWS
#include <fcntl.h>
#include <sys/stat.h>
#endif

using sysex::Bytes;
using testsupport::makeZip;
using testsupport::TempDir;
using testsupport::ZipEntry;

namespace
{
/** A bank of `count` singles named after `stem` ("A000", "A001" ...), programs 0 up. */
Bytes bank (char stem, int count)
{
    Bytes all;
    for (int i = 0; i < count; ++i)
    {
        char name[16];
        std::snprintf (name, sizeof (name), "%c%03d", stem, i);
        const auto single = sysex::makeSingle ((juce::uint8)i, name);
        all.insert (all.end(), single.begin(), single.end());
    }
    return all;
}

/** Writes `bytes` to the platform path `path` (whose name may be any bytes). */
std::filesystem::path writeRaw (const std::filesystem::path& path, const Bytes& bytes)
{
    std::filesystem::create_directories (path.parent_path());
    std::ofstream (path, std::ios::binary | std::ios::trunc)
        .write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize)bytes.size());
    return path;
}

std::filesystem::path folderOf (const TempDir& temp)
{
    return nativePathOf (temp.dir.getFullPathName());
}

/** Removes a folder holding names that are not UTF-8 with the platform's own calls, before the
    TempDir it lies in (declared first) walks it with JUCE's directory iterator, which cannot take
    every such name.
*/
struct RemovedFirst
{
    std::filesystem::path folder;
    ~RemovedFirst()
    {
        std::error_code error;
        std::filesystem::remove_all (folder, error);
    }
};

/** The first letters of the entries' names, one per entry ("AAAB"), to tell banks apart. */
[[maybe_unused]] juce::String stems (const juce::Array<PatchEntry>& entries)
{
    juce::String all;
    for (const auto& entry : entries)
        all << entry.name.substring (0, 1);
    return all;
}

int countOf (const juce::Array<PatchEntry>& entries, juce::juce_wchar stem)
{
    int count = 0;
    for (const auto& entry : entries)
        count += entry.name[0] == stem ? 1 : 0;
    return count;
}

/** The patches of every source `paths` give, as the window and syx2qvel find them. */
juce::Array<PatchEntry> scanAll (const std::vector<std::filesystem::path>& paths,
                                 juce::StringArray* problems = nullptr)
{
    return scanSyxFiles (collectSyxFiles (paths), problems);
}

/** Writes `entries` as a collection and gives the number of patches it holds. */
int patchesWritten (const juce::Array<PatchEntry>& entries, const TempDir& temp)
{
    const auto out = temp.file ("out/Out.qvelCol");
    const auto result = buildCollection (entries, "Out", out);
    EXPECT_TRUE (result.success) << result.message;
    const auto read = readCollectionFile (out);
    return read.success ? read.tree.getNumChildren() : -1;
}

/** One single, then as many six-byte single headers cut off as a dump of maxSyxFileBytes holds, one
    after the other in a .syx file or each an F0 event of a format-0 Standard MIDI File's track;
    `headers` is set to their number.
*/
Bytes singleAmongCutHeaders (bool asMidiFile, int& headers)
{
    const auto encoded = [asMidiFile] (const Bytes& message)
    { return asMidiFile ? testsupport::MidiTrack().sysex (message).events : message; };
    // The file's header chunk (14 bytes), its track chunk's type and length (8) and end of track (4).
    const std::size_t framing = asMidiFile ? 14 + 8 + 4 : 0;

    const auto cut = encoded ({0xf0, 0x10, 0x02, 0x01, 0x00, 0xf7});
    auto body = encoded (bank ('A', 1));
    for (headers = 0; framing + body.size() + cut.size() <= (std::size_t)maxSyxFileBytes; ++headers)
        body.insert (body.end(), cut.begin(), cut.end());
    if (!asMidiFile)
        return body;
    testsupport::MidiTrack track{std::move (body)};
    return testsupport::midiFile (0, {track.endOfTrack()});
}
} // namespace

TEST (HostileDumps, AMemberNameThatIsNotUtf8IsReadWithItsPatches)
{
    TempDir temp;
    const auto longName = std::string ("Patches/Voil\xe0 - my favourite string pads and brass.syx");
    const auto zip =
        writeRaw (folderOf (temp) / "Old.zip",
                  makeZip ({{longName, bank ('A', 100)}, {"Voil\xe0.syx", bank ('B', 100)}}).bytes);
    juce::StringArray problems;
    const auto entries = scanAll ({zip}, &problems);
    EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");
    EXPECT_EQ (countOf (entries, 'A'), 100);
    EXPECT_EQ (countOf (entries, 'B'), 100);
    // Without the UTF-8 flag the name is code page 437, where E0 is alpha.
    EXPECT_EQ (entries[0].sourceFile.displayName(), "Old.zip/Patches/Voil" +
                                                        juce::String::charToString (0x03b1) +
                                                        " - my favourite string pads and brass.syx");

    EXPECT_EQ (patchesWritten (entries, temp), 200);
}

#if !JUCE_WINDOWS
TEST (HostileDumps, ALatinOneFileNameIsReadAsItsOwnFile)
{
    TempDir temp;
    const RemovedFirst raw{folderOf (temp) / "raw"};
    const auto path = writeRaw (raw.folder / "Voil\xe0.syx", bank ('A', 100));
    const auto entries = scanAll ({path});
    ASSERT_EQ (entries.size(), 100);
    EXPECT_EQ (entries[0].sourceFile.displayName(), "Voil" + juce::String::charToString (0xe0) + ".syx");
    EXPECT_EQ (patchesWritten (entries, temp), 100);
}
#endif

TEST (HostileDumps, MemberNamesAreNeverPathsOnDisk)
{
    TempDir temp;
    const auto root = folderOf (temp);
    // A file outside the archive where "../../outside/secret.syx" would lead from it.
    writeRaw (root / "outside/secret.syx", bank ('X', 10));
    writeRaw (root / "a/b/plain.syx", bank ('Y', 10));
    const auto zip = writeRaw (root / "a/b/Tricks.zip", makeZip ({{"../../outside/secret.syx", bank ('A', 3)},
                                                                  {"./dot.syx", bank ('B', 4)},
                                                                  {"sub/../plain.syx", bank ('C', 5)},
                                                                  {"/absolute.syx", bank ('D', 6)},
                                                                  {"C:\\drive.syx", bank ('E', 7)}})
                                                            .bytes);
    juce::StringArray problems;
    const auto entries = scanAll ({zip}, &problems);
    EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");
    EXPECT_EQ (countOf (entries, 'X') + countOf (entries, 'Y'), 0);
    for (const auto stem : {'A', 'B', 'C', 'D', 'E'})
        EXPECT_EQ (countOf (entries, stem), stem - 'A' + 3) << (char)stem;
    for (const auto& entry : entries)
        EXPECT_TRUE (entry.sourceFile.isArchiveMember());
    EXPECT_EQ (patchesWritten (entries, temp), 3 + 4 + 5 + 6 + 7);
}

#if !JUCE_WINDOWS
TEST (HostileDumps, AnOverlongSlashInAFolderEntryIsNoSeparator)
{
    TempDir temp;
    const RemovedFirst raw{folderOf (temp) / "raw"};
    const auto& root = raw.folder;
    writeRaw (root / "drop" /
                  "decoy\xc0\xaf"
                  "bank.syx",
              bank ('A', 5));
    writeRaw (root / "drop" / "decoy" / "bank.syx", bank ('X', 7));
    const auto entries = scanAll ({root / "drop"});
    EXPECT_EQ (stems (entries), "AAAAA");
    ASSERT_FALSE (entries.isEmpty());
    EXPECT_EQ (entries[0].sourceFile.displayName(),
               "decoy" + juce::String::charToString (0xc0) + juce::String::charToString (0xaf) + "bank.syx");
}

TEST (HostileDumps, NamesThatDifferOnlyInCaseOrEncodingAreTwoSources)
{
    TempDir temp;
    const RemovedFirst raw{folderOf (temp) / "raw"};
    const auto& root = raw.folder;
    writeRaw (root / "drop/Bank.syx", bank ('A', 100));
    writeRaw (root / "drop/BANK.syx", bank ('B', 100));
    writeRaw (root / "drop/bank.SYX", bank ('C', 100));
    // "Böse" as UTF-8 and as Latin-1 bytes: both read "Böse.syx".
    writeRaw (root / "drop/B\xc3\xb6se.syx", bank ('D', 100));
    writeRaw (root / "drop/B\xf6se.syx", bank ('E', 100));
    const auto entries = scanAll ({root / "drop"});
    for (const auto stem : {'A', 'B', 'C', 'D', 'E'})
        EXPECT_EQ (countOf (entries, stem), 100) << (char)stem;
    EXPECT_EQ (patchesWritten (entries, temp), 500);
}
#endif

TEST (HostileDumps, MembersThatDifferOnlyInCaseOrSeparatorAreTwoMembers)
{
    TempDir temp;
    const auto zip = writeRaw (folderOf (temp) / "Twins.zip", makeZip ({{"dir/Bank.syx", bank ('A', 100)},
                                                                        {"dir/BANK.syx", bank ('B', 100)},
                                                                        {"dir\\Bank.syx", bank ('C', 100)}})
                                                                  .bytes);
    const auto entries = scanAll ({zip});
    for (const auto stem : {'A', 'B', 'C'})
        EXPECT_EQ (countOf (entries, stem), 100) << (char)stem;
    EXPECT_EQ (patchesWritten (entries, temp), 300);
}

TEST (HostileDumps, TwoMembersOfOneNameRefuseTheArchiveWithAMessage)
{
    TempDir temp;
    const auto zip =
        writeRaw (folderOf (temp) / "Twice.zip",
                  makeZip ({{"dir/bank.syx", bank ('A', 100)}, {"dir/bank.syx", bank ('B', 100)}}).bytes);
    juce::StringArray problems;
    const auto entries = scanAll ({zip}, &problems);
    EXPECT_TRUE (entries.isEmpty());
    EXPECT_EQ (problems, juce::StringArray ("Twice.zip holds two members named dir/bank.syx: not read"));
}

TEST (HostileDumps, AnArchiveWithTwoEndRecordsIsRefusedAsDamaged)
{
    TempDir temp;
    // A sparse archive: one member, 16 KiB of nothing, and in the comment a second directory and
    // end record that name the same member as a different size.
    const std::vector<ZipEntry> entries{{"big.syx", bank ('A', 1)}, {"pad.bin", Bytes (16 * 1024, 0), false}};
    const auto plain = makeZip (entries);
    const auto directorySize = plain.end - plain.central[0];
    auto zip = makeZip (entries, std::string (directorySize + 22, ' '));
    const auto copy = zip.end + 22;
    std::memcpy (zip.bytes.data() + copy, zip.bytes.data() + zip.central[0], directorySize);
    zip.put32 (copy + 24, 1u << 30); // the copy records 1 GiB for big.syx
    std::memcpy (zip.bytes.data() + copy + directorySize, zip.bytes.data() + zip.end, 16);
    zip.put32 (copy + directorySize + 16, (std::uint32_t)copy);
    zip.put16 (copy + directorySize + 20, 0);
    const auto path = writeRaw (folderOf (temp) / "Sparse.zip", zip.bytes);

    juce::StringArray problems;
    EXPECT_TRUE (scanAll ({path}, &problems).isEmpty());
    EXPECT_EQ (problems, juce::StringArray (
                             "Sparse.zip is not a readable zip archive: damaged: more than one end record"));
}

#if !JUCE_WINDOWS
TEST (HostileDumps, AFifoSwappedInForADumpNeverBlocksARead)
{
    TempDir temp;
    const auto root = folderOf (temp);
    const auto dump = root / "Swap.syx";
    const auto archive = root / "Swap.zip";
    const auto dumpBytes = bank ('A', 2);
    const auto archiveBytes = makeZip ({{"in.syx", bank ('B', 2)}}).bytes;

    // One thread swaps a regular file and a FIFO at both paths; reads must each end, either with
    // the file's patches or with a refusal.
    std::atomic<bool> stop{false};
    std::thread swapper (
        [&]
        {
            for (int i = 0; !stop; ++i)
                for (const auto& [path, bytes] :
                     {std::pair (dump, dumpBytes), std::pair (archive, archiveBytes)})
                {
                    const auto next = path.string() + ".next";
                    std::error_code error;
                    std::filesystem::remove (next, error);
                    if (i % 2 == 0)
                        writeRaw (next, bytes);
                    else
                        mkfifo (next.c_str(), 0600);
                    std::filesystem::rename (next, path, error);
                }
        });

    auto reads = std::async (
        std::launch::async,
        [&]
        {
            int answered = 0;
            for (int i = 0; i < 200; ++i)
            {
                for (const auto& source :
                     {DumpSource (dump), DumpSource::archiveMember (DumpSource (archive), "in.syx")})
                {
                    const auto read = readDump (source);
                    answered += read.ok() || read.error.isNotEmpty() ? 1 : 0;
                }
            }
            return answered;
        });
    const auto finished = reads.wait_for (std::chrono::seconds (60)) == std::future_status::ready;
    stop = true;
    swapper.join();
    ASSERT_TRUE (finished) << "a read blocked";
    EXPECT_EQ (reads.get(), 400);
}

TEST (HostileDumps, AnArchiveRewrittenWithItsOldSizeAndTimeIsReadAfresh)
{
    TempDir temp;
    const auto path = folderOf (temp) / "Same.zip";
    // Stored, so that both archives have the same size.
    writeRaw (path, makeZip ({{"old1.syx", bank ('A', 3), false}}).bytes);
    struct stat before
    {
    };
    ASSERT_EQ (stat (path.c_str(), &before), 0);
    EXPECT_EQ (countOf (scanAll ({path}), 'A'), 3);

    writeRaw (path, makeZip ({{"new1.syx", bank ('B', 3), false}}).bytes);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ (utimensat (AT_FDCWD, path.c_str(), times, 0), 0);
    struct stat after
    {
    };
    ASSERT_EQ (stat (path.c_str(), &after), 0);
    ASSERT_EQ (after.st_size, before.st_size);

    const auto entries = scanAll ({path});
    EXPECT_EQ (stems (entries), "BBB");
    EXPECT_EQ (readDump (DumpSource::archiveMember (DumpSource (path), "old1.syx")).error,
               "file not found: Same.zip/old1.syx");
    EXPECT_EQ (patchesWritten (entries, temp), 3);
}
#endif

TEST (HostileDumps, LongMemberNamesCostTheirBytes)
{
    TempDir temp;
    std::vector<ZipEntry> entries;
    for (int i = 0; i < 10; ++i)
        entries.push_back ({std::string (65531, (char)('a' + i)) + ".syx", bank ((char)('A' + i), 2)});
    const auto zip = writeRaw (folderOf (temp) / "Long.zip", makeZip (entries).bytes);
    const auto found = scanAll ({zip});
    EXPECT_EQ (found.size(), 20);
    EXPECT_EQ (patchesWritten (found, temp), 20);

    // The patches of a member share its one name: a copy each would cost the name's bytes per patch.
    std::map<std::string, const std::string*> names;
    for (const auto& entry : found)
    {
        const auto& name = entry.sourceFile.memberName();
        EXPECT_EQ (names.emplace (name, &name).first->second, &name);
    }
    EXPECT_EQ (names.size(), 10u);
}

TEST (HostileDumps, MillionsOfDamagedHeadersCostACountNotALineEach)
{
    const struct
    {
        const char* fileName;
        bool asMidiFile;
        int atLeast; // headers in 16 MiB: six bytes each in a .syx, eight as an SMF event
    } cases[] = {
        {"Damaged.syx", false, 2790000},
        {"Damaged.mid", true, 2090000},
    };
    // Row by row, so that a row stopped by a failed assertion leaves the next one to run.
    const auto check = [] (const auto& c)
    {
        SCOPED_TRACE (c.fileName);
        TempDir temp;
        int headers = 0;
        const auto path =
            writeRaw (folderOf (temp) / c.fileName, singleAmongCutHeaders (c.asMidiFile, headers));
        ASSERT_GT (headers, c.atLeast);

        int damaged = 0;
        const auto entries =
            scanSyxFiles (collectSyxFiles (std::vector<std::filesystem::path>{path}), nullptr, &damaged);
        EXPECT_EQ (entries.size(), 1);
        EXPECT_EQ (damaged, headers);

        const auto result = buildCollection (entries, "Out", temp.file ("Out.qvelCol"));
        ASSERT_TRUE (result.success) << result.message;
        EXPECT_EQ (result.message, "Wrote 1 patch(es) to Out.qvelCol");
        ASSERT_EQ (result.warnings.size(), 6);
        EXPECT_EQ (result.warnings[5],
                   DumpSource (path).givenName() + ": " + juce::String (headers - 5) +
                       " more damaged patch message(s) skipped without a warning of their own");
    };
    for (const auto& c : cases)
        check (c);
}
