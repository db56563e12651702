#pragma once

// A manual page's source (packaging/man/*.1.in) as its sections, to check it against a program's
// --help.

#include "support/TestData.h"

#include <juce_core/juce_core.h>

#include <map>

namespace manualpage
{
/** The text of every section (".SH NAME" to the next ".SH") of packaging/man/`page`.1.in, by
    its title; empty when the file is missing.
*/
inline std::map<juce::String, juce::String> sections (const char* page)
{
    const auto source = testdata::sourceFile ("packaging/man").getChildFile (juce::String (page) + ".1.in");
    std::map<juce::String, juce::String> found;
    juce::String title;
    for (const auto& line : juce::StringArray::fromLines (source.loadFileAsString()))
    {
        if (line.startsWith (".SH "))
            title = line.substring (4).unquoted();
        else if (title.isNotEmpty())
            found[title] << line << "\n";
    }
    return found;
}

/** `text` as a manual page's source writes it: every "-" escaped as "\-". */
inline juce::String asRoff (const juce::String& text)
{
    return text.replace ("-", "\\-");
}

/** The options a --help text lists under "options:": every word starting with "-" on the lines
    that name them ("  -r, --recursive", "  --jobs N"), in order.
*/
inline juce::StringArray helpOptions (const juce::String& help)
{
    juce::StringArray options;
    bool inOptions = false;
    for (const auto& line : juce::StringArray::fromLines (help))
    {
        if (!line.startsWith (" "))
            inOptions = line == "options:";
        else if (inOptions && line.startsWith ("  -"))
            for (const auto& word : juce::StringArray::fromTokens (line, " ,", ""))
                if (word.startsWith ("-"))
                    options.add (word);
    }
    return options;
}
} // namespace manualpage
