/*
 * Writes plain dump files and zip archives with known contents into a temporary folder, reads them
 * back and compares the bytes, the names and the exact error texts. A source is either a file or
 * an archive together with a member name. One-off reads go through readDump; a DumpReader is kept
 * where a test lists members or makes several reads with one reader. The error texts are compared
 * in full in most tests, so rewording a refusal means changing the expectation here too. The last
 * test reads archives stored with the test data instead of building its own.
 */
#include "dumps/DumpReader.h"
#include "dumps/ZipMembers.h"
#include "engine/FileConversion.h"
#include "support/MidiFileWriter.h"
#include "support/TempDir.h"
#include "support/ZipFixture.h"

#include "support/TestData.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#if !JUCE_WINDOWS
#include <sys/stat.h>
#endif

using testsupport::Bytes;
using testsupport::TempDir;
using testsupport::writeZip;

namespace
{
juce::MemoryBlock block (const Bytes& bytes)
{
    // MemoryBlock copies the bytes, so the result stays valid after a temporary vector passed in
    // is gone.
    return juce::MemoryBlock (bytes.data(), bytes.size());
}

/** A SysEx message F0 ... F7 of `size` bytes. */
Bytes message (std::uint8_t seed, std::size_t size = 30)
{
    Bytes bytes{0xf0};
    // The mask keeps each data byte below 0x80, so none can be taken for a status byte such as F0
    // or F7. The seed shifts the run: seed 1 starts at 7 + 1 = 8, seed 2 at 15. The default size
    // of 30 gives F0, 28 data bytes and F7; a size below 2 still gives F0 F7.
    for (std::size_t i = 1; i + 1 < size; ++i)
        bytes.push_back (static_cast<std::uint8_t> ((seed * 7 + i) & 0x7f));
    bytes.push_back (0xf7);
    return bytes;
}

using testdata::member;

/** The members' names as texts. */
juce::StringArray texts (const std::vector<std::string>& names)
{
    juce::StringArray all;
    // The length is passed along because a member name is a run of raw bytes; the conversion suits
    // names that are valid UTF-8.
    for (const auto& name : names)
        all.add (juce::String::fromUTF8 (name.data(), (int)name.size()));
    return all;
}

// An int is enough for the sizes used here: 200 * mebibyte is 209715200. From 2048 on the product
// would overflow.
constexpr int mebibyte = 1024 * 1024;
} // namespace

// The whole path is compared without regard to case: "alpha.Mid" comes before "Sub/...", and
// "Sub/b.smf" before "Sub/Deep/..." because b sorts before d. Comparing raw bytes would put the
// capitals S and D first and give another order.
TEST (DumpSourceArchives, ListsDumpMembersAtAnyDepthOrderedIgnoringCase)
{
    SKIP_WITHOUT_ZIP_WRITER();
    TempDir temp;
    const auto a = temp.write ("a.syx", block (message (1)));
    const auto mid = temp.write (
        "b.mid", block (testsupport::midiFile (0, {testsupport::MidiTrack().sysex (message (2))})));
    // The inner archive holds a proper dump, yet the expected list has nothing from it: depth
    // means folders, not archives within archives. Likewise notes.txt has the bytes of a dump but
    // not the name of one, and "Sub/Folder.syx/" is a folder because of its closing slash.
    const auto inner = writeZip (temp.file ("inner.zip"), {"x.syx=" + a});
    const auto zip =
        writeZip (temp.file ("Bank.zip"),
                  {"zeta.syx=" + a, "Sub/Deep/BANK.SYX=" + a, "alpha.Mid=" + mid, "Sub/b.smf=" + mid,
                   "inner.zip=" + inner, "notes.txt=" + a, "Sub/Folder.syx/=zeros:0"});
    ASSERT_TRUE (zip.isNotEmpty());

    DumpReader reader;
    auto& archive = reader.archive (testdata::source (zip));
    ASSERT_EQ (archive.error(), "");
    EXPECT_EQ (texts (archive.dumpMemberNames()),
               juce::StringArray ({"alpha.Mid", "Sub/b.smf", "Sub/Deep/BANK.SYX", "zeta.syx"}));

    // fileName is the last part of the member's path, while sourceName puts the archive's file
    // name before the whole path. The temporary folder appears in neither.
    const auto deep = reader.read (member (zip, "Sub/Deep/BANK.SYX"));
    ASSERT_TRUE (deep.ok()) << deep.error;
    EXPECT_EQ (deep.bytes, block (message (1)));
    EXPECT_EQ (deep.fileName, "BANK.SYX");
    EXPECT_EQ (deep.sourceName, "Bank.zip/Sub/Deep/BANK.SYX");
    EXPECT_EQ (member (zip, "Sub/Deep/BANK.SYX").displayName(), deep.sourceName);
    EXPECT_EQ (testdata::source (a).displayName(), "a.syx");

    // A Standard MIDI File inside the archive gives its SysEx messages.
    const auto midi = readDump (testdata::source (member (zip, "alpha.Mid")));
    ASSERT_TRUE (midi.ok()) << midi.error;
    EXPECT_EQ (midi.bytes, block (message (2)));
    EXPECT_EQ (midi.fileName, "alpha.Mid");

    EXPECT_EQ (readDump (testdata::source (member (zip, "missing.syx"))).error,
               "file not found: Bank.zip/missing.syx");
    EXPECT_EQ (readDump (testdata::source (zip)).error,
               "Bank.zip is a zip archive: its members are read one by one");
}

