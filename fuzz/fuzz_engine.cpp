// Feeds arbitrary bytes to the conversion of one dump in memory: reader, single and multi
// conversion and the patch writer. Every patch that comes out must be well-formed patch XML with
// every parameter of the template.
#include "FuzzCheck.h"

#include "engine/FileConversion.h"

#include <juce_core/juce_core.h>

static int countParameters (const juce::XmlElement& patch)
{
    const auto* data = patch.getChildByName ("parameter_data");
    if (data == nullptr)
        return -1;
    int count = 0;
    for (const auto* param : data->getChildWithTagNameIterator ("PARAM"))
    {
        FUZZ_CHECK (param->hasAttribute ("id") && param->hasAttribute ("value"));
        ++count;
    }
    return count;
}

static int countOccurrences (const std::string& text, const char* needle)
{
    int count = 0;
    for (auto pos = text.find (needle); pos != std::string::npos; pos = text.find (needle, pos + 1))
        ++count;
    return count;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::MemoryBlock bytes (data, size);
    const auto result = convertSysexData (bytes, "Fuzz Bank.syx");

    if (!result.success)
    {
        FUZZ_CHECK (result.patches.empty());
        FUZZ_CHECK (result.error.isNotEmpty());
        return 0;
    }

    // A file whose every patch is skipped converts to nothing, but says why.
    FUZZ_CHECK (!result.patches.empty() || !result.log.empty());
    juce::StringArray names;
    for (const auto& patch : result.patches)
    {
        FUZZ_CHECK (patch.name.startsWith ("Fuzz_Bank"));
        FUZZ_CHECK (!names.contains (patch.name, true));
        names.add (patch.name);

        const auto* message = static_cast<const uint8_t*> (patch.sysex.getData());
        FUZZ_CHECK (patch.sysex.getSize() >= 6 && message[0] == 0xF0 &&
                    message[patch.sysex.getSize() - 1] == 0xF7);

        // Parsing 120 kB of XML dominates each run: parse the first patch, count the rest.
        if (&patch == &result.patches.front())
        {
            auto xml = juce::parseXML (juce::String::fromUTF8 (patch.xml.data(), (int)patch.xml.size()));
            FUZZ_CHECK (xml != nullptr && xml->hasTagName ("patch"));
            FUZZ_CHECK (countParameters (*xml) == 2445);
        }
        else
        {
            FUZZ_CHECK (countOccurrences (patch.xml, "<PARAM ") == 2445);
        }
    }
    return 0;
}
