#include "dumps/StandardMidiFile.h"
#include "support/MidiFileWriter.h"

#include <gtest/gtest.h>

using testsupport::Bytes;
using testsupport::concat;
using testsupport::midiFile;
using testsupport::MidiTrack;

namespace
{
/** A message F0 ... F7 with `size` bytes in all, its data bytes counting up from `seed`. */
Bytes message (std::uint8_t seed, std::size_t size = 40)
{
    Bytes bytes{0xf0};
    for (std::size_t i = 1; i + 1 < size; ++i)
        bytes.push_back (static_cast<std::uint8_t> ((seed + i) & 0x7f));
    bytes.push_back (0xf7);
    return bytes;
}

juce::MemoryBlock block (const Bytes& bytes)
{
    return juce::MemoryBlock (bytes.data(), bytes.size());
}

Bytes bytesOf (const juce::MemoryBlock& block)
{
    const auto* p = static_cast<const std::uint8_t*> (block.getData());
    return Bytes (p, p + block.getSize());
}

MidiFileSysex read (const Bytes& file)
{
    return readMidiFileSysex (block (file), "Bank.mid");
}
} // namespace

TEST (StandardMidiFile, GivesTheSysexEventsTrackByTrackInFileOrder)
{
    const auto a = message (1), b = message (2), c = message (3), d = message (4);

    // Format 0: one track, with a tempo and notes (running status) between the dumps.
    const auto single =
        read (midiFile (0, {MidiTrack().tempo().sysex (a).note().note (62).sysex (b, 480).endOfTrack()}));
    ASSERT_TRUE (single.ok()) << single.error;
    EXPECT_EQ (bytesOf (single.messages), concat ({a, b}));

    // Format 1: a tempo track without SysEx, then two tracks; bytes after the end of a track are
    // not events.
    auto second = MidiTrack().note().sysex (c).endOfTrack();
    second.events.push_back (0x42);
    const auto several =
        read (midiFile (1, {MidiTrack().tempo().endOfTrack(), MidiTrack().sysex (a).sysex (b), second,
                            MidiTrack().sysex (d, 9999)}));
    ASSERT_TRUE (several.ok()) << several.error;
    EXPECT_EQ (bytesOf (several.messages), concat ({a, b, c, d}));
}

TEST (StandardMidiFile, JoinsSplitPacketsWithinTheirTrack)
{
    const auto a = message (1, 399), b = message (2, 243), c = message (3, 123);

    // Packets of one message may have notes and meta events between them; each track's packets
    // continue only that track's message.
    const auto file =
        midiFile (1, {MidiTrack().tempo().splitSysex (a, {100, 250, 398}, {0x90, 64, 90}).endOfTrack(),
                      MidiTrack().splitSysex (b, {1, 2}).note().sysex (c).endOfTrack(),
                      MidiTrack().splitSysex (c, {60}, {0xff, 0x01, 0x02, 'h', 'i'}).endOfTrack()});
    const auto result = read (file);
    ASSERT_TRUE (result.ok()) << result.error;
    EXPECT_EQ (bytesOf (result.messages), concat ({a, b, c, c}));
}

TEST (StandardMidiFile, EscapesCarryNoDataAndOpenPacketsAreLeftCut)
{
    const auto a = message (1), b = message (2);
    const Bytes cut (a.begin(), a.end() - 1); // without its F7

    // An F7 escape before any packet, and one after a closed packet, are no part of a message.
    const auto escapes = read (midiFile (0, {MidiTrack()
                                                 .sysexEvent (0xf7, {0xf0, 0x10, 0x02, 0xf7})
                                                 .sysex (a)
                                                 .sysexEvent (0xf7, {0x01, 0x02})
                                                 .endOfTrack()}));
    ASSERT_TRUE (escapes.ok()) << escapes.error;
    EXPECT_EQ (bytesOf (escapes.messages), a);

    // A packet that never ends is given without an F7, where the next F0 begins or where its track
    // ends: the SysEx reader takes it as a message cut there, and the message after it stays whole.
    const auto open = read (midiFile (
        1, {MidiTrack().sysex (cut).sysex (b).sysex (cut).endOfTrack(), MidiTrack().sysex (b).endOfTrack()}));
    ASSERT_TRUE (open.ok()) << open.error;
    EXPECT_EQ (bytesOf (open.messages), concat ({cut, b, cut, b}));
}

TEST (StandardMidiFile, RealTimeBytesInPacketsAndEscapesAreHandedOn)
{
    const auto a = message (1);
    // An F7 event with a clock byte while the packet is open continues it; the SysEx reader drops
    // the byte from the message.
    const auto file = midiFile (0, {MidiTrack()
                                        .sysexEvent (0xf0, Bytes (a.begin() + 1, a.begin() + 20))
                                        .sysexEvent (0xf7, {0xf8})
                                        .sysexEvent (0xf7, Bytes (a.begin() + 20, a.end()))
                                        .endOfTrack()});
    const auto result = read (file);
    ASSERT_TRUE (result.ok()) << result.error;
    EXPECT_EQ (bytesOf (result.messages),
               concat ({Bytes (a.begin(), a.begin() + 20), {0xf8}, Bytes (a.begin() + 20, a.end())}));
}