TEST (DumpSourceArchives, RefusesDamagedAndHostileArchivesNamingArchiveAndMember)
{
    SKIP_WITHOUT_ZIP_WRITER();
    TempDir temp;
    // 2000 bytes is more than the sizes of 1000 and 10 recorded falsely below, so in both cases
    // the data runs on past its record.
    const auto dump = temp.write ("d.syx", block (message (3, 2000)));
    const auto good = writeZip (temp.file ("Good.zip"), {"d.syx=" + dump});
    juce::MemoryBlock goodBytes;
    ASSERT_TRUE (juce::File (good).loadFileAsData (goodBytes));
    // A zip archive without a comment ends in a 22-byte record that locates its directory. Cutting
    // 30 bytes removes all of that record and the last 8 bytes before it.
    const auto cut =
        temp.write ("Cut.zip", juce::MemoryBlock (goodBytes.getData(), goodBytes.getSize() - 30));
    const auto noise = temp.write ("Noise.zip", block (message (9, 500)));

    // Each case gives a label, the member to read and the whole error expected. In the encrypted
    // case only the flag is set: bit 0 of a member's flags marks encryption, so the refusal has to
    // come from the flag.
    const struct
    {
        const char* what;
        DumpSource path;
        juce::String error;
    } cases[] = {
        {"cut off", member (cut, "d.syx"), "Cut.zip is not a readable zip archive"},
        {"no archive at all", member (noise, "d.syx"), "Noise.zip is not a readable zip archive"},
        {"encrypted",
         member (writeZip (temp.file ("Locked.zip"), {"d.syx=" + dump, "--flags", "d.syx=1"}), "d.syx"),
         "Locked.zip/d.syx is encrypted: not read"},
        {"size recorded wrong",
         member (writeZip (temp.file ("Lies.zip"), {"d.syx=" + dump, "--declare", "d.syx=1000"}), "d.syx"),
         "Lies.zip/d.syx is damaged: its bytes do not match the archive's record of them"},
        {"CRC recorded wrong",
         member (writeZip (temp.file ("Crc.zip"), {"d.syx=" + dump, "--crc", "d.syx"}), "d.syx"),
         "Crc.zip/d.syx is damaged: its bytes do not match the archive's record of them"},
        {"stored, size recorded wrong",
         member (writeZip (temp.file ("Stored.zip"), {"--stored", "d.syx=" + dump, "--declare", "d.syx=10"}),
                 "d.syx"),
         "Stored.zip/d.syx is damaged: its bytes do not match the archive's record of them"},
        {"too many members",
         member (writeZip (temp.file ("Many.zip"), {"d.syx=" + dump, "--many", "10000"}), "d.syx"),
         "Many.zip holds more than 10000 members: not read"},
    };
    // The checks are EXPECT, so one failing case does not hide those after it; the label tells
    // which one failed.
    for (const auto& c : cases)
    {
        const auto result = readDump (testdata::source (c.path));
        EXPECT_EQ (result.error, c.error) << c.what;
        // A refused read hands out no partial data, even where some bytes were inflated before the
        // mismatch showed.
        EXPECT_TRUE (result.bytes.isEmpty()) << c.what;
        // tooLarge is kept apart from damage: it stays false here and is true for the oversized
        // member in the next test.
        EXPECT_FALSE (result.tooLarge) << c.what;
    }

    // The most members an archive may have are read.
    const auto full = writeZip (temp.file ("Full.zip"), {"d.syx=" + dump, "--many", "9999"});
    // d.syx and 9999 more make exactly 10000 members, which is accepted; the table's 10000 more
    // make 10001, one too many.
    EXPECT_TRUE (readDump (testdata::source (member (full, "d.syx"))).ok());
}

