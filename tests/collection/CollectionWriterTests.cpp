/*
 * Drives the collection writer from SysEx bytes to finished file: a helper builds a dump in a
 * temporary directory, the scanner turns it into patch entries, the writer converts and stores
 * them, and the result is inflated with zlib and parsed back into a tree. Entries are plain
 * values, so tests copy and alter them to steer how they pair with converted patches. Failure
 * tests compare exact messages and list the directory afterwards, which also exposes temporary
 * files left behind. Later tests check which entries were left out, by their index in the list
 * handed in and by the reason given. One group uses real hardware dumps with known patch counts;
 * the rest make their own data.
 */
#include "SysexBuilders.h"
#include "collection/CollectionReader.h"
#include "collection/CollectionStreamWriter.h"
#include "collection/CollectionWriter.h"
#include "collection/CollectionWriterParts.h"
#include "collection/PatchScanner.h"
#include "dumps/PathNames.h"
#include "support/CollectionData.h"
#include "support/FillingStream.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace sysex;

namespace juce
{
// Readable failure output for lists of names.
inline void PrintTo (const StringArray& strings, std::ostream* out)
{
    *out << "{ \"" << strings.joinIntoString ("\", \"") << "\" }";
}
} // namespace juce

namespace
{
/** An Xpander multi with voices 1 to 3 playing programs 1 to 3 at volume 40 (data bytes 6-8 and
    44-46): a multi of zeros counts as erased and is not converted.
*/
Bytes makeXpanderMulti (juce::uint8 program, const char* name)
{
    // The message carries 58 values with the name starting at value 50, so a name has eight values
    // at most. Encoded, this makes the 123 bytes that the length tests below start from.
    auto values = valuesWithName (58, 50, codes (name));
    for (int voice = 0; voice < 3; ++voice)
    {
        values[(size_t)(6 + voice)] = 40;
        // Voices 0, 1 and 2 get programs 1, 2 and 3, the numbers sampleDump gives its singles, so
        // there the multi finds its voices in the same file.
        values[(size_t)(44 + voice)] = voice + 1;
    }
    return makeMessage (xpander, 0x01, program, values);
}

/** A dump of three Xpander singles (programs 1 to 3) and one Xpander multi (program 5). */
Bytes sampleDump()
{
    // Tests index the scanned list by this order: 0 is BRASS, 1 is PAD 1, 2 is BELL and 3 is the
    // multi SPLIT.
    return concat ({makeSingle (1, "BRASS"), makeSingle (2, "PAD 1"), makeSingle (3, "BELL"),
                    makeXpanderMulti (5, "SPLIT")});
}

juce::Array<PatchEntry> scanFile (const juce::File& file)
{
    return scanSyxFile (testdata::source (file));
}

/** Inflates with zlib itself, independently of the project's reader. */
juce::MemoryBlock inflateWithZlib (const juce::MemoryBlock& compressed)
{
    auto data = testsupport::inflate (compressed);
    // A fatal ASSERT needs a function returning void, so the helpers that return a value use
    // EXPECT: the test is marked as failed but carries on with empty data.
    EXPECT_FALSE (data.isEmpty()) << "not exactly one whole zlib stream";
    return data;
}

/** Reads a written collection back through zlib and ValueTree::readFromStream. */
juce::ValueTree readBack (const juce::File& file)
{
    juce::MemoryBlock compressed;
    EXPECT_TRUE (file.loadFileAsData (compressed)) << file.getFullPathName();
    const auto data = inflateWithZlib (compressed);
    // An empty result means the check found no problem. It runs on the raw bytes before they are
    // parsed, so malformed data is reported here and not just as an odd tree later.
    EXPECT_TRUE (checkValueTreeData (data.getData(), data.getSize()).isEmpty());
    // With false the stream reads from data without copying it, so data has to stay alive until
    // the tree has been read.
    juce::MemoryInputStream in (data, false);
    return juce::ValueTree::readFromStream (in);
}

using testsupport::patchNames;

/** Every file of a directory, hidden ones included. */
juce::StringArray filesIn (const juce::File& dir)
{
    juce::StringArray names;
    // The flags leave out ignoreHiddenFiles, so a temporary file whose name starts with a dot
    // shows up in the listing and breaks the comparison.
    for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName());
    // Directory order depends on the file system, so the names are sorted. Ignoring case puts
    // "blocker" before "Taken.qvelCol"; a case-sensitive sort would turn them round and the
    // expected lists would not match.
    names.sort (true);
    return names;
}

using collectionwriter::writeCollectionTreeThrough;
using testsupport::fillsAfter;

// Repeated calls give equal trees because the generator starts from a constant seed. The tests
// depend on that: they write one copy, compare the file with another, and reuse a size measured
// from a third.
juce::ValueTree smallCollection()
{
    juce::ValueTree root ("VELKOR_COLLECTION");
    root.setProperty ("name", "New", nullptr);
    root.setProperty ("instrument", "Quorvell", nullptr);
    // Random text compresses badly, so the file runs well past the 32 KiB file buffer.
    juce::Random random (42);
    // 200 patches of 400 numbers with up to eight hex digits give roughly 640,000 characters. A
    // hex digit holds four bits, so deflate can do little better than halve that.
    for (int i = 0; i < 200; ++i)
    {
        juce::ValueTree patch ("patch");
        juce::String text;
        for (int k = 0; k < 400; ++k)
            text << juce::String::toHexString (random.nextInt());
        patch.setProperty ("noise", text, nullptr);
        root.appendChild (patch, nullptr);
    }
    return root;
}
} // namespace

