#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

/** One system-exclusive message: the bytes from an F0 through the first F7 after it, both included
    (without real-time bytes), or those of a message cut before its F7 up to the cut. */
using SysexMessage = std::vector<std::uint8_t>;

/** Warning and progress lines of one conversion, each a UTF-8 text without line break. */
using LogLines = std::vector<std::string>;

/** A decoded patch name: one Unicode code point per character. Unlike juce::String it keeps inner
    NUL characters, which some dumps carry in their name bytes. */
using PatchName = std::u32string;

/** Message layout shared by single and multi patches. */
namespace sysex
{
constexpr std::uint8_t startByte = 0xf0;
constexpr std::uint8_t endByte = 0xf7;
constexpr std::uint8_t oberheimId = 0x10;
constexpr std::uint8_t xpanderDevice = 0x02;
constexpr std::uint8_t matrixTwelveDevice = 0x04;
constexpr std::uint8_t dumpOpcode = 0x01;
constexpr std::uint8_t singlePatchType = 0x00;
constexpr std::uint8_t multiPatchType = 0x01;

/** Offset of the program number and of the first payload byte. */
constexpr std::size_t programOffset = 5;
constexpr std::size_t payloadOffset = 6;

/** A single patch: 196 payload values, 399 bytes with header and F7. */
constexpr int singlePatchValueCount = 196;
constexpr std::size_t singlePatchLength = payloadOffset + 2 * singlePatchValueCount + 1;
} // namespace sysex

/** The patch messages found in one file. */
struct PatchMessages
{
    /** Every single patch message of exactly 399 bytes, in file order. */
    std::vector<SysexMessage> singles;

    /** Every multi patch message (any length), in file order. */
    std::vector<SysexMessage> multis;

    /** The single patches by program number (byte 5); a later single replaces an earlier one with
        the same program number. */
    std::map<int, SysexMessage> singlesByProgram;
};

/** A patch message the reader did not take, with the reason in words for the user. */
struct RefusedMessage
{
    SysexMessage message;
    std::string reason;
};

/** The outcome of reading one file: the messages when ok, otherwise the failure text in error. */
struct PatchMessagesResult
{
    bool ok = false;
    PatchMessages messages;
    std::string error;

    /** The patch messages passed over, in file order: singles of the wrong length, and single and
        multi patch headers of another device than 02 or 04. Kept on failure as well.
    */
    std::vector<RefusedMessage> refused;
};

/** The decoded 196 payload values of one single patch message. All fields hold 8-bit values
    (0..255) unless marked signed. */
struct SinglePatch
{
    struct Vco
    {
        int frequency = 0;
        int detune = 0; ///< signed, -128..127
        int pulseWidth = 0;
        int volume = 0;
        int modFlags = 0;  ///< bit 0 keyboard, bit 1 lag, bit 2 pitch bend, bit 3 vibrato
        int waveFlags = 0; ///< bit 0 triangle, bit 1 saw, bit 2 pulse; VCO 2 also bit 3 sync, bit 4 noise
    };

    struct Vcf
    {
        int frequency = 0;
        int resonance = 0;
        int mode = 0;
        int vca1 = 0;
        int vca2 = 0;
        int flags = 0; ///< bit 0 keyboard, bit 1 lag, bit 2 pitch bend, bit 3 vibrato
    };

    struct Lag
    {
        int source = 0;
        int rate = 0;
        int flags = 0; ///< bit 0 no retrigger, bit 1 mode 1, bit 2 mode 2
    };

    struct Lfo
    {
        int rate = 0;
        int retrigger = 0;
        int smooth = 0;
        int shape = 0;
        int phase = 0;
        int sampleSource = 0;
        int amp = 0;
    };

    struct Envelope
    {
        int flags = 0; ///< bit 0 reset, 2 multi trigger, 3 gated, 5 LFO trigger, 6 DADR, 7 free run
        int lfoTrigger = 0;
        int delay = 0;
        int attack = 0;
        int decay = 0;
        int sustain = 0;
        int release = 0;
        int amp = 0;
    };

