// Feeds patch XML texts to the streamed collection writer, which encodes the plain layout the
// engine writes straight into the binary value-tree form and leaves everything else to
// XmlDocument. Whatever the text, the child it writes must be byte for byte the one that
// XmlDocument, the metadata stamp and ValueTree::writeToStream give.
//
// The first byte picks the input:
//   odd:          the rest is a patch name, notes and a list entry's name (separated by 0 bytes)
//                 that the engine's writer puts into a real patch;
//   2 modulo 4:   the rest is a recipe of a patch in the plain layout whose metadata attributes
//                 are made of pieces from a table: references named and numeric, in any letter
//                 case, well-formed or not, quotes, markup characters and plain text;
//   0 modulo 4:   the rest is the XML text itself.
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
/** Pieces of metadata attribute values: what XmlDocument decodes, and what it reads its own way. */
const char* const valuePieces[] = {
    "&apos;",
    "&quot;",
    "&amp;",
    "&lt;",
    "&gt;",
    "&APOS;",
    "&Quot;",
    "&AMP;",
    "&lT;",
    "&gT;",
    "&#39;",
    "&#x27;",
    "&#X22;",
    "&#38;",
    "&#60;",
    "&#x3e;",
    "&#233;",
    "&#xE9;",
    "&#x1F600;",
    "&#128512;",
    "&#10;",
    "&#13;",
    "&#9;",
    "&#x0A;",
    "&#0;",
    "&#x0;",
    "&#xD800;",
    "&#57343;",
    "&#1114111;",
    "&#1114112;",
    "&#x110000;",
    "&#00000065;",
    "&#x000041;",
    "&#;",
    "&#x;",
    "&#12a;",
    "&#xG1;",
    "&;",
    "&nbsp;",
    "&apos",
    "&amp",
    "&",
    "'",
    "\"",
    "<",
    ">",
    "a",
    "Pad",
    " ",
    "\t",
    "\n",
    "\xc3\xa9",
    "\xf0\x9f\x8e\xb9",
    "=",
    "/",
    ";",
    "#",
    "base64:",
    "0.5",
};

/** Names of metadata attributes: the three that are stamped anew, others that are kept, twins. */
const char* const attributeNames[] = {"notes", "author", "name",  "collection",  "instrument", "category",
                                      "Name",  "NOTES",  "types", "base64:data", "x"};

/** The patch a recipe describes: the plain layout with a metadata element of the recipe's
    attributes, each in the quotes it picks, and a few entries.
*/
std::string recipePatch (const uint8_t* data, size_t size)
{
    std::string metadata;
    size_t at = 0;
    const auto next = [&] { return at < size ? data[at++] : 0; };
    const auto attributes = next() % 6;
    for (int a = 0; a < attributes; ++a)
    {
        const auto quote = (next() & 1) != 0 ? '\'' : '"';
        metadata += std::string (" ") + attributeNames[next() % std::size (attributeNames)] + "=" + quote;
        for (auto pieces = next() % 8; pieces > 0; --pieces)
            metadata += valuePieces[next() % std::size (valuePieces)];
        metadata += quote;
    }
    std::string entries;
    for (auto count = next() % 4; count > 0; --count)
        entries += "    <PARAM id=\"V" + std::to_string (count) + "\" value=\"" + std::to_string (next()) +
                   ".0\"/>\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<patch>\n  <metadata" + metadata +
           "/>\n  <parameter_data>\n" + entries + "  </parameter_data>\n</patch>\n";
}

void expectPlainBytesOfText (const std::string& xml)
{
    const auto* text = reinterpret_cast<const uint8_t*> (xml.data());
    if (!isEngineLikeText (text, xml.size()))
        return;
    PatchEntry entry;
    entry.name = juce::String::fromUTF8 ("Pad & \"\xc3\xa9t\xc3\xa9\"");
    expectPlainBytes (xml, "Fuzz <Bank>", entry);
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

    if ((data[0] & 3) == 2)
        expectPlainBytesOfText (recipePatch (rest, restSize));
    else
        expectPlainBytesOfText (std::string (reinterpret_cast<const char*> (rest), restSize));
    return 0;
}
