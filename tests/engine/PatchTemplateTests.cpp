/*
 * Checks the embedded patch template, the parser that splits such a text into classified lines,
 * and the two number formatters. The tests go from the raw bytes of embeddedTemplateText(),
 * through the object that patchTemplate() returns, to small handmade texts given to
 * parsePatchTemplate(). The embedded tests rest on fixed totals, 2445 parameters of which 48 open
 * a block, so a change to the resource changes numbers in several tests. The formatter tests share
 * one table, which is run again under a comma locale.
 */
#include "support/TestData.h"

#include "engine/ParameterSet.h"
#include "engine/PatchTemplate.h"

#include <gtest/gtest.h>

#include <clocale>
#include <thread>

namespace
{
// Switches the locale of the whole process for one scope, so no other thread may format or parse
// numbers meanwhile. If the named locale is not installed, active is false and the previous locale
// stays in force.
struct LocaleGuard
{
    explicit LocaleGuard (const char* name)
    {
        // A null name only queries. The result points to storage that the next setlocale call may
        // overwrite, so it is copied before the switch.
        if (const auto* current = std::setlocale (LC_ALL, nullptr))
            previous = current;
        active = std::setlocale (LC_ALL, name) != nullptr;
    }

    ~LocaleGuard() { std::setlocale (LC_ALL, previous.c_str()); }

    std::string previous = "C";
    bool active = false;
};

std::size_t countIf (const PatchTemplate& t, bool (*predicate) (const TemplateLine&))
{
    return (std::size_t)std::count_if (t.lines.begin(), t.lines.end(), predicate);
}
} // namespace

//==============================================================================
TEST (EmbeddedTemplate, HasTheResourceBytesWithCrLfLineEnds)
{
    const auto text = embeddedTemplateText();
    EXPECT_EQ (text.size(), 123189u);

    juce::MemoryBlock source;
    ASSERT_TRUE (testdata::sourceFile ("resources/ParameterTemplate.xml").loadFileAsData (source));
    EXPECT_EQ (std::string_view (static_cast<const char*> (source.getData()), source.getSize()), text);

    // With LF after CR and CR before LF both checked, the LF count is the number of CR LF pairs:
    // 2445 parameter lines, 4 further lines for each of 48 blocks and 9 other lines make 2646.
    std::size_t lineFeeds = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\n')
        {
            ++lineFeeds;
            ASSERT_TRUE (i > 0 && text[i - 1] == '\r') << "bare LF at byte " << i;
        }
        if (text[i] == '\r')
        {
            ASSERT_TRUE (i + 1 < text.size() && text[i + 1] == '\n') << "lone CR at byte " << i;
        }
    }

    EXPECT_EQ (lineFeeds, 2445u + 4 * 48 + 9);
    // The declaration line, then the empty second line.
    EXPECT_EQ (text.substr (0, 42), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n");
    EXPECT_EQ (text.substr (text.size() - 10), "</patch>\r\n");
}

