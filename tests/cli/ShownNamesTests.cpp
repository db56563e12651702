/*
 * Runs the command line program on files, folders, zip members and patches whose names hold
 * control characters, and checks that they are shown escaped while a saved collection keeps them
 * as they are. `hostile` goes into the inputs and `shown` is the text expected back, so the two
 * must change together. Inputs lie in a temporary folder that is also the working directory, so
 * paths come back relative and whole lines can be compared. Later tests cover archives that are
 * refused and a path past the system's limit.
 */
#include "CliTestSupport.h"
#include "collection/CollectionReader.h"
#include "support/CollectionData.h"
#include "support/ZipBytes.h"

#include <gtest/gtest.h>

#if !JUCE_WINDOWS
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace sysex;
using testsupport::makeZip;

namespace
{
/** ESC ] 0 ; ... BEL sets a terminal's title, ESC [ 2 J clears it; a tab and a newline would add
    a column and a line.
*/
const juce::String hostile ("\x1b]0;owned\x07-\x1b[2J\tcol\nrow");
// ESC and BEL become \x and two capital hex digits, tab and newline become \t and \n, and the rest
// stays. A C++ \x escape takes in every hex digit that follows it, so in `hostile` the character
// after each one must not be a hex digit.
const juce::String shown ("\\x1B]0;owned\\x07-\\x1B[2J\\tcol\\nrow");

/** Succeeds when `text` holds no control character but the line feeds that end its lines and the
    `separators` between columns.
*/
::testing::AssertionResult plainLines (const juce::String& text, const char* separators = "")
{
    // Goes by code point, not by byte: the bytes c3 bc count as the one character fc, so the
    // second byte of a letter is not taken for a control character. Empty text passes.
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (const auto c = *p; c != '\n' && !juce::String (separators).containsChar (c) &&
                               (c < 0x20 || (c >= 0x7f && c <= 0x9f)))
            return ::testing::AssertionFailure() << "control character " << (int)c << " in:\n" << text;
    return ::testing::AssertionSuccess();
}

juce::File writeZipFile (const juce::File& file, const std::vector<testsupport::ZipEntry>& entries)
{
    const auto zip = makeZip (entries).bytes;
    file.replaceWithData (zip.data(), zip.size());
    return file;
}
} // namespace

TEST (ShownNames, ScanShowsEveryNameEscapedInItsOwnColumn)
{
    TempDir temp;
    // A member named with control characters.
    const auto zip = writeZipFile (
        temp.file ("Bank.zip"), {{hostile.toStdString() + ".syx", makeSingle (3, "MEMBER"), true, 0x0800}});
    juce::StringArray args{"scan", "Bank.zip"};
    juce::StringArray expected{
        "MEMBER\tXpander\tSingle\t3\tBank.zip/" + shown + ".syx",
    };
#if !JUCE_WINDOWS // where a file or folder name may hold control characters
    writeFile (temp.file (hostile + ".syx"), makeSingle (1, "FILE"));
    writeFile (temp.file (hostile).getChildFile ("In.syx"), makeSingle (2, "FOLDER"));
    args.addArray ({hostile + ".syx", hostile, hostile + " missing.syx"});
    expected.addArray (
        {"FILE\tXpander\tSingle\t1\t" + shown + ".syx",
         "FOLDER\tXpander\tSingle\t2\t" + shown + "/In.syx"});
#endif

    const auto result = cli::run (args, temp.dir);
    // The path that does not exist is reported, but the run still ends with 0.
    EXPECT_EQ (result.exitCode, 0) << result.err;
    EXPECT_TRUE (plainLines (result.out, "\t"));
    EXPECT_TRUE (plainLines (result.err));
    auto lines = cli::lines (result.out);
    // Both sides are sorted, so the order in which the paths are scanned does not matter.
    lines.sort (false);
    expected.sort (false);
    EXPECT_EQ (lines, expected);
    // Four tabs make five columns. A raw tab from `hostile` would make a sixth, and a raw newline
    // would break the line in two.
    for (const auto& line : lines)
        EXPECT_EQ (juce::StringArray::fromTokens (line, "\t", "").size(), 5) << line;
#if !JUCE_WINDOWS
    EXPECT_EQ (result.err, shown + " missing.syx: no such file or folder\n");
#endif
}