TEST (CollectionWriterFailures, ReportsEveryFailureWithItsTextAndWritesNothing)
{
    TempDir temp;
    const auto dump = writeFile (temp.file ("dumps/Bank.syx"), sampleDump());
    const auto entries = scanFile (dump);
    // The entries are indexed from here on, so a wrong count has to stop the test.
    ASSERT_EQ (entries.size(), 4);

    // A single with device byte 03: the scanner lists it, the engine ignores it.
    const auto foreign = writeFile (temp.file ("dumps/Foreign.syx"),
                                    concat ({makeSingle (1, "ODD", 0x03), makeSingle (2, "EVEN")}));
    auto missing = entries[0];
    missing.sourceFile = testdata::source (temp.file ("dumps/Gone.syx"));
    auto wrongKind = entries[0];
    // The bytes stay those of a single, so this entry can fail to pair on its kind alone.
    wrongKind.kind = PatchKind::multi;

    // A regular file where a directory is needed: the last case asks for a path below it, and
    // creating the parent directory cannot succeed.
    writeFile (temp.file ("out/blocker"), {1});
    // The case asks for "out/Taken", which becomes "out/Taken.qvelCol" once the extension is
    // appended and then meets this directory.
    temp.file ("out/Taken.qvelCol").createDirectory();

    // Two rows need a closer look. "missing source" puts the lost file between two good entries,
    // so one unreadable source must fail the whole collection instead of shrinking it. "nothing
    // matched" picks the ODD single from a file that also holds the convertible EVEN, so the
    // conversion itself succeeds and just the pairing comes out empty.
    const struct
    {
        const char* label;
        juce::Array<PatchEntry> entries;
        juce::String name;
        juce::File output;
        juce::String message;
    } cases[] = {
        {"no entries", {}, "Pads", temp.file ("out/a"), "No patches to convert."},
        {"blank name", entries, " \t\n", temp.file ("out/b"), "Collection name is empty."},
        {"missing source",
         {entries[0], missing, entries[1]},
         "Pads",
         temp.file ("out/c"),
         "Failed converting Gone.syx\nfile not found: " + missing.sourceFile.givenName()},
        {"nothing matched",
         {scanFile (foreign)[0]},
         "Pads",
         temp.file ("out/d"),
         "No patches could be matched after conversion."},
        {"kind differs",
         {wrongKind},
         "Pads",
         temp.file ("out/e"),
         "No patches could be matched after conversion."},
        {"directory in the way", entries, "Pads", temp.file ("out/Taken"),
         "Failed to write " + temp.file ("out/Taken.qvelCol").getFullPathName() + ": Is a directory"},
        {"parent is a file", entries, "Pads", temp.file ("out/blocker/f.qvelCol"),
         "Failed to write " + temp.file ("out/blocker/f.qvelCol").getFullPathName() + ": Not a directory"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto result = buildCollection (c.entries, c.name, c.output);
        EXPECT_FALSE (result.success);
        EXPECT_EQ (result.message, c.message);
        // The path stays empty on failure, so a caller cannot take it for a written file.
        EXPECT_TRUE (result.outputPath.isEmpty());
    }
    // Just the two obstacles made above may be present. A partial collection, a temporary file or
    // an output of the first five cases would appear as an additional name.
    EXPECT_EQ (filesIn (temp.file ("out")), juce::StringArray ({"blocker", "Taken.qvelCol"}));
    EXPECT_TRUE (temp.file ("out/Taken.qvelCol").isDirectory());
}

#if JUCE_LINUX
TEST (CollectionWriterFailures, ReportsADirectoryWhereNothingCanBeCreated)
{
    // Not even root may create files in /proc.
    TempDir temp;
    const auto entries = scanFile (writeFile (temp.file ("Bank.syx"), sampleDump()));
    // The path has no extension, so the message and the check below name it with .qvelCol
    // appended.
    const auto result = buildCollection (entries, "Pads", juce::File ("/proc/quorvell-test"));
    EXPECT_FALSE (result.success);
    EXPECT_EQ (result.message, "Failed to write /proc/quorvell-test.qvelCol: No such file or directory");
    EXPECT_FALSE (juce::File ("/proc/quorvell-test.qvelCol").exists());
}

TEST (CollectionWriterFailures, RefusesADeviceAndLeavesItInPlace)
{
    // Replacing /dev/full by renaming a finished file over it would put a regular file there.
    for (const auto* device : {"/dev/full", "/dev/null"})
    {
        SCOPED_TRACE (device);
        // A restricted environment may lack one of the devices, and then the other one is still
        // tested.
        if (!juce::File (device).exists())
            continue;
        EXPECT_FALSE (writeCollectionTree (smallCollection(), juce::File (device)));
        // This tells a device from a file put in its place, which a plain existence test could not
        // do.
        EXPECT_FALSE (std::filesystem::is_regular_file (device));
    }
    // The search includes hidden files and looks for temporary files named after the device and
    // placed beside it, which would mean that a replacement had been started.
    EXPECT_TRUE (juce::File ("/dev").findChildFiles (juce::File::findFiles, false, ".full_temp*").isEmpty());
    EXPECT_TRUE (juce::File ("/dev").findChildFiles (juce::File::findFiles, false, ".null_temp*").isEmpty());
}
#endif

TEST (CollectionWriterFailures, AWriteThatFailsPartWayKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    TempDir temp;
    const auto target = temp.file ("Mine.qvelCol");
    const juce::String oldContent ("the collection the user already had");
    ASSERT_TRUE (target.replaceWithText (oldContent));

    // Refused at the start, inside the zlib header, inside the data, and just before the trailer.
    juce::MemoryOutputStream whole;
    // The same tree is first written to memory to learn its exact compressed size, from which the
    // last capacity in the loop and the successful write at the end are derived.
    ASSERT_TRUE (writeCollectionStream (smallCollection(), whole));
    const auto size = whole.getDataSize();
    // Being larger than 98,304 bytes guarantees that the capacity of 40,000 lies inside the
    // compressed data.
    ASSERT_GT (size, (size_t)3 * 32768);

    // A capacity of 1 cuts the two-byte zlib header in half. 40,000 is beyond one 32,768-byte
    // buffer, so part of the output has already gone through when the stream refuses. size - 1 has
    // room for everything but the final byte, so the error can surface as late as the end of the
    // write.
    for (const size_t capacity : {(size_t)0, (size_t)1, (size_t)40000, size - 1})
    {
        SCOPED_TRACE ((juce::int64)capacity);
        EXPECT_FALSE (writeCollectionTreeThrough (smallCollection(), target, fillsAfter (capacity)));
        // Writing straight into the target would have truncated or overwritten this text before
        // the failure was known.
        EXPECT_EQ (target.loadFileAsString(), oldContent);
        EXPECT_EQ (filesIn (temp.dir), juce::StringArray ({"Mine.qvelCol"}));

        // A new file that fails is not created at all.
        const auto fresh = temp.file ("Fresh.qvelCol");
        // Creating a file is tested apart from replacing one, since here there is no old content
        // to keep and the name must stay unused.
        EXPECT_FALSE (writeCollectionTreeThrough (smallCollection(), fresh, fillsAfter (capacity)));
        EXPECT_FALSE (fresh.exists());
        EXPECT_EQ (filesIn (temp.dir), juce::StringArray ({"Mine.qvelCol"}));
    }

    // With room for every byte the same write succeeds and replaces the old file.
    EXPECT_TRUE (writeCollectionTreeThrough (smallCollection(), target, fillsAfter (size)));
    // isEquivalentTo compares types, properties and children. The == operator of ValueTree asks
    // whether both refer to the same node, which is false for a tree read from a file.
    EXPECT_TRUE (readBack (target).isEquivalentTo (smallCollection()));
    EXPECT_EQ (filesIn (temp.dir), juce::StringArray ({"Mine.qvelCol"}));
}

TEST (CollectionWriterFailures, LeavesAFileWithoutWriteAccessAsItIs)
{
    TempDir temp;
    const auto target = temp.file ("Locked.qvelCol");
    ASSERT_TRUE (target.replaceWithText ("locked"));
    ASSERT_TRUE (target.setReadOnly (true));
    // A privileged user such as root can write in spite of the read-only flag, and then there is
    // no refusal to test.
    if (target.hasWriteAccess())
        GTEST_SKIP() << "running with the rights to write any file";

    EXPECT_FALSE (writeCollectionTree (smallCollection(), target));
    EXPECT_EQ (target.loadFileAsString(), "locked");
    // The name on its own is not enough: a temporary file made before the refusal would be listed
    // here too.
    EXPECT_EQ (filesIn (temp.dir), juce::StringArray ("Locked.qvelCol"));
    // Windows does not delete read-only files, so the flag is cleared again before the temporary
    // directory goes out of use.
    target.setReadOnly (false);
}

TEST (CollectionWriterOutput, ReplacesAnExistingFileAndWritesThroughALink)
{
    TempDir temp;
    const auto target = temp.file ("Mine.qvelCol");
    // The old content is 400,000 bytes. If the new stream were written over its start without
    // truncating, the remaining tail would make readBack fail, as that accepts exactly one whole
    // zlib stream.
    ASSERT_TRUE (target.replaceWithText (juce::String::repeatedString ("old ", 100000)));
    ASSERT_TRUE (writeCollectionTree (smallCollection(), target));
    EXPECT_TRUE (readBack (target).isEquivalentTo (smallCollection()));

    const auto link = temp.file ("Link.qvelCol");
    // The link is created at the path given as argument and points to target; true lets it replace
    // something already there.
    if (!target.createSymbolicLink (link, true))
        GTEST_SKIP() << "this system lets nobody here make symbolic links (Windows without the right, Wine)";
    juce::ValueTree other ("VELKOR_COLLECTION");
    other.setProperty ("name", "Other", nullptr);
    ASSERT_TRUE (writeCollectionTree (other, link));
    // Renaming a finished file over the link would turn it into a regular file and leave the
    // target with the first collection. The next check confirms that the new content reached the
    // target.
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (readBack (target).isEquivalentTo (other));
    EXPECT_EQ (filesIn (temp.dir), juce::StringArray ({"Link.qvelCol", "Mine.qvelCol"}));
}

TEST (CollectionWriterOutput, WritesOneZlibStreamOfTheBinaryTree)
{
    TempDir temp;
    const auto entries = scanFile (writeFile (temp.file ("Bank.syx"), sampleDump()));
    const auto result = buildCollection (entries, "My Pads", temp.file ("My Pads"));
    ASSERT_TRUE (result.success) << result.message;

    juce::MemoryBlock compressed;
    ASSERT_TRUE (juce::File (result.outputPath).loadFileAsData (compressed));
    const auto* bytes = static_cast<const juce::uint8*> (compressed.getData());
    // Two header bytes and four trailer bytes are the least a zlib stream has around its data; the
    // check also keeps the reads at both ends of the block in range.
    ASSERT_GT (compressed.getSize(), 6u);
    // 0x78 announces deflate with a 32 KiB window, and 0x9c marks the default compression level.
    EXPECT_EQ (bytes[0], 0x78);
    EXPECT_EQ (bytes[1], 0x9c);

    const auto data = inflateWithZlib (compressed);
    const auto* end = bytes + compressed.getSize();
    // zlib stores the Adler-32 checksum of the uncompressed data in the last four bytes, high byte
    // first, so it is put together by hand regardless of the machine's byte order.
    const auto trailer = ((juce::uint32)end[-4] << 24) | ((juce::uint32)end[-3] << 16) |
                         ((juce::uint32)end[-2] << 8) | (juce::uint32)end[-1];
    // Called with a null buffer, adler32 returns the start value for a new checksum; the second
    // call then runs over the inflated data.
    EXPECT_EQ (trailer, (juce::uint32)adler32 (adler32 (0, nullptr, 0), (const Bytef*)data.getData(),
                                               (uInt)data.getSize()));

    // type name, two properties, "name" = "My Pads", "instrument" = "Quorvell", four children
    Bytes expectedStart;
    const auto add = [&expectedStart] (std::initializer_list<int> raw)
    {
        for (auto b : raw)
            expectedStart.push_back ((juce::uint8)b);
    };
    // The + 1 copies the terminating zero as well, since the tree format ends its strings with
    // one.
    const auto addText = [&expectedStart] (const char* text)
    { expectedStart.insert (expectedStart.end(), text, text + strlen (text) + 1); };
    addText ("VELKOR_COLLECTION");
    // JUCE writes a compressed integer as a byte count followed by the value: one byte, value 2,
    // for the two properties.
    add ({0x01, 0x02});
    addText ("name");
    // A property value starts with its length: one byte, value 9, made up of the type marker 0x05
    // for a string, the seven characters of "My Pads" and the closing zero.
    add ({0x01, 0x09, 0x05});
    addText ("My Pads");
    addText ("instrument");
    // Here the length is 10: the marker, eight characters and the zero.
    add ({0x01, 0x0a, 0x05});
    addText ("Quorvell");
    add ({0x01, 0x04});
    // The comparison reads expectedStart.size() bytes from the block, so a shorter result has to
    // stop the test first.
    ASSERT_GE (data.getSize(), expectedStart.size());
    EXPECT_EQ (Bytes (static_cast<const juce::uint8*> (data.getData()),
                      static_cast<const juce::uint8*> (data.getData()) + expectedStart.size()),
               expectedStart);
}

TEST (CollectionWriterOutput, AppendsTheExtensionOnlyWhenThereIsNoneAndCreatesTheDirectory)
{
    TempDir temp;
    const auto entries = scanFile (writeFile (temp.file ("Bank.syx"), sampleDump()));
    // Leaving out the multi gives the count of three that the message and the children are checked
    // against.
    const juce::Array<PatchEntry> three{entries[0], entries[1], entries[2]};

    // "Out/Pads.bin" keeps its own extension, although it is not the usual one. In "Out/v1.2/Pads"
    // the dot belongs to the directory, so the file name still counts as having none.
    const struct
    {
        juce::String chosen, written, fileName;
    } cases[] = {
        {"Out/Pads", "Out/Pads.qvelCol", "Pads.qvelCol"},
        {"Out/Pads.bin", "Out/Pads.bin", "Pads.bin"},
        {"Out/Pads.qvelCol", "Out/Pads.qvelCol", "Pads.qvelCol"},
        {"Out/v1.2/Pads", "Out/v1.2/Pads.qvelCol", "Pads.qvelCol"},
        {"New/Deeper/Still/Pads", "New/Deeper/Still/Pads.qvelCol", "Pads.qvelCol"},
    };
    // The rows share one directory: the first creates Out, the third writes over the file of the
    // first, and the last needs three new levels at once.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        const auto result = buildCollection (three, "Pads", temp.file (c.chosen));
        const auto written = temp.file (c.written);
        ASSERT_TRUE (result.success) << result.message;
        // The message gives the bare file name, while outputPath carries the full path.
        EXPECT_EQ (result.message, "Wrote 3 patch(es) to " + c.fileName);
        EXPECT_EQ (result.outputPath, written.getFullPathName());
        EXPECT_TRUE (written.existsAsFile());
        EXPECT_EQ (readBack (written).getNumChildren(), 3);
    }
}