TEST (EmbeddedTemplate, ParsesIntoItsParameters)
{
    const auto& t = patchTemplate();

    EXPECT_EQ (t.lines.size(), 2445u + 4 * 48 + 10); // the piece after the last CR LF is an empty line
    EXPECT_TRUE (t.lines.back().text.empty());
    // Equal sizes of the ordered list and the set mean that no id occurs twice.
    EXPECT_EQ (t.templateIds.size(), 2445u);
    EXPECT_EQ (t.templateIdSet.size(), 2445u);
    EXPECT_FALSE (t.anyBodyHasIds);

    EXPECT_EQ (countIf (t, [] (const TemplateLine& l) { return l.isParamLine; }), 2445u);
    EXPECT_EQ (countIf (t, [] (const TemplateLine& l) { return l.hasId; }), 2445u);
    EXPECT_EQ (countIf (t, [] (const TemplateLine& l) { return l.isParamLine && !l.selfClosing; }), 48u);
    EXPECT_EQ (countIf (t, [] (const TemplateLine& l) { return l.closesParam; }), 48u);
    EXPECT_EQ (countIf (t, [] (const TemplateLine& l) { return l.perVoice; }), 12u * 197);

    // Slot 0 is unused, so voices 1 to 12 index directly. The range is asserted before the
    // increment because the parser itself accepts other numbers, such as 13, which would lead past
    // the array.
    std::array<int, 13> perVoice{};
    for (auto& line : t.lines)
    {
        if (line.perVoice)
        {
            ASSERT_TRUE (line.voice >= 1 && line.voice <= 12) << line.text;
            ++perVoice[(std::size_t)line.voice];
        }
        if (line.isParamLine)
        {
            EXPECT_EQ (line.indent, "    ");
            EXPECT_EQ (line.anyId, line.id);
        }
    }
    for (int v = 1; v <= 12; ++v)
        EXPECT_EQ (perVoice[(std::size_t)v], 197) << "voice " << v;

    EXPECT_EQ (t.templateIds.front(), "MasterVol");
    // Positions follow file order: V1MixerEnable at 18, V2MixerEnable 197 ids later at 215, and
    // Rate after 12 x 197 = 2364 voice ids, at 2382.
    EXPECT_EQ (t.templateIds[17], "ProcessorSag");
    EXPECT_EQ (t.templateIds[18], "V1MixerEnable");
    EXPECT_EQ (t.templateIds[18 + 197], "V2MixerEnable");
    EXPECT_EQ (t.templateIds[18 + 12 * 197], "Rate");
    EXPECT_EQ (t.templateIds.back(), "Zone6ArpDirection");
}

TEST (EmbeddedTemplate, ModulationBlocksEndAtTheirClosingLine)
{
    const auto& lines = patchTemplate().lines;
    std::vector<std::string> blockIds;

    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        if (!line.isParamLine || line.selfClosing)
            continue;

        blockIds.push_back (line.id);
        // An opening line at i is followed by three inner lines and the closing line. bodyEnd is
        // the index of the closing line itself, not one past it, and is asserted because the next
        // check indexes with it.
        ASSERT_EQ (line.bodyEnd, i + 4) << line.text;
        EXPECT_TRUE (lines[line.bodyEnd].closesParam);
        EXPECT_FALSE (line.bodyHasIds);
        for (auto k = i + 1; k < line.bodyEnd; ++k)
            EXPECT_FALSE (lines[k].hasId || lines[k].isParamLine || lines[k].closesParam) << lines[k].text;
    }

    ASSERT_EQ (blockIds.size(), 48u);
    EXPECT_EQ (std::vector<std::string> (blockIds.begin(), blockIds.begin() + 4),
               (std::vector<std::string>{"V1VCFFrequency", "V1VCFVCA1", "V1ENV1Amp", "V1ENV2Amp"}));
    EXPECT_EQ (blockIds.back(), "V12ENV2Amp");
}

TEST (EmbeddedTemplate, IsBuiltOnceForAllThreads)
{
    // The vector has its full size before the threads start, so each thread writes only its own
    // element and no lock is needed. The elements are read after the joins, which make the writes
    // visible. Comparing addresses, not contents, shows that the callers share one object.
    std::vector<const PatchTemplate*> seen (8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, i] { seen[i] = &patchTemplate(); });
    for (auto& thread : threads)
        thread.join();

    for (auto* t : seen)
        EXPECT_EQ (t, &patchTemplate());
}

//==============================================================================
struct LineCase
{
    const char* text;
    bool closesParam;
    // An id found after a PARAM opening anywhere in the line, even if the rest fails the strict
    // form of a parameter line.
    const char* anyId; // nullptr: hasId false
    bool isParamLine;
    bool selfClosing;
    const char* indent;
    const char* id;
    bool perVoice;
    // Runs of up to six digits keep their value, as in V123456X. The longer runs here give 1000000
    // whatever they spell, even V0000001X, so a long id cannot overflow the integer.
    std::int64_t voice;
    // The split needs text after the digits: V7 has none and counts as not per-voice. The voice
    // range is not checked, so V0Mixer and V13Mixer are split too.
    const char* suffix;
};

