/*
 * Checks the text that writePatchXml() builds from a ParameterSet and a template, and the helpers
 * quoteAttribute() and checkOutputIds(). Tests on the embedded template compare the output with
 * text made here by plain replacement, or with the few lines of one entry, and check the counts of
 * values and mappings beside it. Tests on handmade templates then make the search for the metadata
 * element and the comparison of ids fail with their exact messages.
 */
#include "engine/PatchTemplate.h"
#include "engine/PatchXmlWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
/** Every occurrence of `from` in text replaced by `to`. */
std::string replaceAll (std::string text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement that contains the search text
    // is not replaced again. The search text must not be empty, since an empty one is found at
    // every position.
    for (auto pos = text.find (from); pos != std::string::npos; pos = text.find (from, pos + to.size()))
        text.replace (pos, from.size(), to);
    return text;
}

/** What the writer must give for a set that changes nothing: the template with LF line breaks and
    the three metadata values replaced. Built from the resource text with plain replacements, so it
    does not share the writer's code. */
std::string unchangedTemplate (const std::string& quotedName)
{
    // The name comes with its own quotes, because the writer chooses between single and double
    // ones.
    auto text = replaceAll (std::string (embeddedTemplateText()), "\r\n", "\n");
    text = replaceAll (text, "name=\"syx2xml_template\"", "name=" + quotedName);
    text = replaceAll (text, "collection=\"User\"", "collection=\"Sysex\"");
    return replaceAll (text, "notes=\"Template for syx2xml conversion.\"", "notes=\"\"");
}

std::vector<std::string> splitLines (const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (auto end = text.find ('\n'); end != std::string::npos; end = text.find ('\n', start))
    {
        lines.push_back (text.substr (start, end - start));
        start = end + 1;
    }
    // The rest after the last LF is kept even if empty, so a text that ends in LF gives one line
    // more than it has LFs.
    lines.push_back (text.substr (start));
    return lines;
}

/** The lines of the output from the one that starts with the entry of `id` on, `count` of them. */
std::vector<std::string> entryLines (const std::string& xml, const std::string& id, std::size_t count)
{
    const auto lines = splitLines (xml);
    // The quotes on both sides make the match exact: Rate does not find V1LFO1Rate, nor any longer
    // id that starts with Rate.
    const auto marker = "<PARAM id=\"" + id + "\"";
    const auto first =
        std::find_if (lines.begin(), lines.end(),
                      [&] (const std::string& l) { return l.find (marker) != std::string::npos; });
    if (first == lines.end())
        return {};
    // Gives fewer lines than asked for when the text ends first, and none when the id is absent,
    // so a caller that indexes the result relies on the entry being there.
    return {first, first + (std::ptrdiff_t)std::min (count, (std::size_t) (lines.end() - first))};
}

/** The metadata element of a written patch, parsed as XML. */
std::unique_ptr<juce::XmlElement> parsedMetadata (const std::string& xml)
{
    auto root = juce::parseXML (juce::String::fromUTF8 (xml.data(), (int)xml.size()));
    if (root == nullptr)
        return nullptr;
    // The child belongs to the tree that root owns, which is freed on return, so the element is
    // copied.
    if (auto* metadata = root->getChildByName ("metadata"))
        return std::make_unique<juce::XmlElement> (*metadata);
    return nullptr;
}

ParameterSet emptySet()
{
    return ParameterSet::withSharedVoice (std::make_shared<VoiceParameters>());
}
} // namespace

