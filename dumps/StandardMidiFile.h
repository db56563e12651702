#pragma once

#include <juce_core/juce_core.h>

/** The SysEx messages of one Standard MIDI File, as the .syx reader takes them. */
struct MidiFileSysex
{
    /** Why the file could not be read at all, naming it; empty when it was read. */
    juce::String error;

    /** When the file was read but not in full, its first defect, naming the file ("Bank.mid is a
        damaged Standard MIDI File: track 2: an unknown event F4"); empty when it was read whole.
    */
    juce::String damage;

    /** The SysEx messages of the file, F0 ... F7 one after the other: track by track in file order,
        in time order (event order) within a track, each track up to its defect. Empty when the
        file holds none.
    */
    juce::MemoryBlock messages;

    bool ok() const { return error.isEmpty(); }
};

/** Reads the SysEx events of a Standard MIDI File of format 0 or 1 (any number of tracks) held in
    `bytes`; `fileName` names the file in messages.

    An F0 event gives F0 and its data. When that data does not end with F7 the message is a split
    packet: it goes on with the data of the F7 events that follow in the same track (other events may
    lie between them) until one ends with F7. An F7 event that continues no packet is an escape
    (arbitrary bytes sent as they are) and carries no patch data: it is left out. A packet still open
    when its track ends or a new F0 event begins is left without its F7: the SysEx reader takes it
    as a message cut there, as in a .syx. Real-time bytes in the events' data are handed on as they
    are (the SysEx reader drops those inside a message).

    Fails (error) with fileName + " is not a Standard MIDI File" when the bytes do not begin with a
    header chunk, with fileName + " is a damaged Standard MIDI File: its header length N does not
    fit" and with fileName + " is a format N Standard MIDI File; only formats 0 and 1 are read" for
    other formats. A defect further on ends the reading of its track where it is (the SysEx events
    before it stay, and the other tracks are read) and is named in damage as fileName + " is a
    damaged Standard MIDI File: " + what is wrong: a chunk length that runs past the end of the
    file (the events of that chunk that are there are read), a track's event that is cut off or
    unknown ("track 2: ..."), or a track count that differs from the header's.
*/
MidiFileSysex readMidiFileSysex (const juce::MemoryBlock& bytes, const juce::String& fileName);
