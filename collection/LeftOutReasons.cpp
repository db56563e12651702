#include "CollectionWriterParts.h"

#include "../engine/MultiPatchConversion.h"
#include "dumps/ShownText.h"

#include <cstring>

// Why a list entry did not go into the collection, and what the engine warned about: the texts the
// window and syx2qvel show beside the result.

namespace
{
const juce::uint8* bytesOf (const juce::MemoryBlock& block)
{
    return static_cast<const juce::uint8*> (block.getData());
}

/** True when `entry` is the scanner's view of the skipped message: the scanner keeps a multi
    patch message that runs longer than its model's multi cut to that length (123 bytes for the
    Xpander, 243 for the Matrix-12), so the entry holds the start of the message the engine read.
*/
bool isShortenedMulti (const juce::MemoryBlock& skipped, const PatchEntry& entry)
{
    if (entry.kind != PatchKind::multi)
        return false;

    const SysexMessage message (bytesOf (skipped), bytesOf (skipped) + skipped.getSize());
    if (!isMultiPatchMessage (message))
        return false;

    const auto kept = static_cast<std::size_t> (multiPatchFormat (message).requiredLength);
    return message.size() > kept && entry.sysex.getSize() == kept &&
           std::memcmp (message.data(), entry.sysex.getData(), kept) == 0;
}
} // namespace

juce::String collectionwriter::leftOutReason (const FileConversionResult& conversion, const PatchEntry& entry)
{
    for (const auto& skipped : conversion.skipped)
        if (skipped.sysex == entry.sysex)
            return skipped.reason;

    for (const auto& skipped : conversion.skipped)
        if (isShortenedMulti (skipped.sysex, entry))
            return skipped.reason;

    // The engine read the file and met no message with these bytes: the file is not what it was
    // when the entry was listed.
    return "its file no longer holds this patch";
}

juce::StringArray collectionwriter::fileWarnings (const FileConversionResult& conversion,
                                                  const juce::String& fileName)
{
    juce::StringArray warnings;
    const std::string prefix = "WARNING: ";
    for (const auto& line : conversion.log)
        if (line.rfind (prefix, 0) == 0)
            warnings.add (fileName + ": " +
                          shownText (nameText (line.data() + prefix.size(), line.size() - prefix.size())));
    return warnings;
}