//==============================================================================
TEST (PatchXmlWriter, EmptySetGivesTheTemplateWithItsMetadataSet)
{
    const auto result = writePatchXml (emptySet(), "Strings", {});

    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_EQ (result.xml, unchangedTemplate ("\"Strings\""));
    EXPECT_EQ (result.written, 0);
    EXPECT_EQ (result.mappings, 0);
    EXPECT_TRUE (result.error.empty());

    EXPECT_EQ (result.xml.find ('\r'), std::string::npos);
    EXPECT_EQ (result.xml.substr (result.xml.size() - 9), "</patch>\n");
    EXPECT_EQ (result.xml.substr (0, 40), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n");
}

TEST (PatchXmlWriter, NullVoicesAndDistinctEmptyVoicesChangeNothing)
{
    ParameterSet nullVoices;
    const auto a = writePatchXml (nullVoices, "X", {});
    const auto b = writePatchXml (ParameterSet::withDistinctVoices(), "X", {});
    ASSERT_TRUE (a.ok && b.ok);
    EXPECT_EQ (a.xml, unchangedTemplate ("\"X\""));
    EXPECT_EQ (b.xml, a.xml);
}

TEST (PatchXmlWriter, AValueWithoutMappingsReplacesTheWholeTemplateBlock)
{
    auto set = ParameterSet::withDistinctVoices();
    // Voices count from 0 here but from 1 in the ids, and the key is the id without its voice
    // prefix: this sets V1VCFFrequency.
    set.voices[0]->values["VCFFrequency"] = "1.50000";

    const auto result = writePatchXml (set, "M", {});
    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_EQ (result.written, 1);
    EXPECT_EQ (result.mappings, 0);

    // Voice 1's five-line entry became one line; voices 2..12 keep their template block.
    EXPECT_EQ (entryLines (result.xml, "V1VCFFrequency", 2),
               (std::vector<std::string>{"    <PARAM id=\"V1VCFFrequency\" value=\"1.50000\"/>",
                                         "    <PARAM id=\"V1VCFResonance\" value=\"0.0\"/>"}));
    for (int v = 2; v <= 12; ++v)
        EXPECT_EQ (
            entryLines (result.xml, "V" + std::to_string (v) + "VCFFrequency", 5),
            (std::vector<std::string>{
                "    <PARAM id=\"V" + std::to_string (v) + "VCFFrequency\" value=\"2.0\">",
                "      <MODULATION>", "        <MAPPING slot=\"0\" source=\"12\" amt=\"0.0\" quant=\"0\"/>",
                "      </MODULATION>", "    </PARAM>"}))
            << v;

    EXPECT_EQ (splitLines (result.xml).size(), splitLines (unchangedTemplate ("\"M\"")).size() - 4);
}

TEST (PatchXmlWriter, MappingsFollowTheirValueInListOrder)
{
    auto set = ParameterSet::withDistinctVoices();
    set.voices[2]->values["LFO1Rate"] = "0.25000";
    // The four fields are written in this order as slot, source, amt and quant. The amount is text
    // and is copied unchanged.
    set.voices[2]->modulation["LFO1Rate"] = {{0, 28, "-1.00000", 1}, {1, 7, "0.33333", 0}};

    const auto result = writePatchXml (set, "M", {});
    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_EQ (result.written, 1);
    EXPECT_EQ (result.mappings, 2);
    // Six lines replace the single template line: the opening line, the MODULATION pair around two
    // mappings, and the closing line, so the output grows by 5. The seventh line asked for is the
    // next entry, which shows that it stayed in place.
    EXPECT_EQ (entryLines (result.xml, "V3LFO1Rate", 7),
               (std::vector<std::string>{
                   "    <PARAM id=\"V3LFO1Rate\" value=\"0.25000\">", "      <MODULATION>",
                   "        <MAPPING slot=\"0\" source=\"28\" amt=\"-1.00000\" quant=\"1\"/>",
                   "        <MAPPING slot=\"1\" source=\"7\" amt=\"0.33333\" quant=\"0\"/>",
                   "      </MODULATION>", "    </PARAM>", "    <PARAM id=\"V3LFO1Phase\" value=\"0.0\"/>"}));
    EXPECT_EQ (splitLines (result.xml).size(), splitLines (unchangedTemplate ("\"M\"")).size() + 5);
}

TEST (PatchXmlWriter, WhatTheSetCannotPlaceIsIgnored)
{
    auto voice = std::make_shared<VoiceParameters>();
    voice->modulation["VCFVCA1"] = {{0, 1, "1.00000", 0}}; // mappings without a value
    voice->values["VCO3Frequency"] = "1.00000";            // no such suffix
    voice->values["MasterVol"] = "0.50000";                // a global is no suffix
    auto set = ParameterSet::withSharedVoice (voice);
    set.globals["V1LFO1Rate"] = "0.90000"; // a voice id is no global
    set.globals["NoSuchGlobal"] = "1.0";
    set.globals["Rate"] = "0.75000";
    set.globals["MasterVol"] = "0.60000";

    const auto result = writePatchXml (set, "N", {});
    ASSERT_TRUE (result.ok) << result.error;
    // Of the seven entries in the set only the globals Rate and MasterVol are placed; the others
    // are neither counted nor an error. Mappings are written only along with a value for the same
    // key, so VCFVCA1 keeps its template block.
    EXPECT_EQ (result.written, 2);
    EXPECT_EQ (result.mappings, 0);

    auto expected = unchangedTemplate ("\"N\"");
    // Matching from the start of the tag keeps Rate apart from ids that end in it, such as
    // V1LFO1Rate.
    expected =
        replaceAll (expected, "<PARAM id=\"Rate\" value=\"0.5\"/>", "<PARAM id=\"Rate\" value=\"0.75000\"/>");
    expected = replaceAll (expected, "<PARAM id=\"MasterVol\" value=\"1.0\"/>",
                           "<PARAM id=\"MasterVol\" value=\"0.60000\"/>");
    EXPECT_EQ (result.xml, expected);
}

TEST (PatchXmlWriter, GlobalsNeverCarryModulation)
{
    auto voice = std::make_shared<VoiceParameters>();
    // The mapping has the same key as the global set below, so a lookup by name alone would attach
    // it to that global.
    voice->modulation["Rate"] = {{0, 1, "1.00000", 0}};
    auto set = ParameterSet::withSharedVoice (voice);
    set.globals["Rate"] = "0.10000";

    const auto result = writePatchXml (set, "G", {});
    ASSERT_TRUE (result.ok);
    EXPECT_EQ (result.mappings, 0);
    EXPECT_EQ (entryLines (result.xml, "Rate", 2),
               (std::vector<std::string>{"    <PARAM id=\"Rate\" value=\"0.10000\"/>",
                                         "    <PARAM id=\"Shape\" value=\"0.0\"/>"}));
}

TEST (PatchXmlWriter, ASharedVoiceIsWrittenInEveryVoice)
{
    auto voice = std::make_shared<VoiceParameters>();
    voice->values["ENV1Amp"] = "0.50000";
    voice->modulation["ENV1Amp"] = {{0, 3, "0.20000", 0}};
    voice->values["MixerPan"] = "-1.00000";

    const auto result = writePatchXml (ParameterSet::withSharedVoice (voice), "S", {});
    ASSERT_TRUE (result.ok);
    // The counts are of entries written, not of entries in the shared object: 2 values and 1
    // mapping, each in 12 voices, make 24 and 12.
    EXPECT_EQ (result.written, 24);
    EXPECT_EQ (result.mappings, 12);
    for (int v = 1; v <= 12; ++v)
    {
        const auto id = "V" + std::to_string (v);
        EXPECT_EQ (entryLines (result.xml, id + "MixerPan", 1),
                   std::vector<std::string>{"    <PARAM id=\"" + id + "MixerPan\" value=\"-1.00000\"/>"});
        // Index 2 is the mapping, after the opening PARAM and MODULATION lines.
        EXPECT_EQ (entryLines (result.xml, id + "ENV1Amp", 3)[2],
                   "        <MAPPING slot=\"0\" source=\"3\" amt=\"0.20000\" quant=\"0\"/>");
    }
}

TEST (PatchXmlWriter, ValuesAreWrittenAsStored)
{
    auto set = emptySet();
    set.globals["MasterVol"] = "not a number";
    // An empty string is still a stored value, so it replaces the template's value instead of
    // leaving it in place.
    set.globals["Detune"] = "";
    const auto result = writePatchXml (set, "V", {});
    ASSERT_TRUE (result.ok);
    EXPECT_NE (result.xml.find ("    <PARAM id=\"MasterVol\" value=\"not a number\"/>\n"), std::string::npos);
    EXPECT_NE (result.xml.find ("    <PARAM id=\"Detune\" value=\"\"/>\n"), std::string::npos);
}

//==============================================================================
TEST (QuoteAttribute, EscapesAndChoosesTheQuotes)
{
    // Double quotes are the default. A text with double but no single quotes is put in single
    // quotes; one with both gets double quotes and has its own double quotes escaped. An ampersand
    // is escaped even where it already starts an entity, so that reading gives back the same text.
    // LF, CR and tab become character references because an XML reader turns the raw characters in
    // an attribute into spaces. Other control characters and non-ASCII text pass unchanged as
    // UTF-8.
    const std::pair<juce::String, std::string> cases[] = {
        {"", "\"\""},
        {"PAD 1", "\"PAD 1\""},
        {"R&B", "\"R&amp;B\""},
        {"<a>", "\"&lt;a&gt;\""},
        {"a\nb\rc\td", "\"a&#10;b&#13;c&#9;d\""},
        {"say \"hi\"", "'say \"hi\"'"},
        {"it's", "\"it's\""},
        {"it's \"x\"", "\"it's &quot;x&quot;\""},
        {"&quot;", "\"&amp;quot;\""},
        {juce::String::fromUTF8 ("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"),
         "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},
        {juce::String::charToString (0x7f) + juce::String::charToString (1), "\"\x7f\x01\""},
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (quoteAttribute (text), expected) << text;
}

struct MetadataCase
{
    juce::String name;
    juce::String notes;
    // The expected fourth line of the output, without its LF. It stops after notes because the
    // remaining attributes of the element stand on later lines.
    std::string firstMetadataLine;
};

TEST (PatchXmlWriter, NameAndNotesCanNeitherBreakTheElementNorInjectMarkup)
{
    // In the case with the evil element, raw copying would close the metadata element early. The
    // angle brackets are escaped, while the double quotes can stay because the value is in single
    // quotes.
    const MetadataCase cases[] = {
        {"Pad", "", "  <metadata name=\"Pad\" author=\"Velkor Software\" collection=\"Sysex\" notes=\"\""},
        // The name's own value holds collection=" and notes=": the attributes are still found at
        // their places, and the name stays as it is.
        {"a\" collection=\"evil", "",
         "  <metadata name='a\" collection=\"evil' author=\"Velkor Software\" collection=\"Sysex\" "
         "notes=\"\""},
        {"x\" notes=\"y", "n",
         "  <metadata name='x\" notes=\"y' author=\"Velkor Software\" collection=\"Sysex\" notes=\"n\""},
        {"it's \"notes=\"", "",
         "  <metadata name=\"it's &quot;notes=&quot;\" author=\"Velkor Software\" collection=\"Sysex\" "
         "notes=\"\""},
        {"\"/><evil/><x a=\"", "</metadata>",
         "  <metadata name='\"/&gt;&lt;evil/&gt;&lt;x a=\"' author=\"Velkor Software\" collection=\"Sysex\" "
         "notes=\"&lt;/metadata&gt;\""},
        {"two\nlines", "a\tb",
         "  <metadata name=\"two&#10;lines\" author=\"Velkor Software\" collection=\"Sysex\" "
         "notes=\"a&#9;b\""},
        {"name=\"", "collection=\"",
         "  <metadata name='name=\"' author=\"Velkor Software\" collection=\"Sysex\" "
         "notes='collection=\"'"},
        {juce::String ("ctl") + juce::String::charToString (1), "",
         "  <metadata name=\"ctl\x01\" author=\"Velkor Software\" collection=\"Sysex\" notes=\"\""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name.toStdString());
        const auto result = writePatchXml (emptySet(), c.name, c.notes);
        ASSERT_TRUE (result.ok) << result.error;
        EXPECT_EQ (splitLines (result.xml)[3], c.firstMetadataLine);

        // Apart from the metadata line, the text is the template's.
        auto lines = splitLines (result.xml);
        auto expected = splitLines (unchangedTemplate ("\"\""));
        // Only this line may differ, so it is blanked on both sides and the name given to
        // unchangedTemplate() does not matter. A raw line break in a name would add a line and
        // fail the comparison.
        lines[3] = expected[3] = {};
        EXPECT_EQ (lines, expected);

        // The element still parses, with exactly the texts given.
        const auto metadata = parsedMetadata (result.xml);
        ASSERT_NE (metadata, nullptr);
        EXPECT_EQ (metadata->getStringAttribute ("name"), c.name);
        EXPECT_EQ (metadata->getStringAttribute ("notes"), c.notes);
        EXPECT_EQ (metadata->getStringAttribute ("collection"), "Sysex");
        EXPECT_EQ (metadata->getStringAttribute ("author"), "Velkor Software");
        // Text that broke out of its value would add attributes, or close the element early and
        // leave fewer than ten.
        EXPECT_EQ (metadata->getNumAttributes(), 10);
        EXPECT_EQ (metadata->getNumChildElements(), 0);
    }
}

//==============================================================================
struct DamagedTemplateCase
{
    const char* what;
    std::string text;
    // Empty where the write must succeed; the test derives the expected ok from it.
    std::string error;
};

TEST (PatchXmlWriter, DamagedTemplatesFailWithTheirTexts)
{
    const std::string param = "<PARAM id=\"A\" value=\"1\"/>\n";
    const std::string metadata = "<metadata name=\"t\" collection=\"c\" notes=\"n\"/>\n";
    // Expected when no metadata name is followed by whitespace, or when nothing closes the
    // element. Missing collection and notes attributes are no error, as the accepted case shows.
    const std::string notFound =
        "internal: could not find <metadata> element in syx2xml_template.xml template";

    // In the last three cases A opens a block, and its value from the set replaces the block
    // whole, so ids inside it vanish. In "count changed" the template has A, B, B and the output
    // A, B: the sets are equal, and only the count, 3 against 2, shows the loss. Without a closing
    // line the block runs to the end of the text and takes C and B with it.
    const DamagedTemplateCase cases[] = {
        {"no metadata", param, notFound},
        {"metadata not followed by whitespace", "<metadata/>\n<metadataX a=\"1\"/>\n" + param, notFound},
        {"metadata never closed by />", "<metadata name=\"t\">\n<PARAM id=\"B\" value=\"1\">\n</PARAM>\n",
         notFound},
        {"metadata at the very end", param + "<metadata", notFound},
        {"a later metadata is taken", "<metadataX/>\n<metadata\tname=\"t\"/>\n" + param, ""},
        {"one missing", metadata + "<PARAM id=\"A\" value=\"1\">\n<PARAM id=\"B\" value=\"2\"/>\n</PARAM>\n",
         "internal: 1 template parameter(s) missing from output, e.g. ['B']"},
        {"count changed",
         metadata + "<PARAM id=\"A\" value=\"1\">\n<PARAM id=\"B\" value=\"2\"/>\n</PARAM>\n<PARAM id=\"B\" "
                    "value=\"3\"/>\n",
         "internal: parameter count changed (3 -> 2)"},
        {"unclosed body swallows the rest",
         metadata +
             "<PARAM id=\"A\" value=\"1\">\n<PARAM id=\"C\" value=\"2\"/>\n<PARAM id=\"B\" value=\"2\"/>\n",
         "internal: 2 template parameter(s) missing from output, e.g. ['B', 'C']"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto parsed = parsePatchTemplate (c.text);
        auto set = emptySet();
        set.globals["A"] = "9";

        const auto result = writePatchXml (parsed, set, "n", {});
        EXPECT_EQ (result.ok, c.error.empty());
        EXPECT_EQ (result.error, c.error);
        // The count is filled in even when the write fails: a template with A but no metadata
        // still reports 1.
        EXPECT_EQ (result.written, c.text.find ("id=\"A\"") != std::string::npos ? 1 : 0);
    }
}

TEST (CheckOutputIds, ReportsTheFirstFailingCheckWithFiveSortedExamples)
{
    // Examples are sorted by byte value, so the upper-case B comes first in the messages although
    // it is last in the template.
    const auto parsed = parsePatchTemplate ("<PARAM id=\"b\" value=\"\"/>\n<PARAM id=\"a\" value=\"\"/>\n"
                                            "<PARAM id=\"d\" value=\"\"/>\n<PARAM id=\"c\" value=\"\"/>\n"
                                            "<PARAM id=\"f\" value=\"\"/>\n<PARAM id=\"e\" value=\"\"/>\n"
                                            "<PARAM id=\"B\" value=\"\"/>\n");
    // Missing ids are reported first, then ids not in the template, then a differing count. The
    // list with only x fails the first two checks and gets the message about missing ids. With z,
    // y, z added, the repeated z counts once, giving 2. A second B passes both set checks and is
    // caught by the count, 7 against 8. The message gives the full number of ids but at most five
    // examples.
    const struct
    {
        std::vector<std::string> outputIds;
        std::string error;
    } cases[] = {
        {{"b", "a", "d", "c", "f", "e", "B"}, ""},
        {{"B", "a", "b", "c", "d", "e", "f"}, ""}, // order does not matter
        {{}, "internal: 7 template parameter(s) missing from output, e.g. ['B', 'a', 'b', 'c', 'd']"},
        {{"b", "a", "d", "c", "f", "e"}, "internal: 1 template parameter(s) missing from output, e.g. ['B']"},
        {{"b", "a", "d", "c", "f", "e", "B", "z", "y", "z"},
         "internal: 2 parameter(s) in output not in template, e.g. ['y', 'z']"},
        {{"b", "a", "d", "c", "f", "e", "B", "B"}, "internal: parameter count changed (7 -> 8)"},
        {{"x"}, "internal: 7 template parameter(s) missing from output, e.g. ['B', 'a', 'b', 'c', 'd']"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (checkOutputIds (parsed, c.outputIds), c.error) << ::testing::PrintToString (c.outputIds);
}
