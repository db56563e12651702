/*
 * Checks the path from raw SysEx bytes to a decoded patch, stage by stage: cutting a buffer into
 * messages, recognising patch headers, sorting singles and multis with their warnings, and turning
 * payload byte pairs into values, fields and names. Most inputs are built in memory by helpers,
 * with bytes then cut or inserted to damage them. The later tests also run the reader over dump
 * files on disk. The reader returns its messages and error in a result, but writes warnings to a
 * log the caller passes in, so the tests compare both. Many tests loop over a table of cases and
 * print the case on failure.
 */
#include "engine/EngineTestBuilders.h"
#include "support/TestData.h"

#include "engine/SysexReader.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace
{
// Must match the reader's wording to the letter, since logs are compared as whole lines. The 399
// is 6 header bytes, 196 values of two bytes each (392) and the closing F7.
std::string truncationWarning (std::size_t length)
{
    return "WARNING: skipping truncated single patch (need 399 bytes, got " + std::to_string (length) + ")";
}

/** A single patch message cut before its last `count` bytes. */
SysexMessage cutShort (SysexMessage message, std::size_t count)
{
    // The count must not exceed the message size, because the unsigned subtraction would wrap to a
    // huge length. Cutting 1 byte from a full single removes just the F7 and leaves 398.
    message.resize (message.size() - count);
    return message;
}

/** The bytes of a real dump. (File::loadFileAsData appends to its block, so each call gets a new one.) */
juce::MemoryBlock loadDump (const char* fileName)
{
    juce::MemoryBlock bytes;
    // EXPECT lets the test go on after a failed load, so a missing file is named here first and
    // the caller's own checks then fail on whatever the block holds.
    EXPECT_TRUE (testdata::realDump (fileName).loadFileAsData (bytes)) << fileName;
    return bytes;
}

std::vector<std::uint8_t> bytesOf (std::initializer_list<int> bytes)
{
    return makeMessage (bytes);
}
} // namespace

//==============================================================================
struct SplitCase
{
    const char* what;
    std::vector<int> bytes;
    // The messages expected back, in buffer order, F0 and F7 included and real-time bytes already
    // taken out.
    std::vector<std::vector<int>> messages;
};

TEST (SplitSysexMessages, FindsMessagesFromF0ToTheFirstF7)
{
    // An F0 always opens a new message, and an open one is dropped without its F7. In F0 01 F0 02
    // F7 F7 the first two bytes are lost, the next three form the message, and the last F7 finds
    // nothing open. Of the status bytes tried inside a message, F8, FE and FF vanish, while 90, F1
    // and F6 stay as data.
    const SplitCase cases[] = {
        {"empty buffer", {}, {}},
        {"no F0", {0x01, 0xf7, 0x02}, {}},
        {"one message", {0xf0, 0x01, 0xf7}, {{0xf0, 0x01, 0xf7}}},
        {"shortest message", {0xf0, 0xf7}, {{0xf0, 0xf7}}},
        {"stray bytes around and between",
         {0x55, 0xf7, 0xf0, 0x01, 0xf7, 0x66, 0x77, 0xf0, 0x02, 0x03, 0xf7, 0x88},
         {{0xf0, 0x01, 0xf7}, {0xf0, 0x02, 0x03, 0xf7}}},
        {"unterminated tail left out", {0xf0, 0x01, 0xf7, 0xf0, 0x02, 0x03}, {{0xf0, 0x01, 0xf7}}},
        {"only an unterminated message", {0xf0, 0x01, 0x02}, {}},
        {"an inner F0 cuts the open message and starts one",
         {0xf0, 0x01, 0xf0, 0x02, 0xf7, 0xf7},
         {{0xf0, 0x02, 0xf7}}},
        {"real-time bytes inside are dropped", {0xf0, 0xf8, 0x01, 0xfe, 0xff, 0xf7}, {{0xf0, 0x01, 0xf7}}},
        {"real-time bytes outside are ignored", {0xf8, 0xf0, 0x01, 0xf7, 0xfe}, {{0xf0, 0x01, 0xf7}}},
        {"other status bytes stay inside", {0xf0, 0x90, 0xf1, 0xf6, 0xf7}, {{0xf0, 0x90, 0xf1, 0xf6, 0xf7}}},
        {"back to back", {0xf0, 0xf7, 0xf0, 0xf7}, {{0xf0, 0xf7}, {0xf0, 0xf7}}},
    };

    for (auto& c : cases)
    {
        std::vector<SysexMessage> expected;
        for (auto& m : c.messages)
            expected.push_back (makeMessage (m));

        EXPECT_EQ (splitSysexMessages (makeMessage (c.bytes)), expected) << c.what;
    }
}