#if !JUCE_WINDOWS
TEST (ShownNames, WarningsLeftOutLinesAndInspectShowNamesEscapedWhileTheCollectionKeepsThem)
{
    TempDir temp;
    // One dump, three outcomes: a single that is kept, one refused for its device byte 03, and a
    // multi whose 58 values are all 0, which counts as erased.
    writeFile (temp.file (hostile + ".syx"),
               concat ({makeSingle (1, "KEPT"), makeSingle (2, "ODD", 0x03),
                        makeMessage (xpander, 0x01, 4, std::vector<int> (58, 0))}));

    const auto written = cli::run ({"collection", "Out.qvelCol", hostile + ".syx"}, temp.dir);
    ASSERT_EQ (written.exitCode, 0) << written.err;
    EXPECT_TRUE (plainLines (written.err));
    // The erased multi is labelled with the file name and _M04 for its program 4, so that label
    // needs escaping as well as the path.
    EXPECT_EQ (cli::lines (written.err),
               juce::StringArray ("warning: " + shown +
                                      ".syx: skipping erased/unprogrammed Xpander multi at program 4",
                                  "left out: ODD (" + shown +
                                      ".syx, program 2): device byte 03 is neither Xpander nor "
                                      "Matrix-12",
                                  "left out: " + shown + "_M04 (" + shown +
                                      ".syx, program 4): erased or unprogrammed "
                                      "Xpander multi patch"));

    // Named after the file, as it is; only what is shown is escaped.
    const auto read = readCollectionFile (temp.file ("Out.qvelCol"));
    ASSERT_TRUE (read.success) << read.error;
    EXPECT_EQ (read.tree.getProperty ("name").toString(), hostile);
    EXPECT_EQ (testsupport::patchNames (read.tree), juce::StringArray ("KEPT"));

    const auto inspected = cli::run ({"inspect", "Out.qvelCol"}, temp.dir);
    EXPECT_EQ (inspected.exitCode, 0) << inspected.err;
    EXPECT_TRUE (plainLines (inspected.out, "\t"));
    EXPECT_EQ (cli::lines (inspected.out),
               juce::StringArray ("Collection: " + shown, "Instrument: Quorvell", "Patches: 1", "1\tKEPT"));
}

TEST (ShownNames, XmlLogLinesShowNamesEscaped)
{
    TempDir temp;
    writeFile (temp.file (hostile + ".syx"),
               concat ({makeSingle (1, "K\tEPT"), makeSingle (2, "T\x1b]0;x\a")}));

    const auto result = cli::run ({"xml", hostile + ".syx", "out"}, temp.dir);
    ASSERT_EQ (result.exitCode, 0) << result.err;
    // No separator is allowed here, so a raw tab from a patch name or the file name fails too.
    EXPECT_TRUE (plainLines (result.out));
    EXPECT_TRUE (result.out.contains ("'K\\tEPT'")) << result.out;
    EXPECT_TRUE (result.out.contains ("'T\\x1B]0;x\\x07'")) << result.out;
    EXPECT_TRUE (result.out.contains ("from " + shown + ".syx")) << result.out;
}
#endif

TEST (ShownNames, ZipMemberNamesAreReadAsTheFormatSaysAndANulByteIsRefused)
{
    TempDir temp;
    // The lengths 9 and 10 are needed, as a literal would otherwise end at its NUL. The third name
    // ends in .txt but reads x.syx up to the NUL, so a reader that stopped there would take it for
    // a dump.
    const auto zip =
        writeZipFile (temp.file ("Bank.zip"), {{"M\x81ller.syx", makeSingle (1, "")},
                                               {std::string ("ev\0il.syx", 9), makeSingle (2, "EVIL")},
                                               {std::string ("x.syx\0.txt", 10), makeSingle (3, "CUT")}});

    const auto scanned = cli::run ({"scan", "Bank.zip"}, temp.dir);
    EXPECT_EQ (scanned.exitCode, 0) << scanned.err;
    // Code page 437: 81 is u with diaeresis, not the C1 control character of Latin-1.
    const auto mueller = juce::String::fromUTF8 ("M\xc3\xbcller");
    // The single has no name of its own, so it is labelled after its member. Neither EVIL nor CUT
    // may appear.
    EXPECT_EQ (scanned.out,
               mueller + "_01\tXpander\tSingle\t1\tBank.zip/" + mueller + ".syx\n");
    EXPECT_EQ (cli::lines (scanned.err),
               juce::StringArray ("Bank.zip/ev\\x00il.syx has a NUL byte in its name: not read",
                                  "Bank.zip/x.syx\\x00.txt has a NUL byte in its name: not read"));

    // A collection is named after its first member as read.
    writeZipFile (temp.file ("Names.zip"), {{"M\x81ller.syx", makeSingle (1, "")}});
    const auto written = cli::run ({"collection", "Out", "Names.zip"}, temp.dir);
    EXPECT_EQ (written.exitCode, 0) << written.err;
    EXPECT_EQ (readCollectionFile (temp.file ("Out.qvelCol")).tree.getProperty ("name").toString(), mueller);
}

