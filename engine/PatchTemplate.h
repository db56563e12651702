#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

/** One line of the parsed parameter template. */
struct TemplateLine
{
    /** The line as in the template, without its line break. */
    std::string text;

    /** The line, trimmed of whitespace, is exactly "</PARAM>". */
    bool closesParam = false;

    /** The first non-empty identifier after a `<PARAM id="` marker anywhere in the line. */
    std::string anyId;
    bool hasId = false;

    /** The line is one complete PARAM opening tag: indent, `<PARAM id="ID" value="VALUE"`, optional
        whitespace, optional '/', '>' and nothing but whitespace after it. The fields below are set
        only for such a line. */
    bool isParamLine = false;
    bool selfClosing = false;
    std::string indent;
    std::string id;

    /** The id is "V", decimal digits and a non-empty suffix. A run of seven or more digits gives
        voice 1000000, so it never names a real voice. */
    bool perVoice = false;
    std::int64_t voice = 0;
    std::string suffix;

    /** Only for a PARAM line that is not self-closing: the index of the first later line that
        closes the PARAM (or the number of lines when none does). A replaced entry drops every line
        up to and including that one. */
    std::size_t bodyEnd = 0;

    /** Only for a PARAM line that is not self-closing: a dropped line of its body carries an id. */
    bool bodyHasIds = false;
};

/** The parsed parameter template. */
struct PatchTemplate
{
    std::vector<TemplateLine> lines;

    /** The anyId of every line that has one, in template order (duplicates kept). */
    std::vector<std::string> templateIds;

    /** The same identifiers, ordered byte-wise. */
    std::set<std::string> templateIdSet;

    /** Some non-self-closing PARAM line has id-carrying lines in its body, so replacing it can
        change the output's identifiers. False for the embedded template. */
    bool anyBodyHasIds = false;
};

/** The whitespace bytes of the template format: 9-13, 28-32. Bytes of 128 and above never are. */
bool isTemplateWhitespace (unsigned char byte) noexcept;

/** Parses a template text. CR LF and lone CR end lines as LF does; the piece after the last line
    break is a line too. Parsing never fails. */
PatchTemplate parsePatchTemplate (std::string_view text);

/** The embedded parameter template, parsed on the first call (thread-safe) and shared, read-only,
    for the rest of the process. */
const PatchTemplate& patchTemplate();

/** The embedded template's bytes as stored in the program. */
std::string_view embeddedTemplateText();