TEST (SplitSysexMessages, AcceptsNullData)
{
    // The length claims ten bytes on purpose: the null pointer alone must give an empty result,
    // without a read.
    EXPECT_TRUE (splitSysexMessages (nullptr, 10).empty());
}

//==============================================================================
struct HeaderCase
{
    // Byte 2 is the device (2 or 4), byte 3 the opcode (1) and byte 4 the patch type: 0 for a
    // single, 1 for a multi. The final F7 plays no part, so the first row passes with five bytes
    // and no terminator.
    std::vector<int> bytes;
    bool single;
    bool multi;
};

TEST (PatchMessageHeader, AcceptsOnlyOberheimDumpsOfBothDevices)
{
    const HeaderCase cases[] = {
        {{0xf0, 0x10, 0x02, 0x01, 0x00}, true, false},
        {{0xf0, 0x10, 0x04, 0x01, 0x00, 0x05, 0xf7}, true, false},
        {{0xf0, 0x10, 0x02, 0x01, 0x01, 0xf7}, false, true},
        {{0xf0, 0x10, 0x04, 0x01, 0x01}, false, true},
        {{0xf0, 0x10, 0x02, 0x01}, false, false},             // too short
        {{0xf0, 0x10, 0x03, 0x01, 0x00, 0xf7}, false, false}, // device 3
        {{0xf0, 0x10, 0x02, 0x02, 0x00, 0xf7}, false, false}, // opcode 2
        {{0xf0, 0x10, 0x02, 0x0b, 0x05, 0x00, 0xf7}, false, false},
        {{0xf0, 0x11, 0x02, 0x01, 0x00, 0xf7}, false, false}, // other maker
        {{0xf0, 0x10, 0x02, 0x01, 0x02, 0xf7}, false, false}, // other patch type
        {{0x00, 0x10, 0x02, 0x01, 0x00, 0xf7}, false, false},
    };

    for (auto& c : cases)
    {
        const auto message = makeMessage (c.bytes);
        EXPECT_EQ (isSinglePatchMessage (message), c.single) << ::testing::PrintToString (message);
        EXPECT_EQ (isMultiPatchMessage (message), c.multi) << ::testing::PrintToString (message);
    }
}

//==============================================================================
TEST (ReadPatchMessages, FailsWithoutAnyF0Byte)
{
    // Covers both an empty buffer and one with bytes, even an F7, but no F0. This error is
    // distinct from the one for files that hold SysEx but no patch.
    for (const auto& bytes : {std::vector<std::uint8_t>{}, bytesOf ({0x10, 0x02, 0xf7, 0x00})})
    {
        LogLines log;
        const auto result = readPatchMessages (bytes, log);
        EXPECT_FALSE (result.ok);
        EXPECT_EQ (result.error, noStartByteText);
        EXPECT_TRUE (log.empty());
    }
}

