#pragma once

// Damaged dumps as collectors keep them (cut by a full disk, captured with MIDI clock or active
// sensing running, passed between programs), each in the forms a dump comes in: a .syx file, a
// Standard MIDI File, and each of them as a member of a zip archive. For every dump the table says
// which patches a reader must keep, and what it must name: the scanner, the engine, the collection
// writer and syx2qvel are all held to it.

#include "collection/SysexBuilders.h"
#include "support/MidiFileWriter.h"
#include "support/ZipBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace damageddumps
{
using sysex::Bytes;
using sysex::concat;

/** What the readers make of one form of a dump. */
struct Outcome
{
    /** The names of the patches listed and written, in file order. */
    std::vector<std::string> written;

    /** The engine's warnings about the dump, without "WARNING: ", in order. */
    std::vector<std::string> warnings;

    /** The patch messages the scanner counts as damaged. */
    int damaged = 0;

    /** The defect of a damaged Standard MIDI File, after "NAME is a damaged Standard MIDI File: ";
        empty when the dump was read in full.
    */
    std::string defect;

    /** True when syx2qvel collection --strict must refuse the dump: a patch message was lost. */
    bool refusedWhenStrict() const { return damaged > 0 || !defect.empty(); }
};

/** One damaged dump: the messages (and stray bytes) of each track of its Standard MIDI File, which
    its .syx holds one after the other. In the Standard MIDI File each message is one F0 event;
    a message without its F7 is a packet left open; a real-time byte inside a message is sent in an
    F7 event of its own while the packet is open, as a sequencer records it; stray bytes stand
    where an event should begin.
*/
struct DamagedDump
{
    const char* what;
    std::vector<std::vector<Bytes>> tracks;

    /** Bytes cut off the end of the file. */
    std::size_t cutAtEnd = 0;

    Outcome asSyx;
    Outcome asMidiFile;
};

inline Bytes single (juce::uint8 program, const char* name)
{
    return sysex::makeSingle (program, name);
}

/** The first `size` bytes of a message. */
inline Bytes firstBytes (const Bytes& message, std::size_t size)
{
    return Bytes (message.begin(), message.begin() + (long)size);
}

/** The message with a real-time byte standing before its byte `at`. */
inline Bytes withRealTime (Bytes message, std::size_t at, juce::uint8 realTime)
{
    message.insert (message.begin() + (long)at, realTime);
    return message;
}

/** The track's events for one part: a message as packets, stray bytes as they are. */
inline void addPart (testsupport::MidiTrack& track, const Bytes& part)
{
    if (part.empty() || part[0] != 0xf0)
    {
        track.raw (0, part);
        return;
    }
    std::size_t from = 1;
    for (std::size_t i = 1; i <= part.size(); ++i)
    {
        if (i < part.size() && part[i] < 0xf8)
            continue;
        track.sysexEvent (from == 1 ? 0xf0 : 0xf7, Bytes (part.begin() + (long)from, part.begin() + (long)i));
        if (i < part.size())
            track.sysexEvent (0xf7, {part[i]});
        from = i + 1;
    }
}

inline Bytes syxBytes (const DamagedDump& dump)
{
    Bytes bytes;
    for (const auto& track : dump.tracks)
        for (const auto& part : track)
            bytes.insert (bytes.end(), part.begin(), part.end());
    bytes.resize (bytes.size() - dump.cutAtEnd);
    return bytes;
}

/** The Standard MIDI File before it is cut: format 0 for one track, format 1 for more. */
inline Bytes wholeMidiBytes (const DamagedDump& dump)
{
    std::vector<testsupport::MidiTrack> tracks;
    for (const auto& parts : dump.tracks)
    {
        testsupport::MidiTrack track;
        for (const auto& part : parts)
            addPart (track, part);
        tracks.push_back (track.endOfTrack());
    }
    return testsupport::midiFile (tracks.size() > 1 ? 1 : 0, tracks);
}

inline Bytes midiBytes (const DamagedDump& dump)
{
    auto bytes = wholeMidiBytes (dump);
    bytes.resize (bytes.size() - dump.cutAtEnd);
    return bytes;
}

/** The defect of a Standard MIDI File of one track cut short: its chunk's length. */
inline std::string lastChunkRunsPast (const DamagedDump& dump)
{
    const auto whole = wholeMidiBytes (dump);
    const auto length = (std::uint32_t) (whole[18] << 24 | whole[19] << 16 | whole[20] << 8 | whole[21]);
    return "a chunk length of " + std::to_string (length) + " runs past the end of the file";
}

/** The table: each row of damage, with what each form gives. */
inline std::vector<DamagedDump> damagedDumps()
{
    const auto alpha = single (1, "ALPHA"), bravo = single (2, "BRAVO"), charlie = single (3, "CHARLIE"),
               delta = single (4, "DELTA");
    const auto truncated = [] (int got)
    { return "skipping truncated single patch (need 399 bytes, got " + std::to_string (got) + ")"; };

    std::vector<DamagedDump> dumps;
    {
        const Outcome outcome{{"ALPHA", "CHARLIE", "DELTA"}, {truncated (200)}, 1, ""};
        dumps.push_back ({"a single cut after 200 bytes, then whole ones",
                          {{alpha, firstBytes (bravo, 200), charlie, delta}},
                          0,
                          outcome,
                          outcome});
    }
    {
        const Outcome outcome{{"ALPHA"}, {truncated (398)}, 1, ""};
        dumps.push_back (
            {"a last single whose F7 never comes", {{alpha, firstBytes (bravo, 398)}}, 0, outcome, outcome});
    }
    {
        const Outcome outcome{
            {"ALPHA", "BRAVO", "CHARLIE"}, {"ignored 2 MIDI real-time byte(s) inside SysEx messages"}, 0, ""};
        dumps.push_back ({"a clock and an active sensing byte inside singles",
                          {{withRealTime (alpha, 100, 0xf8), withRealTime (bravo, 398, 0xfe), charlie}},
                          0,
                          outcome,
                          outcome});
    }
    {
        const Outcome outcome{{"ALPHA", "CHARLIE"},
                              {truncated (200), "ignored 1 MIDI real-time byte(s) inside SysEx messages"},
                              1,
                              ""};
        dumps.push_back ({"a real-time byte inside a cut single",
                          {{alpha, withRealTime (firstBytes (bravo, 200), 50, 0xf8), charlie}},
                          0,
                          outcome,
                          outcome});
    }
    {
        DamagedDump cut{"a file cut 50 bytes short", {{alpha, bravo, charlie}}, 50, {}, {}};
        // The .syx ends inside its last message; the Standard MIDI File inside its last event,
        // which is not read.
        cut.asSyx = {{"ALPHA", "BRAVO"}, {truncated (349)}, 1, ""};
        cut.asMidiFile = {{"ALPHA", "BRAVO"}, {}, 0, lastChunkRunsPast (cut)};
        dumps.push_back (cut);
    }
    // A stray byte is no event: the track ends there. A .syx passes over it.
    dumps.push_back ({"the second of three tracks damaged",
                      {{alpha}, {bravo, {0xf4}, charlie}, {delta}},
                      0,
                      {{"ALPHA", "BRAVO", "CHARLIE", "DELTA"}, {}, 0, ""},
                      {{"ALPHA", "BRAVO", "DELTA"}, {}, 0, "track 2: an unknown event F4"}});
    // In a .syx the stray byte is part of the open message, which the next F0 cuts.
    dumps.push_back ({"a split packet open at its track's defect",
                      {{alpha, firstBytes (bravo, 200), {0xf4}, charlie}, {delta}},
                      0,
                      {{"ALPHA", "CHARLIE", "DELTA"}, {truncated (201)}, 1, ""},
                      {{"ALPHA", "DELTA"}, {truncated (200)}, 1, "track 1: an unknown event F4"}});
    {
        // A multi at least as long as the Matrix-12's, but cut by the next F0.
        const auto multi = sysex::makeMulti (sysex::matrixTwelve, 5, "SPLIT");
        auto longer = firstBytes (multi, multi.size() - 1);
        longer.resize (258, 0x00);
        const Outcome outcome{
            {"ALPHA", "BRAVO"}, {"skipping Matrix-12 multi at program 5 (need 243 bytes, got 258)"}, 1, ""};
        dumps.push_back (
            {"a long multi whose F7 never comes", {{alpha, longer, bravo}}, 0, outcome, outcome});
    }
    {
        const Outcome outcome{{"ALPHA", "BRAVO"}, {}, 0, ""};
        dumps.push_back ({"a header cut before its program byte",
                          {{alpha, {0xf0, 0x10, 0x02, 0x01, 0x00}, bravo}},
                          0,
                          outcome,
                          outcome});
    }
    return dumps;
}

/** The forms of a dump. */
enum class Form
{
    syx,
    midiFile,
    syxInZip,
    midiFileInZip
};

constexpr Form allForms[] = {Form::syx, Form::midiFile, Form::syxInZip, Form::midiFileInZip};

inline bool isMidiForm (Form form)
{
    return form == Form::midiFile || form == Form::midiFileInZip;
}

inline bool isZipForm (Form form)
{
    return form == Form::syxInZip || form == Form::midiFileInZip;
}

inline const Outcome& outcomeOf (const DamagedDump& dump, Form form)
{
    return isMidiForm (form) ? dump.asMidiFile : dump.asSyx;
}

/** The dump's own file name: Bank.syx or Bank.mid. */
inline std::string dumpFileName (Form form)
{
    return isMidiForm (form) ? "Bank.mid" : "Bank.syx";
}

/** The member's path inside the archive of a zip form. */
inline std::string memberPath (Form form)
{
    return "Dumps/" + dumpFileName (form);
}

/** Writes the dump in `form` into `folder` (Bank.syx, Bank.mid, or Bank.zip holding it as
    Dumps/Bank.syx or Dumps/Bank.mid) and returns the file written.
*/
inline juce::File writeDump (const juce::File& folder, const DamagedDump& dump, Form form)
{
    const auto bytes = isMidiForm (form) ? midiBytes (dump) : syxBytes (dump);
    if (!isZipForm (form))
        return sysex::writeFile (folder.getChildFile (dumpFileName (form)), bytes);
    return sysex::writeFile (folder.getChildFile ("Bank.zip"),
                             testsupport::makeZip ({{memberPath (form), bytes}}).bytes);
}

/** The dump as messages name it: Bank.syx, or Bank.zip/Dumps/Bank.syx. */
inline std::string shownName (Form form)
{
    return isZipForm (form) ? "Bank.zip/" + memberPath (form) : dumpFileName (form);
}

/** The text that names the defect of the form, or an empty one. */
inline std::string defectText (const DamagedDump& dump, Form form)
{
    const auto& defect = outcomeOf (dump, form).defect;
    return defect.empty() ? std::string() : shownName (form) + " is a damaged Standard MIDI File: " + defect;
}

inline const char* formName (Form form)
{
    switch (form)
    {
    case Form::syx:
        return ".syx";
    case Form::midiFile:
        return ".mid";
    case Form::syxInZip:
        return ".syx in a .zip";
    case Form::midiFileInZip:
        return ".mid in a .zip";
    }
    return "";
}
/** Calls check (dump, form) for every form of every damaged dump, each traced by its row and
    form; an assertion that fails in check ends that form only.
*/
template <typename Check> void forEachDamagedDump (Check&& check)
{
    for (const auto& dump : damagedDumps())
        for (const auto form : allForms)
        {
            SCOPED_TRACE (std::string (dump.what) + ", " + formName (form));
            check (dump, form);
        }
}
} // namespace damageddumps
