/*
 * Builds a patch's XML by walking the parsed template line by line: a line is copied as it stands
 * unless the parameter set has a value for it, in which case a fresh PARAM entry takes its place.
 * templateLineValue makes that choice, emitEntry writes the entry through a LineSink, and the
 * joined text then goes to setPatchXmlMetadata, which edits the metadata element in place. When
 * replaced entries may have dropped identifiers, checkOutputIds compares what was written with the
 * template. Failures come back as text in the result, with ok left false.
 */
#include "engine/PatchXmlWriter.h"

#include <charconv>
#include <string_view>
#include <unordered_set>

namespace
{
const char* const metadataNotFoundError =
    "internal: could not find <metadata> element in syx2xml_template.xml template";

// Ends without a space or bracket, so a search also hits longer tag names that begin the same way;
// setPatchXmlMetadata checks the byte after it for that reason.
constexpr std::string_view metadataTag = "<metadata";

void appendInt (std::string& out, int value)
{
    // The longest 32-bit value, -2147483648, takes 11 characters, so to_chars has room. It writes
    // no terminating zero, hence the append up to result.ptr.
    char digits[16];
    const auto result = std::to_chars (digits, digits + sizeof (digits), value);
    out.append (digits, result.ptr);
}

/** Output lines are joined with LF; the template's own breaks are gone after parsing. */
class LineSink
{
public:
    explicit LineSink (std::string& o) : out (o) {}

    /** Starts a new line; the caller appends its bytes. */
    std::string& newLine()
    {
        // A flag rather than out.empty(): after an empty first line the text is still empty, and
        // that line's break would be lost.
        if (!first)
            out += '\n';
        first = false;
        return out;
    }

private:
    std::string& out;
    bool first = true;
};

void emitEntry (LineSink& sink, const TemplateLine& line, const std::string& value,
                const std::vector<ModulationMapping>* mappings)
{
    auto& out = sink.newLine();
    out += line.indent;
    out += "<PARAM id=\"";
    out += line.id;
    out += "\" value=\"";
    out += value;

    // Without routes the entry is a single self-closing line. With n routes it takes n + 4 lines,
    // so two routes give six.
    if (mappings == nullptr)
    {
        out += "\"/>";
        return;
    }

    out += "\">";
    sink.newLine().append (line.indent).append ("  <MODULATION>");

    for (auto& mapping : *mappings)
    {
        auto& m = sink.newLine();
        m += line.indent;
        m += "    <MAPPING slot=\"";
        appendInt (m, mapping.slot);
        m += "\" source=\"";
        appendInt (m, mapping.source);
        m += "\" amt=\"";
        m += mapping.amt;
        m += "\" quant=\"";
        appendInt (m, mapping.quant);
        m += "\"/>";
    }

    sink.newLine().append (line.indent).append ("  </MODULATION>");
    sink.newLine().append (line.indent).append ("</PARAM>");
}

bool isQuote (char c)
{
    return c == '"' || c == '\'';
}

/** Sets attribute `name` of a start tag to the quoted value. Only attribute positions are
    searched: a value (the patch name, say) that holds the text notes=" is never taken for the
    attribute. Only an attribute whose value is in double quotes is replaced; when the attribute is
    absent or the tag is malformed, nothing changes. */
void setAttribute (std::string& element, std::string_view name, const std::string& quoted)
{
    auto isSpace = [] (char c) { return isTemplateWhitespace ((unsigned char)c); };
    const auto n = element.size();
    // The element must begin with metadataTag; scanning starts right behind it.
    std::size_t pos = metadataTag.size();

    for (;;)
    {
        while (pos < n && isSpace (element[pos]))
            ++pos;
        if (pos >= n || element[pos] == '/' || element[pos] == '>')
            return;

        const auto nameStart = pos;
        while (pos < n && !isSpace (element[pos]) && element[pos] != '=' && element[pos] != '/' &&
               element[pos] != '>')
            ++pos;
        const auto attributeName = std::string_view (element).substr (nameStart, pos - nameStart);

        // A name with no '=' directly after it has no value to skip, so the scan goes on with
        // whatever follows.
        if (pos >= n || element[pos] != '=')
            continue;
        ++pos;

        if (pos < n && isQuote (element[pos]))
        {
            const auto quote = element[pos];
            // The value ends at the next quote of the same kind, so an apostrophe inside double
            // quotes does not end it.
            const auto close = element.find (quote, pos + 1);
            if (close == std::string::npos)
                return;

            if (attributeName == name && quote == '"')
            {
                std::string replacement;
                replacement.reserve (name.size() + 1 + quoted.size());
                replacement.append (name).append ("=").append (quoted);
                // Replaces from the name's first character through the closing quote. In <metadata
                // name="A"/> the name starts at 10 and the quote closes at 17, so 8 characters go.
                element.replace (nameStart, close + 1 - nameStart, replacement);
                return;
            }
            pos = close + 1;
        }
        else
        {
            // An unquoted value runs to whitespace or '>', so a '/' inside it counts as part of
            // the value.
            while (pos < n && !isSpace (element[pos]) && element[pos] != '>')
                ++pos;
        }
    }
}

// Lists at most the first five identifiers in the order given, as in ['A', 'B'], which keeps an
// error text short however many there are.
template <typename Strings> std::string examples (const Strings& sortedIds)
{
    std::string text = "[";
    int count = 0;
    for (auto& id : sortedIds)
    {
        if (count == 5)
            break;
        if (count++ > 0)
            text += ", ";
        text.append ("'").append (id).append ("'");
    }
    return text + "]";
}

/** Appends one code point as UTF-8 (one to four bytes). */
void appendUtf8 (std::string& out, juce::juce_wchar c)
{
    char bytes[4] = {};
    juce::CharPointer_UTF8 end (bytes);
    end.write (c);
    out.append (bytes, end.getAddress());
}
} // namespace

