// Feeds arbitrary dumps to the parallel collection writer and compares it with the plain reference
// writer. The input is cut into up to three dump files (the first two bytes give the cuts); the
// list holds every patch the scanner finds in them, then the first file's patches again (files
// interleave). Whatever the bytes, the writer must report what the plain writer reports, its file
// must inflate to the plain writer's data, and its compressed bytes must be the same for one,
// two and three threads.
#include "FuzzCheck.h"

#include "collection/CollectionStreamWriter.h"
#include "collection/CollectionWriterParts.h"
#include "collection/PatchScanner.h"

#include <juce_core/juce_core.h>

#include <zlib.h>

namespace
{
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
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const juce::TemporaryFile scratch ("fuzz");
    const auto dir = scratch.getFile();
    dir.createDirectory();

    const auto body = size - 2;
    const auto firstCut = body * data[0] / 255, secondCut = firstCut + (body - firstCut) * data[1] / 255;
    const size_t bounds[] = {0, firstCut, secondCut, body};
    juce::Array<PatchEntry> entries;
    juce::Array<PatchEntry> firstFile;
    for (int f = 0; f < 3; ++f)
    {
        const auto file = dir.getChildFile ("Dump " + juce::String (f) + ".syx");
        file.replaceWithData (data + 2 + bounds[f], bounds[f + 1] - bounds[f]);
        if (!file.existsAsFile())
            file.create();
        const auto scanned = scanSyxFile (DumpSource (nativePathOf (file.getFullPathName())));
        entries.addArray (scanned);
        if (f == 0)
            firstFile = scanned;
    }
    entries.addArray (firstFile);

    const auto plainFile = dir.getChildFile ("plain/Fuzz.qvelCol");
    const auto plain = buildCollectionPlain (entries, "Fuzz", plainFile);
    juce::MemoryBlock first;
    for (const int jobs : {1, 2, 3})
    {
        CollectionOptions options;
        options.jobs = jobs;
        const auto out = dir.getChildFile ("jobs" + juce::String (jobs) + "/Fuzz.qvelCol");
        const auto result = buildCollection (entries, "Fuzz", out, options);
        FUZZ_CHECK (result.success == plain.success);
        FUZZ_CHECK (result.message == plain.message);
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

    // Small pieces and a budget of one byte: every file waits for the one before it to finish,
    // and each first piece for its dictionary; the data stays the same.
    StreamTuning tuning;
    tuning.pieceBytes = deflateWindowBytes;
    tuning.budgetBytes = 1;
    collectionwriter::WriterSeams seams;
    seams.tuning = tuning;
    CollectionOptions options;
    options.jobs = 3;
    const auto tunedFile = dir.getChildFile ("tuned/Fuzz.qvelCol");
    const auto tuned = collectionwriter::buildCollectionWith (entries, "Fuzz", tunedFile, options, seams);
    FUZZ_CHECK (tuned.success == plain.success);
    FUZZ_CHECK (tuned.message == plain.message);
    if (tuned.success)
        FUZZ_CHECK (inflated (tunedFile) == inflated (plainFile));
    dir.deleteRecursively();
    return 0;
}