TEST (ParsePatchTemplate, ClassifiesLines)
{
    // A row can have an id and still not be a parameter line: a second space before value, a space
    // after the closing slash or trailing text breaks the strict form. An empty id does not count
    // and the search goes on past it, so the row with an empty id and then B yields B.
    const LineCase cases[] = {
        {"    <PARAM id=\"V10MixerPan\" value=\"0.0\"/>", false, "V10MixerPan", true, true, "    ",
         "V10MixerPan", true, 10, "MixerPan"},
        {"    <PARAM id=\"V12Ramp4Amp\" value=\"1.0\"/>", false, "V12Ramp4Amp", true, true, "    ",
         "V12Ramp4Amp", true, 12, "Ramp4Amp"},
        {"    <PARAM id=\"VibAmpModDepth\" value=\"0.0\"/>", false, "VibAmpModDepth", true, true, "    ",
         "VibAmpModDepth", false, 0, ""},
        {"<PARAM id=\"Rate\" value=\"0.5\"/>", false, "Rate", true, true, "", "Rate", false, 0, ""},
        {"    <PARAM id=\"V1VCFFrequency\" value=\"2.0\">", false, "V1VCFFrequency", true, false, "    ",
         "V1VCFFrequency", true, 1, "VCFFrequency"},
        {"      <MODULATION>", false, nullptr, false, false, "", "", false, 0, ""},
        {"        <MAPPING slot=\"0\" source=\"12\" amt=\"0.0\" quant=\"0\"/>", false, nullptr, false, false,
         "", "", false, 0, ""},
        {"      </MODULATION>", false, nullptr, false, false, "", "", false, 0, ""},
        {"    </PARAM>", true, nullptr, false, false, "", "", false, 0, ""},
        {"\t</PARAM> \x1f\x0b", true, nullptr, false, false, "", "", false, 0, ""},
        {"</PARAM>", true, nullptr, false, false, "", "", false, 0, ""},
        {" </PARAM>x", false, nullptr, false, false, "", "", false, 0, ""},
        {"</PARAM>\x80", false, nullptr, false, false, "", "", false, 0, ""},
        {"</param>", false, nullptr, false, false, "", "", false, 0, ""},
        // spacing after the value
        {"<PARAM id=\"A\" value=\"1\"   />", false, "A", true, true, "", "A", false, 0, ""},
        {"<PARAM id=\"A\" value=\"1\"\t>  ", false, "A", true, false, "", "A", false, 0, ""},
        {"<PARAM id=\"A\" value=\"1\"/ >", false, "A", false, false, "", "", false, 0, ""},
        {"<PARAM id=\"A\" value=\"1\"/> x", false, "A", false, false, "", "", false, 0, ""},
        {"<PARAM id=\"A\" value=\"1\"", false, "A", false, false, "", "", false, 0, ""},
        {"<PARAM id=\"A\" value=\"1/>", false, "A", false, false, "", "", false, 0, ""},
        {"<PARAM id=\"A\"  value=\"1\"/>", false, "A", false, false, "", "", false, 0, ""},
        {"<PARAM id=\"A\" value=\"\"/>", false, "A", true, true, "", "A", false, 0, ""},
        {"x<PARAM id=\"A\" value=\"1\"/>", false, "A", false, false, "", "", false, 0, ""},
        // whitespace is 9-13 and 28-32, never a byte of 128 or more
        {"\x1c\x0b <PARAM id=\"A\" value=\"1\"/>\x0c", false, "A", true, true, "\x1c\x0b ", "A", false, 0,
         ""},
        {"\xa0<PARAM id=\"A\" value=\"1\"/>", false, "A", false, false, "", "", false, 0, ""},
        {"<PARAM id=\"A\" value=\"1\"/>\x85", false, "A", false, false, "", "", false, 0, ""},
        // identifiers
        {"<PARAM id=\"\" value=\"1\"/>", false, nullptr, false, false, "", "", false, 0, ""},
        {"<PARAM id=\"\" value=\"1\"/><PARAM id=\"B\" value=\"2\"/>", false, "B", false, false, "", "", false,
         0, ""},
        {"<PARAM id=\"A", false, nullptr, false, false, "", "", false, 0, ""},
        {"<PARAM id=", false, nullptr, false, false, "", "", false, 0, ""},
        {"<param id=\"A\" value=\"1\"/>", false, nullptr, false, false, "", "", false, 0, ""},
        // per-voice split
        {"<PARAM id=\"V\" value=\"1\"/>", false, "V", true, true, "", "V", false, 0, ""},
        {"<PARAM id=\"V7\" value=\"1\"/>", false, "V7", true, true, "", "V7", false, 0, ""},
        {"<PARAM id=\"VX1\" value=\"1\"/>", false, "VX1", true, true, "", "VX1", false, 0, ""},
        {"<PARAM id=\"v1Mixer\" value=\"1\"/>", false, "v1Mixer", true, true, "", "v1Mixer", false, 0, ""},
        {"<PARAM id=\"V0Mixer\" value=\"1\"/>", false, "V0Mixer", true, true, "", "V0Mixer", true, 0,
         "Mixer"},
        {"<PARAM id=\"V13Mixer\" value=\"1\"/>", false, "V13Mixer", true, true, "", "V13Mixer", true, 13,
         "Mixer"},
        {"<PARAM id=\"V007X\" value=\"1\"/>", false, "V007X", true, true, "", "V007X", true, 7, "X"},
        {"<PARAM id=\"V123456X\" value=\"1\"/>", false, "V123456X", true, true, "", "V123456X", true, 123456,
         "X"},
        {"<PARAM id=\"V0000001X\" value=\"1\"/>", false, "V0000001X", true, true, "", "V0000001X", true,
         1000000, "X"},
        {"<PARAM id=\"V99999999999999999999X\" value=\"1\"/>", false, "V99999999999999999999X", true, true,
         "", "V99999999999999999999X", true, 1000000, "X"},
        {"<PARAM id=\"V1 2\" value=\"1\"/>", false, "V1 2", true, true, "", "V1 2", true, 1, " 2"},
        {"", false, nullptr, false, false, "", "", false, 0, ""},
    };

    for (auto& c : cases)
    {
        const auto parsed = parsePatchTemplate (c.text);
        ASSERT_EQ (parsed.lines.size(), 1u) << c.text;
        const auto& line = parsed.lines.front();
        SCOPED_TRACE (c.text);

        EXPECT_EQ (line.text, c.text);
        EXPECT_EQ (line.closesParam, c.closesParam);
        EXPECT_EQ (line.hasId, c.anyId != nullptr);
        EXPECT_EQ (line.anyId, c.anyId != nullptr ? c.anyId : "");
        EXPECT_EQ (line.isParamLine, c.isParamLine);
        EXPECT_EQ (line.selfClosing, c.selfClosing);
        EXPECT_EQ (line.indent, c.indent);
        EXPECT_EQ (line.id, c.id);
        EXPECT_EQ (line.perVoice, c.perVoice);
        EXPECT_EQ (line.voice, c.voice);
        EXPECT_EQ (line.suffix, c.suffix);
        // The list is filled from anyId, not id, so ids on lines that fail the strict form count
        // as template parameters too.
        EXPECT_EQ (parsed.templateIds,
                   c.anyId != nullptr ? std::vector<std::string>{c.anyId} : std::vector<std::string>{});
    }
}