std::string quoteAttribute (const juce::String& text)
{
    std::string escaped;
    for (auto c = text.getCharPointer(); !c.isEmpty();)
    {
        // Each source character is escaped once, in one pass, so the '&' of an inserted entity is
        // not escaped again. Line breaks and tabs become character references because an XML
        // parser turns raw ones in an attribute value into spaces.
        switch (const auto ch = c.getAndAdvance())
        {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '\n':
            escaped += "&#10;";
            break;
        case '\r':
            escaped += "&#13;";
            break;
        case '\t':
            escaped += "&#9;";
            break;
        default:
            appendUtf8 (escaped, ch);
            break;
        }
    }

    const auto hasDoubleQuote = escaped.find ('"') != std::string::npos;
    const auto hasApostrophe = escaped.find ('\'') != std::string::npos;

    if (!hasDoubleQuote)
        return "\"" + escaped + "\"";

    if (!hasApostrophe)
        return "'" + escaped + "'";

    // Both kinds of quote occur: 5" & 'x' becomes "5&quot; &amp; 'x'". Going byte by byte is
    // enough, since no byte of a multi-byte UTF-8 character equals a double quote.
    std::string quoted = "\"";
    for (auto ch : escaped)
    {
        if (ch == '"')
            quoted += "&quot;";
        else
            quoted += ch;
    }
    return quoted + "\"";
}

const std::string* templateLineValue (const ParameterSet& set, const TemplateLine& line,
                              const std::vector<ModulationMapping>*& mappings)
{
    // Cleared first, so every early return leaves the caller without routes. Both the returned
    // pointer and mappings point into the set, which must outlive their use.
    mappings = nullptr;

    if (!line.perVoice)
    {
        const auto found = set.globals.find (line.id);
        return found != set.globals.end() ? &found->second : nullptr;
    }

    // Voices count from 1 and the array from 0, so V12 reads index 11. The check must come before
    // the subtraction; it also turns away the parser's 1000000 for overlong numbers.
    if (line.voice < 1 || line.voice > ParameterSet::voiceCount)
        return nullptr;

    const auto& voice = set.voices[static_cast<std::size_t> (line.voice - 1)];
    if (voice == nullptr)
        return nullptr;

    const auto found = voice->values.find (line.suffix);
    if (found == voice->values.end())
        return nullptr;

    // Routes are looked up only once a value is found, and an empty list counts as none, so no
    // empty MODULATION block is written.
    const auto routes = voice->modulation.find (line.suffix);
    if (routes != voice->modulation.end() && !routes->second.empty())
        mappings = &routes->second;

    return &found->second;
}

