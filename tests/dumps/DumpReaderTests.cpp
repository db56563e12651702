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
    return juce::MemoryBlock (bytes.data(), bytes.size());
}

/** A SysEx message F0 ... F7 of `size` bytes. */
Bytes message (std::uint8_t seed, std::size_t size = 30)
{
    Bytes bytes{0xf0};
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
    for (const auto& name : names)
        all.add (juce::String::fromUTF8 (name.data(), (int)name.size()));
    return all;
}

constexpr int mebibyte = 1024 * 1024;
} // namespace

TEST (DumpSourceArchives, ListsDumpMembersAtAnyDepthOrderedIgnoringCase)
{
    SKIP_WITHOUT_ZIP_WRITER();
    TempDir temp;
    const auto a = temp.write ("a.syx", block (message (1)));
    const auto mid = temp.write (
        "b.mid", block (testsupport::midiFile (0, {testsupport::MidiTrack().sysex (message (2))})));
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
    const auto dump = temp.write ("d.syx", block (message (3, 2000)));
    const auto good = writeZip (temp.file ("Good.zip"), {"d.syx=" + dump});
    juce::MemoryBlock goodBytes;
    ASSERT_TRUE (juce::File (good).loadFileAsData (goodBytes));
    const auto cut =
        temp.write ("Cut.zip", juce::MemoryBlock (goodBytes.getData(), goodBytes.getSize() - 30));
    const auto noise = temp.write ("Noise.zip", block (message (9, 500)));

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
    for (const auto& c : cases)
    {
        const auto result = readDump (testdata::source (c.path));
        EXPECT_EQ (result.error, c.error) << c.what;
        EXPECT_TRUE (result.bytes.isEmpty()) << c.what;
        EXPECT_FALSE (result.tooLarge) << c.what;
    }

    // The most members an archive may have are read.
    const auto full = writeZip (temp.file ("Full.zip"), {"d.syx=" + dump, "--many", "9999"});
    EXPECT_TRUE (readDump (testdata::source (member (full, "d.syx"))).ok());
}

TEST (DumpSourceArchives, AZipBombIsJudgedByTheBytesItInflatesTo)
{
    SKIP_WITHOUT_ZIP_WRITER();
    TempDir temp;
    // 200 MiB of zeros deflate to about 200 KiB; the archive records 4000 bytes.
    const auto bomb =
        writeZip (temp.file ("Bomb.zip"), {"Dumps/Bomb.syx=zeros:" + juce::String (200 * mebibyte),
                                           "--declare", "Dumps/Bomb.syx=4000"});
    ASSERT_TRUE (bomb.isNotEmpty());
    EXPECT_LT (juce::File (bomb).getSize(), 2 * mebibyte);

    const auto started = std::chrono::steady_clock::now();
    const auto result = readDump (testdata::source (member (bomb, "Dumps/Bomb.syx")));
    EXPECT_EQ (result.error, "Bomb.zip/Dumps/Bomb.syx is larger than 16 MiB: not a patch dump");
    EXPECT_TRUE (result.tooLarge);
    EXPECT_TRUE (result.bytes.isEmpty());
    // Inflating stops one byte past the limit: far less work than the 200 MiB.
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (20));

    // The conversion refuses it with the same words.
    EXPECT_EQ (convertSysexFile (testdata::source (member (bomb, "Dumps/Bomb.syx"))).error, result.error);
}

TEST (DumpSourceArchives, OneReaderHoldsAnArchiveToItsTotal)
{
    SKIP_WITHOUT_ZIP_WRITER();
    TempDir temp;
    juce::StringArray arguments;
    for (const auto* name : {"a.syx", "b.syx", "c.syx", "d.syx", "e.syx"})
        arguments.add (juce::String (name) + "=zeros:" + juce::String (15 * mebibyte));
    const auto zip = writeZip (temp.file ("Big.zip"), arguments);
    ASSERT_TRUE (zip.isNotEmpty());

    // Four members give 60 MiB; the fifth would take the archive beyond 64 MiB.
    DumpReader reader;
    for (const auto* name : {"a.syx", "b.syx", "c.syx", "d.syx"})
        EXPECT_TRUE (reader.read (member (zip, name)).ok()) << name;
    EXPECT_EQ (reader.read (member (zip, "e.syx")).error,
               "Big.zip/e.syx: its archive gives more than 64 MiB in all; not read");

    // Each reading on its own stays within the total.
    EXPECT_TRUE (readDump (testdata::source (member (zip, "e.syx"))).ok());
}

#if !JUCE_WINDOWS
TEST (DumpSourceFiles, OpensOnlyRegularFilesAndFindsLatinOneNames)
{
    TempDir temp;
    const auto fifo = temp.file ("pipe.syx").getFullPathName();
    ASSERT_EQ (mkfifo (fifo.toRawUTF8(), 0600), 0);

    // Opening the FIFO would wait for a writer forever.
    auto pending = std::async (std::launch::async, [&fifo] { return readDump (testdata::source (fifo)); });
    ASSERT_EQ (pending.wait_for (std::chrono::seconds (10)), std::future_status::ready);
    EXPECT_EQ (pending.get().error, "could not read: " + fifo);
    EXPECT_EQ (readDump (testdata::source ("/dev/zero")).error, "could not read: /dev/zero");

    // "B\xf6se.syx": a Latin-1 name, not valid UTF-8, is read through its Latin-1 reading.
    const auto raw =
        std::filesystem::path (temp.dir.getFullPathName().toStdString()) / std::string ("B\xf6se.syx");
    const auto bytes = message (4);
    std::ofstream (raw, std::ios::binary)
        .write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize)bytes.size());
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
    ASSERT_EQ (writeZip (temp.file ("Shared.zip"), {"m0.syx=" + other}), zip);
    EXPECT_EQ (readDump (testdata::source (member (zip, "m0.syx"))).bytes, block (message (99, 50)));
    EXPECT_EQ (readDump (testdata::source (member (zip, "m1.syx"))).error,
               "file not found: Shared.zip/m1.syx");
}
