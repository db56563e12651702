#include "engine/MultiPatchConversion.h"

#include "engine/SinglePatchConversion.h"
#include "engine/SkipReasons.h"

#include <algorithm>

namespace
{
/* Unpacked data bytes of a multi (two message bytes per data byte, as in a single patch).

   Xpander, 58 data bytes, voices 1..6:
     0..5 transpose (signed)   6..11 volume   12..17 pan (7 and above: voice off)
     18..25 vibrato: rate, smooth, shape, amount, 4 unused
     26..31 zone of each voice   32..34 unused   35..40 zones 1..3 as low key, high key
     41..43 key mode of zones 1..3   44..49 program of each voice   50..57 name

   Matrix-12, 118 data bytes, voices 1..12:
     0..29 voices 1..6 as five groups of six: transpose (signed), volume, pan, detune (signed), zone
     30..59 the same five groups for voices 7..12
     60..67 vibrato: rate, smooth, shape, amount, 4 unused
     68..97 zones 1..6, five bytes each: unused, low key, high key, key mode, flags
     98..109 program of each voice   110..117 name
*/
constexpr MultiPatchFormat xpanderFormat{
    "Xpander", 123,     "WARNING: skipping truncated Xpander multi at program ",
    58,        6,       3,
    {0, 0},    {6, 0},  {12, 0},
    {-1, 0},   {26, 0}, {44, 0},
    18,        {35, 2}, {36, 2},
    {41, 1},   {-1, 0}, 50,
};

constexpr MultiPatchFormat matrixTwelveFormat{
    "Matrix-12", 243,      "WARNING: skipping Matrix-12 multi at program ",
    118,         12,       6,
    {0, 30},     {6, 30},  {12, 30},
    {18, 30},    {24, 30}, {98, 6},
    60,          {69, 5},  {70, 5},
    {71, 5},     {72, 5},  110,
};

constexpr int zoneParameterCount = 6;
constexpr int firstVoiceOff = 7;   // a pan byte of 7 or more switches the voice off
constexpr int highestProgram = 99; // single patch programs run 0..99
constexpr int maxTranspose = 36;   // semitones either way
constexpr int nameLength = 8;

/** A zone's key mode byte and the instrument's KeyMode for it. */
struct KeyModeEntry
{
    int keyModeByte;
    int keyMode;
};

constexpr std::array<KeyModeEntry, 3> keyModeTable{{{0, 0}, {1, 2}, {2, 1}}};
constexpr int otherKeyMode = 3;

/** A range of zone assignment bytes and the MixerZoneSelect it gives: the byte + 1 when
    addOne is set, otherwise zoneSelect. Bytes outside every range give 0.
*/
struct ZoneSelectRange
{
    const MultiPatchFormat* format;
    int firstByte;
    int lastByte;
    bool addOne;
    int zoneSelect;
};

constexpr std::array<ZoneSelectRange, 3> zoneSelectTable{{
    {&xpanderFormat, 0, 2, true, 0},
    {&xpanderFormat, 16, 21, false, 6}, // the Xpander's values for a voice playing in every zone
    {&matrixTwelveFormat, 0, 5, true, 0},
}};

int mapKeyMode (int keyModeByte)
{
    for (const auto& entry : keyModeTable)
        if (entry.keyModeByte == keyModeByte)
            return entry.keyMode;

    return otherKeyMode;
}

int mapZoneSelect (const MultiPatchFormat& format, int assignment)
{
    for (const auto& range : zoneSelectTable)
        if (range.format == &format && assignment >= range.firstByte && assignment <= range.lastByte)
            return range.addOne ? assignment + 1 : range.zoneSelect;

    return 0;
}

/** A data byte, 0 for an offset outside the data (or a field the model lacks). */
int dataByte (const std::vector<int>& data, int offset)
{
    return offset >= 0 && offset < (int)data.size() ? data[(size_t)offset] : 0;
}

int voiceOffset (const VoiceByteRun& run, int voiceIndex)
{
    if (run.first < 0)
        return -1;

    return run.first + (voiceIndex / 6) * run.blockStride + voiceIndex % 6;
}

int zoneOffset (const ZoneByteRun& run, int zoneIndex)
{
    return run.first < 0 ? -1 : run.first + zoneIndex * run.stride;
}

int countBytesOf (const std::vector<int>& data, int first, int end, int value)
{
    int count = 0;
    for (int i = first; i < end && i < (int)data.size(); ++i)
        if (data[(size_t)i] == value)
            ++count;

    return count;
}

std::string zoneId (int zoneNumber, const char* field)
{
    return "Zone" + std::to_string (zoneNumber) + field;
}

void convertZones (const std::vector<int>& data, const MultiPatchFormat& format,
                   std::unordered_map<std::string, std::string>& globals)
{
    for (int n = 0; n < zoneParameterCount; ++n)
    {
        const int zoneNumber = n + 1;

        if (n >= format.zoneCount)
        {
            globals[zoneId (zoneNumber, "Enable")] = formatInteger (0);
            continue;
        }

        const int lowKey = dataByte (data, zoneOffset (format.zoneLowKey, n));
        const int highKey = dataByte (data, zoneOffset (format.zoneHighKey, n));
        bool enabled;

        if (format.zoneFlags.first >= 0)
        {
            // Matrix-12: flags of 0, or with bit 0 or bit 3 set, mark a zone in use.
            const int flags = dataByte (data, zoneOffset (format.zoneFlags, n));
            enabled = flags == 0 || (flags & 9) != 0;
        }
        else
        {
            // Xpander: a zone from key 0 to key 0 is an unused one.
            enabled = lowKey != 0 || highKey != 0;
        }

        globals[zoneId (zoneNumber, "Enable")] = formatInteger (enabled ? 1 : 0);
        globals[zoneId (zoneNumber, "RangeLow")] = formatInteger (lowKey);
        globals[zoneId (zoneNumber, "RangeHigh")] = formatInteger (highKey);
        globals[zoneId (zoneNumber, "KeyMode")] =
            formatInteger (mapKeyMode (dataByte (data, zoneOffset (format.zoneKeyMode, n))));
    }
}

void convertVibrato (const std::vector<int>& data, const MultiPatchFormat& format,
                     std::unordered_map<std::string, std::string>& globals)
{
    const int rate = dataByte (data, format.vibrato);
    const int smooth = dataByte (data, format.vibrato + 1);
    const int shape = dataByte (data, format.vibrato + 2);
    const int amount = dataByte (data, format.vibrato + 3);

    globals["Rate"] = formatReal (rate / 63.0);
    globals["Smooth"] = formatInteger (smooth != 0 ? 1 : 0);
    globals["Shape"] = formatInteger (shape);
    globals["Amp"] = formatReal (amount / 63.0);
}

/** The mixer values of one voice. */
void setMixerValues (const std::vector<int>& data, const MultiPatchFormat& format, int voiceIndex,
                     VoiceParameters& voice)
{
    const int transpose = toSigned8 (dataByte (data, voiceOffset (format.transpose, voiceIndex)));
    const int volume = dataByte (data, voiceOffset (format.volume, voiceIndex));
    const int pan = dataByte (data, voiceOffset (format.pan, voiceIndex));
    const int assignment = dataByte (data, voiceOffset (format.zoneAssignment, voiceIndex));
    const bool voiceOn = pan < firstVoiceOff;

    double detune = 0.0;
    if (format.detune.first >= 0)
        detune = std::clamp (toSigned8 (dataByte (data, voiceOffset (format.detune, voiceIndex))) / 31.0,
                             -1.0, 1.0);

    auto& values = voice.values;
    values["MixerEnable"] = formatInteger (voiceOn ? 1 : 0);
    values["MixerTranspose"] = formatInteger (std::clamp (transpose, -maxTranspose, maxTranspose));
    values["MixerDetune"] = formatReal (detune);
    values["MixerPan"] = formatReal (voiceOn ? (pan - 3) / 3.0 : 0.0);
    values["MixerVolume"] = formatReal (volume / 63.0);
    values["MixerZoneSelect"] = formatInteger (mapZoneSelect (format, assignment));
}

/** Takes the voice's tone from the file's single patch of the given program, or notes why not. */
void addTone (int voiceNumber, int program, const ToneLookup& toneOf, VoiceParameters& voice,
              std::vector<std::string>& notes)
{
    const auto voiceText = "voice " + std::to_string (voiceNumber) + ": ";

    if (program > highestProgram)
    {
        notes.push_back (voiceText + "invalid patch number " + std::to_string (program) +
                         ", left at template tone");
        return;
    }

    const auto* tone = toneOf (program);
    if (tone == nullptr)
    {
        notes.push_back (voiceText + "single patch " + std::to_string (program) +
                         " not found in file, tone left at template");
        return;
    }

    // The tone wins over a mixer value of the same suffix.
    for (const auto& [suffix, value] : tone->values)
        voice.values[suffix] = value;

    for (const auto& [suffix, mappings] : tone->modulation)
        voice.modulation[suffix] = mappings;
}
} // namespace

