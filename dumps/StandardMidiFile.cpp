#include "dumps/StandardMidiFile.h"

#include <optional>

// A Standard MIDI File is a series of chunks, each a four-letter type and a 32-bit big-endian
// length followed by that many bytes:
//
//   "MThd" 6: format (16 bits), number of tracks (16 bits), division (16 bits)
//   "MTrk" n: events, each a delta time (variable-length quantity, at most 4 bytes) and one of
//     FF type len data   meta event (FF 2F 00 ends the track)
//     F0 len data        SysEx: F0 then data; data not ending in F7 starts a split packet
//     F7 len data        continues a split packet, or an escape of arbitrary bytes
//     8n..En data        channel message (one data byte for Cn and Dn, two otherwise); a data
//                        byte in place of the status repeats the last channel status (running status)
//
// Chunks of other types are skipped. A variable-length quantity holds seven bits per byte, most
// significant first, with bit 7 set on every byte but the last.

namespace
{
constexpr juce::uint8 sysexStart = 0xf0;
constexpr juce::uint8 sysexEscape = 0xf7;
constexpr juce::uint8 sysexEnd = 0xf7;
constexpr juce::uint8 metaEvent = 0xff;
constexpr juce::uint8 endOfTrack = 0x2f;
constexpr std::size_t chunkHeaderSize = 8;
constexpr juce::uint32 minimumHeaderLength = 6;

juce::uint32 bigEndian (const juce::uint8* bytes, int count)
{
    juce::uint32 value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

bool isChunkType (const juce::uint8* bytes, const char* type)
{
    return std::memcmp (bytes, type, 4) == 0;
}

/** Reads the events of one track chunk, appending its SysEx messages to `out`. */
class TrackReader
{
public:
    TrackReader (const juce::uint8* data, std::size_t size, juce::MemoryOutputStream& out)
        : data (data), size (size), out (out)
    {
    }

    /** Empty when the track was read; otherwise what is wrong with it. The SysEx events before the
        defect stay in `out`; a split packet open there is left cut (no F7 is added).
    */
    juce::String read()
    {
        juce::uint8 runningStatus = 0;
        while (pos < size)
        {
            if (!variableLength())
                return "an event's time is cut off";
            if (pos >= size)
                return "an event is cut off";

            auto status = data[pos];
            if (status < 0x80)
            {
                if (runningStatus == 0)
                    return "a data byte stands where an event should begin";
                status = runningStatus;
            }
            else
            {
                ++pos;
            }

            if (status == metaEvent)
            {
                if (pos >= size)
                    return "a meta event is cut off";
                const auto type = data[pos++];
                const auto length = variableLength();
                if (!length || *length > size - pos)
                    return "a meta event is cut off";
                pos += *length;
                runningStatus = 0;
                if (type == endOfTrack)
                    break;
            }
            else if (status == sysexStart || status == sysexEscape)
            {
                const auto length = variableLength();
                if (!length || *length > size - pos)
                    return "a SysEx event is cut off";
                sysexEvent (status, data + pos, *length);
                pos += *length;
                runningStatus = 0;
            }
            else if (status >= 0xf0)
            {
                return "an unknown event " + juce::String::toHexString ((int)status).toUpperCase();
            }
            else
            {
                const std::size_t dataBytes = (status & 0xf0) == 0xc0 || (status & 0xf0) == 0xd0 ? 1 : 2;
                if (dataBytes > size - pos)
                    return "a channel message is cut off";
                pos += dataBytes;
                runningStatus = status;
            }
        }
        return {};
    }

private:
    /** The next variable-length quantity, or nothing when it is cut off or longer than 4 bytes. */
    std::optional<std::size_t> variableLength()
    {
        std::size_t value = 0;
        for (int i = 0; i < 4; ++i)
        {
            if (pos >= size)
                return std::nullopt;
            const auto byte = data[pos++];
            value = (value << 7) | (byte & 0x7f);
            if ((byte & 0x80) == 0)
                return value;
        }
        return std::nullopt;
    }

    void sysexEvent (juce::uint8 status, const juce::uint8* bytes, std::size_t length)
    {
        if (status == sysexStart)
        {
            // A packet still open is cut by this F0, as a .syx holds a message cut off.
            out.writeByte ((char)sysexStart);
            packetOpen = true;
        }
        else if (!packetOpen)
        {
            return; // an escape: bytes sent as they are, no part of a message
        }

        out.write (bytes, length);
        if (length > 0 && bytes[length - 1] == sysexEnd)
            packetOpen = false;
    }

    const juce::uint8* data;
    std::size_t size;
    juce::MemoryOutputStream& out;
    std::size_t pos = 0;
    bool packetOpen = false;
};

juce::String damagedFile (const juce::String& fileName, const juce::String& what)
{
    return fileName + " is a damaged Standard MIDI File: " + what;
}

MidiFileSysex failed (const juce::String& error)
{
    MidiFileSysex result;
    result.error = error;
    return result;
}
} // namespace

MidiFileSysex readMidiFileSysex (const juce::MemoryBlock& bytes, const juce::String& fileName)
{
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    const auto size = bytes.getSize();
    const auto damaged = [&fileName] (const juce::String& what)
    { return failed (damagedFile (fileName, what)); };

    if (size < chunkHeaderSize || !isChunkType (data, "MThd"))
        return failed (fileName + " is not a Standard MIDI File");

    const auto headerLength = bigEndian (data + 4, 4);
    if (headerLength < minimumHeaderLength || headerLength > size - chunkHeaderSize)
        return damaged ("its header length " + juce::String (headerLength) + " does not fit");

    const auto format = bigEndian (data + 8, 2);
    const auto declaredTracks = bigEndian (data + 10, 2);
    if (format > 1)
        return failed (fileName + " is a format " + juce::String (format) +
                       " Standard MIDI File; only formats 0 and 1 are read");

    MidiFileSysex result;
    juce::MemoryOutputStream out (result.messages, false);
    juce::uint32 tracks = 0;
    std::size_t pos = chunkHeaderSize + headerLength;
    // Only the first defect is named; each ends the reading of its own track only.
    const auto noteDamage = [&] (const juce::String& what)
    {
        if (result.damage.isEmpty())
            result.damage = damagedFile (fileName, what);
    };

    // A few bytes after the last chunk (padding some writers add) are no chunk.
    while (size - pos >= chunkHeaderSize)
    {
        const auto* chunk = data + pos;
        const auto length = bigEndian (chunk + 4, 4);
        pos += chunkHeaderSize;
        // A file cut short: the events of its last chunk that are there are still read.
        const bool runsPastEnd = length > size - pos;
        const auto present = runsPastEnd ? size - pos : (std::size_t)length;

        if (isChunkType (chunk, "MTrk"))
        {
            ++tracks;
            const auto problem = TrackReader (data + pos, present, out).read();
            if (problem.isNotEmpty() && !runsPastEnd)
                noteDamage ("track " + juce::String (tracks) + ": " + problem);
        }
        if (runsPastEnd)
        {
            noteDamage ("a chunk length of " + juce::String (length) + " runs past the end of the file");
            break;
        }
        pos += length;
    }

    if (tracks != declaredTracks)
        noteDamage ("its header names " + juce::String (declaredTracks) + " track(s), it holds " +
                    juce::String (tracks));

    out.flush();
    return result;
}