TEST (DumpSourceArchives, AZipBombIsJudgedByItsRecordAndNeverInflatedPastIt)
{
    SKIP_WITHOUT_ZIP_WRITER();
    TempDir temp;
    // 200 MiB of zeros deflate to about 200 KiB; one archive records 4000 bytes, one the truth.
    const auto zeros = "Dumps/Bomb.syx=zeros:" + juce::String (200 * mebibyte);
    const auto bomb = writeZip (temp.file ("Bomb.zip"), {zeros, "--declare", "Dumps/Bomb.syx=4000"});
    const auto honest = writeZip (temp.file ("Honest.zip"), {zeros});
    ASSERT_TRUE (bomb.isNotEmpty() && honest.isNotEmpty());
    // Makes sure that the fixture really is small on disk and large when inflated.
    EXPECT_LT (juce::File (bomb).getSize(), 2 * mebibyte);

    // Inflating stops one byte past the 4000 the record gives: far less work than the 200 MiB.
    const auto result = readDump (testdata::source (member (bomb, "Dumps/Bomb.syx")));
    EXPECT_EQ (result.error,
               "Bomb.zip/Dumps/Bomb.syx is damaged: its bytes do not match the archive's record of them");
    // The recorded 4000 bytes are well within the size limit, so this counts as a false record,
    // not as a member too large.
    EXPECT_FALSE (result.tooLarge);
    EXPECT_TRUE (result.bytes.isEmpty());

    // A member recorded larger than 16 MiB is refused without inflating it.
    const auto large = readDump (testdata::source (member (honest, "Dumps/Bomb.syx")));
    EXPECT_EQ (large.error, "Honest.zip/Dumps/Bomb.syx is larger than 16 MiB: not a patch dump");
    EXPECT_TRUE (large.tooLarge);

    // The conversion refuses them with the same words.
    EXPECT_EQ (convertSysexFile (testdata::source (member (bomb, "Dumps/Bomb.syx"))).error, result.error);
    EXPECT_EQ (convertSysexFile (testdata::source (member (honest, "Dumps/Bomb.syx"))).error, large.error);
}

