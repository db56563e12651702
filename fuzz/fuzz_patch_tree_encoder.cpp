// Feeds patch XML texts to the streamed collection writer, which encodes the plain layout the
// engine writes straight into the binary value-tree form and leaves everything else to
// XmlDocument. Whatever the text, the child it writes must be byte for byte the one that
// XmlDocument, the metadata stamp and ValueTree::writeToStream give.
//
// The first byte picks the input: odd, the rest is a patch name, notes and a list entry's name
// (separated by 0 bytes) that the engine's writer puts into a real patch; even, the rest is the
// XML text itself.
#include "FuzzCheck.h"

#include "collection/CollectionStreamWriter.h"
#include "engine/PatchXmlWriter.h"

#include <algorithm>
#include <string>

namespace
{
std::string bytesOf (const juce::MemoryOutputStream& out)
{
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

std::string plainChild (const std::string& xml, const juce::String& collectionName, const PatchEntry& entry)
{
    auto root = juce::XmlDocument::parse (juce::String::fromUTF8 (xml.data(), static_cast<int> (xml.size())));
    if (root == nullptr || !root->hasTagName ("patch"))
        return {};
    setPatchMetadata (*root, collectionName, entry);
    juce::MemoryOutputStream out;
    juce::ValueTree::fromXml (*root).writeToStream (out);
    return bytesOf (out);
}

void expectPlainBytes (const std::string& xml, const juce::String& collectionName, const PatchEntry& entry)
{
    const auto prepared = preparePatch (xml);
    juce::MemoryOutputStream streamed;
    writePreparedPatch (prepared, collectionName, entry, streamed);

    FUZZ_CHECK (bytesOf (streamed) == plainChild (xml, collectionName, entry));
    FUZZ_CHECK (prepared.isUsable() == (streamed.getDataSize() > 0));
}

/** True when "<?" appears anywhere but at the very start (the XML declaration). */
bool hasInstructionAfterTheStart (const uint8_t* data, size_t size)
{
    for (size_t i = 1; i + 1 < size; ++i)
        if (data[i] == '<' && data[i + 1] == '?')
            return true;
    return false;
}

/** Text the engine can hand over: UTF-8, no control characters but tab and line breaks between
    the markup (XmlDocument can spin for minutes on other bytes there), and no processing
    instruction but the declaration. XmlDocument never returns from an element whose content holds
    an instruction followed by text, as in <a><?p?>x</a>: it skips the instruction as white space,
    then rolls back to the start of the white space to read the text, meets the instruction again
    and ends the text there, and so on. */
bool isEngineLikeText (const uint8_t* data, size_t size)
{
    if (!juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (data),
                                                static_cast<int> (size)))
        return false;
    if (hasInstructionAfterTheStart (data, size))
        return false;
    return std::none_of (data, data + size,
                         [] (uint8_t c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const auto* rest = data + 1;
    const auto restSize = size - 1;

    if ((data[0] & 1) != 0)
    {
        juce::StringArray parts;
        parts.addTokens (
            juce::String::fromUTF8 (reinterpret_cast<const char*> (rest), static_cast<int> (restSize)),
            juce::String::charToString (0), {});
        PatchEntry entry;
        entry.name = parts[2];

        const auto written = writePatchXml (ParameterSet::withDistinctVoices(), parts[0], parts[1]);
        if (written.ok)
            expectPlainBytes (written.xml, parts[3], entry);
        return 0;
    }

    if (isEngineLikeText (rest, restSize))
    {
        PatchEntry entry;
        entry.name = juce::String::fromUTF8 ("Pad & \"\xc3\xa9t\xc3\xa9\"");
        expectPlainBytes (std::string (reinterpret_cast<const char*> (rest), restSize), "Fuzz <Bank>", entry);
    }
    return 0;
}