TEST (ParsePatchTemplate, EndsLinesAtCrLfLoneCrAndLf)
{
    struct SplitCase
    {
        std::string text;
        std::vector<std::string> lines;
    };

    // CR CR LF LF splits into a lone CR, a CR LF and an LF, three ends and so four empty lines.
    // What follows the last end is kept even if empty, so an empty text still gives one line. The
    // NUL row passes its lengths, since a C string would stop at the NUL.
    const SplitCase cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"a\r\n", {"a", ""}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"\r\r\n\n", {"", "", "", ""}},
        {"a\n\rb", {"a", "", "b"}},
        {std::string ("a\0b\r\n", 5), {std::string ("a\0b", 3), ""}},
    };

    for (auto& c : cases)
    {
        std::vector<std::string> lines;
        for (auto& line : parsePatchTemplate (c.text).lines)
            lines.push_back (line.text);
        EXPECT_EQ (lines, c.lines) << ::testing::PrintToString (c.text);
    }
}

TEST (ParsePatchTemplate, KeepsDuplicateIdsInOrder)
{
    const auto parsed = parsePatchTemplate ("<PARAM id=\"B\" value=\"1\"/>\n"
                                            "x <PARAM id=\"A\"\n"
                                            "<PARAM id=\"B\" value=\"2\"/>\n");

    // A comes from a malformed line. The list keeps both Bs and the set only one, so only the list
    // can show that a repeated id was lost.
    EXPECT_EQ (parsed.templateIds, (std::vector<std::string>{"B", "A", "B"}));
    EXPECT_EQ (parsed.templateIdSet, (std::set<std::string>{"A", "B"}));
}