TEST (StandardMidiFile, FilesThatCannotBeReadAtAllFail)
{
    const auto good = midiFile (1, {MidiTrack().sysex (message (1)).endOfTrack()});
    auto longHeader = good;
    longHeader[7] = 0x60; // header length beyond the file
    auto shortHeader = good;
    shortHeader[7] = 0x04;
    auto format2 = good;
    format2[9] = 2;

    const struct
    {
        const char* what;
        Bytes file;
        const char* error;
    } cases[] = {
        {"no header", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, "Bank.mid is not a Standard MIDI File"},
        {"header length past the end", longHeader,
         "Bank.mid is a damaged Standard MIDI File: its header length 96 does not fit"},
        {"header length too short", shortHeader,
         "Bank.mid is a damaged Standard MIDI File: its header length 4 does not fit"},
        {"format 2", format2, "Bank.mid is a format 2 Standard MIDI File; only formats 0 and 1 are read"},
    };
    for (const auto& c : cases)
    {
        const auto result = read (c.file);
        EXPECT_EQ (result.error, c.error) << c.what;
        EXPECT_TRUE (result.damage.isEmpty()) << c.what;
        EXPECT_TRUE (result.messages.isEmpty()) << c.what;
    }
}

TEST (StandardMidiFile, ADefectEndsOnlyItsTrackAndIsNamed)
{
    const auto a = message (1), b = message (2), c = message (3), d = message (4);
    const auto good = midiFile (1, {MidiTrack().sysex (a).endOfTrack()});
    auto longChunk = good;
    longChunk[19] = 0x01; // the track's length (bytes 18 to 21) becomes 65536 + its own
    auto moreTracks = good;
    moreTracks[11] = 2;
    // The file cut inside the second of its track's two messages.
    const auto whole = midiFile (0, {MidiTrack().sysex (a).sysex (b).endOfTrack()});
    const Bytes cutFile (whole.begin(), whole.end() - 20);
    auto cutTrack = good;
    cutTrack.resize (cutTrack.size() - 10);
    cutTrack[21] = static_cast<std::uint8_t> (cutTrack[21] - 10);
    const Bytes open (c.begin(), c.begin() + 25); // a packet that the defect leaves open

    const struct
    {
        const char* what;
        Bytes file;
        const char* damage;
        Bytes messages;
    } cases[] = {
        {"chunk length past the end", longChunk,
         "Bank.mid is a damaged Standard MIDI File: a chunk length of 65582 runs past the end of the file",
         a},
        {"file cut short inside an event", cutFile,
         "Bank.mid is a damaged Standard MIDI File: a chunk length of 88 runs past the end of the file", a},
        {"fewer tracks than declared", moreTracks,
         "Bank.mid is a damaged Standard MIDI File: its header names 2 track(s), it holds 1", a},
        {"event cut off by its chunk",
         cutTrack,
         "Bank.mid is a damaged Standard MIDI File: track 1: a SysEx event is cut off",
         {}},
        {"unknown event",
         midiFile (0, {MidiTrack().raw (0, {0xf4})}),
         "Bank.mid is a damaged Standard MIDI File: track 1: an unknown event F4",
         {}},
        {"data without a status",
         midiFile (0, {MidiTrack().raw (0, {0x40, 0x40})}),
         "Bank.mid is a damaged Standard MIDI File: track 1: a data byte stands where an event should begin",
         {}},
        {"second of three tracks damaged",
         midiFile (1, {MidiTrack().sysex (a).endOfTrack(), MidiTrack().sysex (b).raw (0, {0xf4}).sysex (c),
                       MidiTrack().sysex (d).endOfTrack()}),
         "Bank.mid is a damaged Standard MIDI File: track 2: an unknown event F4", concat ({a, b, d})},
        {"split packet open at the defect",
         midiFile (1, {MidiTrack().sysexEvent (0xf0, Bytes (open.begin() + 1, open.end())).raw (0, {0xf4}),
                       MidiTrack().sysex (d).endOfTrack()}),
         "Bank.mid is a damaged Standard MIDI File: track 1: an unknown event F4", concat ({open, d})},
        {"only the first defect is named",
         midiFile (1, {MidiTrack().raw (0, {0xf5}), MidiTrack().sysex (d).raw (0, {0xf4})}),
         "Bank.mid is a damaged Standard MIDI File: track 1: an unknown event F5", d},
    };
    for (const auto& c : cases)
    {
        const auto result = read (c.file);
        EXPECT_TRUE (result.ok()) << c.what << ": " << result.error;
        EXPECT_EQ (result.damage, c.damage) << c.what;
        EXPECT_EQ (bytesOf (result.messages), c.messages) << c.what;
    }
}
