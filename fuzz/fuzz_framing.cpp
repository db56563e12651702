// Feeds arbitrary bytes to the SysEx message splitter that the engine's reader and the patch
// list's scanner share, and compares what it finds with a small reference framing written here,
// byte by byte, from the MIDI rules alone. Then puts one intact single patch message (with a
// real-time byte inside, when the input asks for one) among the same bytes: the splitter, the
// reader, the scanner and the conversion must each find it whole, whatever stands around it.
#include "FuzzCheck.h"

#include "collection/PatchScanner.h"
#include "engine/FileConversion.h"
#include "engine/PatchMessageRules.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <fstream>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

struct Message
{
    Bytes bytes;
    bool cut = false;

    bool operator== (const Message& other) const { return bytes == other.bytes && cut == other.cut; }
};

struct Framing
{
    std::vector<Message> messages;
    std::size_t realTimeBytes = 0;
};

/** The reference: F0 opens a message (cutting one still open), F7 closes it; bytes F8 to FF inside
    one are counted and left out; the end of the data cuts an open message; any other byte belongs
    to the open message, or to none.
*/
Framing referenceFraming (const std::uint8_t* data, std::size_t size)
{
    Framing framing;
    bool open = false;
    Bytes current;
    for (std::size_t i = 0; i < size; ++i)
    {
        const auto byte = data[i];
        if (byte == 0xf0)
        {
            if (open)
                framing.messages.push_back ({current, true});
            current = {byte};
            open = true;
        }
        else if (!open)
        {
            continue;
        }
        else if (byte >= 0xf8)
        {
            ++framing.realTimeBytes;
        }
        else
        {
            current.push_back (byte);
            if (byte == 0xf7)
            {
                framing.messages.push_back ({current, false});
                open = false;
            }
        }
    }
    if (open)
        framing.messages.push_back ({current, true});
    return framing;
}

Framing splitterFraming (const std::uint8_t* data, std::size_t size)
{
    Framing framing;
    framing.realTimeBytes = patchrules::forEachSysexMessage (
        data, size,
        [&framing] (const patchrules::FramedMessage& message) {
            framing.messages.push_back ({Bytes (message.bytes, message.bytes + message.size), message.cut});
        });
    return framing;
}

/** A whole Xpander single patch message: header, program, 196 values of seven bits from `seed`
    (names included), F7.
*/
Bytes intactSingle (std::uint8_t program, std::uint8_t seed)
{
    Bytes message{0xf0, 0x10, 0x02, 0x01, 0x00, program};
    for (int i = 0; i < 196; ++i)
    {
        message.push_back ((std::uint8_t) ((seed + i * 7) & 0x7f));
        message.push_back ((std::uint8_t) (i & 1));
    }
    message.push_back (0xf7);
    return message;
}

/** The scanner reads files; one scratch file per fuzzing process. */
const juce::File& scratchFile()
{
    static const juce::File file =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("fuzz_framing_" + juce::String (juce::Time::currentTimeMillis()))
            .getChildFile ("Fuzz.syx");
    static const bool made = file.getParentDirectory().createDirectory().wasOk();
    FUZZ_CHECK (made);
    return file;
}

void checkIntactSingleAmong (const std::uint8_t* data, std::size_t size)
{
    // The first three bytes choose where the single stands, its program, whether (and where) a
    // real-time byte stands inside it, and whether the scanner reads it; the rest are the bytes
    // around it.
    if (size < 3)
        return;
    const auto choice = data[0] | data[1] << 8, program = data[2] & 0x7f;
    const auto* around = data + 3;
    const auto aroundSize = size - 3;
    const auto at = aroundSize == 0 ? 0 : (std::size_t)choice % (aroundSize + 1);

    const auto single = intactSingle ((std::uint8_t)program, data[1]);
    auto sent = single;
    if ((choice & 0x8000) != 0)
        sent.insert (sent.begin() + 1 + (long)((std::size_t)choice % (single.size() - 1)),
                     (std::uint8_t) (0xf8 + (data[0] & 7)));

    Bytes dump (around, around + at);
    dump.insert (dump.end(), sent.begin(), sent.end());
    dump.insert (dump.end(), around + at, around + aroundSize);

    const auto framing = splitterFraming (dump.data(), dump.size());
    FUZZ_CHECK (std::count (framing.messages.begin(), framing.messages.end(), Message{single, false}) >= 1);

    LogLines log;
    const auto read = readPatchMessages (dump, log);
    FUZZ_CHECK (read.ok);
    FUZZ_CHECK (std::count (read.messages.singles.begin(), read.messages.singles.end(), single) >= 1);

    const juce::MemoryBlock singleBlock (single.data(), single.size());
    // The scanner reads a file, which costs more than all the rest: one input in four asks for it.
    if (data[2] >= 0xc0)
    {
        {
            // Written in place: replaceWithData syncs a temporary file to disk.
            std::ofstream out (scratchFile().getFullPathName().toStdString(),
                               std::ios::binary | std::ios::trunc);
            out.write (reinterpret_cast<const char*> (dump.data()), (std::streamsize)dump.size());
            FUZZ_CHECK (out.good());
        }
        const auto entries = scanSyxFile (DumpSource (nativePathOf (scratchFile().getFullPathName())));
        FUZZ_CHECK (std::any_of (entries.begin(), entries.end(),
                                 [&] (const PatchEntry& entry)
                                 { return entry.kind == PatchKind::single && entry.sysex == singleBlock; }));
    }

    // The patch XML writer is left out: what matters here is which messages are converted.
    const PatchWriter noXml = [] (const ParameterSet&, const juce::String&, const juce::String&)
    {
        PatchXmlResult written;
        written.ok = true;
        return written;
    };
    const auto converted =
        convertSysexData (juce::MemoryBlock (dump.data(), dump.size()), "Fuzz.syx", {}, noXml);
    FUZZ_CHECK (converted.success);
    FUZZ_CHECK (std::any_of (converted.patches.begin(), converted.patches.end(),
                             [&] (const ConvertedPatch& patch)
                             { return !patch.isMulti && patch.sysex == singleBlock; }));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto reference = referenceFraming (data, size);
    const auto found = splitterFraming (data, size);
    FUZZ_CHECK (found.realTimeBytes == reference.realTimeBytes);
    FUZZ_CHECK (found.messages == reference.messages);

    checkIntactSingleAmong (data, size);
    return 0;
}