// Each member has 15 MiB, below the 16 MiB limit for one member, so only the archive's total can
// refuse it: 4 * 15 = 60 fits in 64, 5 * 15 = 75 does not.
TEST (DumpSourceArchives, AnArchiveIsHeldToItsTotalByWhoeverReadsIt)
{
    SKIP_WITHOUT_ZIP_WRITER();
    TempDir temp;
    juce::StringArray arguments;
    for (const auto* name : {"a.syx", "b.syx", "c.syx", "d.syx", "e.syx"})
        arguments.add (juce::String (name) + "=zeros:" + juce::String (15 * mebibyte));
    const auto zip = writeZip (temp.file ("Big.zip"), arguments);
    ASSERT_TRUE (zip.isNotEmpty());

    // Four members give 60 MiB; the fifth would take the archive beyond 64 MiB, read first, read
    // by a reader of its own (as each conversion of the collection writer has), or read again.
    const juce::String beyond = "Big.zip/e.syx: its archive gives more than 64 MiB in all; not read";
    // Nothing has been read yet, so this refusal cannot come from a running count of bytes already
    // given out.
    EXPECT_EQ (readDump (testdata::source (member (zip, "e.syx"))).error, beyond);
    DumpReader reader;
    for (const auto* name : {"a.syx", "b.syx", "c.syx", "d.syx"})
        EXPECT_TRUE (reader.read (member (zip, name)).ok()) << name;
    EXPECT_EQ (reader.read (member (zip, "e.syx")).error, beyond);
    // Reading a.syx again still succeeds. If repeated reads were added up, 60 + 15 = 75 MiB would
    // refuse it.
    EXPECT_TRUE (readDump (testdata::source (member (zip, "a.syx"))).ok());
    EXPECT_EQ (readDump (testdata::source (member (zip, "e.syx"))).error, beyond);
}

#if !JUCE_WINDOWS
TEST (DumpSourceFiles, OpensOnlyRegularFilesAndFindsLatinOneNames)
{
    TempDir temp;
    const auto fifo = temp.file ("pipe.syx").getFullPathName();
    ASSERT_EQ (mkfifo (fifo.toRawUTF8(), 0600), 0);

    // Opening the FIFO would wait for a writer forever.
    auto pending = std::async (std::launch::async, [&fifo] { return readDump (testdata::source (fifo)); });
    ASSERT_EQ (pending.wait_for (std::chrono::minutes (1)), std::future_status::ready);
    EXPECT_EQ (pending.get().error, "could not read: " + fifo);
    // This device supplies zeros without end, so it has to be refused for what it is, not after
    // reading to its end.
    EXPECT_EQ (readDump (testdata::source ("/dev/zero")).error, "could not read: /dev/zero");

    // "B\xf6se.syx": a Latin-1 name, not valid UTF-8, is read through its Latin-1 reading.
    const auto raw =
        std::filesystem::path (temp.dir.getFullPathName().toStdString()) / std::string ("B\xf6se.syx");
    const auto bytes = message (4);
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before it is read.
    std::ofstream (raw, std::ios::binary)
        .write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize)bytes.size());
    // Here the letter is the character U+00F6, which is C3 B6 in UTF-8. No file has that name on
    // disk, so the reader must find the one spelled with the single byte F6.
    const auto shown = temp.dir.getFullPathName() + "/B" + juce::String::charToString (0xf6) + "se.syx";
    const auto read = readDump (testdata::source (shown));
    ASSERT_TRUE (read.ok()) << read.error;
    EXPECT_EQ (read.bytes, block (bytes));
    EXPECT_EQ (read.fileName, "B" + juce::String::charToString (0xf6) + "se.syx");
}
#endif