TEST (CollectionWriterMatching, MatchesEntriesByKindAndBytesAndStampsTheirMetadata)
{
    TempDir temp;
    const auto dump = writeFile (temp.file ("Bank.syx"), sampleDump());
    auto entries = scanFile (dump);
    ASSERT_EQ (entries.size(), 4);

    // The list in another order, one entry renamed, the multi listed twice, and one entry whose
    // program number and name differ from its message: only kind and bytes pair it.
    auto renamed = entries[1];
    // The name contains two accented letters, each two bytes in UTF-8, so it also shows that such
    // text survives the writing and reading.
    renamed.name = juce::String::fromUTF8 ("Warm \xc3\xa9t\xc3\xa9");
    auto relabelled = entries[0];
    relabelled.program = 99;
    relabelled.name = "Other";
    // A multi message longer than 123 bytes is listed shortened and is left out.
    const auto longMulti =
        scanFile (writeFile (temp.file ("Long.syx"),
                             concat ({makeSingle (4, "LEAD"), resized (makeXpanderMulti (7, "LONG"), 4)})));
    ASSERT_EQ (longMulti.size(), 2);
    // The message is 127 bytes long, but its entry holds the first 123. Those bytes look like a
    // complete multi, so it takes more than comparing the entry's own length to leave it out.
    ASSERT_EQ (longMulti[1].sysex.getSize(), 123u);

    // Six entries go in. The long multi is left out, and the repeated SPLIT is written twice,
    // which gives the five patches in the message.
    const juce::Array<PatchEntry> list{entries[3], renamed, longMulti[1], relabelled, entries[2], entries[3]};
    const auto result = buildCollection (list, " Keys ", temp.file ("Keys"));
    ASSERT_TRUE (result.success) << result.message;
    EXPECT_EQ (result.message, "Wrote 5 patch(es) to Keys.qvelCol");

    const auto tree = readBack (temp.file ("Keys.qvelCol"));
    EXPECT_TRUE (tree.hasType ("VELKOR_COLLECTION"));
    ASSERT_EQ (tree.getNumProperties(), 2);
    EXPECT_EQ (tree.getPropertyName (0).toString(), "name");
    // The spaces around the name are kept. Blank names are refused, but a name with visible text
    // is stored as given.
    EXPECT_EQ (tree.getProperty ("name").toString(), " Keys ");
    EXPECT_EQ (tree.getPropertyName (1).toString(), "instrument");
    EXPECT_EQ (tree.getProperty ("instrument").toString(), "Quorvell");
    // The patches follow the order of the list handed in, not that of the file, and take their
    // names from the entries.
    EXPECT_EQ (patchNames (tree), juce::StringArray ("SPLIT", renamed.name, "Other", "BELL", "SPLIT"));

    for (const auto& patch : tree)
    {
        EXPECT_TRUE (patch.hasType ("patch"));
        const auto metadata = patch.getChildWithName ("metadata");
        ASSERT_TRUE (metadata.isValid());
        EXPECT_EQ (metadata.getProperty ("collection").toString(), " Keys ");
        EXPECT_EQ (metadata.getProperty ("instrument").toString(), "Quorvell");
        // The same parameter count holds for singles and multis.
        EXPECT_EQ (patch.getChildWithName ("parameter_data").getNumChildren(), 2445);
    }
    // The same converted patch twice: the same parameters each time.
    EXPECT_TRUE (tree.getChild (0)
                     .getChildWithName ("parameter_data")
                     .isEquivalentTo (tree.getChild (4).getChildWithName ("parameter_data")));
}

