// Feeds arbitrary bytes to the Standard MIDI File reader and compares what it gives with a small
// reference reading of the same bytes written here, without the code under test: both must
// accept or refuse the file alike, and find a defect alike, and an accepted file must give exactly
// the SysEx messages the reference finds. A refusal or a defect names the file.
#include "FuzzCheck.h"

#include "dumps/StandardMidiFile.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

struct Reading
{
    Bytes sysex;
    bool damaged = false;
};

/** The SysEx messages of a format 0 or 1 file, or nothing when the file is refused. A packet is
    an F0 event and the F7 events after it in its track up to one whose data ends in F7; an F7
    event outside a packet is an escape and gives nothing; a packet still open when its track
    ends or the next F0 event comes is left without an F7. A defect ends its track's reading; a
    chunk that runs past the end is read as far as it goes.
*/
std::optional<Reading> referenceSysex (const std::uint8_t* d, std::size_t n)
{
    const auto be = [d] (std::size_t at, int count)
    {
        std::uint32_t v = 0;
        for (int i = 0; i < count; ++i)
            v = v << 8 | d[at + (std::size_t)i];
        return v;
    };
    if (n < 8 || std::memcmp (d, "MThd", 4) != 0)
        return std::nullopt;
    const std::size_t headerLength = be (4, 4);
    if (headerLength < 6 || headerLength > n - 8 || be (8, 2) > 1)
        return std::nullopt;
    const auto declaredTracks = be (10, 2);

    Reading reading;
    auto& out = reading.sysex;
    std::uint32_t tracks = 0;
    for (std::size_t chunk = 8 + headerLength; n - chunk >= 8;)
    {
        const std::size_t length = be (chunk + 4, 4);
        const auto begin = chunk + 8;
        const bool past = length > n - begin;
        reading.damaged = reading.damaged || past;
        chunk = past ? n : begin + length;
        if (std::memcmp (d + begin - 8, "MTrk", 4) != 0)
            continue;
        ++tracks;

        const auto end = chunk;
        auto at = begin;
        // A variable-length number of at most four bytes, or nothing when it is cut off or longer.
        const auto number = [&]() -> std::optional<std::size_t>
        {
            std::size_t v = 0;
            for (int i = 0; i < 4 && at < end; ++i)
            {
                const auto b = d[at++];
                v = v << 7 | (b & 0x7fu);
                if (b < 0x80)
                    return v;
            }
            return std::nullopt;
        };

        bool open = false;
        std::uint8_t running = 0;
        while (at < end)
        {
            if (!number() || at >= end)
            {
                reading.damaged = true;
                break;
            }
            auto status = d[at];
            if (status < 0x80)
            {
                if (running == 0)
                {
                    reading.damaged = true;
                    break;
                }
                status = running;
            }
            else
                ++at;

            if (status == 0xff || status == 0xf0 || status == 0xf7)
            {
                running = 0;
                if (status == 0xff && at++ >= end)
                {
                    reading.damaged = true;
                    break;
                }
                const auto type = d[at - 1];
                const auto size = number();
                if (!size || *size > end - at)
                {
                    reading.damaged = true;
                    break;
                }
                const auto* data = d + at;
                at += *size;
                if (status == 0xff)
                {
                    if (type == 0x2f)
                        break;
                    continue;
                }
                if (status == 0xf0)
                {
                    out.push_back (0xf0);
                    open = true;
                }
                else if (!open)
                    continue;
                out.insert (out.end(), data, data + *size);
                if (*size > 0 && data[*size - 1] == 0xf7)
                    open = false;
            }
            else if (status >= 0xf0)
            {
                reading.damaged = true;
                break;
            }
            else
            {
                const std::size_t dataBytes = (status >> 4) == 0xc || (status >> 4) == 0xd ? 1 : 2;
                if (dataBytes > end - at)
                {
                    reading.damaged = true;
                    break;
                }
                at += dataBytes;
                running = status;
            }
        }
    }
    reading.damaged = reading.damaged || tracks != declaredTracks;
    return reading;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::MemoryBlock bytes (data, size);
    const auto result = readMidiFileSysex (bytes, "Fuzz.mid");
    const auto reference = referenceSysex (data, size);
    FUZZ_CHECK (result.ok() == reference.has_value());
    if (!result.ok())
    {
        FUZZ_CHECK (result.error.startsWith ("Fuzz.mid "));
        FUZZ_CHECK (result.messages.isEmpty());
        return 0;
    }

    FUZZ_CHECK (result.damage.isNotEmpty() == reference->damaged);
    FUZZ_CHECK (result.damage.isEmpty() || result.damage.startsWith ("Fuzz.mid "));
    const auto* out = static_cast<const uint8_t*> (result.messages.getData());
    FUZZ_CHECK (Bytes (out, out + result.messages.getSize()) == reference->sysex);
    return 0;
}
