/*
 * Runs syx2qvel inspect on good, damaged and misused input and compares its exit code, standard
 * output and standard error. Good collections come either from a tree built here and saved by
 * writeCollectionTree or from the collection command itself. Bad ones are mostly made by
 * serialising a tree or raw bytes, compressing them and writing them straight to disk, which
 * bypasses the collection writer. The tests expect exit code 0 for a listing, 1 for a file that is
 * refused and 2 for wrong arguments.
 */
#include "CliTestSupport.h"
#include "collection/CollectionWriter.h"
#include "support/CollectionData.h"

#include <gtest/gtest.h>

using namespace sysex;

namespace
{
using testsupport::compress;

// The tree in JUCE's binary form, not yet compressed, so that a test can compress it, cut it short
// or swap it for other bytes.
juce::MemoryBlock treeBytes (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// The patches become children themselves, not copies, so each tree passed in must not have a
// parent yet. The accented name makes the listing test cover text beyond ASCII.
juce::ValueTree collectionOf (std::initializer_list<juce::ValueTree> patches)
{
    juce::ValueTree root ("VELKOR_COLLECTION");
    root.setProperty ("name", juce::String::fromUTF8 ("Pads \xc3\xa9t\xc3\xa9"), nullptr);
    root.setProperty ("instrument", "Quorvell", nullptr);
    for (const auto& patch : patches)
        root.appendChild (patch, nullptr);
    return root;
}

// The name sits on a metadata child, not on the patch node; a bare patch node is therefore what
// the listing shows as "(no name)".
juce::ValueTree patchNamed (const juce::String& name)
{
    juce::ValueTree patch ("patch");
    juce::ValueTree metadata ("metadata");
    metadata.setProperty ("name", name, nullptr);
    patch.appendChild (metadata, nullptr);
    return patch;
}

// EXPECT_TRUE and not ASSERT_TRUE, because the ASSERT_ macros cannot be used in a function that
// returns a value.
juce::File writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    return file;
}
} // namespace

TEST (InspectCommand, ListsNameInstrumentAndEveryPatch)
{
    TempDir temp;
    const auto file = temp.file ("Pads.qvelCol");
    // Two named patches, one without metadata and one node of another type: all four are counted
    // and numbered, so "Patches: 4" includes the node that is not a patch.
    ASSERT_TRUE (writeCollectionTree (collectionOf ({patchNamed ("BRASS"), patchNamed ("PAD 1"),
                                                     juce::ValueTree ("patch"), juce::ValueTree ("other")}),
                                      file));

    const auto result = cli::run ({"inspect", "Pads.qvelCol"}, temp.dir);
    EXPECT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (result.err, "");
    EXPECT_EQ (cli::lines (result.out),
               juce::StringArray (juce::String::fromUTF8 ("Collection: Pads \xc3\xa9t\xc3\xa9"),
                                  "Instrument: Quorvell", "Patches: 4", "1\tBRASS", "2\tPAD 1",
                                  "3\t(no name)", "4\t(not a patch: other)"));
}

TEST (InspectCommand, ReadsBackWhatTheCollectionCommandWrote)
{
    TempDir temp;
    writeFile (temp.file ("Bank.syx"), concat ({makeSingle (1, "BRASS"), makeSingle (2, "PAD 1")}));
    // The output is given as "Out" and read back below as Out.qvelCol, so this also checks that
    // the extension is added.
    const auto written = cli::run ({"collection", "Out", "Bank.syx", "--name", "Keys"}, temp.dir);
    ASSERT_EQ (written.exitCode, 0) << written.err;

    const auto result = cli::run ({"inspect", "Out.qvelCol"}, temp.dir);
    EXPECT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (cli::lines (result.out), juce::StringArray ("Collection: Keys", "Instrument: Quorvell",
                                                           "Patches: 2", "1\tBRASS", "2\tPAD 1"));
}

TEST (InspectCommand, RefusesAnythingThatIsNotACollectionWithoutCrashing)
{
    TempDir temp;
    const auto good = compress (treeBytes (collectionOf ({patchNamed ("BRASS")})));

    juce::MemoryBlock noise (4096);
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    juce::Random random (7);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    // A property count of 2^31 - 1 in an otherwise tiny tree: JUCE's reader would loop on it.
    juce::MemoryOutputStream hugeCount;
    // Node type, property count, then a single property name with no value after it: the data ends
    // far short of the 2147483647 properties announced.
    hugeCount.writeString ("VELKOR_COLLECTION");
    hugeCount.writeCompressedInt (0x7fffffff);
    hugeCount.writeString ("name");

    // Over 256 MiB of zeros in a few hundred KiB: refused at its first byte, the rest not inflated.
    juce::MemoryOutputStream bomb;
    {
        // The inner scope matters: the compressor writes the last of its data when it is
        // destroyed, and bomb must be complete before its bytes are taken below.
        juce::GZIPCompressorOutputStream zip (bomb, 9);
        juce::MemoryBlock zeros (1 << 20, true);
        for (int i = 0; i < 260; ++i)
            zip.write (zeros.getData(), zeros.getSize());
    }

    // The files are written while this array is initialised, so they all exist before the loop
    // starts, except "missing", which is only a path.
    const struct
    {
        const char* label;
        juce::File file;
        const char* reason;
    } cases[] = {
        {"missing", temp.file ("gone.qvelCol"), "no such file"},
        {"a directory", temp.dir, "no such file"},
        {"empty", writeFile (temp.file ("empty.qvelCol"), {}), "the file is empty"},
        {"text", writeBytes (temp.file ("text.qvelCol"), juce::MemoryBlock ("hello world", 11)),
         "not zlib-compressed data"},
        {"truncated",
         writeBytes (temp.file ("cut.qvelCol"), juce::MemoryBlock (good.getData(), good.getSize() / 2)),
         "truncated"},
        {"zlib of random bytes", writeBytes (temp.file ("noise.qvelCol"), compress (noise)),
         "not a collection file"},
        {"huge count", writeBytes (temp.file ("count.qvelCol"), compress (hugeCount.getMemoryBlock())),
         "property count 2147483647 exceeds"},
        {"another tree",
         writeBytes (temp.file ("other.qvelCol"), compress (treeBytes (juce::ValueTree ("OTHER")))),
         "\"OTHER\" tree"},
        {"decompression bomb", writeBytes (temp.file ("bomb.qvelCol"), bomb.getMemoryBlock()),
         "empty node type"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto result = cli::run ({"inspect", c.file.getFullPathName()});
        // Checked apart from the exit code, so that a crash is told from an orderly refusal.
        EXPECT_EQ (result.signal, 0);
        EXPECT_EQ (result.exitCode, 1);
        // Nothing may be listed before the refusal, not even a heading.
        EXPECT_EQ (result.out, "");
        EXPECT_TRUE (result.err.startsWith (c.file.getFullPathName() + ": ")) << result.err;
        EXPECT_TRUE (result.err.contains (c.reason)) << result.err;
        EXPECT_TRUE (result.err.endsWith ("\n"));
    }

    // Wrong arguments end with 2 and the usage line, which sets them apart from the 1 of an
    // unreadable file.
    for (const auto& [wrongArgs, wrong] :
         {std::pair (juce::StringArray ("inspect"), "no FILE given"),
          std::pair (juce::StringArray ("inspect", "a", "b"), "one FILE only")})
    {
        const auto result = cli::run (wrongArgs);
        EXPECT_EQ (result.exitCode, 2);
        EXPECT_EQ (result.err, juce::String (wrong) + "\nusage: syx2qvel inspect FILE.qvelCol\n");
    }
}
