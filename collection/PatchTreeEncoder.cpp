// Patch XML straight into JUCE's binary value-tree form.
//
// A node of that form, as ValueTree::writeToStream writes it:
//
//   | field          | bytes                                                        |
//   |----------------|--------------------------------------------------------------|
//   | type           | UTF-8, then 00                                               |
//   | property count | compressed int                                               |
//   | each property  | name UTF-8 + 00; compressed int (L + 2), 05, L bytes, 00     |
//   | child count    | compressed int                                               |
//   | each child     | a node                                                       |
//
// Compressed int: a byte holding the number of magnitude bytes (bit 7 set when negative), then
// the magnitude, least significant byte first. The nodes come in document order with every count
// ahead of what it counts, so one pass that has counted each element's children writes them.
//
// The encoder takes only the subset of XML that XmlDocument reads in one obvious way: a header and
// processing instructions before the root, elements with ASCII identifiers, attributes in quotes
// without '&' or bytes outside ASCII, white space between elements. The first "metadata" child of
// the root may hold anything XmlDocument reads inside its own quotes; it is parsed by XmlDocument
// (on its own) since every entry stamps it anew. Anything else - comments, CDATA, text, entities,
// "base64:" attributes - is left to XmlDocument and ValueTree for the whole patch.

#include "CollectionStreamWriter.h"

#include <optional>

namespace
{
constexpr unsigned char stringMarker = 5; // the type byte of a string value

bool isSpace (unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }

/** The ASCII characters XmlDocument accepts in tag and attribute names. */
bool isNameChar (unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
           || c == ':' || c == '.';
}

bool equalsIgnoringAsciiCase (std::string_view text, std::string_view lowerCase)
{
    if (text.size() != lowerCase.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        auto c = static_cast<unsigned char> (text[i]);
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char> (c - 'A' + 'a');
        if (c != static_cast<unsigned char> (lowerCase[i]))
            return false;
    }
    return true;
}

void appendCompressedInt (std::string& out, std::uint32_t value)
{
    char bytes[5];
    int count = 0;
    while (value > 0)
    {
        bytes[++count] = static_cast<char> (value & 0xff);
        value >>= 8;
    }
    bytes[0] = static_cast<char> (count);
    out.append (bytes, static_cast<std::size_t> (count) + 1);
}

void appendName (std::string& out, std::string_view name)
{
    out.append (name);
    out += '\0';
}

void appendStringValue (std::string& out, std::string_view value)
{
    appendCompressedInt (out, static_cast<std::uint32_t> (value.size() + 2));
    out += static_cast<char> (stringMarker);
    out.append (value);
    out += '\0';
}

/** A byte string of strictly valid UTF-8 at `pos` (shortest forms, no surrogates, at most
    U+10FFFF): the length of the sequence, or 0. XmlDocument steps over a multi-byte character by
    its first byte alone, so only valid sequences keep it inside the quotes.
*/
std::size_t validUtf8Length (std::string_view text, std::size_t pos)
{
    const auto lead = static_cast<unsigned char> (text[pos]);
    std::size_t length = 0;
    std::uint32_t cp = 0;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2, cp = lead & 0x1fu;
    else if (lead >= 0xe0 && lead <= 0xef)
        length = 3, cp = lead & 0x0fu;
    else if (lead >= 0xf0 && lead <= 0xf4)
        length = 4, cp = lead & 0x07u;
    else
        return 0;

    if (pos + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i)
    {
        const auto next = static_cast<unsigned char> (text[pos + i]);
        if ((next & 0xc0) != 0x80)
            return 0;
        cp = (cp << 6) | (next & 0x3fu);
    }
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (overlong || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff)
        return 0;
    return length;
}

/** An attribute value of the metadata element, which XmlDocument reads: every '&' must start a
    reference of letters, digits and '#' closed by ';' inside the value, so that reading it never
    leaves the quotes.
*/
bool isReadableMetadataValue (std::string_view value)
{
    for (std::size_t i = 0; i < value.size();)
    {
        const auto c = static_cast<unsigned char> (value[i]);
        if (c == '&')
        {
            auto end = i + 1;
            while (end < value.size() && (isNameChar (static_cast<unsigned char> (value[end])) || value[end] == '#'))
                ++end;
            if (end >= value.size() || value[end] != ';')
                return false;
            i = end + 1;
        }
        else if (c >= 0x80)
        {
            const auto length = validUtf8Length (value, i);
            if (length == 0)
                return false;
            i += length;
        }
        else
        {
            ++i;
        }
    }
    return true;
}

/** A plain attribute value: ASCII without '&'. */
bool isPlainValue (std::string_view value)
{
    for (const auto ch : value)
    {
        const auto c = static_cast<unsigned char> (ch);
        if (c == '&' || c >= 0x80)
            return false;
    }
    return true;
}

struct Attribute
{
    std::string_view name, value;
};

struct Node
{
    std::string_view type;
    std::size_t firstAttribute = 0, attributeCount = 0;
    std::uint32_t childCount = 0;
    bool isMetadata = false;
};

/** The root element's nodes in document order, or nothing when the text leaves the subset. */
struct Scan
{
    std::vector<Node> nodes;
    std::vector<Attribute> attributes;
    std::string_view metadataText;
};

class Scanner
{
public:
    explicit Scanner (std::string_view xml) : text (xml) {}

