/*
 * Builds small zip archives in a temporary folder, reads them back through DumpReader and compares
 * names, contents and error texts with fixed expectations. makeZip gives the archive bytes
 * together with the offsets of its local and directory headers, so a test can patch a single field
 * before write() puts the bytes on disk. listed() asks the reader for the member names and turns
 * them into DumpSource values, which the tests then show or read. A member is looked up by its raw
 * name bytes, while its decoded text and its escaped display name are checked separately.
 */
#include "dumps/DumpReader.h"
#include "dumps/ZipMembers.h"
#include "support/TempDir.h"
#include "support/TestData.h"
#include "support/ZipBytes.h"
#include "support/ZipFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using testsupport::makeZip;
using testsupport::TempDir;
using testsupport::ZipEntry;
using Bytes = std::vector<std::uint8_t>;

namespace
{
// Bit 11 of a zip entry's general purpose flags, which declares the name to be UTF-8.
constexpr std::uint16_t utf8Flag = 0x0800;

const Bytes someBytes{0xf0, 0x10, 0x02, 0x01, 0x00, 0x05, 0xf7};

juce::String write (const TempDir& temp, const juce::String& name, const Bytes& bytes)
{
    return temp.write (name, juce::MemoryBlock (bytes.data(), bytes.size()));
}

/** The members of the archive at `path` as the scanner lists them. */
std::vector<DumpSource> listed (DumpReader& reader, const juce::String& path)
{
    // The same archive source goes into the lookup and into each member's source. The raw name and
    // its decoded text are passed on separately, because the raw bytes cannot be recovered from
    // the text.
    const auto archive = testdata::source (path);
    std::vector<DumpSource> sources;
    const auto& members = reader.archive (archive);
    for (const auto& name : members.dumpMemberNames())
        sources.push_back (DumpSource::archiveMember (archive, name, members.memberText (name)));
    return sources;
}
} // namespace

TEST (ZipMemberNames, AreReadAsTheirFlagSaysAndShownEscaped)
{
    // Without the UTF-8 flag a name is code page 437 (as an archiver on Windows writes it); with
    // the flag it is UTF-8, and bytes that are not read as Latin-1.
    const struct
    {
        // The name bytes as stored. They have to differ between the cases, since the lookup below
        // finds a source by them; this is why the flagged "Caf" name carries an extra " 2". Byte
        // 81 shows the three readings: without the flag it is U+00FC, with the flag it is no valid
        // UTF-8, so it becomes the Latin-1 control U+0081 and is shown as \x81.
        std::string raw;
        std::uint16_t flags;
        const char* text;  ///< UTF-8
        const char* shown; ///< UTF-8
    } cases[] = {
        {"M\x81ller.syx", 0, "M\xc3\xbcller.syx", "M\xc3\xbcller.syx"},
        {"\x9b[2J.syx", 0, "\xc2\xa2[2J.syx", "\xc2\xa2[2J.syx"},
        {"Caf\xc3\xa9.syx", 0, "Caf\xe2\x94\x9c\xe2\x8c\x90.syx", "Caf\xe2\x94\x9c\xe2\x8c\x90.syx"},
        {"Caf\xc3\xa9 2.syx", utf8Flag, "Caf\xc3\xa9 2.syx", "Caf\xc3\xa9 2.syx"},
        {"N\x81ller.syx", utf8Flag, "N\xc2\x81ller.syx", "N\\x81ller.syx"},
        {"tab\there\x1b]0;title\a.syx", 0, "tab\there\x1b]0;title\a.syx", "tab\\there\\x1B]0;title\\x07.syx"},
    };
    std::vector<ZipEntry> entries;
    for (const auto& c : cases)
        entries.push_back ({c.raw, someBytes, true, c.flags});
    TempDir temp;
    const auto path = write (temp, "Bank.zip", makeZip (entries).bytes);

    DumpReader reader;
    // This reference is used again after listed() has asked the same reader for the same archive,
    // so the test relies on the reader keeping an archive it has opened.
    const auto& members = reader.archive (testdata::source (path));
    ASSERT_EQ (members.error(), "");
    const auto sources = listed (reader, path);
    ASSERT_EQ (sources.size(), std::size (cases));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (members.memberText (c.raw), juce::String::fromUTF8 (c.text));
        const auto source = std::find_if (sources.begin(), sources.end(),
                                          [&c] (const DumpSource& s) { return s.memberName() == c.raw; });
        ASSERT_NE (source, sources.end());
        EXPECT_EQ (source->memberText(), juce::String::fromUTF8 (c.text));
        EXPECT_EQ (source->displayName(), "Bank.zip/" + juce::String::fromUTF8 (c.shown));
        EXPECT_TRUE (reader.read (*source).ok());
    }
}