TEST (DumpSourceArchives, AnOpenArchiveIsSharedUntilItChanges)
{
    SKIP_WITHOUT_ZIP_WRITER();
    TempDir temp;
    juce::StringArray arguments;
    // Seeds 0 to 39 give 40 different messages, so a member mixed up with another between threads
    // would show in the comparison.
    for (int i = 0; i < 40; ++i)
        arguments.add ("m" + juce::String (i) + ".syx=" +
                       temp.write ("src/" + juce::String (i) + ".syx", block (message ((std::uint8_t)i))));
    const auto zip = writeZip (temp.file ("Shared.zip"), arguments);
    ASSERT_TRUE (zip.isNotEmpty());

    // Conversions of members run on several threads at once, each with a reader of its own.
    std::vector<std::future<bool>> readers;
    for (int t = 0; t < 4; ++t)
        readers.push_back (std::async (
            std::launch::async,
            [&zip]
            {
                bool allRead = true;
                // After the first mismatch the && skips the remaining reads, and the thread
                // reports false.
                for (int i = 0; i < 40; ++i)
                    allRead =
                        allRead &&
                        readDump (testdata::source (member (zip, "m" + juce::String (i) + ".syx"))).bytes ==
                            block (message ((std::uint8_t)i));
                return allRead;
            }));
    for (auto& reader : readers)
        EXPECT_TRUE (reader.get());

    // The same path with other contents is read afresh.
    const auto other = temp.write ("src/other.syx", block (message (99, 50)));
    // Writing to the same file must give back the same path, or the reads below would not test a
    // changed archive. The new m0.syx has 50 bytes instead of 30 and m1.syx is gone, so both
    // contents and member list must be fresh.
    ASSERT_EQ (writeZip (temp.file ("Shared.zip"), {"m0.syx=" + other}), zip);
    EXPECT_EQ (readDump (testdata::source (member (zip, "m0.syx"))).bytes, block (message (99, 50)));
    EXPECT_EQ (readDump (testdata::source (member (zip, "m1.syx"))).error,
               "file not found: Shared.zip/m1.syx");
}

TEST (DumpSourceArchives, TheFuzzFindingsAreReadOrRefusedNamingTheirArchive)
{
    // Archives with member names that are not UTF-8, once a heap overflow in the name check.
    const auto findings = juce::File (QUORVELL_TESTDATA_DIR).getChildFile ("fuzz-findings");
    const auto files = findings.findChildFiles (juce::File::findFiles, false, "zip_archive-*");
    // Without this check a missing or empty folder would let the loop below pass without testing
    // anything.
    ASSERT_GE (files.size(), 8);
    int membersRead = 0;
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        const auto archive = testdata::source (file);
        DumpReader reader;
        const auto& members = reader.archive (archive);
        for (const auto& name : members.dumpMemberNames())
        {
            const auto read = reader.read (DumpSource::archiveMember (archive, name));
            // Either outcome is accepted for a member, but a refusal must name the archive it came
            // from.
            EXPECT_TRUE (read.ok() || read.error.contains (file.getFileName())) << read.error;
            membersRead += read.ok() ? 1 : 0;
        }
        if (members.error().isNotEmpty())
        {
            EXPECT_TRUE (members.error().startsWith (file.getFileName() + " ")) << members.error();
        }
    }

    // The plain one holds a member named as a Standard MIDI File, without the UTF-8 flag: its name
    // is code page 437 (E0 is alpha), its control characters shown escaped.
    const auto plain =
        testdata::source (findings.getChildFile ("zip_archive-invalid-utf8-member-name-min.zip"));
    DumpReader reader;
    const auto names = reader.archive (plain).dumpMemberNames();
    // The listed name keeps its raw bytes 0F, E0 and 16; decoding and escaping are left to the
    // text passed for display below.
    ASSERT_EQ (names, std::vector<std::string> ({"smf/sma\x0f\xe0\x16springer.smf"}));
    const auto member =
        DumpSource::archiveMember (plain, names[0], reader.archive (plain).memberText (names[0]));
    // E0 has become alpha, CE B1 in UTF-8, and the control bytes show as the visible texts \x0F
    // and \x16.
    EXPECT_EQ (member.displayName(),
               juce::String::fromUTF8 ("zip_archive-invalid-utf8-member-name-min.zip/smf/"
                                       "sma\\x0F\xce\xb1\\x16springer.smf"));
    // Its bytes inflate and match their CRC-32; they are no Standard MIDI File, and the refusal
    // names the member so.
    EXPECT_EQ (reader.read (member).error, member.displayName() + " is not a Standard MIDI File");
    // No member of these archives reads successfully so far; adding a finding with a readable one
    // changes this count.
    EXPECT_EQ (membersRead, 0);
}