    std::optional<Scan> run()
    {
        // A NUL ends the text for XmlDocument; such a text goes the long way.
        if (text.find ('\0') != std::string_view::npos || ! skipProlog())
            return std::nullopt;

        std::vector<std::size_t> open;
        if (! element (open))
            return std::nullopt;

        while (! open.empty())
        {
            while (pos < text.size() && isSpace (at (pos)))
                ++pos;
            if (pos >= text.size() || text[pos] != '<' || pos + 1 >= text.size())
                return std::nullopt;

            const auto next = text[pos + 1];
            if (next == '/')
            {
                // Like XmlDocument, take any closing tag as the one of the open element.
                const auto close = text.find ('>', pos);
                if (close == std::string_view::npos)
                    return std::nullopt;
                pos = close + 1;
                open.pop_back();
            }
            else if (next == '!' || next == '?' || ! element (open))
            {
                return std::nullopt;
            }
        }
        // XmlDocument reads nothing after the root element.
        return std::move (scan);
    }

private:
    unsigned char at (std::size_t i) const { return static_cast<unsigned char> (text[i]); }

    /** White space and processing instructions (the XML header) before the root element. */
    bool skipProlog()
    {
        for (;;)
        {
            while (pos < text.size() && isSpace (at (pos)))
                ++pos;
            if (text.compare (pos, 2, "<?") != 0)
                return pos < text.size() && text[pos] == '<';
            const auto end = text.find ("?>", pos + 2);
            if (end == std::string_view::npos)
                return false;
            pos = end + 2;
        }
    }

    /** One start tag at pos, with its attributes; pushes it onto `open` unless it closes itself. */
    bool element (std::vector<std::size_t>& open)
    {
        const auto start = pos++;
        const auto nameStart = pos;
        while (pos < text.size() && isNameChar (at (pos)))
            ++pos;
        if (pos == nameStart)
            return false;

        Node node;
        node.type = text.substr (nameStart, pos - nameStart);
        node.firstAttribute = scan.attributes.size();

        const auto depth = open.size();
        const auto parent = depth > 0 ? open.back() : 0;
        if (depth == 0 && ! equalsIgnoringAsciiCase (node.type, "patch"))
            return false;
        node.isMetadata = depth == 1 && ! metadataSeen && equalsIgnoringAsciiCase (node.type, "metadata");
        metadataSeen = metadataSeen || node.isMetadata;

        for (;;)
        {
            while (pos < text.size() && isSpace (at (pos)))
                ++pos;
            if (pos >= text.size())
                return false;

            if (text.compare (pos, 2, "/>") == 0)
            {
                pos += 2;
                break;
            }
            if (text[pos] == '>')
            {
                // The metadata element is parsed on its own, so it must not have a body.
                if (node.isMetadata)
                    return false;
                ++pos;
                open.push_back (scan.nodes.size());
                break;
            }
            if (! attribute (node))
                return false;
        }

        if (node.isMetadata)
            scan.metadataText = text.substr (start, pos - start);
        if (depth > 0)
            ++scan.nodes[parent].childCount;
        scan.nodes.push_back (node);
        return true;
    }