ParameterSet ConvertedMulti::toParameterSet() const
{
    ParameterSet set;
    set.globals = globals;
    set.voices = voices;
    return set;
}

const MultiPatchFormat& multiPatchFormat (const SysexMessage& message)
{
    return multiPatchFormatOfDevice (message.size() > 2 ? message[2] : sysex::matrixTwelveDevice);
}

const MultiPatchFormat& multiPatchFormatOfDevice (std::uint8_t device)
{
    return device == sysex::xpanderDevice ? xpanderFormat : matrixTwelveFormat;
}

bool isErasedMulti (const std::vector<int>& data, const MultiPatchFormat& format)
{
    if (data.empty())
        return true;

    if (countBytesOf (data, 0, 24, 255) >= 12)
        return true;

    if (std::all_of (data.begin(), data.end(), [] (int value) { return value == 0; }))
        return true;

    bool allProgramsZero = true;
    bool allVolumesZero = true;
    bool anyVoiceOn = false;

    for (int v = 0; v < format.voiceCount; ++v)
    {
        allProgramsZero = allProgramsZero && dataByte (data, voiceOffset (format.program, v)) == 0;
        allVolumesZero = allVolumesZero && dataByte (data, voiceOffset (format.volume, v)) == 0;
        anyVoiceOn = anyVoiceOn || dataByte (data, voiceOffset (format.pan, v)) < firstVoiceOff;
    }

    if (allProgramsZero && allVolumesZero)
        return true;

    if (anyVoiceOn)
        return false;

    // Every voice is off: a run of 255 in the transpose bytes marks an unprogrammed memory.
    return countBytesOf (data, 0, 6, 255) >= 4;
}

