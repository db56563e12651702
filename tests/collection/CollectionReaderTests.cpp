/*
 * Feeds the collection reader real writer output and hand-built byte sequences, and checks what it
 * accepts, which error it gives and how it copes with very large input. TreeBytes and the helpers
 * around it produce plain tree data, which goes straight to checkValueTreeData or is
 * zlib-compressed for readCollectionData and CollectionFileReader. The streaming reader is used in
 * a fixed order: readHeader, then skimPatch or readPatch for as many patches as numPatches gives,
 * then finish. Damaged inputs sit in tables of label, data and an expected piece of the error, so
 * a failed check prints the label of its case.
 */
#include "SysexBuilders.h"
#include "collection/CollectionReader.h"
#include "collection/CollectionWriter.h"
#include "support/CollectionData.h"

#include <gtest/gtest.h>

using sysex::TempDir;

namespace
{
/** Builds raw bytes of the binary value-tree form, piece by piece. */
struct TreeBytes
{
    TreeBytes() = default;
    // A juce::MemoryOutputStream cannot be copied, so the copy appends the other's bytes to its
    // own empty stream. collectionStart needs this to return its builder by value. Declaring it
    // suppresses the implicit default constructor, hence the line above.
    TreeBytes (const TreeBytes& other) { out << other.block(); }

    // Writes the text and a terminating zero byte, the form of node types and property names: "T"
    // becomes 54 00. Like the other writers it returns the builder, so a tree can be written as
    // one chain.
    TreeBytes& text (const char* s)
    {
        out.writeString (s);
        return *this;
    }
    // Writes JUCE's compressed integer: a byte telling how many bytes follow, then those bytes,
    // lowest first. 2 becomes 01 02, 320000 becomes 03 00 E2 04, and 0 is a single zero byte.
    // Property counts, child counts and value lengths all take this form.
    TreeBytes& number (int n)
    {
        out.writeCompressedInt (n);
        return *this;
    }
    // Writes bytes exactly as listed, for value markers and for number encodings that number()
    // would not produce.
    TreeBytes& raw (std::initializer_list<int> bytes)
    {
        for (auto b : bytes)
            out.writeByte ((char)b);
        return *this;
    }
    TreeBytes& stringValue (const char* s)
    {
        // The length covers the type marker and the terminating zero as well as the text, hence
        // the 2. "X" has length 3 and becomes 01 03 05 58 00, where 5 marks a string.
        number ((int)strlen (s) + 2).raw ({5});
        return text (s);
    }
    juce::MemoryBlock block() const { return out.getMemoryBlock(); }