TEST (ZipMemberNames, ANameWithANulByteIsRefusedNamingTheWholeMember)
{
    TempDir temp;
    // The lengths are given because a std::string made from the bare literal would end at the NUL.
    // The second name looks like a dump only up to its NUL and ends in .txt as a whole, yet it is
    // listed and then refused. The expected order is by name, not the order in the archive.
    const auto path = write (temp, "Bank.zip",
                             makeZip ({{std::string ("ev\0il.syx", 9), someBytes},
                                       {std::string ("x.syx\0.txt", 10), someBytes},
                                       {"good.syx", someBytes}})
                                 .bytes);
    DumpReader reader;
    juce::StringArray errors;
    for (const auto& source : listed (reader, path))
        errors.add (source.displayName() + " -> " + reader.read (source).error);
    EXPECT_EQ (errors,
               juce::StringArray ({
                   "Bank.zip/ev\\x00il.syx -> Bank.zip/ev\\x00il.syx has a NUL byte in its name: not read",
                   "Bank.zip/good.syx -> ",
                   "Bank.zip/x.syx\\x00.txt -> Bank.zip/x.syx\\x00.txt has a NUL byte in its name: not read",
               }));
}

TEST (ZipMemberNames, ArchivesThatAreNotReadSayWhy)
{
    TempDir temp;
    const auto dump = write (temp, "d.syx", someBytes);
    // The false stores two.syx uncompressed, so the method patched in below contradicts the
    // directory. Header index 1 is this second member.
    const auto plain = makeZip ({{"one.syx", someBytes}, {"two.syx", someBytes, false}});
    auto mismatch = plain;
    mismatch.put16 (mismatch.local[1] + 8, 8); // the local header says deflated, the directory stored
    auto controlled = makeZip ({{"tw\x1bo.syx", someBytes}});
    // Offset 14 of a local header is the CRC-32; the directory keeps the real one.
    controlled.put32 (controlled.local[0] + 14, 1);
    auto zip64 = plain;
    // Offset 20 of a directory entry is the compressed size, and all ones there means that the
    // real size is in a zip64 field.
    zip64.put32 (zip64.central[0] + 20, 0xffffffff);

    const struct
    {
        const char* what;
        juce::String archive;
        juce::String error;
    } cases[] = {
        {"local header and directory disagree", write (temp, "Mismatch.zip", mismatch.bytes),
         "Mismatch.zip is not a readable zip archive: damaged: two.syx: its local header gives another "
         "method than the directory"},
        {"zip64 marks in the directory", write (temp, "Big.zip", zip64.bytes),
         "Big.zip is not a readable zip archive: zip64 archives are not read"},
#if !JUCE_WINDOWS // where a file name may hold control characters, and Python writes fixtures
        {"the archive and the member at fault are shown escaped",
         write (temp, "Ctl\x1b.zip", controlled.bytes),
         "Ctl\\x1B.zip is not a readable zip archive: damaged: tw\\x1Bo.syx: its local header gives another "
         "CRC-32 than the directory"},
        {"zip64 local headers, as Python's zipfile writes them",
         testsupport::writeZip (temp.file ("Z64.zip"), {"--zip64", "d.syx=" + dump}),
         "Z64.zip is not a readable zip archive: zip64 archives are not read"},
#endif
        {"no zip archive at all", write (temp, "Noise.zip", someBytes),
         "Noise.zip is not a readable zip archive"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (c.archive.isNotEmpty());
        // The member asked for is one.syx even where the fault is in two.syx or the archive has no
        // such member: the error of the archive as a whole comes first.
        EXPECT_EQ (readDump (testdata::member (c.archive, "one.syx")).error, c.error);
    }

    // A self-extractor: a program before the archive, the offsets left as they were.
    Bytes selfExtractor (3000 + plain.bytes.size(), 'M');
    // Each offset recorded in the archive is now 3000 too small, so the reader has to work out the
    // shift. Reading the second member checks a local header that does not lie at the archive's
    // start.
    std::copy (plain.bytes.begin(), plain.bytes.end(), selfExtractor.begin() + 3000);
    const auto read = readDump (testdata::member (write (temp, "Setup.zip", selfExtractor), "two.syx"));
    EXPECT_EQ (read.error, "");
    EXPECT_EQ (read.bytes, juce::MemoryBlock (someBytes.data(), someBytes.size()));
}
