// The streamed collection writer against the plain one: the whole tree parsed from XML, built in
// memory and written by ValueTree::writeToStream. Both must give the same uncompressed bytes.

#include "SysexBuilders.h"
#include "collection/CollectionStreamWriter.h"
#include "collection/PatchScanner.h"
#include "engine/FileConversion.h"
#include "engine/PatchXmlWriter.h"
#include "support/CollectionData.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

using sysex::TempDir;

namespace
{
// Rescans the whole folder on each call, so a test that needs the list more than once takes one
// result and copies it before changing entries.
juce::Array<PatchEntry> realEntries()
{
    return scanSyxFiles (collectSyxFiles (juce::StringArray{testdata::realDumpsDir().getFullPathName()}));
}

// A file that cannot be read is recorded as a failure here, but the caller carries on with
// whatever the block then holds.
juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
    return bytes;
}

/** Writes `entries` both ways into `temp` and expects equal results and equal file bytes. */
void expectSameCollection (const juce::Array<PatchEntry>& entries, const juce::String& name,
                           const TempDir& temp)
{
    // The names are fixed, so calls that share one TempDir reuse the same two paths. They differ
    // only in the words "streamed" and "plain", which the message comparison below relies on.
    const auto streamedFile = temp.file ("streamed.qvelCol");
    const auto plainFile = temp.file ("plain.qvelCol");
    const auto streamed = buildCollection (entries, name, streamedFile);
    const auto plain = buildCollectionPlain (entries, name, plainFile);

    EXPECT_EQ (streamed.success, plain.success);
    // The message names the output file, so "Wrote 5 patch(es) to plain.qvelCol" becomes "Wrote 5
    // patch(es) to streamed.qvelCol" before the two are compared. Wording with the word "plain"
    // anywhere else would be changed as well.
    EXPECT_EQ (streamed.message, plain.message.replace ("plain", "streamed"));
    // Two equal failures are a pass: there is no collection to compare, and the result and message
    // have been checked already. Cases with a missing file or no matching entry may end here.
    if (!streamed.success || !plain.success)
        return;

    // The files are compressed differently (in pieces, or as one stream); their data is the same.
    const auto a = testsupport::inflate (fileBytes (streamedFile)),
               b = testsupport::inflate (fileBytes (plainFile));
    // Two empty blocks would compare equal, so the data must be there before equality means
    // anything.
    EXPECT_GT (a.getSize(), 0u);
    EXPECT_TRUE (a == b) << "streamed " << a.getSize() << " bytes, plain " << b.getSize() << " bytes";
}

/** The bytes the plain path writes for one collection child, or nothing when it leaves it out. */
std::string plainChild (const std::string& xml, const juce::String& collectionName, const PatchEntry& entry)
{
    // The parser gives null for text it cannot read, and hasTagName ignores letter case. So
    // <PATCH> goes on, while <preset> and broken text both end as an empty string, the sign for a
    // patch that is left out.
    auto root = juce::XmlDocument::parse (juce::String::fromUTF8 (xml.data(), (int)xml.size()));
    if (root == nullptr || !root->hasTagName ("patch"))
        return {};
    // The metadata has to be in the XML before fromXml copies it into the tree, since only the
    // tree is written.
    setPatchMetadata (*root, collectionName, entry);
    juce::MemoryOutputStream out;
    juce::ValueTree::fromXml (*root).writeToStream (out);
    return std::string ((const char*)out.getData(), out.getDataSize());
}

// Takes a patch that is already prepared, so a test can prepare once and write under many names.
// For a patch that plainChild leaves out, the tests expect this to write nothing.
std::string streamedChild (const PreparedPatch& patch, const juce::String& collectionName,
                           const PatchEntry& entry)
{
    juce::MemoryOutputStream out;
    writePreparedPatch (patch, collectionName, entry, out);
    return std::string ((const char*)out.getData(), out.getDataSize());
}

// Everything but the name keeps its default. Both paths get an entry made the same way, so a
// difference in their bytes comes from how they treat the text and the names.
PatchEntry entryNamed (const juce::String& name)
{
    PatchEntry entry;
    entry.name = name;
    return entry;
}

/** Names that need escaping, quoting or more than one byte per character. */
const juce::StringArray awkwardNames{
    "Pad & <Lead>",    "say \"hi\"",
    "it's \"both\"",   juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x8e\xb9"),
    "two\nlines\ttab", "",
    "base64:AAAA"};
} // namespace