    juce::MemoryOutputStream out;
};

using testsupport::compress;

juce::MemoryBlock compressedTree (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    // EXPECT rather than ASSERT, because a failing ASSERT returns without a value, which a
    // function with a result cannot do.
    EXPECT_TRUE (writeCollectionStream (tree, out));
    return out.getMemoryBlock();
}

juce::ValueTree sampleCollection()
{
    juce::ValueTree root ("VELKOR_COLLECTION");
    root.setProperty ("name", "My Pads", nullptr);
    root.setProperty ("instrument", "Quorvell", nullptr);
    juce::ValueTree patch ("patch");
    juce::ValueTree metadata ("metadata");
    // The bytes are UTF-8 beyond ASCII, so they go through fromUTF8; the plain String constructor
    // expects ASCII.
    metadata.setProperty ("name", juce::String::fromUTF8 ("Pad \xc3\xa9t\xc3\xa9"), nullptr);
    patch.appendChild (metadata, nullptr);
    juce::ValueTree data ("parameter_data");
    juce::ValueTree param ("PARAM");
    param.setProperty ("id", "V1_Osc1Volume", nullptr);
    param.setProperty ("value", "0.50000", nullptr);
    data.appendChild (param, nullptr);
    patch.appendChild (data, nullptr);
    root.appendChild (patch, nullptr);
    // Values of every kind the binary form knows, so the check walks them all.
    juce::ValueTree kinds ("kinds");
    kinds.setProperty ("int", 42, nullptr);
    // Widened before the shift: 1 << 40 does not fit a 32-bit int, and the value has to need 64
    // bits to be stored as that kind.
    kinds.setProperty ("int64", (juce::int64)1 << 40, nullptr);
    kinds.setProperty ("double", 0.25, nullptr);
    kinds.setProperty ("yes", true, nullptr);
    kinds.setProperty ("no", false, nullptr);
    kinds.setProperty ("empty", juce::String(), nullptr);
    kinds.setProperty ("binary", juce::var (juce::MemoryBlock ("\x01\x02\x03", 3)), nullptr);
    // Holds another array, so the check has to recurse into array elements and not just step over
    // one flat list.
    kinds.setProperty ("array", juce::Array<juce::var>{1, "two", juce::Array<juce::var>{3.0}}, nullptr);
    kinds.setProperty ("void", juce::var(), nullptr);
    root.appendChild (kinds, nullptr);
    return root;
}

/** The start of a collection: root type and its two usual properties. */
TreeBytes collectionStart()
{
    // Stops just before the root's child count, so the caller's next number() is that count:
    // number (0) completes a valid empty collection, while number (1) must be followed by the
    // bytes of one child.
    TreeBytes t;
    t.text ("VELKOR_COLLECTION")
        .number (2)
        .text ("name")
        .stringValue ("X")
        .text ("instrument")
        .stringValue ("Quorvell");
    return t;
}
} // namespace

TEST (CollectionReader, ReadsBackWhatTheWriterWrites)
{
    const auto tree = sampleCollection();
    const auto compressed = compressedTree (tree);
    const auto read = readCollectionData (compressed.getData(), compressed.getSize());
    ASSERT_TRUE (read.success) << read.error;
    EXPECT_TRUE (read.error.isEmpty());
    // isEquivalentTo compares types, properties and children in depth. Comparing with == would ask
    // whether both refer to the same node, which a tree read back never does.
    EXPECT_TRUE (read.tree.isEquivalentTo (tree));

    TempDir temp;
    const auto file = temp.file ("My Pads.qvelCol");
    ASSERT_TRUE (writeCollectionTree (tree, file));
    const auto fromFile = readCollectionFile (file);
    ASSERT_TRUE (fromFile.success) << fromFile.error;
    EXPECT_TRUE (fromFile.tree.isEquivalentTo (tree));
}

