// Feeds dumps to the parallel collection writer and compares it with the plain reference writer.
// The first byte picks a form of input:
//
//   even: the input after its first two bytes, which give the cuts and a few choices, is cut into
//         three dump files as they are (the real dumps are seeds so);
//   odd:  the rest is a recipe of up to three small dumps: a byte of choices, then for each file
//         a count of messages and three bytes for each one (a shape, a program, a byte its payload
//         is made from). Its singles are of the Xpander, the Matrix-12 or a device the engine
//         leaves out.
//
// The list holds the patches the scanner finds in the files (at most six, so that a run stays
// short), the first file's patches again (files interleave; a recipe may leave them out), and as
// the input chooses, an entry its file does not hold. An entry left out makes the writer write the
// collection again at the end, with the pieces already followed taken from its first temporary
// file: the scratch file has given their bytes back (on Linux they read as zeros since). Whatever
// the bytes, the writer must report what the plain writer reports, its file must inflate to the
// plain writer's data, and its compressed bytes and the entries it leaves out must be the same
// for one thread and for several.
#include "FuzzCheck.h"
#include "FuzzInput.h"

#include "collection/CollectionStreamWriter.h"
#include "collection/CollectionWriterParts.h"
#include "collection/PatchScanner.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace
{
using fuzzinput::Bytes;
using fuzzinput::Input;
using fuzzinput::oberheimMessage;

constexpr int maxEntries = 6;

juce::MemoryBlock inflated (const juce::File& file)
{
    juce::MemoryBlock compressed;
    file.loadFileAsData (compressed);
    juce::MemoryInputStream source (compressed, false);
    juce::GZIPDecompressorInputStream inflater (source);
    juce::MemoryOutputStream out;
    out.writeFromInputStream (inflater, -1);
    return out.getMemoryBlock();
}

juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

/** One file of a recipe: singles of 399 bytes of the Xpander (02), the Matrix-12 (04) or another
    device (left out), and Xpander multis of 123 bytes.
*/
Bytes recipeFile (Input& in)
{
    Bytes file;
    for (auto count = in.byte() % 4; count > 0; --count)
    {
        const auto shape = in.byte(), program = (std::uint8_t) (in.byte() & 0x7F), fill = in.byte();
        const std::uint8_t singleDevices[] = {0x02, 0x04, (std::uint8_t) (0x05 + (shape >> 2) % 0x70)};
        const auto message = (shape & 3) == 3
                                 ? oberheimMessage (0x02, 0x01, program, fill, 123)
                                 : oberheimMessage (singleDevices[shape & 3], 0x00, program, fill, 399);
        file.insert (file.end(), message.begin(), message.end());
    }
    return file;
}

/** The writer's choices a run makes: threads to compare with one, and how pieces are cut. */
struct Choices
{
    int jobs = 3;
    bool smallPieces = false;
};

/** Writes the list as buildCollection does with `jobs` threads; small pieces and a budget of one
    byte make every file wait for the one before it to finish, and each first piece for its
    dictionary.
*/
CollectionResult writeStreamed (const juce::Array<PatchEntry>& entries, const juce::File& out, int jobs,
                                bool smallPieces)
{
    collectionwriter::WriterSeams seams;
    if (smallPieces)
    {
        StreamTuning tuning;
        tuning.pieceBytes = deflateWindowBytes;
        tuning.budgetBytes = 1;
        seams.tuning = tuning;
    }
    CollectionOptions options;
    options.jobs = jobs;
    return collectionwriter::buildCollectionWith (entries, "Fuzz", out, options, seams);
}

bool sameLeftOut (const CollectionResult& a, const CollectionResult& b)
{
    if (a.leftOut.size() != b.leftOut.size())
        return false;
    for (std::size_t i = 0; i < a.leftOut.size(); ++i)
        if (a.leftOut[i].entryIndex != b.leftOut[i].entryIndex || a.leftOut[i].reason != b.leftOut[i].reason)
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const juce::TemporaryFile scratch ("fuzz");
    const auto dir = scratch.getFile();
    dir.createDirectory();

    Input in{data + 1, size - 1};
    const bool fromRecipe = (data[0] & 1) != 0;
    std::vector<Bytes> files;
    Choices choices;
    bool again = true, foreign = false;
    if (fromRecipe)
    {
        const auto choice = in.byte();
        choices = {2 + (choice & 1), (choice & 2) != 0};
        again = (choice & 4) != 0;
        foreign = (choice & 8) != 0;
        for (auto count = 1 + in.byte() % 3; count > 0; --count)
            files.push_back (recipeFile (in));
    }
    else
    {
        choices = {2 + (data[1] & 1), (data[0] & 2) != 0};
        // By the length, which mutations change most often: half the inputs reach the second pass.
        foreign = (size & 1) != 0;
        const auto body = size - 2;
        const auto firstCut = body * data[0] / 255, secondCut = firstCut + (body - firstCut) * data[1] / 255;
        const size_t bounds[] = {0, firstCut, secondCut, body};
        for (int f = 0; f < 3; ++f)
            files.emplace_back (data + 2 + bounds[f], data + 2 + bounds[f + 1]);
    }

    juce::Array<PatchEntry> entries;
    juce::Array<PatchEntry> firstFile;
    for (std::size_t f = 0; f < files.size(); ++f)
    {
        const auto file = dir.getChildFile ("Dump " + juce::String ((int)f) + ".syx");
        file.replaceWithData (files[f].data(), files[f].size());
        if (!file.existsAsFile())
            file.create();
        auto scanned = scanSyxFile (DumpSource (nativePathOf (file.getFullPathName())));
        scanned.removeRange (maxEntries - entries.size(), scanned.size());
        entries.addArray (scanned);
        if (f == 0)
            firstFile = scanned;
    }
    if (again)
        entries.addArray (firstFile, 0, maxEntries - entries.size());
    if (foreign && !entries.isEmpty())
    {
        // The file holds no message with these bytes: the entry is left out.
        auto entry = entries.getFirst();
        static_cast<juce::uint8*> (entry.sysex.getData())[6] ^= 1;
        entries.add (entry);
    }

    const auto plainFile = dir.getChildFile ("plain/Fuzz.qvelCol");
    const auto plain = buildCollectionPlain (entries, "Fuzz", plainFile);
    juce::MemoryBlock first;
    CollectionResult alone;
    for (const int jobs : {1, choices.jobs})
    {
        const auto out = dir.getChildFile ("jobs" + juce::String (jobs) + "/Fuzz.qvelCol");
        const auto result = writeStreamed (entries, out, jobs, choices.smallPieces);
        FUZZ_CHECK (result.success == plain.success);
        FUZZ_CHECK (result.message == plain.message);
        for (std::size_t i = 0; i < result.leftOut.size(); ++i)
        {
            FUZZ_CHECK (result.leftOut[i].reason.isNotEmpty());
            FUZZ_CHECK (result.leftOut[i].entryIndex > (i == 0 ? -1 : result.leftOut[i - 1].entryIndex));
            FUZZ_CHECK (result.leftOut[i].entryIndex < entries.size());
        }
        if (jobs == 1)
            alone = result;
        else
            FUZZ_CHECK (sameLeftOut (result, alone));
        if (!result.success)
            continue;
        if (jobs == 1)
        {
            first = fileBytes (out);
            FUZZ_CHECK (inflated (out) == inflated (plainFile));
        }
        else
        {
            FUZZ_CHECK (fileBytes (out) == first);
        }
    }
    dir.deleteRecursively();
    return 0;
}
