#include "engine/SysexReader.h"

#include "engine/PatchMessageRules.h"
#include "engine/SkipReasons.h"

#include <algorithm>

namespace
{
const char* const noStartByteError = "no SysEx message found (no F0 start byte): not an Oberheim patch file";
const char* const noPatchError =
    "no Xpander/Matrix-12 single or multi patch found in file.\n"
    "       expected F0 10 02|04 01 00 (single) and/or F0 10 02|04 01 01 (multi)";

/** How many damaged messages of one kind a dump's log tells one by one; the rest are counted. */
constexpr std::size_t damagedToldOneByOne = 5;

/** Takes values from the payload in field order, as the single patch layout lists them. */
class ValueCursor
{
public:
    // The cursor keeps a reference, so the vector must outlive it; a temporary would dangle.
    explicit ValueCursor (const std::vector<int>& v) : values (v) {}

    // Past the last value this returns 0 and leaves the position where it is.
    int next() { return position < values.size() ? values[position++] : 0; }
    int nextSigned() { return toSigned8 (next()); }

private:
    const std::vector<int>& values;
    std::size_t position = 0;
};
} // namespace

std::vector<SysexMessage> splitSysexMessages (const std::uint8_t* data, std::size_t size)
{
    std::vector<SysexMessage> messages;
    patchrules::forEachSysexMessage (data, size,
                                     [&messages] (const patchrules::FramedMessage& message)
                                     {
                                         if (!message.cut)
                                             messages.emplace_back (message.bytes,
                                                                    message.bytes + message.size);
                                     });
    return messages;
}

std::vector<SysexMessage> splitSysexMessages (const std::vector<std::uint8_t>& bytes)
{
    return splitSysexMessages (bytes.data(), bytes.size());
}

bool isSinglePatchMessage (const SysexMessage& message)
{
    const auto takes = patchrules::readerTakes (message.data(), message.size());
    return takes == patchrules::ReaderTakes::single || takes == patchrules::ReaderTakes::wrongLengthSingle;
}

bool isMultiPatchMessage (const SysexMessage& message)
{
    return patchrules::readerTakes (message.data(), message.size()) == patchrules::ReaderTakes::multi;
}

PatchMessagesResult readPatchMessages (const std::uint8_t* data, std::size_t size, LogLines& log)
{
    using patchrules::ReaderTakes;
    PatchMessagesResult result;

    if (data == nullptr || std::find (data, data + size, sysex::startByte) == data + size)
    {
        result.error = noStartByteError;
        return result;
    }

    auto& messages = result.messages;
    // Damaged messages are told one by one only up to a few, then counted: a dump of millions of
    // cut-off headers costs a counter, not a warning and a copy each. A message the scanner lists
    // always keeps its reason.
    std::size_t wrongLengthSingles = 0, shortMultis = 0, otherDevices = 0, uncounted = 0;

    const auto realTimeBytes = patchrules::forEachSysexMessage (
        data, size,
        [&] (const patchrules::FramedMessage& framed)
        {
            const auto* start = framed.bytes;
            const auto length = framed.size;
            switch (patchrules::readerTakes (start, length, framed.cut))
            {
            case ReaderTakes::single:
            {
                SysexMessage message (start, start + length);
                messages.singlesByProgram[message[sysex::programOffset]] = message;
                messages.singles.push_back (std::move (message));
                break;
            }
            case ReaderTakes::multi:
                // The multi conversion warns about a multi shorter than its device's, or cut, and
                // gives the reason; the scanner never lists one.
                if ((framed.cut || length < patchrules::multiLength (start[2])) &&
                    ++shortMultis > damagedToldOneByOne)
                    ++uncounted;
                else
                    messages.multis.emplace_back (start, start + length);
                break;
            case ReaderTakes::wrongLengthSingle:
                if (++wrongLengthSingles > damagedToldOneByOne)
                {
                    ++uncounted;
                    break;
                }
                log.push_back ("WARNING: skipping truncated single patch (need " +
                               std::to_string (sysex::singlePatchLength) + " bytes, got " +
                               std::to_string (length) + ")");
                result.refused.push_back (
                    {SysexMessage (start, start + length), skipreason::singleOfWrongLength (length)});
                break;
            case ReaderTakes::otherDevice:
                // Another Oberheim instrument's patch (or a damaged device byte): not converted,
                // and not warned about, but the user is told why when the scanner listed it.
                if (patchrules::scannerLists (start, length, framed.cut) ||
                    ++otherDevices <= damagedToldOneByOne)
                    result.refused.push_back (
                        {SysexMessage (start, start + length), skipreason::otherDevice (start[2])});
                break;
            case ReaderTakes::nothing:
                break;
            }
        });

    if (uncounted > 0)
        log.push_back ("WARNING: " + std::to_string (uncounted) +
                       " more damaged patch message(s) skipped without a warning of their own");
    if (realTimeBytes > 0)
        log.push_back ("WARNING: ignored " + std::to_string (realTimeBytes) +
                       " MIDI real-time byte(s) inside SysEx messages");

    if (messages.singles.empty() && messages.multis.empty())
    {
        result.messages = {};
        result.error = noPatchError;
        return result;
    }

    result.ok = true;
    return result;
}

PatchMessagesResult readPatchMessages (const std::vector<std::uint8_t>& bytes, LogLines& log)
{
    return readPatchMessages (bytes.data(), bytes.size(), log);
}

PatchMessagesResult readPatchMessages (const juce::MemoryBlock& bytes, LogLines& log)
{
    return readPatchMessages (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize(), log);
}

int programNumber (const SysexMessage& message)
{
    // The byte is unsigned, 0 to 255, so -1 cannot be mistaken for a program number.
    return message.size() > sysex::programOffset ? static_cast<int> (message[sysex::programOffset]) : -1;
}

