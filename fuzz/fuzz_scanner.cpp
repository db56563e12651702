// Feeds file contents to the patch list's scanner. The first byte picks a form of input:
//
//   even: the input is a file's bytes as they are (dumps begin with F0, so the seeds and the real
//         dumps are read so). Every entry found must be the start of one message, of a length the
//         list keeps, with a kind and model that fit its bytes.
//   odd:  the rest is a recipe of whole messages, four bytes each (a shape, a program, a byte the
//         payload is made from, a count of stray data bytes after the message), written one after
//         the other with nothing but data bytes between them. The entries are then known: every
//         single of 399 bytes, whatever its device, and every Xpander or Matrix-12 multi at least
//         as long as its kind, cut to that length, in file order, programs repeated or not.
#include "FuzzCheck.h"
#include "FuzzInput.h"

#include "collection/PatchScanner.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace
{
using fuzzinput::Bytes;
using fuzzinput::oberheimMessage;

constexpr std::size_t singleBytes = 399, xpanderMultiBytes = 123, matrixTwelveMultiBytes = 243;

/** An entry the recipe's file must give. */
struct Expected
{
    Bytes kept;
    bool single = true;
    bool matrixTwelve = false; // for a single: the file holds a Matrix-12 multi header
};

struct Recipe
{
    Bytes file;
    std::vector<Expected> entries;
    bool hasMatrixTwelveMulti = false;
};

Recipe makeRecipe (const uint8_t* data, size_t size)
{
    Recipe recipe;
    std::uint8_t program = 0;
    // At most 32 messages: a few KiB of file however long the input.
    for (size_t at = 0; at + 4 <= size && at < 32 * 4; at += 4)
    {
        const auto shape = data[at], fill = data[at + 2];
        // A program byte with bit 7 set repeats the program before: a dump may hold a program twice.
        program = (data[at + 1] & 0x80) != 0 ? program : (std::uint8_t) (data[at + 1] & 0x7F);
        const auto variant = (std::size_t) (shape >> 3);
        Bytes message;
        std::optional<Expected> expected;
        switch (shape & 7)
        {
        case 0: // a single of the Xpander, the Matrix-12 or another device: listed alike
        case 1:
        case 2:
        {
            const std::uint8_t devices[] = {0x02, 0x04, (std::uint8_t) (0x05 + variant % 0x70)};
            message = oberheimMessage (devices[shape & 7], 0x00, program, fill, singleBytes);
            expected = Expected{message};
            break;
        }
        case 3: // a multi of its exact length, or longer and cut
        case 4:
        {
            const bool matrixTwelve = (shape & 7) == 4;
            const auto kept = matrixTwelve ? matrixTwelveMultiBytes : xpanderMultiBytes;
            message =
                oberheimMessage (matrixTwelve ? 0x04 : 0x02, 0x01, program, fill, kept + variant % 3 * 7);
            expected = Expected{Bytes (message.begin(), message.begin() + (long)kept), false, matrixTwelve};
            break;
        }
        case 5: // a single cut short or run long: damaged, not listed
            message =
                oberheimMessage (0x02, 0x00, program, fill,
                                 variant % 2 == 0 ? singleBytes - 1 - variant : singleBytes + 1 + variant);
            break;
        case 6: // a multi shorter than its kind: damaged, not listed (a Matrix-12 one still counts)
            message = oberheimMessage ((variant & 1) != 0 ? 0x04 : 0x02, 0x01, program, fill,
                                       6 + variant * 3 % 110);
            break;
        default: // another maker's message, or another kind of Oberheim message
            message = (variant & 1) != 0
                          ? oberheimMessage (0x02, (std::uint8_t) (2 + variant % 8), program, fill, 40)
                          : Bytes{0xF0, 0x43, 0x10, program, 0xF7};
            break;
        }
        if (message[1] == 0x10 && message[2] == 0x04 && message[4] == 0x01)
            recipe.hasMatrixTwelveMulti = true;
        if (expected)
            recipe.entries.push_back (*expected);
        recipe.file.insert (recipe.file.end(), message.begin(), message.end());
        for (int stray = 0; stray < data[at + 3] % 4; ++stray)
            recipe.file.push_back ((std::uint8_t) ((fill + stray) & 0x7F));
    }
    for (auto& entry : recipe.entries)
        if (entry.single)
            entry.matrixTwelve = recipe.hasMatrixTwelveMulti;
    return recipe;
}

/** What every entry must be, whatever the file. */
void checkEntry (const PatchEntry& entry, const DumpSource& source)
{
    const auto* bytes = static_cast<const uint8_t*> (entry.sysex.getData());
    const auto length = entry.sysex.getSize();
    FUZZ_CHECK (length == singleBytes || length == matrixTwelveMultiBytes || length == xpanderMultiBytes);
    FUZZ_CHECK (bytes[0] == 0xF0 && bytes[1] == 0x10 && bytes[3] == 0x01);
    // A single is a whole message; a multi is cut to its kept length from a message at least
    // that long, so its last kept byte is an F7 only when the message had exactly that length.
    if (length == singleBytes)
        FUZZ_CHECK (bytes[length - 1] == 0xF7);
    FUZZ_CHECK (std::find (bytes, bytes + length - 1, 0xF7) == bytes + length - 1);
    FUZZ_CHECK ((entry.kind == PatchKind::single) == (length == singleBytes));
    if (length == matrixTwelveMultiBytes)
        FUZZ_CHECK (entry.model == SynthModel::matrixTwelve);
    if (length == xpanderMultiBytes)
        FUZZ_CHECK (entry.model == SynthModel::xpander);
    FUZZ_CHECK (entry.program == bytes[5]);
    FUZZ_CHECK (entry.name.isNotEmpty());
    FUZZ_CHECK (entry.sourceFile == source);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The scanner reads files; one scratch file per fuzzing process.
    static const juce::File file =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("fuzz_scanner_" + juce::String (juce::Time::currentTimeMillis()))
            .getChildFile ("Fuzz.syx");
    static const bool made = file.getParentDirectory().createDirectory().wasOk();
    FUZZ_CHECK (made);

    const bool fromRecipe = (data[0] & 1) != 0;
    const auto recipe = fromRecipe ? makeRecipe (data + 1, size - 1) : Recipe{};
    FUZZ_CHECK (fromRecipe ? file.replaceWithData (recipe.file.data(), recipe.file.size())
                           : file.replaceWithData (data, size));

    const DumpSource source (nativePathOf (file.getFullPathName()));
    const auto entries = scanSyxFile (source);
    for (const auto& entry : entries)
        checkEntry (entry, source);
    if (!fromRecipe)
        return 0;

    FUZZ_CHECK ((std::size_t)entries.size() == recipe.entries.size());
    for (std::size_t i = 0; i < recipe.entries.size(); ++i)
    {
        const auto& entry = entries.getReference ((int)i);
        const auto& expected = recipe.entries[i];
        FUZZ_CHECK (entry.sysex == juce::MemoryBlock (expected.kept.data(), expected.kept.size()));
        FUZZ_CHECK ((entry.kind == PatchKind::single) == expected.single);
        FUZZ_CHECK ((entry.model == SynthModel::matrixTwelve) == expected.matrixTwelve);
    }
    return 0;
}
