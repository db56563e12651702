#pragma once

#include "engine/ParameterSet.h"
#include "engine/PatchTemplate.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/** The outcome of writing one patch. */
struct PatchXmlResult
{
    /** The metadata element was found and the output holds exactly the template's parameters. */
    bool ok = false;

    /** The patch XML text, UTF-8, LF line breaks, ending with one LF. Not to be used when !ok. */
    std::string xml;

    /** PARAM entries whose value came from the ParameterSet. */
    int written = 0;

    /** MAPPING lines written. */
    int mappings = 0;

    /** On failure, the message (beginning "internal: "); empty on success. */
    std::string error;
};

/** Writes one patch: the embedded template with every PARAM line that the set has a value for
    replaced (with a modulation block when its voice has mappings for it), the metadata's name,
    collection ("Sysex") and notes set, and the output's parameters checked against the template. */
PatchXmlResult writePatchXml (const ParameterSet& parameterSet, const juce::String& name,
                              const juce::String& notes);

/** The same on a given template (tests use damaged ones). */
PatchXmlResult writePatchXml (const PatchTemplate& patchTemplate, const ParameterSet& parameterSet,
                              const juce::String& name, const juce::String& notes);

/** The value text the set gives a template line, or null when the line stays as in the template
    (it is no PARAM line, or the set has no value for it); `mappings` points to the modulation
    routes written with the value, or is null when there are none. */
const std::string* templateLineValue (const ParameterSet& parameterSet, const TemplateLine& line,
                                      const std::vector<ModulationMapping>*& mappings);

/** Sets name, collection ("Sysex") and notes of the first <metadata element closed by "/>" in
    `xml`, quoted by quoteAttribute. False when there is no such element. */
bool setPatchXmlMetadata (std::string& xml, const juce::String& name, const juce::String& notes);

/** An XML attribute value with its quotes, UTF-8: & < > LF CR TAB escaped; enclosed in double
    quotes, or in apostrophes when it holds a double quote but no apostrophe; with both, every
    double quote becomes &quot; inside double quotes. */
std::string quoteAttribute (const juce::String& text);

/** The consistency checks of a written patch: the template's identifiers against the identifiers
    of the output lines, in the output's order. Returns the failure text of the first check that
    fails, or an empty text when all pass. */
std::string checkOutputIds (const PatchTemplate& patchTemplate, const std::vector<std::string>& outputIds);