TEST (ReadPatchMessages, FailsWhenNoPatchMessageIsPresent)
{
    const std::vector<std::vector<std::uint8_t>> files = {
        bytesOf ({0xf0, 0x43, 0x00, 0xf7}),
        bytesOf ({0xf0, 0x10, 0x02, 0x01, 0x00}), // cut before its program byte
        bytesOf ({0xf0, 0x10, 0x03, 0x01, 0x00, 0xf7, 0xf0, 0x10, 0x02, 0x02, 0x00, 0xf7}),
    };

    for (auto& bytes : files)
    {
        LogLines log;
        const auto result = readPatchMessages (bytes, log);
        EXPECT_FALSE (result.ok);
        EXPECT_EQ (result.error, noPatchText);
        EXPECT_TRUE (log.empty());
    }
}

TEST (ReadPatchMessages, KeepsSinglesAndMultisInFileOrder)
{
    const auto first = makeNamedSingle ("FIRST", 3);
    const auto second = makeNamedSingle ("SECOND", 7, sysex::matrixTwelveDevice);
    const auto multi = makeMultiMessage (std::vector<int> (58, 1), 4);
    // Stray bytes and a complete message with opcode 0B lie between the patches. They must neither
    // end up in the result nor leave a line in the log.
    const auto bytes = concat ({makeMessage ({0x00, 0x7f}), first, makeMessage ({0x11, 0x22}), multi,
                                makeMessage ({0xf0, 0x10, 0x02, 0x0b, 0x05, 0x00, 0xf7}), second});

    LogLines log;
    const auto result = readPatchMessages (bytes, log);

    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_TRUE (result.error.empty());
    EXPECT_TRUE (log.empty());
    // Both devices' singles share one list, in file order, while multis go to a list of their own.
    EXPECT_EQ (result.messages.singles, (std::vector<SysexMessage>{first, second}));
    EXPECT_EQ (result.messages.multis, (std::vector<SysexMessage>{multi}));
    // Two entries, not three: the multi carries program 4 but is not entered in this map.
    ASSERT_EQ (result.messages.singlesByProgram.size(), 2u);
    EXPECT_EQ (result.messages.singlesByProgram.at (3), first);
    EXPECT_EQ (result.messages.singlesByProgram.at (7), second);
}

// The list keeps both singles, but the map holds one entry per program and the later message
// replaces the earlier one. Code that looks up by program therefore sees only SECOND.
TEST (ReadPatchMessages, LaterSingleWinsItsProgramNumber)
{
    const auto first = makeNamedSingle ("FIRST", 200);
    const auto second = makeNamedSingle ("SECOND", 200);

    LogLines log;
    const auto result = readPatchMessages (concat ({first, second}), log);

    ASSERT_TRUE (result.ok);
    EXPECT_EQ (result.messages.singles.size(), 2u);
    // Has to be an ASSERT, since the next lines dereference begin(), which is undefined on an
    // empty map.
    ASSERT_EQ (result.messages.singlesByProgram.size(), 1u);
    EXPECT_EQ (result.messages.singlesByProgram.begin()->first, 200); // unsigned byte 5
    EXPECT_EQ (result.messages.singlesByProgram.begin()->second, second);
}

TEST (ReadPatchMessages, AcceptsMultiOfAnyLength)
{
    // Six bytes, a header and F7 with no values at all. The exact length rule applies to singles
    // only, so this is kept without a payload.
    const auto tiny = makeMessage ({0xf0, 0x10, 0x02, 0x01, 0x01, 0xf7});
    LogLines log;
    const auto result = readPatchMessages (tiny, log);

    ASSERT_TRUE (result.ok);
    EXPECT_EQ (result.messages.multis, (std::vector<SysexMessage>{tiny}));
    EXPECT_TRUE (result.messages.singles.empty());
}

// One damaged single among otherwise good data. The reported length is what remains between the F0
// and the cut, counting the F7 only if there is one.
struct TruncationCase
{
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::size_t reportedLength;
    std::size_t singlesKept;
};