PatchName decodeMultiName (const std::array<int, 8>& codes)
{
    // As a single patch name, but trailing underscores go too (with blanks and NULs among them).
    auto name = decodePatchName (codes);

    while (!name.empty() && (name.back() == U' ' || name.back() == U'\0' || name.back() == U'_'))
        name.pop_back();

    return name;
}

ConvertedMulti convertMultiPatch (const SysexMessage& message,
                                  const std::map<int, SysexMessage>& singlesByProgram, LogLines& log)
{
    std::map<int, VoiceParameters> converted;
    return convertMultiPatchWithTones (
        message,
        [&] (int program) -> const VoiceParameters*
        {
            const auto single = singlesByProgram.find (program);
            if (single == singlesByProgram.end())
                return nullptr;
            auto at = converted.find (program);
            if (at == converted.end())
                at = converted.emplace (program, convertSinglePatch (single->second).voice).first;
            return &at->second;
        },
        log);
}

ConvertedMulti convertMultiPatchWithTones (const SysexMessage& message, const ToneLookup& toneOf,
                                           LogLines& log)
{
    ConvertedMulti multi;
    const auto& format = multiPatchFormat (message);
    const int program = programNumber (message);
    const auto length = (int)message.size();
    multi.program = program;

    if (length < format.requiredLength || message[(size_t)format.requiredLength - 1] != sysex::endByte)
    {
        log.push_back (format.truncatedWarning + std::to_string (program) + " (need " +
                       std::to_string (format.requiredLength) + " bytes, got " + std::to_string (length) +
                       ")");
        multi.skipReason = skipreason::multiOfWrongLength (
            format.modelName, (std::size_t)format.requiredLength, message.size());
        return multi;
    }

    const auto data = decodePayloadValues (message, format.dataByteCount);

    if (isErasedMulti (data, format))
    {
        log.push_back (std::string ("WARNING: skipping erased/unprogrammed ") + format.modelName +
                       " multi at program " + std::to_string (program));
        multi.skipReason = skipreason::erasedMulti (format.modelName);
        return multi;
    }

    std::array<int, nameLength> nameCodes{};
    for (int i = 0; i < nameLength; ++i)
        nameCodes[(size_t)i] = dataByte (data, format.name + i);
    multi.name = decodeMultiName (nameCodes);

    multi.globals["SingleMultiPatch"] = formatInteger (1);
    convertZones (data, format, multi.globals);
    convertVibrato (data, format, multi.globals);

    for (int v = 0; v < ParameterSet::voiceCount; ++v)
    {
        auto voice = std::make_shared<VoiceParameters>();

        if (v < format.voiceCount)
        {
            setMixerValues (data, format, v, *voice);
            addTone (v + 1, dataByte (data, voiceOffset (format.program, v)), toneOf, *voice, multi.notes);
        }
        else
        {
            // Voices the model does not have stay silent at the template's tone.
            voice->values["MixerEnable"] = formatInteger (0);
        }

        multi.voices[(size_t)v] = std::move (voice);
    }

    multi.present = true;
    return multi;
}
