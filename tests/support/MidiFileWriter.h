#pragma once

#include "support/SysexBytes.h"

#include <cstdint>
#include <string>
#include <vector>

// A small Standard MIDI File writer for test fixtures, written from the file format alone:
//
//   "MThd" 00 00 00 06, format (2 bytes), track count (2 bytes), division (2 bytes)
//   "MTrk" length (4 bytes), then events: delta time (variable-length quantity) and the event
//
// Every number is big-endian; a variable-length quantity holds seven bits per byte, most significant
// first, bit 7 set on all bytes but the last.
namespace testsupport
{
/** One track's events, in order. */
struct MidiTrack
{
    Bytes events;

    /** A variable-length quantity. */
    static Bytes quantity (std::uint32_t value)
    {
        Bytes reversed{static_cast<std::uint8_t> (value & 0x7f)};
        while ((value >>= 7) != 0)
            reversed.push_back (static_cast<std::uint8_t> (0x80 | (value & 0x7f)));
        return Bytes (reversed.rbegin(), reversed.rend());
    }

    MidiTrack& raw (std::uint32_t delta, const Bytes& bytes)
    {
        const auto time = quantity (delta);
        events.insert (events.end(), time.begin(), time.end());
        events.insert (events.end(), bytes.begin(), bytes.end());
        return *this;
    }

    /** An F0 or F7 event: the status, the data's length, the data. */
    MidiTrack& sysexEvent (std::uint8_t status, const Bytes& data, std::uint32_t delta = 0)
    {
        return raw (delta, concat ({{status}, quantity (static_cast<std::uint32_t> (data.size())), data}));
    }

    /** A whole message F0 ... F7 as one F0 event (its data: everything after the F0). */
    MidiTrack& sysex (const Bytes& message, std::uint32_t delta = 0)
    {
        return sysexEvent (0xf0, Bytes (message.begin() + 1, message.end()), delta);
    }

    /** A message split into packets: the first `cuts` bytes ... as an F0 event and F7 events. */
    MidiTrack& splitSysex (const Bytes& message, const std::vector<std::size_t>& cuts,
                           const Bytes& between = {})
    {
        std::size_t from = 1;
        for (std::size_t i = 0; i <= cuts.size(); ++i)
        {
            const auto to = i < cuts.size() ? cuts[i] : message.size();
            sysexEvent (i == 0 ? 0xf0 : 0xf7,
                        Bytes (message.begin() + (long)from, message.begin() + (long)to), 10);
            if (i < cuts.size() && !between.empty())
                raw (5, between);
            from = to;
        }
        return *this;
    }

    MidiTrack& tempo (std::uint32_t microsecondsPerQuarter = 500000)
    {
        return raw (0, {0xff, 0x51, 0x03, static_cast<std::uint8_t> (microsecondsPerQuarter >> 16),
                        static_cast<std::uint8_t> (microsecondsPerQuarter >> 8),
                        static_cast<std::uint8_t> (microsecondsPerQuarter)});
    }

    /** A note on and its note off, the second with running status (90 nn 00). */
    MidiTrack& note (std::uint8_t key = 60)
    {
        raw (0, {0x90, key, 100});
        return raw (96, {key, 0});
    }

    MidiTrack& endOfTrack() { return raw (0, {0xff, 0x2f, 0x00}); }
};

inline Bytes bigEndian (std::uint32_t value, int count)
{
    Bytes bytes;
    for (int i = count - 1; i >= 0; --i)
        bytes.push_back (static_cast<std::uint8_t> (value >> (8 * i)));
    return bytes;
}

inline Bytes chunk (const char* type, const Bytes& data)
{
    return concat ({Bytes (type, type + 4), bigEndian (static_cast<std::uint32_t> (data.size()), 4), data});
}

/** A whole file of the given format with `tracks`, 96 ticks per quarter note. */
inline Bytes midiFile (int format, const std::vector<MidiTrack>& tracks)
{
    auto file = chunk (
        "MThd", concat ({bigEndian (static_cast<std::uint32_t> (format), 2),
                         bigEndian (static_cast<std::uint32_t> (tracks.size()), 2), bigEndian (96, 2)}));
    for (const auto& track : tracks)
    {
        const auto t = chunk ("MTrk", track.events);
        file.insert (file.end(), t.begin(), t.end());
    }
    return file;
}
} // namespace testsupport