TEST (ReadPatchMessages, SkipsSinglesOfTheWrongLengthWithAWarning)
{
    const auto good = makeNamedSingle ("GOOD", 1);
    auto longer = makeNamedSingle ("LONG", 2);
    // Goes in before the F7, so the message stays properly closed and is wrong by length alone:
    // 400 bytes.
    longer.insert (longer.end() - 1, 0x00);

    // Two routes lead to 398: cutting two bytes and adding an F7 back (399 - 2 + 1), or losing
    // just the F7 (399 - 1). The last case keeps 399 - 199 = 200 bytes and has no good single
    // beside it, so the whole read fails.
    const TruncationCase cases[] = {
        {"cut one byte short", concat ({good, cutShort (makeNamedSingle ("CUT"), 2), makeMessage ({0xf7})}),
         398, 1},
        {"header only", concat ({makeMessage ({0xf0, 0x10, 0x02, 0x01, 0x00, 0xf7}), good}), 6, 1},
        {"one value too many", concat ({longer, good}), 400, 1},
        // A single without its F7 is cut by the F0 of the next message, which stays whole.
        {"missing F7, cut by the next single", concat ({cutShort (makeNamedSingle ("CUT"), 1), good}), 398,
         1},
        {"missing F7 at the end", concat ({good, cutShort (makeNamedSingle ("CUT"), 1)}), 398, 1},
        {"cut after 200 bytes, then the end", cutShort (makeNamedSingle ("CUT"), 199), 200, 0},
    };

    for (auto& c : cases)
    {
        LogLines log;
        const auto result = readPatchMessages (c.bytes, log);

        EXPECT_EQ (log, (LogLines{truncationWarning (c.reportedLength)})) << c.what;
        EXPECT_EQ (result.messages.singles.size(), c.singlesKept) << c.what;
        // A warning does not fail the read by itself. The result is ok as long as at least one
        // patch message was kept.
        EXPECT_EQ (result.ok, c.singlesKept > 0) << c.what;
        if (c.singlesKept == 0)
        {
            EXPECT_EQ (result.error, noPatchText) << c.what; // the warning stays in the log
        }
    }
}

TEST (ReadPatchMessages, AppendsToTheCallersLog)
{
    // Starts with a line already in the log, to show that the reader adds after it and does not
    // clear what earlier reads left there.
    LogLines log{"earlier line"};
    readPatchMessages (concat ({cutShort (makeNamedSingle ("X"), 2), makeMessage ({0xf7})}), log);
    EXPECT_EQ (log, (LogLines{"earlier line", truncationWarning (398)}));
}

//==============================================================================
TEST (DecodePayloadValues, JoinsLowBitsAndBitSeven)
{
    // Values start at byte 6, two bytes each: the low seven bits come first, then a byte whose bit
    // 0 becomes bit 7 of the value. So 05 01 gives 5 + 128 = 133.
    const auto message = makeMessage ({0xf0, 0x10, 0x02, 0x01, 0x00, 0x00, //
                                       0x05, 0x01,                         // 5 + 128
                                       0x7f, 0x00,                         // 127
                                       0x00, 0x7e, // only bit 0 of the second byte counts
                                       0x7f, 0x7f, // 255
                                       0xf7});

    EXPECT_EQ (decodePayloadValues (message, 4), (std::vector<int>{133, 127, 0, 255}));
    // From 128 upwards 256 is subtracted: 133 - 256 = -123 and 255 - 256 = -1, while 127 is
    // unchanged.
    EXPECT_EQ (toSigned8 (133), -123);
    EXPECT_EQ (toSigned8 (255), -1);
    EXPECT_EQ (toSigned8 (127), 127);
}

TEST (DecodePayloadValues, ReadsMissingBytesAsZero)
{
    // Value 1's second byte would be the F7, value 2 lies beyond the end.
    const auto message = makeMessage ({0xf0, 0x10, 0x02, 0x01, 0x01, 0x00, 0x03, 0x00, 0x7f, 0xf7});
    // The F7 is read like a data byte: its bit 0 is set, so value 1 is 127 + 128 = 255. Value 2
    // has no bytes left and becomes 0. The result has as many values as were asked for, however
    // short the message.
    EXPECT_EQ (decodePayloadValues (message, 3), (std::vector<int>{3, 255, 0}));
    EXPECT_EQ (decodePayloadValues (makeMessage ({0xf0}), 2), (std::vector<int>{0, 0}));
    EXPECT_TRUE (decodePayloadValues (message, 0).empty());
}