TEST (CollectionReader, RefusesDamagedOrForeignCompressedData)
{
    const auto good = compressedTree (sampleCollection());
    const auto* goodBytes = static_cast<const juce::uint8*> (good.getData());

    juce::MemoryBlock badChecksum (good);
    // A zlib stream ends with a checksum of its uncompressed data. Changing its last byte leaves
    // the data itself decodable, so the damage shows only when the checksum is compared.
    badChecksum[badChecksum.getSize() - 1] ^= 0x55;
    juce::MemoryBlock trailing (good);
    trailing.append ("junk", 4);

    // A fixed seed gives the same noise on each run. Its case expects only the common prefix of
    // the error, since which check the noise trips first is of no interest.
    juce::Random random (7);
    juce::MemoryBlock noise (4096);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    // A well-formed tree of another type, so nothing but the root type can be the reason it is
    // refused.
    juce::MemoryOutputStream otherTree;
    juce::ValueTree ("OTHER").writeToStream (otherTree);

    // The cases go from the outer layer inwards: input that is no zlib stream, streams cut short,
    // damaged or followed by more bytes, and last, sound streams whose content is not a
    // collection. "header only" keeps the two bytes of the zlib header, so it counts as truncated
    // and not as foreign data.
    const struct
    {
        const char* what;
        juce::MemoryBlock data;
        const char* expectedError;
    } cases[] = {
        {"empty", {}, "the file is empty"},
        {"plain text", juce::MemoryBlock ("hello, world", 12), "not zlib-compressed data"},
        {"gzip header", juce::MemoryBlock ("\x1f\x8b\x08\x00\x00\x00", 6), "not zlib-compressed data"},
        {"one byte", juce::MemoryBlock ("\x78", 1), "not zlib-compressed data"},
        {"truncated", juce::MemoryBlock (goodBytes, good.getSize() / 2), "ends early (truncated file)"},
        {"header only", juce::MemoryBlock (goodBytes, 2), "ends early (truncated file)"},
        {"bad checksum", badChecksum, "damaged compressed data (incorrect data check)"},
        {"bytes after the stream", trailing, "bytes follow the end of the compressed data"},
        {"random data, compressed", compress (noise), "not a collection file: "},
        {"another tree", compress (otherTree.getMemoryBlock()),
         "a \"OTHER\" tree, not a \"VELKOR_COLLECTION\""},
        {"empty data, compressed", compress ("", 0), "the data is empty"},
    };

    for (const auto& c : cases)
    {
        const auto read = readCollectionData (c.data.getData(), c.data.getSize());
        EXPECT_FALSE (read.success) << c.what;
        // A refusal must not hand over a partly read tree, even where the damage comes after data
        // that was readable.
        EXPECT_FALSE (read.tree.isValid()) << c.what;
        EXPECT_TRUE (read.error.startsWith ("not a collection file: ")) << c.what << ": " << read.error;
        EXPECT_TRUE (read.error.contains (c.expectedError)) << c.what << ": " << read.error;
    }
}

