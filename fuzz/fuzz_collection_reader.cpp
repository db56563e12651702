// Feeds arbitrary files to the collection reader behind `syx2qvel inspect`. The first byte picks
// the layer: 0 hands the rest to the whole reader (zlib and tree), anything else hands the rest
// to the check of the binary tree form directly, which zlib would otherwise hide from the fuzzer.
// Whatever the check accepts, JUCE's tree reader must read completely.
#include "FuzzCheck.h"

#include "collection/CollectionReader.h"

#include <juce_data_structures/juce_data_structures.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const auto* rest = data + 1;
    const auto restSize = size - 1;

    if (data[0] == 0)
    {
        const auto result = readCollectionData (rest, restSize);
        FUZZ_CHECK (result.success == result.error.isEmpty());
        if (result.success)
            FUZZ_CHECK (result.tree.hasType ("VELKOR_COLLECTION"));
        return 0;
    }

    if (checkValueTreeData (rest, restSize).isEmpty())
    {
        juce::MemoryInputStream stream (rest, restSize, false);
        const auto tree = juce::ValueTree::readFromStream (stream);
        FUZZ_CHECK (tree.isValid());
        FUZZ_CHECK (stream.isExhausted());
    }
    return 0;
}