TEST (FastPathRealDumps, EveryPatchOfTheRealDumpsIsStreamedAndGivesThePlainBytes)
{
    // Counted so that the check at the end can fail when the folder yields few or no patches;
    // without it, loops that never run would pass.
    int patches = 0;
    for (const auto& file : collectSyxFiles (juce::StringArray{testdata::realDumpsDir().getFullPathName()}))
    {
        const auto converted = convertSysexFile (file);
        ASSERT_TRUE (converted.success) << converted.error;
        for (const auto& patch : converted.patches)
        {
            SCOPED_TRACE (patch.name);
            const auto prepared = preparePatch (patch.xml);
            // The engine's XML must take the fast road, or this file tests nothing.
            ASSERT_EQ (prepared.form, PreparedPatch::Form::streamed);
            // One plain name, one with markup characters and one with characters of two, three and
            // four UTF-8 bytes. Each serves as collection name and as patch name, so both places
            // are tested for escaping and for lengths counted in bytes.
            for (const auto& name : {juce::String ("Bench"), awkwardNames[0], awkwardNames[3]})
                EXPECT_EQ (streamedChild (prepared, name, entryNamed (name)),
                           plainChild (patch.xml, name, entryNamed (name)));
            ++patches;
        }
    }
    EXPECT_GT (patches, 400);
}

namespace
{
// Compares field by field, so that a failure tells which part of the prepared patch differs. The
// two must agree before any entry is written, not just in the bytes that come out.
void expectSamePrepared (const PreparedPatch& actual, const PreparedPatch& expected)
{
    EXPECT_EQ (actual.form, expected.form);
    EXPECT_TRUE (actual.bytes == expected.bytes) << actual.bytes.size() << " bytes, expected " << expected.bytes.size();
    EXPECT_EQ (actual.metadataOffset, expected.metadataOffset);
    // A fatal check, because the block below reads both metadata values once the actual one is
    // set. It ends this helper only; the calling test goes on.
    ASSERT_EQ (actual.metadata.has_value(), expected.metadata.has_value());
    if (actual.metadata)
    {
        EXPECT_EQ (actual.metadata->type, expected.metadata->type);
        EXPECT_EQ (actual.metadata->attributes, expected.metadata->attributes);
    }
    EXPECT_EQ (actual.xml, expected.xml);
}

/** `set` with values the patch text cannot carry as they stand, on a voice of its own. */
ParameterSet withAwkwardValues (const ParameterSet& set)
{
    // Copying the set copies its voice pointers, not the voices. The first voice is therefore
    // cloned before its edit, or the change would show in the caller's set as well.
    auto awkward = set;
    // The ampersand cannot stand as it is in XML text, so this value has to be escaped on its way
    // through the patch.
    awkward.globals["MasterVol"] = "1 & 2";
    if (set.voices[0] != nullptr)
    {
        auto voice = std::make_shared<VoiceParameters> (*set.voices[0]);
        if (!voice->modulation.empty())
            voice->modulation.begin()->second.front().amt = "say \"0.5\"";
        awkward.voices[0] = voice;
    }
    return awkward;
}
} // namespace