TEST (ProgramNumber, IsByteFiveUnsigned)
{
    EXPECT_EQ (programNumber (makeNamedSingle ("A", 255)), 255);
    // Five bytes end just before the program byte. The answer is -1, which no real program number
    // from 0 to 255 can equal.
    EXPECT_EQ (programNumber (makeMessage ({0xf0, 0x10, 0x02, 0x01, 0x00})), -1);
}

//==============================================================================
TEST (DecodeSinglePatch, AssignsValuesInLayoutOrder)
{
    // Value i holds i, so each field shows the index it was read from.
    auto values = singleValues ("ORDER");
    // Stops at 188 because the last eight of the 196 values hold the name, which is checked at the
    // end. Detune, the signed field, sits at 1 and 7, below 128, so its sign handling cannot
    // disturb the index check.
    for (int i = 0; i < 188; ++i)
        values[(std::size_t)i] = i;

    const auto patch = decodeSinglePatch (makeSingleMessage (values));

    EXPECT_EQ (patch.vco[0].frequency, 0);
    EXPECT_EQ (patch.vco[0].detune, 1);
    EXPECT_EQ (patch.vco[0].pulseWidth, 2);
    EXPECT_EQ (patch.vco[0].volume, 3);
    EXPECT_EQ (patch.vco[0].modFlags, 4);
    EXPECT_EQ (patch.vco[0].waveFlags, 5);
    EXPECT_EQ (patch.vco[1].frequency, 6);
    EXPECT_EQ (patch.vco[1].detune, 7);
    EXPECT_EQ (patch.vco[1].waveFlags, 11);
    EXPECT_EQ (patch.vcf.frequency, 12);
    EXPECT_EQ (patch.vcf.resonance, 13);
    EXPECT_EQ (patch.vcf.mode, 14);
    EXPECT_EQ (patch.vcf.vca1, 15);
    EXPECT_EQ (patch.vcf.vca2, 16);
    EXPECT_EQ (patch.vcf.flags, 17);
    EXPECT_EQ (patch.fmAmount, 18);
    EXPECT_EQ (patch.fmDestination, 19);
    EXPECT_EQ (patch.lag.source, 20);
    EXPECT_EQ (patch.lag.rate, 21);
    EXPECT_EQ (patch.lag.flags, 22);

    for (int n = 0; n < 5; ++n)
    {
        const auto& lfo = patch.lfo[(std::size_t)n];
        // Five LFOs of seven values fill 23 to 57, directly before the envelopes.
        const auto base = 23 + 7 * n;
        EXPECT_EQ ((std::vector<int>{lfo.rate, lfo.retrigger, lfo.smooth, lfo.shape, lfo.phase,
                                     lfo.sampleSource, lfo.amp}),
                   (std::vector<int>{base, base + 1, base + 2, base + 3, base + 4, base + 5, base + 6}))
            << "LFO " << n + 1;
    }

    for (int n = 0; n < 5; ++n)
    {
        const auto& env = patch.env[(std::size_t)n];
        // Five envelopes of eight values fill 58 to 97.
        const auto base = 58 + 8 * n;
        EXPECT_EQ (
            (std::vector<int>{env.flags, env.lfoTrigger, env.delay, env.attack, env.decay, env.sustain,
                              env.release, env.amp}),
            (std::vector<int>{base, base + 1, base + 2, base + 3, base + 4, base + 5, base + 6, base + 7}))
            << "ENV " << n + 1;
    }

    for (int n = 0; n < 3; ++n)
    {
        const auto& tracker = patch.tracker[(std::size_t)n];
        // Three trackers of six values, an input and five points, fill 98 to 115.
        const auto base = 98 + 6 * n;
        EXPECT_EQ (tracker.input, base);
        EXPECT_EQ (tracker.points, (std::array<int, 5>{base + 1, base + 2, base + 3, base + 4, base + 5}));
    }

    for (int n = 0; n < 4; ++n)
    {
        const auto& ramp = patch.ramp[(std::size_t)n];
        // Four ramps of three values fill 116 to 127.
        const auto base = 116 + 3 * n;
        EXPECT_EQ ((std::vector<int>{ramp.rate, ramp.flags, ramp.lfoTrigger}),
                   (std::vector<int>{base, base + 1, base + 2}));
    }

    for (int n = 0; n < 20; ++n)
    {
        const auto& slot = patch.matrix[(std::size_t)n];
        // Twenty slots of three values fill 128 to 187, the last index before the name.
        EXPECT_EQ (slot.source, 128 + 3 * n);
        EXPECT_EQ (slot.amount, 129 + 3 * n);
        EXPECT_EQ (slot.destination, 130 + 3 * n);
    }

    EXPECT_EQ (patch.name, U"ORDER");
}

