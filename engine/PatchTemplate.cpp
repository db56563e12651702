/*
 * Splits a template text into lines and classifies each one in advance, so that a writer can copy
 * or replace lines by index without searching the text again. parsePatchTemplate cuts at the line
 * breaks, parseLine fills in what one line tells by itself, and findBodies runs last because the
 * end of a body depends on the lines after it. The embedded template takes the same path once and
 * is then shared as a const object.
 */
#include "engine/PatchTemplate.h"

#include <EngineResources.h>

namespace
{
constexpr std::string_view idMarker = "<PARAM id=\"";
constexpr std::string_view valueMarker = "\" value=\"";
constexpr std::string_view closingTag = "</PARAM>";

/** A voice number of seven or more digits never names a voice; this stands for all of them. */
constexpr std::int64_t outOfRangeVoice = 1000000;

std::string_view trimmed (std::string_view text)
{
    std::size_t start = 0, end = text.size();
    while (start < end && isTemplateWhitespace ((unsigned char)text[start]))
        ++start;
    while (end > start && isTemplateWhitespace ((unsigned char)text[end - 1]))
        --end;
    return text.substr (start, end - start);
}

/** The first non-empty identifier after an id marker anywhere in the line. */
bool findAnyId (std::string_view line, std::string& id)
{
    std::size_t from = 0;
    for (;;)
    {
        const auto marker = line.find (idMarker, from);
        if (marker == std::string_view::npos)
            return false;

        const auto idStart = marker + idMarker.size();
        const auto quote = line.find ('"', idStart);
        if (quote == std::string_view::npos)
            return false;

        if (quote > idStart)
        {
            id.assign (line.substr (idStart, quote - idStart));
            return true;
        }

        // An empty id does not end the search; a later marker on the same line can still supply
        // one.
        from = marker + 1;
    }
}

/** Matches: indent, <PARAM id="ID" value="VALUE", optional whitespace, optional '/', '>', then
    only whitespace. */
void matchParamLine (TemplateLine& line)
{
    const std::string_view text = line.text;

    std::size_t i = 0;
    while (i < text.size() && isTemplateWhitespace ((unsigned char)text[i]))
        ++i;

    // i is at most text.size(), so compare cannot throw here, and a rest shorter than the marker
    // simply fails to match.
    if (text.compare (i, idMarker.size(), idMarker) != 0)
        return;

    const auto idStart = i + idMarker.size();
    const auto idEnd = text.find ('"', idStart);
    if (idEnd == std::string_view::npos || idEnd == idStart)
        return;

    // valueMarker begins with the quote that ends the id, so the comparison starts at idEnd and
    // not after it.
    if (text.compare (idEnd, valueMarker.size(), valueMarker) != 0)
        return;

    const auto valueEnd = text.find ('"', idEnd + valueMarker.size());
    if (valueEnd == std::string_view::npos)
        return;

    auto p = valueEnd + 1;
    while (p < text.size() && isTemplateWhitespace ((unsigned char)text[p]))
        ++p;

    bool selfClosing = false;
    if (p < text.size() && text[p] == '/')
    {
        selfClosing = true;
        ++p;
    }

    if (p >= text.size() || text[p] != '>')
        return;
    ++p;

    while (p < text.size() && isTemplateWhitespace ((unsigned char)text[p]))
        ++p;
    if (p != text.size())
        return;

    // Nothing is stored before the whole line has matched, so a rejected line keeps its defaults
    // and the writer copies it as it stands.
    line.isParamLine = true;
    line.selfClosing = selfClosing;
    line.indent.assign (text.substr (0, i));
    line.id.assign (text.substr (idStart, idEnd - idStart));
}

/** "V", decimal digits, then at least one byte of suffix. */
void splitVoice (TemplateLine& line)
{
    const auto& id = line.id;
    if (id.size() < 2 || id[0] != 'V')
        return;

    std::size_t end = 1;
    while (end < id.size() && id[end] >= '0' && id[end] <= '9')
        ++end;

    // V12VCO1Frequency gives voice 12 and suffix VCO1Frequency. V12 alone has no suffix and
    // VCFMode no digits, so both stay global ids.
    const auto digits = end - 1;
    if (digits == 0 || end == id.size())
        return;

    std::int64_t voice = 0;
    // At most six digits are added up, giving 999999 or less, so a long run of digits can neither
    // overflow voice nor collide with outOfRangeVoice.
    if (digits >= 7)
        voice = outOfRangeVoice;
    else
        for (std::size_t k = 1; k < end; ++k)
            voice = voice * 10 + (id[k] - '0');

    line.perVoice = true;
    line.voice = voice;
    line.suffix = id.substr (end);
}

TemplateLine parseLine (std::string_view text)
{
    TemplateLine line;
    line.text.assign (text);
    line.closesParam = trimmed (text) == closingTag;
    line.hasId = findAnyId (text, line.anyId);
    matchParamLine (line);
    // splitVoice reads line.id, which only matchParamLine fills, so it has to come after it.
    if (line.isParamLine)
        splitVoice (line);
    return line;
}

/** Where a replaced entry ends, and whether its dropped body carried ids that the output then
    lacks. Done once here so the writer needs neither search. */
void findBodies (PatchTemplate& result)
{
    auto& lines = result.lines;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        auto& line = lines[i];
        if (!line.isParamLine || line.selfClosing)
            continue;

        auto end = i + 1;
        while (end < lines.size() && !lines[end].closesParam)
            ++end;

        line.bodyEnd = end;
        for (auto k = i + 1; k <= end && k < lines.size(); ++k)
            line.bodyHasIds = line.bodyHasIds || lines[k].hasId;

        result.anyBodyHasIds = result.anyBodyHasIds || line.bodyHasIds;
    }
}
} // namespace

bool isTemplateWhitespace (unsigned char byte) noexcept
{
    return (byte >= 9 && byte <= 13) || (byte >= 28 && byte <= 32);
}

PatchTemplate parsePatchTemplate (std::string_view text)
{
    PatchTemplate result;

    std::size_t start = 0;
    for (;;)
    {
        const auto lineBreak = text.find_first_of ("\r\n", start);
        const auto end = lineBreak == std::string_view::npos ? text.size() : lineBreak;

        auto line = parseLine (text.substr (start, end - start));
        if (line.hasId)
        {
            result.templateIds.push_back (line.anyId);
            result.templateIdSet.insert (line.anyId);
        }
        result.lines.push_back (std::move (line));

        // The test comes after the push, so the piece behind the last break is kept even when it
        // is empty: a text of one letter and an LF gives two lines, and an empty text gives one.
        if (lineBreak == std::string_view::npos)
            break;

        // CR LF, a lone CR and a lone LF each end one line.
        start = lineBreak + 1;
        if (text[lineBreak] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }

    findBodies (result);
    return result;
}

std::string_view embeddedTemplateText()
{
    // The view points into the resource array itself and takes its length from the size constant,
    // so nothing is copied.
    return {EngineResources::ParameterTemplate_xml,
            static_cast<std::size_t> (EngineResources::ParameterTemplate_xmlSize)};
}

const PatchTemplate& patchTemplate()
{
    // A function-local static is built exactly once, even when first calls race.
    static const PatchTemplate parsed = parsePatchTemplate (embeddedTemplateText());
    return parsed;
}