TEST (CollectionWriterMatching, SourcesAreTheSameFileNotTheSameTextIgnoringCase)
{
    TempDir temp;
    const auto dump = writeFile (temp.file ("Bank.syx"), sampleDump());
    const auto entries = scanFile (dump);

    // The same file reached through another path (a link) is converted once.
    const auto link = temp.file ("Link.syx");
    // Where links cannot be made, this half is passed over and the half about letter case still
    // runs, so the test is not skipped as a whole.
    if (dump.createSymbolicLink (link, true))
    {
        // The linked entry stands between two entries with the direct path, so patches of one file
        // reached by two paths must still come out in list order.
        auto linked = entries[2];
        linked.sourceFile = testdata::source (link);
        const auto result = buildCollection ({entries[0], linked, entries[1]}, "Pads", temp.file ("Pads"));
        ASSERT_TRUE (result.success) << result.message;
        EXPECT_EQ (patchNames (readBack (temp.file ("Pads.qvelCol"))),
                   juce::StringArray ({"BRASS", "BELL", "PAD 1"}));
    }

    // Where the file system tells case apart, BANK.SYX is another file: here one that does not
    // exist, so the collection fails naming it rather than taking Bank.syx's patches for it.
    auto upper = entries[2];
    upper.sourceFile = testdata::source (dump.getParentDirectory().getChildFile ("BANK.SYX"));
    const auto failed = buildCollection ({entries[0], upper}, "Pads", temp.file ("Other"));
    // On a file system that ignores case, BANK.SYX opens the same file, so there is no missing
    // source to report and nothing is checked.
    if (!dump.getParentDirectory().getChildFile ("BANK.SYX").exists())
    {
        EXPECT_FALSE (failed.success);
        EXPECT_TRUE (failed.message.startsWith ("Failed converting BANK.SYX\n")) << failed.message;
    }
}