TEST (DecodeSinglePatch, ReadsOnlyDetuneAsSigned)
{
    auto values = singleValues();
    // 200 tells the two readings apart: it stays 200 unsigned but becomes -56 signed. Indexes 1
    // and 7 are the two detunes tested, the others fields that must stay unsigned.
    for (auto index : {0, 1, 6, 7, 12, 20, 128, 129})
        values[(std::size_t)index] = 200;
    values[1] = 133;

    const auto patch = decodeSinglePatch (makeSingleMessage (values));

    EXPECT_EQ (patch.vco[0].detune, -123);
    EXPECT_EQ (patch.vco[1].detune, -56);
    EXPECT_EQ (patch.vco[0].frequency, 200);
    EXPECT_EQ (patch.vco[1].frequency, 200);
    EXPECT_EQ (patch.vcf.frequency, 200);
    EXPECT_EQ (patch.lag.source, 200);
    EXPECT_EQ (patch.matrix[0].source, 200);
    EXPECT_EQ (patch.matrix[0].amount, 200);
}

// A matrix amount packs three things into one byte: the low six bits are the magnitude, bit 6 the
// sign and bit 7 quantize. A5 is 80 + 25 in hex, so quantized and 37; 40 is a zero that still
// reports negative.
struct AmountCase
{
    int amount;
    int magnitude;
    bool negative;
    bool quantize;
};

TEST (DecodeSinglePatch, SplitsMatrixAmounts)
{
    const AmountCase cases[] = {
        {0x00, 0, false, false}, {0x3f, 63, false, false}, {0x40, 0, true, false},  {0x7f, 63, true, false},
        {0x80, 0, false, true},  {0xff, 63, true, true},   {0xa5, 37, false, true}, {0x4a, 10, true, false},
    };

    auto values = singleValues();
    // The amount is the second of a slot's three values, so case n lands in slot n at 129 + 3n.
    for (std::size_t n = 0; n < std::size (cases); ++n)
        values[129 + 3 * n] = cases[n].amount;

    const auto patch = decodeSinglePatch (makeSingleMessage (values));

    for (std::size_t n = 0; n < std::size (cases); ++n)
    {
        const auto& slot = patch.matrix[n];
        EXPECT_EQ (slot.amount, cases[n].amount);
        EXPECT_EQ (slot.magnitude, cases[n].magnitude) << "amount " << cases[n].amount;
        EXPECT_EQ (slot.negative, cases[n].negative) << "amount " << cases[n].amount;
        EXPECT_EQ (slot.quantize, cases[n].quantize) << "amount " << cases[n].amount;
    }
}

TEST (DecodeSinglePatch, ToleratesShortMessage)
{
    auto message = makeNamedSingle ("SHORT");
    // Forty bytes leave 34 after the header, or 17 values (0 to 16). Everything later, the name
    // included, reads as zero, and a name of zeros trims to nothing.
    message.resize (40);
    const auto patch = decodeSinglePatch (message);
    EXPECT_TRUE (patch.name.empty());
    EXPECT_EQ (patch.matrix[19].destination, 0);
}