TEST (FastPathRealDumps, PatchesPutTogetherFromTheTemplateEqualThoseReadFromTheirTexts)
{
    int patches = 0;
    for (const auto& file : collectSyxFiles (juce::StringArray{testdata::realDumpsDir().getFullPathName()}))
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (juce::File (file.fileText()).loadFileAsData (bytes));
        // The comparison runs inside the conversion: convertSysexData hands each parameter set to
        // this writer, which is where the test gets real sets from. The writer then returns the
        // ordinary XML of the unchanged set, so the conversion goes on as usual.
        const auto writer = [&] (const ParameterSet& set, const juce::String& name, const juce::String& notes)
        {
            const auto awkward = withAwkwardValues (set);
            const struct
            {
                // A reference, so the rows do not copy the sets. Both `set` and `awkward` outlive
                // the array.
                const ParameterSet& set;
                juce::String name, notes;
            } cases[] = {
                {set, name, notes},
                {set, awkwardNames[0], "notes & <more>"},
                {set, awkwardNames[3], {}},
                {set, juce::String ("control \x01 char"), {}},
                {awkward, name, notes},
            };
            for (const auto& c : cases)
            {
                SCOPED_TRACE (c.name);
                PatchXmlResult written;
                // Two ways to one result: this one builds the prepared patch straight from the
                // set, the next writes the XML text, which preparePatch then reads. Outcome,
                // counts and error must agree too, so a row that the writer refuses is still a
                // valid comparison.
                const auto prepared = prepareWrittenPatch (c.set, c.name, c.notes, written);
                const auto text = writePatchXml (c.set, c.name, c.notes);
                EXPECT_EQ (written.ok, text.ok);
                EXPECT_EQ (written.written, text.written);
                EXPECT_EQ (written.mappings, text.mappings);
                EXPECT_EQ (written.error, text.error);
                // The direct way hands its output over as the prepared patch and leaves the text
                // of the result empty.
                EXPECT_TRUE (written.xml.empty());
                expectSamePrepared (prepared, preparePatch (text.xml));
            }
            // Counts patches, not rows: five comparisons add one.
            ++patches;
            return writePatchXml (set, name, notes);
        };
        const auto converted = convertSysexData (bytes, file.ownFileName(), {}, writer);
        ASSERT_TRUE (converted.success) << converted.error;
    }
    EXPECT_GT (patches, 400);
}

TEST (FastPathRealDumps, WholeCollectionsAreByteIdenticalOnceTwiceAndReordered)
{
    TempDir temp;
    const auto entries = realEntries();
    ASSERT_GT (entries.size(), 400);

    SCOPED_TRACE ("the folder once");
    expectSameCollection (entries, "Real Dumps", temp);

    // Listed twice: every converted patch goes in twice, from one conversion. (Every third entry
    // of each file only: the plain path holds about 1 MiB per patch.)
    juce::Array<PatchEntry> twice;
    for (int i = 0; i < entries.size(); i += 3)
        twice.add (entries[i]);
    // The copy is needed because an array must not be appended to itself: its storage may move
    // while it is being read. Entries 0, 3, 6 become 0, 3, 6, 0, 3, 6.
    twice.addArray (juce::Array<PatchEntry> (twice));
    SCOPED_TRACE ("the folder twice");
    expectSameCollection (twice, "Real Dumps", temp);

    // Reversed, every third entry removed, renamed with awkward names; a Unicode collection name.
    juce::Array<PatchEntry> edited;
    // The decrement in the condition walks from the last index down to 0. Only indices that leave
    // 1 when divided by 3 are kept, so seven entries would give 4 and then 1.
    for (int i = entries.size(); --i >= 0;)
    {
        if (i % 3 != 1)
            continue;
        auto entry = entries[i];
        // The index picks one of the seven names and is also appended, which keeps the names
        // distinct. Entry 7 becomes "Pad & <Lead>7"; entry 19 takes the empty name and becomes
        // "19", so a truly empty name does not occur here. `entry` is a copy, and the scanned list
        // stays as it was.
        entry.name = awkwardNames[i % awkwardNames.size()] + juce::String (i);
        edited.add (entry);
    }
    // The earlier traces are still in scope, so a failure from here on lists all three labels;
    // this one names the list at fault.
    SCOPED_TRACE ("edited list");
    expectSameCollection (edited, juce::String::fromUTF8 ("S\xc3\xa9lection & \"Co\""), temp);
}

// Compares the files as they lie on disk, without inflating them, because one writer made both.
// The compression and the way the data is cut into pieces must therefore repeat exactly, not just
// the data.
TEST (FastPathRealDumps, RepeatedWritesGiveTheSameBytes)
{
    TempDir temp;
    const auto entries = realEntries();
    const auto first = temp.file ("first.qvelCol"), second = temp.file ("second.qvelCol");
    ASSERT_TRUE (buildCollection (entries, "Again", first).success);
    for (int round = 0; round < 3; ++round)
    {
        ASSERT_TRUE (buildCollection (entries, "Again", second).success);
        EXPECT_TRUE (fileBytes (first) == fileBytes (second)) << "round " << round;
    }
}