TEST (CollectionWriterMatching, MetadataStampKeepsAttributeOrderAndAddsMissingOnes)
{
    PatchEntry entry;
    entry.name = "Renamed";
    // The first row overwrites name and collection where they stand, leaves author alone and
    // appends the missing instrument. The second finds the element whatever its letter case,
    // stamps just the first of two and adds name before collection. The third has no metadata
    // element, and none is created.
    const struct
    {
        const char* xml;
        const char* expected;
    } cases[] = {
        {"<patch><metadata name=\"A\" collection=\"B\" author=\"C\"/></patch>",
         "<patch><metadata name=\"Renamed\" collection=\"Pads\" author=\"C\" "
         "instrument=\"Quorvell\"/></patch>"},
        {"<patch><METADATA instrument=\"X\"/><metadata/></patch>",
         "<patch><METADATA instrument=\"Quorvell\" name=\"Renamed\" "
         "collection=\"Pads\"/><metadata/></patch>"},
        {"<patch><parameter_data/></patch>", "<patch><parameter_data/></patch>"},
    };
    // Without header and line breaks the output is one line, so attribute order can be compared as
    // plain text.
    const auto options = juce::XmlElement::TextFormat().withoutHeader().singleLine();
    for (const auto& c : cases)
    {
        auto element = juce::parseXML (c.xml);
        ASSERT_NE (element, nullptr);
        setPatchMetadata (*element, "Pads", entry);
        EXPECT_EQ (element->toString (options), c.expected);
    }
}