bool setPatchXmlMetadata (std::string& xml, const juce::String& name, const juce::String& notes)
{
    std::size_t start = 0;
    for (;; ++start)
    {
        start = xml.find (metadataTag, start);
        if (start == std::string::npos)
            return false;

        // Whitespace must follow the tag name; otherwise the search resumes one byte further on.
        const auto after = start + metadataTag.size();
        if (after < xml.size() && isTemplateWhitespace ((unsigned char)xml[after]))
            break;
    }

    const auto p = start + metadataTag.size();
    // p is the index of the whitespace just matched, so p + 1 is at most xml.size() and the
    // subtraction cannot wrap below zero.
    if (xml.size() - (p + 1) < 2)
        return false;

    const auto close = xml.find ("/>", p + 1);
    if (close == std::string::npos)
        return false;

    const auto length = close + 2 - start;
    // The edits work on a copy because they change its length; start and length still describe the
    // old element when it is swapped out.
    auto element = xml.substr (start, length);
    setAttribute (element, "name", quoteAttribute (name));
    setAttribute (element, "collection", "\"Sysex\"");
    setAttribute (element, "notes", quoteAttribute (notes));
    xml.replace (start, length, element);
    return true;
}

std::string checkOutputIds (const PatchTemplate& patchTemplate, const std::vector<std::string>& outputIds)
{
    // The views point into outputIds and the template's set, so neither may change while this
    // function runs.
    const std::unordered_set<std::string_view> present (outputIds.begin(), outputIds.end());

    std::vector<std::string_view> missing;
    for (auto& id : patchTemplate.templateIdSet)
        if (present.count (id) == 0)
            missing.push_back (id);

    if (!missing.empty())
        return "internal: " + std::to_string (missing.size()) +
               " template parameter(s) missing from output, e.g. " + examples (missing);

    // A set, so an identifier written twice is counted once and the examples come out sorted.
    std::set<std::string_view> extra;
    for (auto& id : outputIds)
        if (patchTemplate.templateIdSet.count (id) == 0)
            extra.insert (id);

    if (!extra.empty())
        return "internal: " + std::to_string (extra.size()) +
               " parameter(s) in output not in template, e.g. " + examples (extra);

    // Here both sides hold the same distinct identifiers, so only repeats can make the counts
    // differ: A, B, B against A, B reports 3 -> 2.
    if (outputIds.size() != patchTemplate.templateIds.size())
        return "internal: parameter count changed (" + std::to_string (patchTemplate.templateIds.size()) +
               " -> " + std::to_string (outputIds.size()) + ")";

    return {};
}

PatchXmlResult writePatchXml (const ParameterSet& parameterSet, const juce::String& name,
                              const juce::String& notes)
{
    return writePatchXml (patchTemplate(), parameterSet, name, notes);
}

PatchXmlResult writePatchXml (const PatchTemplate& patchTemplate, const ParameterSet& parameterSet,
                              const juce::String& name, const juce::String& notes)
{
    PatchXmlResult result;
    const auto& lines = patchTemplate.lines;

    // Every template line gives its id to the output once, copied or written, so the output's ids
    // can only differ from the template's when a replaced entry drops a body line that has an id.
    // Only then are the output's ids collected and compared one by one.
    const auto trackIds = patchTemplate.anyBodyHasIds;
    std::vector<std::string> outputIds;
    if (trackIds)
        outputIds.reserve (patchTemplate.templateIds.size());

    auto& out = result.xml;
    out.reserve (48 * lines.size());
    LineSink sink (out);

    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        const std::vector<ModulationMapping>* mappings = nullptr;
        const auto* value = line.isParamLine ? templateLineValue (parameterSet, line, mappings) : nullptr;

        if (value == nullptr)
        {
            sink.newLine() += line.text;
            if (trackIds && line.hasId)
                outputIds.push_back (line.anyId);
            continue;
        }

        // The template's own entry (with its modulation block) is replaced as a whole.
        if (!line.selfClosing)
            i = line.bodyEnd;

        // line still refers to the opening tag although i may have moved to bodyEnd. The loop's
        // ++i then steps past the closing line, or ends the loop when no line closes the entry.
        emitEntry (sink, line, *value, mappings);
        ++result.written;
        if (mappings != nullptr)
            result.mappings += static_cast<int> (mappings->size());
        if (trackIds)
            outputIds.push_back (line.id);
    }

    // A template ending in a line break has an empty last line, so the text already ends with LF
    // and gets no second one.
    if (out.empty() || out.back() != '\n')
        out += '\n';

    // Runs on the joined text, so a metadata element spread over several lines is found too.
    if (!setPatchXmlMetadata (out, name, notes))
    {
        result.error = metadataNotFoundError;
        return result;
    }

    if (trackIds)
    {
        result.error = checkOutputIds (patchTemplate, outputIds);
        if (!result.error.empty())
            return result;
    }

    result.ok = true;
    return result;
}