//==============================================================================
struct NameCase
{
    std::array<int, 8> codes;
    std::u32string expected;
};

TEST (DecodePatchName, KeepsInnerCharactersAndDropsTrailingBlanksAndNuls)
{
    // Blanks and NULs are trimmed in any mix, but only at the end; leading blanks and an inner NUL
    // stay. Codes above 127 become U+FFFD and are not trimmed, while control codes such as 7 and
    // 127 pass unchanged. The inner NUL row needs an explicit length of 3, or the literal would
    // stop at the NUL.
    const NameCase cases[] = {
        {{'P', 'A', 'D', ' ', '1', ' ', ' ', ' '}, U"PAD 1"},
        {{' ', ' ', 'L', 'E', 'A', 'D', ' ', ' '}, U"  LEAD"},
        {{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, U""},
        {{0, 0, 0, 0, 0, 0, 0, 0}, U""},
        {{'A', 'B', 0, ' ', 0, ' ', 0, 0}, U"AB"},
        {{'A', 0, 'B', ' ', ' ', ' ', ' ', ' '}, std::u32string (U"A\0B", 3)},
        {{7, 'X', 9, 'Y', 127, ' ', ' ', ' '}, U"\x07X\tY\x7f"},
        {{'O', 200, 'K', 128, ' ', ' ', ' ', ' '}, U"O\xfffdK\xfffd"},
        {{255, 255, 255, 255, 255, 255, 255, 255}, U"\xfffd\xfffd\xfffd\xfffd\xfffd\xfffd\xfffd\xfffd"},
        {{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}, U"ABCDEFGH"},
    };

    for (auto& c : cases)
        EXPECT_EQ (decodePatchName (c.codes), c.expected) << patchNameToUtf8 (c.expected);
}

TEST (DecodePatchName, ConvertsToUtf8AndJuceString)
{
    // The length of 4 keeps the text after the NUL. In UTF-8 it becomes 6 bytes: one each for A,
    // NUL and B, and three for U+FFFD.
    const std::u32string name (U"A\0B\xfffd", 4);
    EXPECT_EQ (patchNameToUtf8 (name), std::string ("A\0B\xef\xbf\xbd", 6));
    EXPECT_EQ (patchNameToString (name), juce::String ("A")); // juce::String ends at the NUL
    EXPECT_EQ (patchNameToString (U"PAD\xfffd"), juce::String (juce::CharPointer_UTF8 ("PAD\xef\xbf\xbd")));
    // A code point above FFFF needs four UTF-8 bytes, which shows that the conversion is not
    // limited to 16-bit characters.
    EXPECT_EQ (patchNameToUtf8 (U"\x1f600"), "\xf0\x9f\x98\x80");
}

//==============================================================================
struct RealDump
{
    const char* file;
    std::size_t singles;
    std::size_t multis;
    // Equal to the number of singles in each row, so no dump here uses a program number twice.
    std::size_t distinctPrograms;
    // In the order the damaged singles occur in the file, since the log is compared line by line.
    std::vector<std::size_t> truncatedLengths;
};

TEST (ReadPatchMessages, ReadsEveryRealDump)
{
    const RealDump dumps[] = {
        {"rubidium_FACTORY1_XP.syx", 100, 0, 100, {}},
        {"rubidium_SANCHEZ.syx", 98, 100, 98, {377, 398}},
        {"rubidium_XP_94.syx", 100, 100, 100, {}},
        {"rubidium_single_09_weirdlfo.syx", 1, 0, 1, {}},
    };

    const auto files = testdata::realDumpsDir().findChildFiles (juce::File::findFiles, false, "*.syx");
    // Compares counts only, so that a dump added to the folder without a row in the table fails
    // the test. A row whose file is missing shows up when it is loaded.
    ASSERT_EQ ((std::size_t)files.size(), std::size (dumps)) << "a dump without an expectation here";

    for (auto& dump : dumps)
    {
        SCOPED_TRACE (dump.file);
        LogLines log;
        const auto result = readPatchMessages (loadDump (dump.file), log);
        // Leaves the whole test on failure, so later dumps are not tried; the trace above tells
        // which one stopped it.
        ASSERT_TRUE (result.ok) << result.error;

        EXPECT_EQ (result.messages.singles.size(), dump.singles);
        EXPECT_EQ (result.messages.multis.size(), dump.multis);
        EXPECT_EQ (result.messages.singlesByProgram.size(), dump.distinctPrograms);

        LogLines expectedLog;
        for (auto length : dump.truncatedLengths)
            expectedLog.push_back (truncationWarning (length));
        EXPECT_EQ (log, expectedLog);

        for (auto& single : result.messages.singles)
        {
            EXPECT_EQ (single.size(), 399u);
            EXPECT_EQ (single[2], sysex::xpanderDevice);
        }
    }
}

// The three reads share one log, which is not compared here.
TEST (ReadPatchMessages, RealDumpDetails)
{
    LogLines log;
    const auto weird = readPatchMessages (loadDump ("rubidium_single_09_weirdlfo.syx"), log);
    ASSERT_TRUE (weird.ok);
    EXPECT_EQ (weird.messages.singlesByProgram.count (99), 1u);

    const auto xp = readPatchMessages (loadDump ("rubidium_XP_94.syx"), log);
    ASSERT_TRUE (xp.ok);
    for (auto& multi : xp.messages.multis)
        EXPECT_EQ (multi.size(), 123u);

    const auto sanchez = readPatchMessages (loadDump ("rubidium_SANCHEZ.syx"), log);
    ASSERT_TRUE (sanchez.ok);
    for (auto& multi : sanchez.messages.multis)
    {
        // 243 bytes make 118 values. These multis carry the other device's byte than the singles
        // of the same dump, so a device found in one message says nothing about the rest of the
        // file.
        EXPECT_EQ (multi.size(), 243u);
        EXPECT_EQ (multi[2], sysex::matrixTwelveDevice);
    }
}

TEST (ReadPatchMessages, RealTimeBytesInsideMessagesAreCountedInTheLastWarning)
{
    // Seven singles cut short: five are told, the others counted; then the real-time bytes, of the
    // whole messages and of the cut ones alike.
    auto withClock = makeNamedSingle ("CLOCK", 1);
    // The raw message is now 400 bytes long. It is kept, and equals the clean one, because the
    // length is tested after the real-time byte is removed.
    withClock.insert (withClock.begin() + 100, 0xf8);
    auto cut = cutShort (makeNamedSingle ("CUT", 2), 1);
    // Brings the cut single back to 399 raw bytes. It must still be reported as 398, which would
    // fail if real-time bytes counted towards the length.
    cut.insert (cut.begin() + 10, 0xfe);
    std::vector<std::uint8_t> bytes = withClock;
    // Each copy is closed off by the F0 of the next one, and the last by the end of the buffer.
    for (int i = 0; i < 7; ++i)
        bytes = concat ({bytes, cut});

    LogLines log;
    const auto result = readPatchMessages (bytes, log);
    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_EQ (result.messages.singles, std::vector<SysexMessage>{makeNamedSingle ("CLOCK", 1)});
    // Parentheses pick the constructor that makes five copies of the line. The sums that follow
    // are 7 - 5 = 2 warnings held back, and 1 + 7 = 8 real-time bytes from the kept single and the
    // seven cut ones.
    LogLines expected (5, truncationWarning (398));
    expected.push_back ("WARNING: 2 more damaged patch message(s) skipped without a warning of their own");
    expected.push_back ("WARNING: ignored 8 MIDI real-time byte(s) inside SysEx messages");
    EXPECT_EQ (log, expected);
}