TEST (ParsePatchTemplate, FindsBodiesAndTheIdsTheyWouldDrop)
{
    const auto parsed = parsePatchTemplate ("<PARAM id=\"A\" value=\"1\">\n"  // 0: body 1..2
                                            "  <MODULATION/>\n"               // 1
                                            "</PARAM>\n"                      // 2
                                            "<PARAM id=\"B\" value=\"1\">\n"  // 3: body 4..5
                                            "<PARAM id=\"C\" value=\"1\"/>\n" // 4
                                            " </PARAM> \n"                    // 5
                                            "<PARAM id=\"D\" value=\"1\">");  // 6: no closing line

    const auto& lines = parsed.lines;
    ASSERT_EQ (lines.size(), 7u);
    EXPECT_EQ (lines[0].bodyEnd, 2u);
    EXPECT_FALSE (lines[0].bodyHasIds);
    EXPECT_EQ (lines[3].bodyEnd, 5u);
    EXPECT_TRUE (lines[3].bodyHasIds);
    // Without a closing line, bodyEnd equals lines.size(), here 7. That is one past the last
    // index, so it must be compared with the size before it is used to read a line.
    EXPECT_EQ (lines[6].bodyEnd, 7u);
    EXPECT_FALSE (lines[6].bodyHasIds);
    EXPECT_TRUE (parsed.anyBodyHasIds);
}

//==============================================================================
TEST (FormatInteger, WritesDecimalWithPointZero)
{
    // The lowest int is spelled as a subtraction because 2147483648 does not fit an int before the
    // minus applies. It is also the one value whose negation overflows.
    const std::pair<int, const char*> cases[] = {
        {0, "0.0"},
        {1, "1.0"},
        {-1, "-1.0"},
        {-36, "-36.0"},
        {127, "127.0"},
        {2147483647, "2147483647.0"},
        {-2147483647 - 1, "-2147483648.0"},
    };

    for (auto& [n, expected] : cases)
        EXPECT_EQ (formatInteger (n), expected);
}

// The texts are rounded, not cut: 255 / 63 = 4.047619... gives 4.04762, and 0.000006 goes up to
// 0.00001 while 0.000004 goes down to zero.
const std::pair<double, const char*> realCases[] = {
    {0.0, "0.00000"},        {0.5, "0.50000"},          {1.0, "1.00000"},
    {-1.0, "-1.00000"},      {1.0 / 3.0, "0.33333"},    {40.0 / 63.0, "0.63492"},
    {2.5 / 63.0, "0.03968"}, {255.0 / 63.0, "4.04762"}, {-31.0 / 63.0, "-0.49206"},
    {0.000004, "0.00000"},   {0.000006, "0.00001"},     {1e20, "100000000000000000000.00000"},
};

TEST (FormatReal, WritesFiveDecimals)
{
    for (auto& [x, expected] : realCases)
        EXPECT_EQ (formatReal (x), expected) << x;

    // The text of printf stops at the 64-byte buffer (63 characters and the terminator).
    EXPECT_EQ (formatReal (1e300).size(), 63u);
    // In full the text would take 301 digits, a point and five decimals, 307 characters, so the
    // cut falls inside the integer part and keeps its leading digits.
    EXPECT_EQ (formatReal (1e300).substr (0, 2), "10");
}

TEST (FormatReal, IgnoresACommaLocale)
{
    LocaleGuard locale ("de_DE.UTF-8");
    if (!locale.active)
        GTEST_SKIP() << "no de_DE.UTF-8 locale installed";

    char probe[16];
    std::snprintf (probe, sizeof (probe), "%.1f", 0.5);
    // The C library must really print a comma here, or the checks below would pass without testing
    // anything.
    ASSERT_STREQ (probe, "0,5") << "the locale does not use a decimal comma";

    for (auto& [x, expected] : realCases)
        EXPECT_EQ (formatReal (x), expected) << x;
    EXPECT_EQ (formatInteger (-36), "-36.0");
}