TEST (CollectionWriterRealDumps, WritesEveryPatchOfEachHardwareDumpWithAllParameters)
{
    const struct
    {
        const char* file;
        int patches;
    } dumps[] = {
        {"rubidium_FACTORY1_XP.syx", 100},
        {"rubidium_XP_94.syx", 200},
        {"rubidium_SANCHEZ.syx", 198},
        {"rubidium_single_09_weirdlfo.syx", 1},
    };

    TempDir temp;
    // The sum grows to 100 + 200 + 198 + 1 = 499 and is what the combined collection is checked
    // against.
    int total = 0;
    juce::StringArray all;
    for (const auto& dump : dumps)
    {
        SCOPED_TRACE (dump.file);
        const auto path = testdata::realDump (dump.file).getFullPathName();
        all.add (path);
        const auto entries = scanSyxFile (testdata::source (path));
        // The loop below pairs entry i with child i, which needs equal counts.
        ASSERT_EQ (entries.size(), dump.patches);
        total += dump.patches;

        const auto name = fileStem (path);
        const auto result = buildCollection (entries, name, temp.file (name));
        ASSERT_TRUE (result.success) << result.message;
        EXPECT_EQ (result.message,
                   "Wrote " + juce::String (dump.patches) + " patch(es) to " + name + ".qvelCol");

        // This goes through the project's own reader, so writer and reader are tested against each
        // other; the combined collection further down is read with zlib and JUCE instead.
        const auto read = readCollectionFile (juce::File (result.outputPath));
        ASSERT_TRUE (read.success) << read.error;
        ASSERT_EQ (read.tree.getNumChildren(), dump.patches);
        for (int i = 0; i < dump.patches; ++i)
        {
            const auto patch = read.tree.getChild (i);
            const auto metadata = patch.getChildWithName ("metadata");
            // List order is kept and no entry is missing, so the same index names the same patch
            // on both sides.
            EXPECT_EQ (metadata.getProperty ("name").toString(), entries[i].name);
            EXPECT_EQ (metadata.getProperty ("collection").toString(), name);
            const auto parameters = patch.getChildWithName ("parameter_data");
            ASSERT_EQ (parameters.getNumChildren(), 2445) << i;
            for (const auto& parameter : parameters)
                ASSERT_TRUE (parameter.hasType ("PARAM") && parameter.hasProperty ("id") &&
                             parameter.hasProperty ("value"));
        }
    }

    // All four dumps in one collection, as the window would write them after one drop.
    const auto entries = scanSyxFiles (collectSyxFiles (all));
    const auto result = buildCollection (entries, "Everything", temp.file ("Everything"));
    ASSERT_TRUE (result.success) << result.message;
    EXPECT_EQ (result.message, "Wrote " + juce::String (total) + " patch(es) to Everything.qvelCol");
    EXPECT_EQ (readBack (temp.file ("Everything.qvelCol")).getNumChildren(), total);
}