    struct Tracker
    {
        int input = 0;
        std::array<int, 5> points{};
    };

    struct Ramp
    {
        int rate = 0;
        int flags = 0; ///< bit 0 gated, bit 1 LFO trigger, bit 3 multi trigger
        int lfoTrigger = 0;
    };

    struct MatrixSlot
    {
        int source = 0;
        int amount = 0;        ///< the raw amount byte
        int magnitude = 0;     ///< amount bits 0-5
        bool negative = false; ///< amount bit 6
        bool quantize = false; ///< amount bit 7
        int destination = 0;
    };

    std::array<Vco, 2> vco{};
    Vcf vcf;
    int fmAmount = 0;
    int fmDestination = 0;
    Lag lag;
    std::array<Lfo, 5> lfo{};
    std::array<Envelope, 5> env{};
    std::array<Tracker, 3> tracker{};
    std::array<Ramp, 4> ramp{};
    std::array<MatrixSlot, 20> matrix{};
    PatchName name;
};

/** The whole system-exclusive messages of a byte buffer, in file order, framed as
    patchrules::forEachSysexMessage frames them: from an F0 to the first F7 after it, without the
    real-time bytes inside. A message cut by a new F0 or by the end of the buffer is left out
    (readPatchMessages judges it); bytes outside messages are dropped. */
std::vector<SysexMessage> splitSysexMessages (const std::uint8_t* data, std::size_t size);
std::vector<SysexMessage> splitSysexMessages (const std::vector<std::uint8_t>& bytes);

/** True when the message starts F0 10 02|04 01 00. */
bool isSinglePatchMessage (const SysexMessage& message);

/** True when the message starts F0 10 02|04 01 01. */
bool isMultiPatchMessage (const SysexMessage& message);

/** Reads the patch messages of one file, framed by patchrules::forEachSysexMessage. Singles of
    the wrong length, cut ones included, are skipped with a "WARNING: " line appended to log; they
    and the patch messages of other devices are listed in the result's refused messages. A cut
    multi goes to the multis, where the multi conversion's length check names it. When real-time
    bytes stood inside messages, the last line appended is "WARNING: ignored N MIDI real-time
    byte(s) inside SysEx messages". Fails (ok false, error set) when the data holds no F0 byte or
    no single or multi patch message; warnings stay in log then. */
PatchMessagesResult readPatchMessages (const std::uint8_t* data, std::size_t size, LogLines& log);
PatchMessagesResult readPatchMessages (const std::vector<std::uint8_t>& bytes, LogLines& log);
PatchMessagesResult readPatchMessages (const juce::MemoryBlock& bytes, LogLines& log);

/** The program number of a patch message (byte 5, unsigned), or -1 when the message is shorter. */
int programNumber (const SysexMessage& message);

/** The first count payload values of a message: value i = byte[6+2i] | ((byte[7+2i] & 1) << 7).
    Always returns count values; a byte that lies beyond the end of the message reads as 0. */
std::vector<int> decodePayloadValues (const SysexMessage& message, int count);

/** Reads a payload value as two's complement: 128..255 stand for value - 256. */
constexpr int toSigned8 (int value) noexcept
{
    return (value & 0xff) >= 128 ? (value & 0xff) - 256 : (value & 0xff);
}

/** Decodes the 196 values of a single patch message, including its name. Meant for messages that
    passed readPatchMessages (399 bytes); bytes missing from a shorter message read as 0. */
SinglePatch decodeSinglePatch (const SysexMessage& message);

/** Eight name codes to a name: codes below 128 stay as they are (control characters included),
    codes of 128 or more become U+FFFD; trailing blanks and NULs are removed. */
PatchName decodePatchName (const std::array<int, 8>& codes);

/** The name as juce::String. juce::String ends at a NUL, so the text stops at an inner NUL; use
    the PatchName itself where every character matters. */
juce::String patchNameToString (const PatchName& name);

/** The name as UTF-8 bytes, every character kept (an inner NUL becomes a zero byte). */
std::string patchNameToUtf8 (const PatchName& name);
