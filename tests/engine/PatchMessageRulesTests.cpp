/*
 * Checks two sets of rules for MIDI system exclusive patch messages against each other: what the
 * reader takes for conversion and what the scanner lists. Messages are built in memory from a
 * header and zero padding, so device, type and length alone steer most verdicts. Table-driven
 * tests call the rule functions directly, first for whole messages and later for cut ones. Two
 * further tests send concatenated messages through readPatchMessages and look at its log, kept
 * messages and refusals. Framing, which splits a byte stream into messages before the rules apply,
 * has its own table.
 */
#include "engine/EngineTestBuilders.h"

#include "engine/PatchMessageRules.h"
#include "engine/SysexReader.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace enginetest;
using patchrules::ReaderTakes;
using Kind = patchrules::ScannerListing::Kind;

namespace
{
/** A message F0 10 device 01 type 00 ... F7 of `length` bytes (at least 7). */
SysexMessage headerOfLength (int device, int type, std::size_t length, int opcode = 0x01)
{
    // The casts are required, since list initialisation rejects narrowing a non-constant int to a
    // byte. Index 5 is the program byte, fixed at 0 here.
    SysexMessage message{0xf0, 0x10, (std::uint8_t)device, (std::uint8_t)opcode, (std::uint8_t)type, 0x00};
    // Pads to one byte short of the length to leave room for F7: length 399 gives 398 bytes and
    // then the end byte. A length of 6 would cut off the program byte, and 0 would wrap around to
    // a huge size.
    message.resize (length - 1, 0x00);
    message.push_back (0xf7);
    return message;
}

SysexMessage repeated (const SysexMessage& message, std::size_t count)
{
    SysexMessage all;
    // One allocation for the whole run; the damaged-message test asks for as many as 200000
    // copies.
    all.reserve (message.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        all.insert (all.end(), message.begin(), message.end());
    return all;
}

// Drops the reasons and keeps the order and duplicates, so callers can count how often a message
// was refused.
std::vector<SysexMessage> refusedOf (const PatchMessagesResult& result)
{
    std::vector<SysexMessage> messages;
    for (const auto& refused : result.refused)
        messages.push_back (refused.message);
    return messages;
}
} // namespace

// The two verdicts may differ. A 399-byte single of device 03 is listed by the scanner but is
// another device's to the reader, and a 122-byte multi of device 02 still goes to the reader as a
// multi while the scanner calls it damaged.
TEST (PatchMessageRules, ReaderAndScannerDecideEachMessageByTheirOwnRules)
{
    const struct
    {
        const char* what;
        SysexMessage message;
        ReaderTakes reader;
        Kind scanner;
        bool damaged;
        // The size the scanner keeps, which can be less than the message: the 130-byte multi of
        // device 02 keeps 123, leaving 7 bytes out. It is 0 wherever nothing is listed.
        std::size_t kept;
    } cases[] = {
        {"Xpander single", headerOfLength (0x02, 0x00, 399), ReaderTakes::single, Kind::single, false, 399},
        {"Matrix-12 single", headerOfLength (0x04, 0x00, 399), ReaderTakes::single, Kind::single, false, 399},
        {"single of device 03", headerOfLength (0x03, 0x00, 399), ReaderTakes::otherDevice, Kind::single,
         false, 399},
        {"single cut short", headerOfLength (0x02, 0x00, 398), ReaderTakes::wrongLengthSingle, Kind::none,
         true, 0},
        {"six-byte single header", makeMessage ({0xf0, 0x10, 0x02, 0x01, 0x00, 0xf7}),
         ReaderTakes::wrongLengthSingle, Kind::none, true, 0},
        {"five-byte single header", makeMessage ({0xf0, 0x10, 0x02, 0x01, 0xf7}), ReaderTakes::nothing,
         Kind::none, false, 0},
        {"Xpander multi", headerOfLength (0x02, 0x01, 123), ReaderTakes::multi, Kind::multi, false, 123},
        {"Xpander multi too long", headerOfLength (0x02, 0x01, 130), ReaderTakes::multi, Kind::multi, false,
         123},
        {"Xpander multi cut short", headerOfLength (0x02, 0x01, 122), ReaderTakes::multi, Kind::none, true,
         0},
        {"Matrix-12 multi", headerOfLength (0x04, 0x01, 243), ReaderTakes::multi, Kind::multi, false, 243},
        {"Matrix-12 multi cut short", headerOfLength (0x04, 0x01, 200), ReaderTakes::multi, Kind::none, true,
         0},
        {"multi of device 7F", headerOfLength (0x7f, 0x01, 243), ReaderTakes::otherDevice, Kind::none, false,
         0},
        {"opcode 02", headerOfLength (0x02, 0x00, 399, 0x02), ReaderTakes::nothing, Kind::none, false, 0},
        {"patch type 02", headerOfLength (0x02, 0x02, 399), ReaderTakes::nothing, Kind::none, false, 0},
        {"another maker", makeMessage ({0xf0, 0x41, 0x02, 0x01, 0x00, 0x00, 0xf7}), ReaderTakes::nothing,
         Kind::none, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (patchrules::readerTakes (c.message.data(), c.message.size()), c.reader);
        const auto listing = patchrules::scannerListing (c.message.data(), c.message.size(), false);
        EXPECT_EQ (listing.kind, c.scanner);
        EXPECT_EQ (listing.damaged, c.damaged);
        EXPECT_EQ (listing.keptSize, c.kept);
    }
}

// Guards the promise that a listed message never vanishes silently: whatever the scanner shows
// must end up converted or among the refusals. The sweep covers 128 devices, 2 types and 10
// lengths, 2560 messages.
TEST (PatchMessageRules, EveryMessageTheScannerListsIsConvertedOrRefusedWithAReason)
{
    // Headers of every device byte, both patch types and the lengths around each rule's edge.
    const auto good = makeNamedSingle ("GOOD", 0);
    // Counts the messages that reach the check, so the test cannot pass by skipping everything.
    int listedAndRefused = 0;
    for (int device = 0; device < 0x80; ++device)
        for (int type : {0x00, 0x01})
            for (std::size_t length : {7, 122, 123, 124, 242, 243, 244, 398, 399, 400})
            {
                const auto message = headerOfLength (device, type, length);
                // A message the scanner does not list owes the user no reason here.
                if (!patchrules::scannerLists (message.data(), message.size()))
                    continue;
                const auto takes = patchrules::readerTakes (message.data(), message.size());
                if (takes == ReaderTakes::single || takes == ReaderTakes::multi)
                    continue; // converted, or judged with a reason by the multi conversion

                LogLines log;
                // The good single goes first, so the read always has one convertible patch beside
                // the message under test.
                const auto refused = refusedOf (readPatchMessages (concat ({good, message}), log));
                EXPECT_NE (std::find (refused.begin(), refused.end(), message), refused.end())
                    << "device " << device << " type " << type << " length " << length;
                ++listedAndRefused;
            }
    // The 399-byte singles of the 126 other devices.
    EXPECT_EQ (listedAndRefused, 126);
}

// Keeps a file full of damage from flooding the log and the refusal list, while the one good
// single in its midst is still found.
TEST (PatchMessageRules, DamagedMessagesPastTheFirstFewAreCountedInOneLine)
{
    const auto good = makeNamedSingle ("GOOD", 0);
    const auto cutSingle = makeMessage ({0xf0, 0x10, 0x02, 0x01, 0x00, 0xf7});
    // Six bytes with type 01: too short for a multi, yet the reader hands it on as one, so it is
    // kept among the multis and not refused.
    const auto cutMulti = makeMessage ({0xf0, 0x10, 0x04, 0x01, 0x01, 0xf7});
    const auto otherDevice = headerOfLength (0x03, 0x00, 399);

    LogLines log;
    const auto result = readPatchMessages (
        concat ({repeated (cutSingle, 200000), good, repeated (cutMulti, 100000), repeated (otherDevice, 50),
                 repeated (makeMessage ({0xf0, 0x10, 0x03, 0x01, 0x00, 0xf7}), 100000)}),
        log);
    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_EQ (result.messages.singles, std::vector<SysexMessage>{good});

    // Five of each damaged kind are told and kept; the multi conversion warns about its five.
    std::vector<std::string> expected (5, "WARNING: skipping truncated single patch (need 399 bytes, got 6)");
    // 200000 singles less the 5 told is 199995, and 100000 multis less the 5 kept is 99995,
    // together 299990. The 100000 short messages of device 03 add nothing to this count.
    expected.push_back (
        "WARNING: 299990 more damaged patch message(s) skipped without a warning of their own");
    EXPECT_EQ (log, expected);
    EXPECT_EQ (result.messages.multis, std::vector<SysexMessage> (5, cutMulti));

    // Every listed single of another device keeps its reason; of the six-byte ones only five.
    const auto refused = refusedOf (result);
    EXPECT_EQ (std::count (refused.begin(), refused.end(), cutSingle), 5);
    EXPECT_EQ (std::count (refused.begin(), refused.end(), otherDevice), 50);
    // Five cut singles, fifty full-length singles of device 03 and five of its six-byte ones. The
    // cut multis are absent because they sit in the multis list.
    EXPECT_EQ (refused.size(), 5u + 50u + 5u);
}

// An F0 inside an open message ends it as cut and starts the next one, so that byte belongs to the
// second message only. Bytes between messages, such as the 55 in the first case, are passed over.
TEST (PatchMessageRules, MessagesAreCutByANewF0OrTheEndAndLoseTheirRealTimeBytes)
{
    const struct
    {
        const char* what;
        SysexMessage bytes;
        std::vector<std::pair<SysexMessage, bool>> messages; // each message's bytes, and whether it was cut
        // Counts only bytes dropped from within a message. In F0 01 F8 F0 FE both F8 and FE count,
        // as the second F0 is still open at the end; after an F7 the same FE would not.
        std::size_t realTimeBytes;
    } cases[] = {
        {"whole messages",
         makeMessage ({0xf0, 0x01, 0xf7, 0x55, 0xf0, 0xf7}),
         {{makeMessage ({0xf0, 0x01, 0xf7}), false}, {makeMessage ({0xf0, 0xf7}), false}},
         0},
        {"cut by the next F0",
         makeMessage ({0xf0, 0x01, 0x02, 0xf0, 0x03, 0xf7}),
         {{makeMessage ({0xf0, 0x01, 0x02}), true}, {makeMessage ({0xf0, 0x03, 0xf7}), false}},
         0},
        {"cut by the end",
         makeMessage ({0xf0, 0x01, 0xf7, 0xf0, 0x02}),
         {{makeMessage ({0xf0, 0x01, 0xf7}), false}, {makeMessage ({0xf0, 0x02}), true}},
         0},
        {"a lone F0 at the end", makeMessage ({0x00, 0xf0}), {{makeMessage ({0xf0}), true}}, 0},
        {"every real-time byte inside is dropped",
         makeMessage ({0xf0, 0xf8, 0x01, 0xfa, 0xfe, 0xff, 0xf7}),
         {{makeMessage ({0xf0, 0x01, 0xf7}), false}},
         4},
        {"real-time bytes inside a cut message",
         makeMessage ({0xf0, 0x01, 0xf8, 0xf0, 0xfe}),
         {{makeMessage ({0xf0, 0x01}), true}, {makeMessage ({0xf0}), true}},
         2},
        {"real-time bytes outside are not counted",
         makeMessage ({0xf8, 0xf0, 0xf7, 0xfe, 0xff}),
         {{makeMessage ({0xf0, 0xf7}), false}},
         0},
        {"other status bytes stay inside",
         makeMessage ({0xf0, 0x80, 0xf1, 0xf4, 0xf6, 0xf7}),
         {{makeMessage ({0xf0, 0x80, 0xf1, 0xf4, 0xf6, 0xf7}), false}},
         0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<std::pair<SysexMessage, bool>> found;
        const auto dropped = patchrules::forEachSysexMessage (
            c.bytes.data(), c.bytes.size(),
            [&found] (const patchrules::FramedMessage& message) {
                // Copies the bytes out, so the comparison after the walk does not depend on the
                // pointer handed to the callback.
                found.emplace_back (SysexMessage (message.bytes, message.bytes + message.size), message.cut);
            });
        EXPECT_EQ (found, c.messages);
        EXPECT_EQ (dropped, c.realTimeBytes);
    }
}

// With the cut flag set, length no longer makes a message listable. Six bytes suffice for a patch
// message to count as damaged; with five the program byte is missing and it is no patch message at
// all.
TEST (PatchMessageRules, ACutMessageIsDamagedOrNoPatchMessage)
{
    const auto cutOf = [] (SysexMessage message, std::size_t size)
    {
        // The size must be below the message's length, so that the closing F7 goes too. The
        // message is a by-value copy.
        message.resize (size);
        return message;
    };
    const struct
    {
        const char* what;
        SysexMessage message;
        ReaderTakes reader;
        bool damaged;
    } cases[] = {
        {"single cut after 200 bytes", cutOf (headerOfLength (0x02, 0x00, 399), 200),
         ReaderTakes::wrongLengthSingle, true},
        {"single cut after its program byte", cutOf (headerOfLength (0x02, 0x00, 399), 6),
         ReaderTakes::wrongLengthSingle, true},
        {"single cut before its program byte", cutOf (headerOfLength (0x02, 0x00, 399), 5),
         ReaderTakes::nothing, false},
        {"multi cut before its program byte", cutOf (headerOfLength (0x04, 0x01, 243), 5),
         ReaderTakes::nothing, false},
        {"Xpander multi cut short", cutOf (headerOfLength (0x02, 0x01, 123), 100), ReaderTakes::multi, true},
        {"Matrix-12 multi cut beyond its length", cutOf (headerOfLength (0x04, 0x01, 300), 258),
         ReaderTakes::multi, true},
        {"multi of device 7F cut", cutOf (headerOfLength (0x7f, 0x01, 300), 258), ReaderTakes::otherDevice,
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (patchrules::readerTakes (c.message.data(), c.message.size(), true), c.reader);
        const auto listing = patchrules::scannerListing (c.message.data(), c.message.size(), false, true);
        // Holds even for the 258-byte multi of device 04, which has more than the 243 bytes a
        // whole one needs: the cut flag decides, not the size.
        EXPECT_EQ (listing.kind, Kind::none);
        EXPECT_EQ (listing.damaged, c.damaged);
    }
}