std::vector<int> decodePayloadValues (const SysexMessage& message, int count)
{
    // A negative count gives an empty result; cast unclamped, it would become a huge size.
    std::vector<int> values (static_cast<std::size_t> (std::max (count, 0)), 0);

    const auto byteAt = [&message] (std::size_t index) -> int
    { return index < message.size() ? message[index] : 0; };

    for (std::size_t i = 0; i < values.size(); ++i)
    {
        // The first byte of a pair holds the low bits and bit 0 of the second becomes bit 7; its
        // other bits are ignored. Bytes 48 01 (hex) give 72 + 128 = 200.
        const auto low = byteAt (sysex::payloadOffset + 2 * i);
        const auto high = byteAt (sysex::payloadOffset + 2 * i + 1);
        values[i] = low | ((high & 1) << 7);
    }

    return values;
}

SinglePatch decodeSinglePatch (const SysexMessage& message)
{
    // Value layout (index: field):
    //   0-5 VCO 1, 6-11 VCO 2: frequency, detune (signed), pulse width, volume, mod flags, wave flags
    //   12-17 VCF: frequency, resonance, mode, VCA 1, VCA 2, flags
    //   18 FM amount, 19 FM destination, 20-22 lag: source, rate, flags
    //   23-57 LFO 1-5: rate, retrigger, smooth, shape, phase, sample source, amp
    //   58-97 ENV 1-5: flags, LFO trigger, delay, attack, decay, sustain, release, amp
    //   98-115 tracker 1-3: input, five points
    //   116-127 ramp 1-4: rate, flags, LFO trigger
    //   128-187 matrix slots 1-20: source, amount (bits 0-5 magnitude, 6 sign, 7 quantize), destination
    //   188-195 name
    const auto values = decodePayloadValues (message, sysex::singlePatchValueCount);
    // From here on each read depends on all reads before it: leaving one out or swapping two
    // shifts or mixes up the fields that follow without any error.
    ValueCursor in (values);
    SinglePatch patch;

    for (auto& vco : patch.vco)
    {
        vco.frequency = in.next();
        // Detune is the one field read as signed: a stored 254 becomes -2.
        vco.detune = in.nextSigned();
        vco.pulseWidth = in.next();
        vco.volume = in.next();
        vco.modFlags = in.next();
        vco.waveFlags = in.next();
    }

    patch.vcf.frequency = in.next();
    patch.vcf.resonance = in.next();
    patch.vcf.mode = in.next();
    patch.vcf.vca1 = in.next();
    patch.vcf.vca2 = in.next();
    patch.vcf.flags = in.next();

    patch.fmAmount = in.next();
    patch.fmDestination = in.next();

    patch.lag.source = in.next();
    patch.lag.rate = in.next();
    patch.lag.flags = in.next();

    for (auto& lfo : patch.lfo)
    {
        lfo.rate = in.next();
        lfo.retrigger = in.next();
        lfo.smooth = in.next();
        lfo.shape = in.next();
        lfo.phase = in.next();
        lfo.sampleSource = in.next();
        lfo.amp = in.next();
    }

    for (auto& env : patch.env)
    {
        env.flags = in.next();
        env.lfoTrigger = in.next();
        env.delay = in.next();
        env.attack = in.next();
        env.decay = in.next();
        env.sustain = in.next();
        env.release = in.next();
        env.amp = in.next();
    }

    for (auto& tracker : patch.tracker)
    {
        tracker.input = in.next();
        for (auto& point : tracker.points)
            point = in.next();
    }

    for (auto& ramp : patch.ramp)
    {
        ramp.rate = in.next();
        ramp.flags = in.next();
        ramp.lfoTrigger = in.next();
    }

    for (auto& slot : patch.matrix)
    {
        slot.source = in.next();
        slot.amount = in.next();
        // The raw amount stays beside its parts. For example 197 = 128 + 64 + 5 gives magnitude 5,
        // negative and quantize both true.
        slot.magnitude = slot.amount & 63;
        slot.negative = (slot.amount & 64) != 0;
        slot.quantize = (slot.amount & 128) != 0;
        slot.destination = in.next();
    }

    // The reads above use up values 0 to 187, which leaves exactly the last eight for the name.
    std::array<int, 8> nameCodes{};
    for (auto& code : nameCodes)
        code = in.next();
    patch.name = decodePatchName (nameCodes);

    return patch;
}

PatchName decodePatchName (const std::array<int, 8>& codes)
{
    PatchName name;
    for (auto code : codes)
        name.push_back (code >= 0 && code < 128 ? static_cast<char32_t> (code) : U'\xfffd');

    // Only the end is trimmed, so A, NUL, B followed by blanks keeps its inner NUL. The empty test
    // guards back() when all eight codes are blanks or NULs.
    while (!name.empty() && (name.back() == U' ' || name.back() == U'\0'))
        name.pop_back();

    return name;
}

juce::String patchNameToString (const PatchName& name)
{
    juce::String text;
    for (auto c : name)
    {
        if (c == 0)
            break;
        text += static_cast<juce::juce_wchar> (c);
    }
    return text;
}

std::string patchNameToUtf8 (const PatchName& name)
{
    std::string text;
    for (auto c : name)
    {
        // Four bytes hold the longest UTF-8 character. write() moves the pointer past what it
        // wrote, so the range up to it is exactly one character, and a NUL is appended as one zero
        // byte instead of ending the text.
        char bytes[4];
        juce::CharPointer_UTF8 end (bytes);
        end.write (static_cast<juce::juce_wchar> (c));
        text.append (bytes, end.getAddress());
    }
    return text;
}
