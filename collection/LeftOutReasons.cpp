#include "CollectionWriterParts.h"

// Why a list entry did not go into the collection, and what the engine warned about: the texts the
// window and syx2qvel show beside the result.

juce::String collectionwriter::leftOutReason (const FileConversionResult& conversion, const PatchEntry& entry)
{
    for (const auto& skipped : conversion.skipped)
        if (skipped.sysex == entry.sysex)
            return skipped.reason;
    return "no converted patch of its file has its bytes";
}

juce::StringArray collectionwriter::fileWarnings (const FileConversionResult& conversion,
                                                  const juce::String& fileName)
{
    juce::StringArray warnings;
    const std::string prefix = "WARNING: ";
    for (const auto& line : conversion.log)
        if (line.rfind (prefix, 0) == 0)
            warnings.add (fileName + ": " +
                          juce::String::fromUTF8 (line.data() + prefix.size(),
                                                  static_cast<int> (line.size() - prefix.size())));
    return warnings;
}
