#pragma once

#include "engine/ParameterSet.h"
#include "engine/SysexReader.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

/** One multi patch converted to the instrument's multi mode: twelve voices with their mixer values
    and tones, the six zones and the global vibrato.
*/
struct ConvertedMulti
{
    /** False when the multi was skipped (too short or erased); then no other field is used but
        skipReason.
    */
    bool present = false;

    /** Why the multi was skipped, in words for the user ("erased or unprogrammed Xpander multi
        patch"); empty when present.
    */
    std::string skipReason;

    /** Byte 5 of the message, 0 to 255. */
    int program = 0;

    /** The multi's name, trailing blanks, NULs and underscores removed. Inner NULs are kept. */
    PatchName name;

    /** V1 .. V12, each its own. */
    std::array<std::shared_ptr<VoiceParameters>, ParameterSet::voiceCount> voices;

    /** Global identifier -> value text: multi mode, zones, vibrato. */
    std::unordered_map<std::string, std::string> globals;

    /** One note per voice whose tone could not be taken from the file, in voice order. */
    std::vector<std::string> notes;

    /** The set the patch writer takes: the globals and the twelve voices (shared, not copied). */
    ParameterSet toParameterSet() const;
};

/** Where one per-voice field lies in the data bytes. Voices come in blocks of six: voice v
    (0-based) is at first + (v / 6) * blockStride + v % 6. first is -1 for a field the model lacks.
*/
struct VoiceByteRun
{
    int first;
    int blockStride;
};

/** Where one per-zone field lies in the data bytes: zone n (0-based) is at first + n * stride.
    first is -1 for a field the model lacks.
*/
struct ZoneByteRun
{
    int first;
    int stride;
};

/** The layout of one model's multi patch message and of its unpacked data bytes. */
struct MultiPatchFormat
{
    /** "Xpander" or "Matrix-12". */
    const char* modelName;

    /** The shortest message that holds the whole multi; the byte at requiredLength - 1 is F7. */
    int requiredLength;

    /** The start of the warning for a message that is too short, up to the program number. */
    const char* truncatedWarning;

    /** Data bytes unpacked from the payload. */
    int dataByteCount;

    int voiceCount;
    int zoneCount;

    VoiceByteRun transpose;      ///< signed semitones
    VoiceByteRun volume;         ///< full scale 63
    VoiceByteRun pan;            ///< 0..6, 3 centre; 7 and above: the voice is off
    VoiceByteRun detune;         ///< signed, full scale 31; the Xpander has none
    VoiceByteRun zoneAssignment; ///< the zone a voice plays in
    VoiceByteRun program;        ///< program number of the voice's single patch

    /** Rate, smooth, shape and amount of the vibrato, then four bytes not used. */
    int vibrato;

    ZoneByteRun zoneLowKey;
    ZoneByteRun zoneHighKey;
    ZoneByteRun zoneKeyMode;
    ZoneByteRun zoneFlags; ///< Matrix-12 only

    /** The first of the eight name bytes. */
    int name;
};

/** The multi patch format of a message: Xpander when its device byte (offset 2) is 02, otherwise
    Matrix-12.
*/
const MultiPatchFormat& multiPatchFormat (const SysexMessage& message);

/** The format of a multi of this device byte: the Xpander's for 02, the Matrix-12's otherwise. */
const MultiPatchFormat& multiPatchFormatOfDevice (std::uint8_t device);

/** Converts one multi patch message.

    The tone of every voice is the single patch of `singlesByProgram` with the voice's program
    number, converted with convertSinglePatch; a program above 99 or one the file lacks leaves the
    voice at the template's tone and adds a note. A message that is too short or has no F7 where
    the multi ends, and a multi that holds no programmed data, are skipped: a "WARNING: " line is
    appended to `log` and the result is not present.
*/
ConvertedMulti convertMultiPatch (const SysexMessage& message,
                                  const std::map<int, SysexMessage>& singlesByProgram, LogLines& log);

/** The converted tone (convertSinglePatch's voice) of the single patch a multi's file holds for a
    program number, or null when the file holds none.
*/
using ToneLookup = std::function<const VoiceParameters*(int program)>;

/** convertMultiPatch with the voices' tones from `toneOf`, so that the singles of a file are
    converted once and shared by all its multis. The result is convertMultiPatch's when toneOf
    gives the voice of singlesByProgram's message. `toneOf` is called on the calling thread; the
    voice it returns is only read, and must stay valid until the call returns.
*/
ConvertedMulti convertMultiPatchWithTones (const SysexMessage& message, const ToneLookup& toneOf,
                                           LogLines& log);

/** True when unpacked multi data counts as erased or unprogrammed. `data` holds the data bytes
    (0..255) of a multi of the given format.
*/
bool isErasedMulti (const std::vector<int>& data, const MultiPatchFormat& format);

/** A multi name from its eight name bytes: codes below 128 are kept as they are, others become
    U+FFFD; trailing blanks, NULs and underscores are removed.
*/
PatchName decodeMultiName (const std::array<int, 8>& codes);