TEST (CollectionReader, ChecksEveryCountAndLengthBeforeTheTreeIsRead)
{
    // A chain of nodes without properties, each holding one child except the last, which holds
    // none. nested (2) is "n", 0, 1, "n", 0, 0, so `levels` counts the root too.
    const auto nested = [] (int levels)
    {
        TreeBytes t;
        for (int i = 0; i < levels; ++i)
            t.text ("n").number (0).number (i + 1 < levels ? 1 : 0);
        return t.block();
    };

    // Each entry breaks one rule of the binary form. In "huge child count" the bytes 'p', 0, 0, 0
    // are one whole patch: a type, no properties, no children. The data therefore ends after 1
    // patch. In "negative count" 0x81 means one byte follows and the number is negative, giving
    // -1. "cut inside a count" promises two bytes and supplies one.
    const struct
    {
        const char* what;
        juce::MemoryBlock data;
        const char* expectedError;
    } cases[] = {
        {"huge property count", TreeBytes().text ("VELKOR_COLLECTION").number (0x7fffffff).block(),
         "property count 2147483647 exceeds the 256 a node may have"},
        {"huge child count", collectionStart().number (100000000).raw ({'p', 0, 0, 0}).block(),
         "the data ends after 1 of the 100000000 patches it names"},
        {"huge child count in a patch",
         collectionStart().number (1).text ("p").number (0).number (100000).block(),
         "child count 100000 exceeds the 65536 nodes a patch may hold"},
        {"huge value length",
         TreeBytes().text ("T").number (1).text ("p").number (0x40000000).raw ({5, 'a', 0}).block(),
         "value length 1073741824 exceeds the 8388600 bytes its element may still take"},
        {"huge array size",
         TreeBytes()
             .text ("T")
             .number (1)
             .text ("p")
             .number (3)
             .raw ({7, 4, 0xff, 0xff, 0xff, 0x7f})
             .number (0)
             .block(),
         "array size 2147483647 exceeds the bytes of its value"},
        {"array shorter than its elements",
         TreeBytes()
             .text ("T")
             .number (1)
             .text ("p")
             .number (2)
             .raw ({7, 1, 0x05, 1, 0, 0, 0, 0})
             .number (0)
             .block(),
         ""},
        {"five-byte number", TreeBytes().text ("T").raw ({5, 1, 0, 0, 0, 0}).block(), "bad number encoding"},
        {"out-of-range count", TreeBytes().text ("T").raw ({4, 0xff, 0xff, 0xff, 0xff}).block(),
         "out-of-range"},
        {"negative count", TreeBytes().text ("T").raw ({0x81, 0x01}).number (0).block(),
         "negative property count"},
        {"missing child count", TreeBytes().text ("T").number (0).block(), "ends before the child count"},
        {"cut inside a count", TreeBytes().text ("T").raw ({0x02, 0x01}).block(),
         "ends inside the property count"},
        {"unterminated type", TreeBytes().raw ({'V', 'E', 'L'}).block(), "ends inside a node type"},
        {"empty type", TreeBytes().raw ({0, 0, 0}).block(), "empty node type"},
        {"empty property name",
         TreeBytes().text ("T").number (1).raw ({0}).stringValue ("v").number (0).block(),
         "empty property name"},
        {"int of the wrong length",
         TreeBytes().text ("T").number (1).text ("p").number (2).raw ({1, 0}).number (0).block(),
         "bad value length for its type"},
        {"invalid UTF-8",
         TreeBytes().text ("T").number (1).text ("p").number (4).raw ({5, 0xc3, 0x28, 0}).number (0).block(),
         "invalid UTF-8 in a string value"},
        // Two empty binary values under one name made JUCE's reader compare null data.
        {"repeated property name",
         TreeBytes()
             .text ("T")
             .number (2)
             .text ("p")
             .number (1)
             .raw ({8})
             .text ("p")
             .number (1)
             .raw ({8})
             .number (0)
             .block(),
         "repeated property name"},
        {"too deep", nested (maxCollectionTreeDepth + 1), "nested more than 64 levels deep"},
        {"bytes after the tree", collectionStart().number (0).raw ({1, 2, 3}).block(),
         "3 unexpected bytes after the tree"},
    };

    for (const auto& c : cases)
    {
        // Each case is refused twice: as plain tree data, where the root may have any type, and
        // then compressed, through the collection reader.
        EXPECT_FALSE (checkValueTreeData (c.data.getData(), c.data.getSize()).isEmpty()) << c.what;
        const auto compressed = compress (c.data);
        const auto read = readCollectionData (compressed.getData(), compressed.getSize());
        EXPECT_FALSE (read.success) << c.what;
        // A collection reader refuses another root type as soon as it has read it.
        EXPECT_TRUE (read.error.contains (c.expectedError) ||
                     read.error.contains ("tree, not a \"VELKOR_COLLECTION\""))
            << c.what << ": " << read.error;
    }

    // The deepest nesting allowed is still read.
    const auto deepest = nested (maxCollectionTreeDepth);
    // An empty string means the data passed. The root here is "n", which this check accepts
    // because it looks at the form of the tree and not at its type.
    EXPECT_EQ (checkValueTreeData (deepest.getData(), deepest.getSize()), juce::String());
    const auto minimal = collectionStart().number (0).block();
    EXPECT_EQ (checkValueTreeData (minimal.getData(), minimal.getSize()), juce::String());
}