namespace
{
// Holds the two values the tests compare, so an expected list can be written as index and text
// pairs.
struct LeftOutCase
{
    int entryIndex;
    juce::String reason;
    // EXPECT_EQ on two vectors compares their elements with this operator.
    bool operator== (const LeftOutCase& other) const
    {
        return entryIndex == other.entryIndex && reason == other.reason;
    }
};

// GoogleTest finds this overload through the namespace of the type and uses it to print the pairs
// in a failed comparison, where it would otherwise show raw bytes.
void PrintTo (const LeftOutCase& c, std::ostream* out)
{
    *out << "{" << c.entryIndex << ", \"" << c.reason << "\"}";
}

std::vector<LeftOutCase> leftOutOf (const CollectionResult& result)
{
    std::vector<LeftOutCase> cases;
    for (const auto& entry : result.leftOut)
        cases.push_back ({entry.entryIndex, entry.reason});
    return cases;
}
} // namespace

TEST (CollectionWriterLeftOut, EveryEntryLeftOutCarriesTheEnginesReason)
{
    TempDir temp;
    // The scanner lists all of these; the engine converts only the first single and the last multi.
    const auto odd = makeSingle (2, "ODD", 0x03);
    // The entries get indexes 0 to 5 in this order: GOOD, ODD, the long Xpander multi, the erased
    // EMPTY, the long Matrix-12 multi and SPLIT. KEPT and GONE follow from the second file as 6
    // and 7.
    const auto bank = writeFile (
        temp.file ("Bank.syx"),
        concat ({makeSingle (1, "GOOD"), odd, resized (makeXpanderMulti (3, "LONG"), 5),
                 makeMessage (xpander, 0x01, 4, valuesWithName (58, 50, codes ("EMPTY"))),
                 resized (makeMulti (matrixTwelve, 6, "WIDE"), 2), makeXpanderMulti (5, "SPLIT")}));
    const auto changed =
        writeFile (temp.file ("Changed.syx"), concat ({makeSingle (7, "KEPT"), makeSingle (8, "GONE")}));

    auto entries = scanFile (bank);
    ASSERT_EQ (entries.size(), 6);
    entries.addArray (scanFile (changed));
    // The file is edited after it was listed: its second patch is not there any more.
    writeFile (changed, makeSingle (7, "KEPT"));

    const auto result = buildCollection (entries, "Bank", temp.file ("Bank"));
    ASSERT_TRUE (result.success) << result.message;
    EXPECT_EQ (result.message, "Wrote 3 patch(es) to Bank.qvelCol");
    // The indexes count through the whole list handed in, so GONE is 7 although it was second in
    // its own file. The lengths follow from the bytes added: 123 + 5 = 128 and 243 + 2 = 245.
    EXPECT_EQ (leftOutOf (result), (std::vector<LeftOutCase>{
                                       {1, "device byte 03 is neither Xpander nor Matrix-12"},
                                       {2, "Xpander multi patch too long (128 bytes, not 123)"},
                                       {3, "erased or unprogrammed Xpander multi patch"},
                                       {4, "Matrix-12 multi patch too long (245 bytes, not 243)"},
                                       {7, "its file no longer holds this patch"},
                                   }));
    // The skips first, then the notes of the multi whose voices name singles the file lacks; the
    // file by its path as it was given.
    ASSERT_EQ (result.warnings.size(), 8);
    const auto given = bank.getFullPathName();
    // Just the first three of the eight warnings are compared by text. ODD and GONE have no skip
    // line among them, so leftOut tells more than the warnings do.
    EXPECT_EQ (juce::StringArray (result.warnings.begin(), 3),
               juce::StringArray (given + ": skipping truncated Xpander multi at program 3 (need 123 bytes, got 128)",
                                  given + ": skipping erased/unprogrammed Xpander multi at program 4",
                                  given + ": skipping Matrix-12 multi at program 6 (need 243 bytes, got 245)"));
    EXPECT_EQ (patchNames (readBack (temp.file ("Bank.qvelCol"))),
               juce::StringArray ("GOOD", "SPLIT", "KEPT"));
}