    bool attribute (Node& node)
    {
        const auto nameStart = pos;
        while (pos < text.size() && isNameChar (at (pos)))
            ++pos;
        if (pos == nameStart)
            return false;
        const auto name = text.substr (nameStart, pos - nameStart);

        while (pos < text.size() && isSpace (at (pos)))
            ++pos;
        if (pos >= text.size() || text[pos] != '=')
            return false;
        ++pos;
        while (pos < text.size() && isSpace (at (pos)))
            ++pos;
        if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\''))
            return false;

        const auto close = text.find (text[pos], pos + 1);
        if (close == std::string_view::npos)
            return false;
        const auto value = text.substr (pos + 1, close - pos - 1);
        pos = close + 1;

        if (node.isMetadata)
            return isReadableMetadataValue (value);

        // A "base64:" attribute becomes binary data in a ValueTree.
        if (name.substr (0, 7) == "base64:" || ! isPlainValue (value))
            return false;

        scan.attributes.push_back ({ name, value });
        ++node.attributeCount;
        return true;
    }

    std::string_view text;
    std::size_t pos = 0;
    bool metadataSeen = false;
    Scan scan;
};

std::unique_ptr<juce::XmlElement> parseUtf8 (std::string_view xml)
{
    return juce::XmlDocument::parse (juce::String::fromUTF8 (xml.data(), static_cast<int> (xml.size())));
}

PreparedPatch parsedForm (const std::string& patchXml)
{
    PreparedPatch patch;
    auto root = parseUtf8 (patchXml);
    if (root != nullptr && root->hasTagName ("patch"))
    {
        patch.form = PreparedPatch::Form::parsed;
        patch.xml = patchXml;
    }
    return patch;
}
} // namespace

PreparedPatch preparePatch (const std::string& patchXml)
{
    auto scan = Scanner (patchXml).run();
    if (! scan)
        return parsedForm (patchXml);

    PreparedPatch patch;
    if (! scan->metadataText.empty())
    {
        auto metadata = parseUtf8 (scan->metadataText);
        if (metadata == nullptr)
            return parsedForm (patchXml);
        patch.metadata = std::move (metadata);
    }

    patch.form = PreparedPatch::Form::streamed;
    patch.prefix.reserve (patchXml.size());
    auto* out = &patch.prefix;
    for (const auto& node : scan->nodes)
    {
        if (node.isMetadata)
        {
            out = &patch.suffix;
            continue;
        }

        appendName (*out, node.type);
        appendCompressedInt (*out, static_cast<std::uint32_t> (node.attributeCount));
        for (auto i = node.firstAttribute; i < node.firstAttribute + node.attributeCount; ++i)
        {
            appendName (*out, scan->attributes[i].name);
            appendStringValue (*out, scan->attributes[i].value);
        }
        appendCompressedInt (*out, node.childCount);
    }
    patch.prefix.shrink_to_fit();
    return patch;
}

void writePreparedPatch (const PreparedPatch& patch, const juce::String& collectionName, const PatchEntry& entry,
                         juce::OutputStream& out)
{
    if (patch.form == PreparedPatch::Form::parsed)
    {
        auto root = parseUtf8 (patch.xml);
        if (root == nullptr)
            return;
        setPatchMetadata (*root, collectionName, entry);
        juce::MemoryOutputStream bytes;
        juce::ValueTree::fromXml (*root).writeToStream (bytes);
        out.write (bytes.getData(), bytes.getDataSize());
        return;
    }

    if (patch.form != PreparedPatch::Form::streamed)
        return;

    out.write (patch.prefix.data(), patch.prefix.size());
    if (patch.metadata != nullptr)
    {
        juce::XmlElement holder ("patch");
        holder.addChildElement (new juce::XmlElement (*patch.metadata));
        setPatchMetadata (holder, collectionName, entry);
        juce::MemoryOutputStream bytes (1024);
        juce::ValueTree::fromXml (*holder.getFirstChildElement()).writeToStream (bytes);
        out.write (bytes.getData(), bytes.getDataSize());
    }
    out.write (patch.suffix.data(), patch.suffix.size());
}
