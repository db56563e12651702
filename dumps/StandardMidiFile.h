#pragma once

#include <juce_core/juce_core.h>

/** The SysEx messages of one Standard MIDI File, as the .syx reader takes them. */
struct MidiFileSysex
{
    /** Why the file could not be read, naming it; empty when it was. */
    juce::String error;

    /** Every SysEx message of the file, F0 ... F7 one after the other: track by track in file order,
        in time order (event order) within a track. Empty when the file holds none.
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
    when its track ends or a new F0 event begins is closed with F7 there, so that its bytes stay one
    message of their own and the reader judges its length as it judges a cut-off message.

    Fails with fileName + " is not a Standard MIDI File" when the bytes do not begin with a header
    chunk, and with fileName + " is a damaged Standard MIDI File: " + what is wrong when the header
    or a chunk length does not fit the file, the track count differs from the header's, or an event
    is cut off or unknown; and with fileName + " is a format N Standard MIDI File; only formats 0
    and 1 are read" for other formats.
*/
MidiFileSysex readMidiFileSysex (const juce::MemoryBlock& bytes, const juce::String& fileName);
