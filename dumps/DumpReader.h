#pragma once

#include "dumps/DumpSource.h"

#include <juce_core/juce_core.h>

#include <memory>

class ZipMembers;

/** The largest dump file that is loaded. A full Matrix-12 dump (100 singles and 100 multis) is
    about 64 KiB; anything beyond 16 MiB is not a patch dump and is refused unread rather than
    loaded whole into memory. A member of a zip archive is held to the same limit by the bytes it
    inflates to.
*/
constexpr juce::int64 maxSyxFileBytes = 16 * 1024 * 1024;

/** The bytes of one dump as the SysEx reader takes them: its messages F0 ... F7 one after the
    other, as a .syx file holds them (a Standard MIDI File's SysEx events are turned into these).
*/
struct DumpBytes
{
    /** Why the dump could not be read; empty when it was. */
    juce::String error;

    /** True when the file was refused for its size (error then says so). */
    bool tooLarge = false;

    /** True when the file was read but holds nothing to convert: no bytes, or a Standard MIDI File
        without SysEx events (error then says so).
    */
    bool empty = false;

    /** The dump's bytes; empty unless the dump was read. */
    juce::MemoryBlock bytes;

    /** When the dump was read, but not in full: why, naming it (a Standard MIDI File with a
        defect, readMidiFileSysex). bytes then hold the messages read before the defect and those
        of the file's other tracks. Empty when the dump was read whole.
    */
    juce::String damage;

    /** The name of the file the dump came from, without directories; for a member of an archive
        the member's own file name (the names of its patches are made from it).
    */
    juce::String fileName;

    /** The dump as messages name it: the file name, or for a member of an archive the archive's
        file name, "/" and the member's path inside it ("Bank.zip/Xpander/Strings.syx").
    */
    juce::String sourceName;

    bool ok() const { return error.isEmpty(); }
};

/** True when the last component of `path` ends in .syx, .mid or .smf, in any letter case. */
bool isDumpFileName (const juce::String& path);

/** True when the last component of `path` ends in .syx, in any letter case. */
bool isSyxFileName (const juce::String& path);

/** True when the last component of `path` ends in .mid or .smf (a Standard MIDI File). */
bool isMidiFileName (const juce::String& path);

/** True when the last component of `path` ends in .zip, in any letter case. */
bool isArchiveFileName (const juce::String& path);

/** "Bank.syx is larger than 16 MiB: not a patch dump": why a file too large to be a dump is refused. */
juce::String tooLargeDumpMessage (const juce::String& fileName);

/** Reads dumps. Every file is opened first and checked on the open descriptor (RegularFile), so
    nothing swapped in between a check and the open can block or redirect a read. An archive is
    read once for all readers while its contents stay the same (a few recently opened archives are
    kept); its limits are its own, whoever reads it. One reader belongs to one thread.
*/
class DumpReader
{
public:
    DumpReader();
    ~DumpReader();

    /** Reads the dump `source`: a .syx file, a Standard MIDI File (.mid, .smf), or a member of a
        zip archive. Only a regular file is read: a FIFO, socket or device is opened without
        blocking and refused unread. Messages name the source by DumpSource::givenName (path
        below) and every name as shown (shownText).

        Fails with "file not found: " + path when the source is empty or names nothing that is a file
        (a directory included), with "could not read: " + path when the file cannot be opened or
        read, with the file's name + " is larger than 16 MiB: not a patch dump" (tooLarge set) when
        it holds more than maxSyxFileBytes, and with "file is empty: " + path when it has no bytes
        (empty set). A Standard MIDI File fails with the texts of readMidiFileSysex (its damage
        too when it held no SysEx message before its defect), or with its name + " holds no SysEx
        message" (empty set); one with SysEx messages before a defect is read, with damage set.
        An archive member fails with the texts of ZipMembers; a path naming an archive itself
        with the archive's error, or its name + " is a zip archive: its members are read one by
        one".
    */
    DumpBytes read (const DumpSource& source);

    /** The archive `archiveSource` (a file source), as this reader opened it last, or afresh when
        it turns to another archive.
    */
    const ZipMembers& archive (const DumpSource& archiveSource);

private:
    DumpSource archiveSource;
    std::shared_ptr<const ZipMembers> openArchive;
};

/** Reads the dump `source` as DumpReader::read does, with a reader of its own. */
DumpBytes readDump (const DumpSource& source);