namespace
{
juce::MemoryBlock joined (const TreeBytes& first, const TreeBytes& second)
{
    // block() returns a copy, so appending to it leaves both builders as they were.
    auto all = first.block();
    const auto rest = second.block();
    all.append (rest.getData(), rest.getSize());
    return all;
}

/** A collection of `count` copies of `patch` (raw bytes of one child), compressed as it is made. */
juce::MemoryBlock repeatedCollection (const juce::MemoryBlock& patch, int count, int level = -1)
{
    juce::MemoryOutputStream out;
    {
        // The inner scope matters: destroying the compressor writes the rest of the stream and its
        // checksum into `out`. Taking the block before that would give a truncated stream.
        // Compressing patch by patch also keeps the whole uncompressed collection out of memory.
        juce::GZIPCompressorOutputStream zip (out, level);
        const auto start = collectionStart().number (count).block();
        zip.write (start.getData(), start.getSize());
        for (int i = 0; i < count; ++i)
            zip.write (patch.getData(), patch.getSize());
    }
    return out.getMemoryBlock();
}

/** A patch named `name` holding `params` PARAM children, as the binary form writes it. */
juce::MemoryBlock patchBytes (const char* name, int params)
{
    juce::ValueTree patch ("patch");
    juce::ValueTree metadata ("metadata");
    metadata.setProperty ("name", name, nullptr);
    patch.appendChild (metadata, nullptr);
    juce::ValueTree data ("parameter_data");
    for (int i = 0; i < params; ++i)
    {
        juce::ValueTree param ("PARAM");
        // The index at the end makes each id distinct, while the leading number cycles from 1 to
        // 12: i = 0 gives V1_Parameter0 and i = 13 gives V2_Parameter13.
        param.setProperty ("id", "V" + juce::String (i % 12 + 1) + "_Parameter" + juce::String (i), nullptr);
        param.setProperty ("value", "0.50000", nullptr);
        data.appendChild (param, nullptr);
    }
    patch.appendChild (data, nullptr);
    juce::MemoryOutputStream out;
    patch.writeToStream (out);
    return out.getMemoryBlock();
}
} // namespace

TEST (CollectionReader, ReadsACollectionOfAnySizePatchByPatch)
{
    // About 300 MiB of tree data in all, more than any one read is allowed to hold.
    const auto patch = patchBytes ("BIG PAD", 2445);
    // The division rounds down, so one more patch takes the total past 300 MiB whatever size a
    // patch has.
    const auto count = (int)((300u << 20) / patch.getSize()) + 1;
    const auto compressed = repeatedCollection (patch, count, 1);

    // The stream refers to the block without copying it, so `compressed` has to outlive both the
    // stream and the reader.
    juce::MemoryInputStream in (compressed, false);
    CollectionFileReader reader (in);
    ASSERT_TRUE (reader.readHeader()) << reader.error();
    EXPECT_EQ (reader.header().getProperty ("instrument").toString(), "Quorvell");
    ASSERT_EQ (reader.numPatches(), count);
    for (int i = 0; i < count; ++i)
    {
        // Reads one patch in a thousand in full and skims the others. Mixing the two shows that
        // each leaves the stream at the start of the next patch; a wrong position would spoil the
        // type or name checked next.
        if (i % 1000 == 0)
        {
            juce::ValueTree read;
            ASSERT_TRUE (reader.readPatch (read)) << i << ": " << reader.error();
            ASSERT_EQ (read.getChildWithName ("metadata").getProperty ("name").toString(), "BIG PAD");
            ASSERT_EQ (read.getChildWithName ("parameter_data").getNumChildren(), 2445);
            continue;
        }
        PatchSummary summary;
        ASSERT_TRUE (reader.skimPatch (summary)) << i << ": " << reader.error();
        ASSERT_EQ (summary.type, "patch");
        ASSERT_TRUE (summary.hasName);
        ASSERT_EQ (summary.name, "BIG PAD");
    }
    // finish comes after the last patch, when the stream should hold nothing more. Asking for
    // another patch then fails instead of reading on.
    EXPECT_TRUE (reader.finish()) << reader.error();
    juce::ValueTree more;
    EXPECT_FALSE (reader.readPatch (more));
}

