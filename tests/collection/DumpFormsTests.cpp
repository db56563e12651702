// A dump gives the same collection whether it comes as a .syx file, as a Standard MIDI File or as a
// member of a zip archive.
#include "SysexBuilders.h"
#include "collection/CollectionWriter.h"
#include "collection/PatchScanner.h"
#include "dumps/PathNames.h"
#include "support/MidiFileWriter.h"
#include "support/TestData.h"
#include "support/ZipFixture.h"

#include <gtest/gtest.h>

using namespace sysex;
using testsupport::MidiTrack;

namespace
{
/** The messages of a .syx file, F0 through the first F7 after it. */
std::vector<Bytes> messagesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    EXPECT_TRUE (file.loadFileAsData (data));
    const auto* p = static_cast<const juce::uint8*> (data.getData());
    std::vector<Bytes> messages;
    for (std::size_t i = 0; i < data.getSize(); ++i)
    {
        if (p[i] != 0xf0)
            continue;
        auto end = i + 1;
        while (end < data.getSize() && p[end] != 0xf7)
            ++end;
        if (end == data.getSize())
            break;
        messages.emplace_back (p + i, p + end + 1);
        i = end;
    }
    return messages;
}

/** The dump as a format 1 Standard MIDI File: a tempo track, then its messages spread over three
    tracks with notes between them, every second message split into three packets.
*/
Bytes asMidiFile (const juce::File& dump)
{
    const auto messages = messagesOf (dump);
    std::vector<MidiTrack> tracks (4);
    tracks[0].tempo().endOfTrack();
    for (std::size_t m = 0; m < messages.size(); ++m)
    {
        auto& track = tracks[1 + m * 3 / messages.size()];
        const auto& message = messages[m];
        if (m % 2 == 1 && message.size() > 20)
            track.splitSysex (message, {7, message.size() / 2}, {0x80, 60, 0});
        else
            track.sysex (message, 48);
        track.note ((std::uint8_t) (m % 100));
    }
    for (std::size_t t = 1; t < tracks.size(); ++t)
        tracks[t].endOfTrack();
    return testsupport::midiFile (1, tracks);
}

juce::MemoryBlock collectionOf (const juce::StringArray& paths, const juce::File& out)
{
    const auto entries = scanSyxFiles (collectSyxFiles (paths));
    const auto result = buildCollection (entries, "Forms", out);
    EXPECT_TRUE (result.success) << result.message;
    juce::MemoryBlock bytes;
    EXPECT_TRUE (out.loadFileAsData (bytes));
    return bytes;
}

const char* const realDumps[] = {"rubidium_FACTORY1_XP.syx", "rubidium_XP_94.syx", "rubidium_SANCHEZ.syx",
                                 "rubidium_single_09_weirdlfo.syx"};
} // namespace

TEST (DumpForms, RealDumpsAsMidiFilesGiveByteIdenticalCollections)
{
    TempDir temp;
    for (const auto* name : realDumps)
    {
        SCOPED_TRACE (name);
        const auto syx = testdata::realDump (name);
        const auto mid = writeFile (temp.file (syx.getFileNameWithoutExtension() + ".mid"), asMidiFile (syx));
        const auto fromSyx = collectionOf ({syx.getFullPathName()}, temp.file ("syx.qvelCol"));
        EXPECT_GT (fromSyx.getSize(), 1000u);
        EXPECT_EQ (collectionOf ({mid.getFullPathName()}, temp.file ("mid.qvelCol")), fromSyx);
    }
}

TEST (DumpForms, RealDumpsInAZipGiveTheByteIdenticalCollectionOfTheirFolder)
{
    SKIP_WITHOUT_ZIP_WRITER();
    TempDir temp;
    juce::StringArray members, stems;
    for (const auto* name : realDumps)
        members.add (juce::String ("Rubidium/Banks/") + name + "=" +
                     testdata::realDump (name).getFullPathName());
    const auto zip = testsupport::writeZip (temp.file ("Rubidium.zip"), members);
    ASSERT_TRUE (zip.isNotEmpty());

    const auto fromFolder =
        collectionOf ({testdata::realDumpsDir().getFullPathName()}, temp.file ("folder.qvelCol"));
    EXPECT_EQ (collectionOf ({zip}, temp.file ("zip.qvelCol")), fromFolder);

    // Every member is one source: its entries carry the member's path, and their fallback names
    // come from the member's own file name.
    const auto entries = scanSyxFiles (collectSyxFiles (juce::StringArray{zip}));
    ASSERT_FALSE (entries.isEmpty());
    EXPECT_EQ (entries[0].sourceFile, testdata::member (zip, "Rubidium/Banks/rubidium_FACTORY1_XP.syx"));
    EXPECT_EQ (entries[0].sourceFile.displayName(), "Rubidium.zip/Rubidium/Banks/rubidium_FACTORY1_XP.syx");
    EXPECT_EQ (fileStem (entries[0].sourceFile.ownFileName()), "rubidium_FACTORY1_XP");
}

TEST (DumpForms, AMidiFileInsideAnArchiveIsReadLikeOneOutside)
{
    SKIP_WITHOUT_ZIP_WRITER();
    TempDir temp;
    const auto syx = testdata::realDump ("rubidium_XP_94.syx");
    const auto mid = writeFile (temp.file ("XP 94.MID"), asMidiFile (syx));
    const auto zip =
        testsupport::writeZip (temp.file ("Midi.zip"), {"Sub/Folder/XP 94.MID=" + mid.getFullPathName()});
    ASSERT_TRUE (zip.isNotEmpty());

    EXPECT_EQ (collectionOf ({zip}, temp.file ("zip.qvelCol")),
               collectionOf ({mid.getFullPathName()}, temp.file ("mid.qvelCol")));
}