TEST (ShownNames, AnArchiveThatIsNotReadSaysWhyAndASelfExtractorIsRead)
{
    TempDir temp;
    const auto plain =
        makeZip ({{"one.syx", makeSingle (1, "ONE")}, {"two.syx", makeSingle (2, "TWO"), false}});
    auto zip64 = plain;
    // A local header has its two sizes at offsets 18 and 22; ffffffff there says that the real
    // ones are in a zip64 extra field.
    zip64.put32 (zip64.local[0] + 18, 0xffffffff);
    zip64.put32 (zip64.local[0] + 22, 0xffffffff);
    auto mismatch = plain;
    // The method is at offset 8, and 8 means deflate. Only the local header is changed, so it no
    // longer agrees with the directory.
    mismatch.put16 (mismatch.local[1] + 8, 8);
    // A program before the archive, its offsets left as they were.
    std::vector<std::uint8_t> selfExtractor (4096 + plain.bytes.size(), 'M');
    // The archive now starts at byte 4096, so an offset of 0 recorded in it means byte 4096 of the
    // file. The reader has to work out that shift.
    std::copy (plain.bytes.begin(), plain.bytes.end(), selfExtractor.begin() + 4096);
    writeFile (temp.file ("Big.zip"), zip64.bytes);
    writeFile (temp.file ("Mismatch.zip"), mismatch.bytes);
    const auto setup = writeFile (temp.file ("Setup.zip"), selfExtractor);

    const auto result = cli::run ({"scan", "Big.zip", "Mismatch.zip", "Setup.zip"}, temp.dir);
    EXPECT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (
        cli::lines (result.err),
        juce::StringArray ("Big.zip is not a readable zip archive: zip64 archives are not read",
                           "Mismatch.zip is not a readable zip archive: damaged: two.syx: its local header "
                           "gives another method than the directory"));
    EXPECT_EQ (cli::lines (result.out),
               juce::StringArray ("ONE\tXpander\tSingle\t1\tSetup.zip/one.syx",
                                  "TWO\tXpander\tSingle\t2\tSetup.zip/two.syx"));
}

#if !JUCE_WINDOWS
TEST (ShownNames, APathLongerThanTheSystemTakesIsNamedSo)
{
    // A folder whose path passes the system's limit exists all the same, made one level at a
    // time below the one before; it is removed the same way.
    TempDir temp;
    const std::string level (200, 'd');
    // folders[0] is the temporary folder, and each later descriptor lies in the one before. They
    // stay open because a level is removed through its parent's descriptor.
    std::vector<int> folders{::open (temp.dir.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY)};
    std::string path;
    // Each level adds 201 characters, so the loop ends after 21 levels with 4221, past Linux's
    // PATH_MAX of 4096.
    while (path.size() < 4200)
    {
        ASSERT_EQ (::mkdirat (folders.back(), level.c_str(), 0700), 0);
        folders.push_back (::openat (folders.back(), level.c_str(), O_RDONLY | O_DIRECTORY));
        ASSERT_GE (folders.back(), 0);
        path += level + "/";
    }
    const auto dump = makeSingle (1, "DEEP");
    // The name is relative to the open folder, so the system is not given the long path here.
    const auto file = ::openat (folders.back(), "Deep.syx", O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ (::write (file, dump.data(), dump.size()), (ssize_t)dump.size());
    ::close (file);

    const auto result = cli::run ({"scan", juce::String (path + "Deep.syx")}, temp.dir);
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_EQ (result.err, juce::String (path) + "Deep.syx: name too long\nNo dump files found.\n");

    ::unlinkat (folders.back(), "Deep.syx", 0);
    // Deepest first, because a folder must be empty to be removed. The loop stops before 0: the
    // temporary folder itself is only closed.
    for (auto i = folders.size() - 1; i > 0; --i)
    {
        ::close (folders[i]);
        ::unlinkat (folders[i - 1], level.c_str(), AT_REMOVEDIR);
    }
    ::close (folders[0]);
}
#endif