TEST (CollectionReader, BoundsEachPatchAndRefusesHostileFilesInTimeLinearInTheirSize)
{
    // One node with 320,000 distinct properties; a patch of 70,000 empty children; a patch larger
    // than one element may be; a root that names 64 M patches and holds three.
    TreeBytes manyProperties;
    manyProperties.text ("patch").number (320000);
    // Each property is a name and a value of length 0, the form of a void value. The names differ,
    // so the count is what gets refused and not a repeated name.
    for (int i = 0; i < 320000; ++i)
        manyProperties.text (("p" + std::to_string (i)).c_str()).number (0);
    manyProperties.number (0);

    TreeBytes manyChildren;
    manyChildren.text ("patch").number (0).number (70000);
    for (int i = 0; i < 70000; ++i)
        manyChildren.text ("x").number (0).number (0);

    const std::string nineMegabytes (9u << 20, 'a');
    TreeBytes large;
    // The value is 9 x 1048576 = 9437184 letters plus marker and terminator, which gives the
    // 9437186 in the expected error.
    large.text ("patch").number (1).text ("v").stringValue (nineMegabytes.c_str()).number (0);

    const auto emptyChild = TreeBytes().text ("x").number (0).number (0).block();
    // 64 << 20 is 67108864. The three children appended below are complete, so the data runs out
    // exactly between two patches and the error can name 3 as read.
    auto claimsMore = collectionStart().number (64 << 20).block();
    for (int i = 0; i < 3; ++i)
        claimsMore.append (emptyChild.getData(), emptyChild.getSize());

    const struct
    {
        const char* what;
        juce::MemoryBlock compressed;
        const char* expectedError;
    } cases[] = {
        {"320 k properties", compress (joined (collectionStart().number (1), manyProperties)),
         "property count 320000 exceeds the 256 a node may have"},
        {"70 k children", compress (joined (collectionStart().number (1), manyChildren)),
         "child count 70000 exceeds the 65536 nodes a patch may hold"},
        {"a 9 MiB patch", compress (joined (collectionStart().number (1), large)),
         "value length 9437186 exceeds the"},
        {"64 M patches named, 3 there", compress (claimsMore),
         "the data ends after 3 of the 67108864 patches"},
    };
    for (const auto& c : cases)
    {
        const auto read = readCollectionData (c.compressed.getData(), c.compressed.getSize());
        EXPECT_FALSE (read.success) << c.what;
        EXPECT_TRUE (read.error.contains (c.expectedError)) << c.what << ": " << read.error;
    }

    // 16 M empty children are a valid tree: read one at a time, never held together.
    const auto children = 16 << 20;
    // Each child takes 4 bytes, so 16777216 of them make 64 MiB of tree data. The repetition lets
    // that shrink to under 1 MiB, so the input is small while the work it asks for is large.
    const auto bomb = repeatedCollection (emptyChild, children, 9);
    EXPECT_LT (bomb.getSize(), (size_t)1 << 20);
    juce::MemoryInputStream in (bomb, false);
    CollectionFileReader reader (in);
    ASSERT_TRUE (reader.readHeader()) << reader.error();
    int read = 0;
    // Counts only successful skims and stops at the first failure, so the comparison below shows
    // how far the reader got and prints its error.
    for (PatchSummary child; read < reader.numPatches() && reader.skimPatch (child);)
        ++read;
    EXPECT_EQ (read, children) << reader.error();
    EXPECT_TRUE (reader.finish()) << reader.error();
}

TEST (CollectionReader, ReportsFilesThatCannotBeRead)
{
    TempDir temp;
    const auto missing = readCollectionFile (temp.file ("missing.qvelCol"));
    EXPECT_FALSE (missing.success);
    EXPECT_EQ (missing.error, "no such file");

    const auto folder = readCollectionFile (temp.dir);
    EXPECT_FALSE (folder.success);
    // Only the presence of an error is checked for a folder, not its wording.
    EXPECT_FALSE (folder.error.isEmpty());

    const auto text = sysex::writeFile (temp.file ("notes.qvelCol"), {'h', 'i'});
    // The same message that text gives when read from memory, so the file path adds nothing of its
    // own to it.
    EXPECT_EQ (readCollectionFile (text).error, "not a collection file: not zlib-compressed data");
}