TEST (CollectionWriterLeftOut, AFileOfOnlyRefusedPatchesIsLeftOutAndTheRestWritten)
{
    TempDir temp;
    juce::Array<PatchEntry> entries;
    for (const auto* name : {"rubidium_FACTORY1_XP.syx", "rubidium_XP_94.syx", "rubidium_SANCHEZ.syx",
                             "rubidium_single_09_weirdlfo.syx"})
        entries.addArray (scanFile (testdata::realDump (name)));
    // 100 + 200 + 198 + 1 entries; the index used for the insertion and the count in the message
    // depend on it.
    ASSERT_EQ (entries.size(), 499);

    // The scanner lists the one single of this file; the engine converts nothing in it.
    const auto odd = writeFile (temp.file ("dev03.syx"), makeSingle (1, "ODD", 0x03));
    const auto oddEntries = scanFile (odd);
    ASSERT_EQ (oddEntries.size(), 1);
    // In the middle of the list, so the entries after it are written as well.
    entries.insertArray (200, oddEntries.begin(), 1);

    // The first file fills indexes 0 to 99 and the second 100 to 299, so the refused entry at 200
    // splits the second file's entries in two. They have to be written around it without shifting.
    const std::vector<LeftOutCase> expectedLeftOut{{200, "device byte 03 is neither Xpander nor Matrix-12"}};
    const auto plain = buildCollectionPlain (entries, "Five", temp.file ("plain.qvelCol"));
    ASSERT_TRUE (plain.success) << plain.message;
    // One job and four jobs must give the same patches, order and left-out list, so the outcome
    // may not depend on which file finishes first.
    for (const auto jobs : {1, 4})
    {
        SCOPED_TRACE (jobs);
        CollectionOptions options;
        options.jobs = jobs;
        const auto result = buildCollection (entries, "Five", temp.file ("Five"), options);
        ASSERT_TRUE (result.success) << result.message;
        EXPECT_EQ (result.message, "Wrote 499 patch(es) to Five.qvelCol");
        EXPECT_EQ (leftOutOf (result), expectedLeftOut);
        juce::MemoryBlock written, reference;
        ASSERT_TRUE (temp.file ("Five.qvelCol").loadFileAsData (written));
        ASSERT_TRUE (temp.file ("plain.qvelCol").loadFileAsData (reference));
        // The inflated data is compared because two deflate streams can differ in their bytes and
        // still hold the same content.
        EXPECT_TRUE (inflateWithZlib (written) == inflateWithZlib (reference));

        // The options are created anew in each round, so the lenient build above runs before this
        // flag is set.
        options.refuseLeftOut = true;
        const auto refused = buildCollection (entries, "Five", temp.file ("Strict"), options);
        EXPECT_FALSE (refused.success);
        EXPECT_EQ (refused.message, "1 patch(es) would be left out; nothing written");
        // The refusal still lists what it refused, so a caller can show the reasons.
        EXPECT_EQ (leftOutOf (refused), expectedLeftOut);
        EXPECT_FALSE (temp.file ("Strict.qvelCol").exists());
    }

    // A file that holds no patch message at all is still a failure.
    writeFile (odd, {0xf0, 0x43, 0x00, 0xf7});
    // The entries are unchanged and just the file on disk is different. A refused patch costs one
    // entry, but a file without patch messages fails the whole collection, even with 499 good
    // entries beside it.
    const auto failed = buildCollection (entries, "Five", temp.file ("Failed"));
    EXPECT_FALSE (failed.success);
    EXPECT_TRUE (failed.message.startsWith ("Failed converting dev03.syx\n")) << failed.message;
}

TEST (CollectionWriterLeftOut, ALongMultiIsToldApartFromAnotherWithTheSameStart)
{
    TempDir temp;
    // Two long multis share their first 123 bytes but for the program number; each entry gets
    // its own message's reason, and a single whose bytes begin like a long multi gets none of it.
    const auto first = resized (makeXpanderMulti (3, "LONG"), 5);
    // The messages are 123 + 5 = 128 and 123 + 9 = 132 bytes long. Since their entries are both
    // cut to 123 bytes, the lengths in the reasons show which message each was paired with.
    const auto second = resized (makeXpanderMulti (4, "LONG"), 9);
    const auto dump = writeFile (temp.file ("Long.syx"), concat ({makeSingle (1, "GOOD"), first, second}));
    const auto entries = scanFile (dump);
    ASSERT_EQ (entries.size(), 3);

    const auto result = buildCollection (entries, "Long", temp.file ("Long"));
    ASSERT_TRUE (result.success) << result.message;
    EXPECT_EQ (leftOutOf (result), (std::vector<LeftOutCase>{
                                       {1, "Xpander multi patch too long (128 bytes, not 123)"},
                                       {2, "Xpander multi patch too long (132 bytes, not 123)"},
                                   }));
}

TEST (CollectionWriterLeftOut, RefusingLeftOutEntriesWritesNothingAndKeepsTheOldFile)
{
    TempDir temp;
    const auto dump =
        writeFile (temp.file ("Odd.syx"), concat ({makeSingle (1, "GOOD"), makeSingle (2, "ODD", 0x03)}));
    const auto entries = scanFile (dump);
    const auto out = temp.file ("Odd.qvelCol");
    // The old file lies at the very path of the output, so a refusal that came after opening it
    // would be noticed.
    ASSERT_TRUE (out.replaceWithText ("old collection"));

    CollectionOptions strict;
    strict.refuseLeftOut = true;
    const auto refused = buildCollection (entries, "Odd", out, strict);
    EXPECT_FALSE (refused.success);
    EXPECT_EQ (refused.message, "1 patch(es) would be left out; nothing written");
    EXPECT_EQ (leftOutOf (refused),
               (std::vector<LeftOutCase>{{1, "device byte 03 is neither Xpander nor Matrix-12"}}));
    EXPECT_EQ (out.loadFileAsString(), "old collection");

    // Without the left-out entry the same options write.
    const auto written = buildCollection ({entries[0]}, "Odd", out, strict);
    // Odd.syx still contains the single the engine ignores. Strict mode looks at the entries asked
    // for, not at everything in their file, so a list with just GOOD is written.
    ASSERT_TRUE (written.success) << written.message;
    EXPECT_TRUE (written.leftOut.empty());
    EXPECT_EQ (patchNames (readBack (out)), juce::StringArray ("GOOD"));
}