TEST (FastPathOutcomes, FailuresAndEdgeCasesGiveThePlainResults)
{
    TempDir temp;
    const auto entries = realEntries();
    // The cases below change entry 3 and copy the first five entries through a raw pointer, which
    // has no bounds check. A shorter list has to stop the test here.
    ASSERT_GT (entries.size(), 10);

    auto missing = entries;
    // Nothing writes gone.syx, so one entry has a source that does not exist while its neighbours
    // stay good.
    missing.getReference (3).sourceFile = testdata::source (temp.file ("gone.syx"));

    auto unmatched = entries;
    // Gives each entry a kind it did not have and leaves its bytes alone, so a match must depend
    // on the kind as well as on the bytes.
    for (auto& entry : unmatched)
        entry.kind = entry.kind == PatchKind::multi ? PatchKind::single : PatchKind::multi;

    // One entry whose bytes no converted patch has, among good ones.
    auto oneForeign = juce::Array<PatchEntry> (entries.getRawDataPointer(), 5);
    // The length is passed because the message contains a zero byte, at which a C string would
    // end.
    oneForeign.getReference (2).sysex = juce::MemoryBlock ("\xf0\x10\x02\x01\x00\x05\xf7", 7);

    // The same file under paths differing in letter case, when the file system can tell them apart.
    auto cased = juce::Array<PatchEntry> (entries.getRawDataPointer(), 5);
    // Where letter case matters this path may name no file; elsewhere it names the same file as
    // its neighbours. The test fixes neither outcome, only that both writers reach the same one.
    cased.getReference (1).sourceFile = testdata::source (cased[1].sourceFile.fileText().toUpperCase());

    const struct
    {
        const char* what;
        juce::Array<PatchEntry> entries;
        juce::String name;
    } cases[] = {
        {"no entries", {}, "Name"},
        {"blank collection name", entries, " \t"},
        {"a missing source file", missing, "Name"},
        {"no entry matches", unmatched, "Name"},
        {"one foreign entry", oneForeign, "Name"},
        {"paths differing in case", cased, "Name"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        expectSameCollection (c.entries, c.name, temp);
    }
}

namespace
{
// The road a text is expected to take through preparePatch. It decides only which form is checked;
// the bytes are compared with the plain path in each case.
enum class Expected
{
    streamed,
    parsed,
    /** Parsed or skipped, as XmlDocument decides. */
    notStreamed,
    skipped
};

const std::string data =
    "<parameter_data><PARAM id=\"A\" value=\"1.0\"/><PARAM id=\"B\" value=\"2.0\"/></parameter_data>";
const std::string meta = "<metadata name=\"x\" collection=\"User\" notes=\"\"/>";
// Joins the two strings above it, and namespace-scope objects are initialised in the order of
// their definitions. Moved above them, it would read strings that are not yet constructed.
const std::string body = meta + data;

// Child i has a value of i characters, so the lengths run from 0 to 299. ValueTree stores counts
// and lengths as compressed integers, which take one data byte up to 255 and two from 256, so both
// the 300 children and the longest values cross that step.
std::string manyChildren()
{
    std::string xml = "<patch><metadata name=\"x\"/><parameter_data>";
    for (int i = 0; i < 300; ++i)
        xml += "<PARAM id=\"P" + std::to_string (i) + "\" value=\"" + std::string ((size_t)i, 'v') + "\"/>";
    return xml + "</parameter_data></patch>";
}
} // namespace

TEST (FastPathPatchXml, EveryLayoutGivesThePlainBytesAndOnlyThePlainLayoutIsStreamed)
{
    using E = Expected;
    // Several rows differ only in where a construct stands. An &amp; or an é inside the metadata
    // element is still streamed, while the same in a PARAM value sends the whole patch to the
    // parser. A change to what the encoder accepts should move rows here.
    const struct
    {
        const char* what;
        std::string xml;
        Expected expected;
    } cases[] = {
        {"plain layout", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<patch>\n  " + body + "\n</patch>\n",
         E::streamed},
        {"root tag in capitals", "<PATCH>" + body + "</PATCH>", E::streamed},
        {"self-closing root", "<patch/>", E::streamed},
        {"modulation block",
         "<patch>" + meta +
             "<parameter_data><PARAM id=\"V1F\" value=\"2.0\">\n  <MODULATION>\n    <MAPPING slot=\"0\" "
             "source=\"12\" amt=\"0.5\" quant=\"0\"/>\n  </MODULATION>\n</PARAM></parameter_data></patch>",
         E::streamed},
        {"300 children, values up to 299 bytes", manyChildren(), E::streamed},
        {"no metadata", "<patch>" + data + "</patch>", E::streamed},
        {"metadata after the data", "<patch>" + data + meta + "</patch>", E::streamed},
        {"two metadata elements", "<patch>" + meta + "<METADATA name=\"second\"/>" + data + "</patch>",
         E::streamed},
        {"metadata one level down", "<patch><group>" + meta + "</group>" + data + "</patch>", E::streamed},
        {"metadata with entities and UTF-8",
         "<patch><metadata name=\"a &amp; b&#10;&lt;c&gt; \xc3\xa9\" notes='say \"x\"' instrument=\"Old\"/>" +
             data + "</patch>",
         E::streamed},
        {"metadata with numeric references and capital names",
         "<patch><metadata name=\"&#65;&#x42;&#X43;&AMP;&Lt;&QUOT;\" notes=\"&#x1F3B9;&#233;\"/>" + data +
             "</patch>",
         E::streamed},
        {"metadata with an undeclared entity", "<patch><metadata name=\"a&nbsp;b\"/>" + data + "</patch>",
         E::notStreamed},
        {"metadata with a NUL reference", "<patch><metadata name=\"a&#0;b\"/>" + data + "</patch>",
         E::notStreamed},
        {"metadata with a surrogate reference", "<patch><metadata name=\"&#xD800;\"/>" + data + "</patch>",
         E::notStreamed},
        {"metadata with a broken number", "<patch><metadata name=\"&#6#5;\"/>" + data + "</patch>",
         E::notStreamed},
        {"metadata with a long hex number", "<patch><metadata name=\"&#x0000041;\"/>" + data + "</patch>",
         E::notStreamed},
        {"metadata with a base64 attribute", "<patch><metadata base64:x=\"AAEC\"/>" + data + "</patch>",
         E::notStreamed},
        {"metadata with duplicate attributes", "<patch><metadata name=\"a\" name=\"b\"/>" + data + "</patch>",
         E::streamed},
        {"duplicate attributes, single quotes, spaces around =",
         "<patch>" + meta + "<PARAM id = 'A' id='B'value=\"1\"/></patch>", E::streamed},
        {"text after the root", "<patch>" + body + "</patch> trailing <junk", E::streamed},
        {"closing tags with other names", "<patch>" + meta + "<a><b></c></d></patch>", E::streamed},
        {"comment", "<patch><!-- note -->" + body + "</patch>", E::parsed},
        {"entity in a value", "<patch>" + meta + "<PARAM id=\"A\" value=\"&amp;1\"/></patch>", E::parsed},
        {"non-ASCII in a value", "<patch>" + meta + "<PARAM id=\"A\" value=\"\xc3\xa9\"/></patch>",
         E::parsed},
        {"text content", "<patch>" + meta + "<PARAM id=\"A\">text</PARAM></patch>", E::parsed},
        {"CDATA", "<patch>" + meta + "<PARAM id=\"A\"><![CDATA[x]]></PARAM></patch>", E::parsed},
        {"base64 attribute", "<patch>" + meta + "<PARAM base64:blob=\"AAEC\"/></patch>", E::parsed},
        {"metadata with a body", "<patch><metadata name=\"x\"></metadata>" + data + "</patch>", E::parsed},
        {"processing instruction inside", "<patch><?pi x?>" + body + "</patch>", E::parsed},
        {"DOCTYPE", "<!DOCTYPE patch>\n<patch>" + body + "</patch>", E::parsed},
        {"metadata with invalid UTF-8", "<patch><metadata name=\"\xe2\"/>" + data + "</patch>",
         E::notStreamed},
        {"metadata with an open entity", "<patch><metadata name=\"a & b\"/>" + data + "</patch>",
         E::notStreamed},
        {"NUL byte", "<patch>" + meta + std::string (1, '\0') + data + "</patch>", E::notStreamed},
        {"another root tag", "<preset>" + body + "</preset>", E::skipped},
        {"unclosed root", "<patch>" + body, E::skipped},
        {"unbalanced closing tags", "<patch>" + meta + "<a><b></a></patch>", E::skipped},
        {"no XML", "just text", E::skipped},
        {"empty", "", E::skipped},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto prepared = preparePatch (c.xml);
        // Usability is asked of the plain path instead of being listed in the table, so
        // XmlDocument stays the judge of what counts as a patch.
        const auto usable = !plainChild (c.xml, "C", entryNamed ("n")).empty();
        EXPECT_EQ (prepared.isUsable(), usable);
        switch (c.expected)
        {
        case E::streamed:
            EXPECT_EQ (prepared.form, PreparedPatch::Form::streamed);
            break;
        case E::parsed:
            EXPECT_EQ (prepared.form, PreparedPatch::Form::parsed);
            break;
        case E::notStreamed:
            // Either of the other two forms will do here; the isUsable check above has already
            // held the choice against the plain path.
            EXPECT_NE (prepared.form, PreparedPatch::Form::streamed);
            break;
        case E::skipped:
            EXPECT_EQ (prepared.form, PreparedPatch::Form::skipped);
            break;
        }
        // One prepared patch is written under every name, so writing must not use it up or change
        // it. For skipped texts both sides must be empty.
        for (const auto& name : awkwardNames)
            EXPECT_EQ (streamedChild (prepared, "Coll & \"x\"", entryNamed (name)),
                       plainChild (c.xml, "Coll & \"x\"", entryNamed (name)));
    }
}

TEST (FastPathPatchXml, MutatedTextsGiveThePlainBytes)
{
    // Small edits of a patch in the plain layout, with the characters that matter to the syntax:
    // whatever the encoder takes must come out as XmlDocument and ValueTree make it.
    const std::string base =
        "<?xml version=\"1.0\"?>\n<patch>\n  <metadata name=\"a &amp; b\" collection=\"User\" "
        "notes=\"\"/>\n  <parameter_data>\n    <PARAM id=\"V1F\" value=\"2.0\">\n      "
        "<MODULATION>\n        <MAPPING slot=\"0\" source=\"12\" amt=\"0.5\" quant=\"0\"/>\n "
        "     </MODULATION>\n    </PARAM>\n    <PARAM id=\"G\" value='1'/>\n  "
        "</parameter_data>\n</patch>\n";
    // Bytes are drawn one at a time, so the two bytes of é usually land apart, and 0x80 is never a
    // character by itself. Many texts are therefore invalid UTF-8, and others gain stray quotes,
    // brackets or parts of a reference.
    const std::string alphabet = "<>/=\"'& \n\t?!-;#:.xX0aAbmM\xc3\xa9\x80";
    // The fixed seed gives the same texts on each run, so a failure can be repeated. Adding or
    // reordering draws changes all texts after that point.
    juce::Random random (1234);
    // Gives 0 to n - 1 and needs n above zero. The text cannot run empty, as a round removes at
    // most three characters from a much longer base.
    const auto pick = [&random] (size_t n) { return (size_t)random.nextInt ((int)n); };

    int streamed = 0;
    for (int round = 0; round < 4000; ++round)
    {
        auto xml = base;
        // One to three edits: a start value of 2 runs the body with 1 and with 0, then stops.
        for (int edits = 1 + random.nextInt (3); --edits >= 0;)
        {
            // The position is drawn again for each edit because the text may have changed length.
            // It always names an existing character, so overwriting and erasing stay in range and
            // an insertion goes before a character, never after the last.
            const auto at = pick (xml.size());
            const auto c = alphabet[pick (alphabet.size())];
            switch (random.nextInt (3))
            {
            case 0:
                xml[at] = c;
                break;
            case 1:
                xml.insert (at, 1, c);
                break;
            default:
                xml.erase (at, 1);
                break;
            }
        }

        // Puts the mutated text itself into the failure report, since no table row names it.
        SCOPED_TRACE (xml);
        const auto prepared = preparePatch (xml);
        streamed += prepared.form == PreparedPatch::Form::streamed ? 1 : 0;
        // Fatal checks, so the first text that differs ends the test and is not buried under
        // reports from later rounds.
        ASSERT_EQ (prepared.isUsable(), !plainChild (xml, "C", entryNamed ("n")).empty());
        ASSERT_EQ (streamedChild (prepared, "C", entryNamed ("n & \"m\"")),
                   plainChild (xml, "C", entryNamed ("n & \"m\"")));
    }
    // Most edits keep the layout plain enough to stream, so both roads are exercised.
    EXPECT_GT (streamed, 1000);
}
