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
// the magnitude, least significant byte first. The nodes come in document order, each count ahead
// of what it counts.
//
// The encoder takes only the subset of XML that XmlDocument reads in one obvious way: a header and
// processing instructions before the root, elements with ASCII identifiers, attributes in quotes
// without '&' or bytes outside ASCII, white space between elements. The first "metadata" child of
// the root may hold anything XmlDocument reads inside its own quotes; its attributes are kept
// decoded, since every entry stamps it anew, and its node is written for each entry. Anything
// else - comments, CDATA, text, entities, "base64:" attributes, references in the metadata that
// XmlDocument reads in some other way than the plain XML ones - is left to XmlDocument and
// ValueTree for the whole patch. No juce::Identifier is made on the way: each one takes a lock
// shared by every thread.
//
// A converted patch need not become text at all: the embedded template's entries are encoded
// once, each on its own, and a patch is its template's bytes with the entries its parameter set
// gives values written in their place (TemplateTree). Where a value or a name would make the
// text read otherwise, the patch goes by its text after all.

#include "CollectionStreamWriter.h"

#include "CollectionWriterParts.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>

namespace
{
constexpr unsigned char stringMarker = 5; // the type byte of a string value

bool isSpace (unsigned char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

/** The ASCII characters XmlDocument accepts in tag and attribute names. */
bool isNameChar (unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == ':' || c == '.';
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

/** The output bytes of one patch: a buffer written through memcpy, grown by doubling. */
class ByteBuffer
{
public:
    explicit ByteBuffer (std::size_t capacity) { bytes.resize (juce::jmax<std::size_t> (capacity, 64)); }

    std::size_t size() const { return used; }

    void append (const void* data, std::size_t n)
    {
        reserve (n);
        std::memcpy (bytes.data() + used, data, n);
        used += n;
    }

    void append (std::string_view text) { append (text.data(), text.size()); }

    void append (char c) { append (&c, 1); }

    /** Puts `n` bytes at `at`, moving what follows. */
    void insert (std::size_t at, const void* data, std::size_t n)
    {
        reserve (n);
        std::memmove (bytes.data() + at + n, bytes.data() + at, used - at);
        std::memcpy (bytes.data() + at, data, n);
        used += n;
    }

    /** The bytes written so far. */
    std::string_view view() const { return {bytes.data(), used}; }

    /** The bytes, with at most an eighth spare: they are kept until the collection is written. */
    std::string take()
    {
        const auto spare = bytes.size() - used;
        bytes.resize (used);
        if (spare > used / 8)
            bytes.shrink_to_fit();
        return std::move (bytes);
    }

private:
    void reserve (std::size_t n)
    {
        if (used + n > bytes.size())
            bytes.resize (juce::jmax (2 * bytes.size(), used + n));
    }

    std::string bytes;
    std::size_t used = 0;
};

/** Compressed int of a non-negative value into `bytes` (at least 5); returns its length. */
std::size_t compressedInt (std::uint32_t value, char* bytes)
{
    std::size_t count = 0;
    while (value > 0)
    {
        bytes[++count] = static_cast<char> (value & 0xff);
        value >>= 8;
    }
    bytes[0] = static_cast<char> (count);
    return count + 1;
}

void appendCompressedInt (ByteBuffer& out, std::uint32_t value)
{
    char bytes[5];
    out.append (bytes, compressedInt (value, bytes));
}

void appendName (ByteBuffer& out, std::string_view name)
{
    out.append (name);
    out.append ('\0');
}

void appendStringValue (ByteBuffer& out, std::string_view value)
{
    appendCompressedInt (out, static_cast<std::uint32_t> (value.size() + 2));
    out.append (static_cast<char> (stringMarker));
    out.append (value);
    out.append ('\0');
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
            while (end < value.size() &&
                   (isNameChar (static_cast<unsigned char> (value[end])) || value[end] == '#'))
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

/** XmlDocument finds the end of a closing tag or an instruction by counting characters, and
    steps over them by their first bytes: the two agree only on valid UTF-8. Taken: ASCII only.
*/
bool isAscii (std::string_view text)
{
    for (const auto ch : text)
        if (static_cast<unsigned char> (ch) >= 0x80)
            return false;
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

/** What the encoder makes of one patch XML: the metadata's attribute values still as written. */
struct Encoded
{
    std::string bytes;
    std::size_t metadataOffset = 0;
    std::string_view metadataText, metadataType;
    std::vector<Attribute> metadataAttributes;
    bool hasMetadata = false;
};

/** Appends code point `c` (at most U+10FFFF) as UTF-8. */
void appendUtf8 (std::string& out, std::uint32_t c)
{
    if (c < 0x80)
    {
        out += static_cast<char> (c);
        return;
    }
    const auto continuation = [] (std::uint32_t bits) { return static_cast<char> (0x80 | (bits & 0x3f)); };
    if (c < 0x800)
    {
        out += static_cast<char> (0xc0 | (c >> 6));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char> (0xe0 | (c >> 12));
        out += continuation (c >> 6);
    }
    else
    {
        out += static_cast<char> (0xf0 | (c >> 18));
        out += continuation (c >> 12);
        out += continuation (c >> 6);
    }
    out += continuation (c);
}

/** The code point of a numeric reference's text after "&#" ("65", "x41"); 0 unless it is plain
    digits (at most 7 decimal or 6 hex) naming a character other than NUL or a surrogate.
*/
std::uint32_t numericReference (std::string_view digits)
{
    const auto hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
    if (hex)
        digits.remove_prefix (1);
    if (digits.empty() || digits.size() > (hex ? 6u : 7u))
        return 0;
    std::uint32_t code = 0;
    for (const auto ch : digits)
    {
        const auto value = juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (ch));
        if (value < 0 || (!hex && value > 9))
            return 0;
        code = code * (hex ? 16u : 10u) + static_cast<std::uint32_t> (value);
    }
    return code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) ? 0 : code;
}

/** The text XmlDocument reads from an attribute value that isReadableMetadataValue took: the five
    named references (in any letter case) and numeric ones decoded. Nothing for any other
    reference, which XmlDocument reads in its own ways.
*/
std::optional<std::string> decodedValue (std::string_view raw)
{
    static constexpr std::pair<std::string_view, char> named[] = {
        {"amp", '&'}, {"quot", '"'}, {"apos", '\''}, {"lt", '<'}, {"gt", '>'}};
    std::string value;
    value.reserve (raw.size());
    for (std::size_t i = 0; i < raw.size();)
    {
        if (raw[i] != '&')
        {
            const auto next = std::min (raw.find ('&', i), raw.size());
            value.append (raw.substr (i, next - i));
            i = next;
            continue;
        }
        const auto end = raw.find (';', i); // always there: the value is readable
        const auto reference = raw.substr (i + 1, end - i - 1);
        i = end + 1;
        if (!reference.empty() && reference[0] == '#')
        {
            const auto code = numericReference (reference.substr (1));
            if (code == 0)
                return std::nullopt;
            appendUtf8 (value, code);
            continue;
        }
        const auto* found = std::find_if (std::begin (named), std::end (named),
                                          [reference] (const auto& entity)
                                          { return equalsIgnoringAsciiCase (reference, entity.first); });
        if (found == std::end (named))
            return std::nullopt;
        value += found->second;
    }
    return value;
}

/** The metadata node of an encoded patch; nothing when an attribute is one the plain writer
    reads otherwise (a "base64:" name, an unusual reference).
*/
std::optional<MetadataNode> metadataNodeOf (const Encoded& encoded)
{
    MetadataNode node;
    node.type = std::string (encoded.metadataType);
    for (const auto& attribute : encoded.metadataAttributes)
    {
        auto value = decodedValue (attribute.value);
        if (!value || attribute.name.substr (0, 7) == "base64:")
            return std::nullopt;
        node.attributes.emplace_back (std::string (attribute.name), std::move (*value));
    }
    return node;
}

/** Writes `node` stamped as setPatchMetadata stamps an element: the first attribute of each of
    "name", "collection" and "instrument" takes its new value in place, a missing one is added
    at the end, in that order. The node has no children.
*/
void writeStampedMetadata (const MetadataNode& node, std::string_view entryName, std::string_view collection,
                           juce::OutputStream& out)
{
    const std::pair<std::string_view, std::string_view> stamps[] = {
        {"name", entryName}, {"collection", collection}, {"instrument", collectionwriter::instrumentName}};
    constexpr std::size_t noAttribute = std::numeric_limits<std::size_t>::max();
    std::size_t stampedAt[std::size (stamps)];
    std::uint32_t count = static_cast<std::uint32_t> (node.attributes.size());
    for (std::size_t s = 0; s < std::size (stamps); ++s)
    {
        const auto found =
            std::find_if (node.attributes.begin(), node.attributes.end(),
                          [&] (const auto& attribute) { return attribute.first == stamps[s].first; });
        stampedAt[s] = found == node.attributes.end()
                           ? noAttribute
                           : static_cast<std::size_t> (found - node.attributes.begin());
        count += found == node.attributes.end() ? 1 : 0;
    }

    ByteBuffer bytes (256);
    appendName (bytes, node.type);
    appendCompressedInt (bytes, count);
    for (std::size_t a = 0; a < node.attributes.size(); ++a)
    {
        const auto* stamp = std::find (std::begin (stampedAt), std::end (stampedAt), a);
        appendName (bytes, node.attributes[a].first);
        appendStringValue (bytes, stamp == std::end (stampedAt)
                                      ? std::string_view (node.attributes[a].second)
                                      : stamps[stamp - std::begin (stampedAt)].second);
    }
    for (std::size_t s = 0; s < std::size (stamps); ++s)
    {
        if (stampedAt[s] != noAttribute)
            continue;
        appendName (bytes, stamps[s].first);
        appendStringValue (bytes, stamps[s].second);
    }
    appendCompressedInt (bytes, 0);
    out.write (bytes.view().data(), bytes.view().size());
}

/** Reads the text in one pass and writes the nodes as it goes. A count is only known at the end of
    what it counts, so it is put in ahead of that when the element closes.
*/
class Encoder
{
public:
    /** With `anyRoot`, the root may be any element, and no child of it counts as metadata. */
    explicit Encoder (std::string_view xml, bool anyElementAsRoot = false)
        : text (xml), out (xml.size()), anyRoot (anyElementAsRoot)
    {
    }

    std::optional<Encoded> run()
    {
        // A NUL ends the text for XmlDocument; such a text goes the long way.
        if (text.find ('\0') != std::string_view::npos || !skipProlog() || !element())
            return std::nullopt;

        while (!open.empty())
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
                if (close == std::string_view::npos || !isAscii (text.substr (pos, close - pos)))
                    return std::nullopt;
                pos = close + 1;
                closeElement();
            }
            else if (next == '!' || next == '?' || !element())
            {
                return std::nullopt;
            }
        }

        // XmlDocument reads nothing after the root element.
        Encoded encoded;
        encoded.metadataOffset = metadataOffset;
        encoded.hasMetadata = !metadataText.empty();
        encoded.metadataText = metadataText;
        encoded.metadataType = metadataType;
        encoded.metadataAttributes = std::move (metadataAttributes);
        encoded.bytes = out.take();
        return encoded;
    }

private:
    struct OpenElement
    {
        std::size_t countAt;
        std::uint32_t children;
    };

    unsigned char at (std::size_t i) const { return static_cast<unsigned char> (text[i]); }

    void skipSpace()
    {
        while (pos < text.size() && isSpace (at (pos)))
            ++pos;
    }

    /** White space and processing instructions (the XML header) before the root element. */
    bool skipProlog()
    {
        for (;;)
        {
            skipSpace();
            if (text.compare (pos, 2, "<?") != 0)
                return pos < text.size() && text[pos] == '<';
            const auto end = text.find ("?>", pos + 2);
            if (end == std::string_view::npos || !isAscii (text.substr (pos, end - pos)))
                return false;
            pos = end + 2;
        }
    }

    std::string_view name()
    {
        const auto start = pos;
        while (pos < text.size() && isNameChar (at (pos)))
            ++pos;
        return text.substr (start, pos - start);
    }

    /** One start tag at pos with its attributes. */
    bool element()
    {
        const auto start = pos++;
        const auto type = name();
        if (type.empty())
            return false;
        if (open.empty() && !anyRoot && !equalsIgnoringAsciiCase (type, "patch"))
            return false;

        const auto isMetadata = !anyRoot && open.size() == 1 && metadataText.empty() &&
                                equalsIgnoringAsciiCase (type, "metadata");
        attributes.clear();
        for (;;)
        {
            skipSpace();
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
                if (isMetadata)
                    return false;
                ++pos;
                break;
            }
            if (!attribute (isMetadata))
                return false;
        }

        if (!open.empty())
            ++open.back().children;

        if (isMetadata)
        {
            metadataText = text.substr (start, pos - start);
            metadataType = type;
            metadataAttributes = attributes;
            metadataOffset = out.size();
            return true;
        }

        appendName (out, type);
        appendCompressedInt (out, static_cast<std::uint32_t> (attributes.size()));
        for (const auto& a : attributes)
        {
            appendName (out, a.name);
            appendStringValue (out, a.value);
        }

        if (text[pos - 2] == '/')
            appendCompressedInt (out, 0);
        else
            open.push_back ({out.size(), 0});
        return true;
    }

    void closeElement()
    {
        char count[5];
        const auto countAt = open.back().countAt;
        const auto length = compressedInt (open.back().children, count);
        out.insert (countAt, count, length);
        // The root's count goes ahead of the place of its metadata child.
        if (!metadataText.empty() && countAt <= metadataOffset)
            metadataOffset += length;
        open.pop_back();
    }

    bool attribute (bool isMetadata)
    {
        const auto attributeName = name();
        if (attributeName.empty())
            return false;
        skipSpace();
        if (pos >= text.size() || text[pos] != '=')
            return false;
        ++pos;
        skipSpace();
        if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\''))
            return false;

        const auto close = text.find (text[pos], pos + 1);
        if (close == std::string_view::npos)
            return false;
        const auto value = text.substr (pos + 1, close - pos - 1);
        pos = close + 1;

        if (isMetadata)
        {
            attributes.push_back ({attributeName, value});
            return isReadableMetadataValue (value);
        }

        // A "base64:" attribute becomes binary data in a ValueTree.
        if (attributeName.substr (0, 7) == "base64:" || !isPlainValue (value))
            return false;
        attributes.push_back ({attributeName, value});
        return true;
    }

    std::string_view text;
    std::size_t pos = 0;
    ByteBuffer out;
    const bool anyRoot;
    std::vector<OpenElement> open;
    std::vector<Attribute> attributes;
    std::string_view metadataText, metadataType;
    std::vector<Attribute> metadataAttributes;
    std::size_t metadataOffset = 0;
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

/** A patch of the embedded template as bytes, without its text: what the template's entries are
    on their own, so that a parameter set's patch is put together from them and from the entries
    the set gives values. Made only for a template whose entries the encoder takes one by one and
    that end the patch's bytes; any other template goes by its text.
*/
struct TemplateTree
{
    struct Entry
    {
        std::size_t line; // of the entry's PARAM line in the template
        std::string bytes;
    };

    /** The bytes ahead of the first entry, without the metadata node, which goes in at
        metadataOffset. */
    std::string head;
    std::size_t metadataOffset = 0;

    /** The metadata element's text, stamped anew for each patch. */
    std::string metadataElement;

    std::vector<Entry> entries;
    std::size_t entryBytes = 0;
};

bool isBlank (std::string_view text)
{
    return std::all_of (text.begin(), text.end(), [] (char c) { return isSpace (static_cast<unsigned char> (c)); });
}

/** A value the encoder would read back as it stands from value="..." in an entry. */
bool isEntryValue (std::string_view value)
{
    return isPlainValue (value) && value.find ('"') == std::string_view::npos;
}

/** The metadata node of a patch named `name`: the template's element stamped as writePatchXml
    stamps it, read as the encoder reads it. Nothing where the text would go another way. */
std::optional<MetadataNode> stampedMetadata (const TemplateTree& tree, const juce::String& name,
                                             const juce::String& notes)
{
    std::string element = tree.metadataElement;
    if (!setPatchXmlMetadata (element, name, notes))
        return std::nullopt;
    const auto text = "<patch>" + element + "</patch>";
    const auto encoded = Encoder (text).run();
    if (!encoded || !encoded->hasMetadata || encoded->metadataText != element)
        return std::nullopt;
    return metadataNodeOf (*encoded);
}

void appendEntry (ByteBuffer& out, const TemplateLine& line, const std::string& value,
                  const std::vector<ModulationMapping>* mappings)
{
    appendName (out, "PARAM");
    appendCompressedInt (out, 2);
    appendName (out, "id");
    appendStringValue (out, line.id);
    appendName (out, "value");
    appendStringValue (out, value);
    if (mappings == nullptr)
    {
        appendCompressedInt (out, 0);
        return;
    }
    appendCompressedInt (out, 1);
    appendName (out, "MODULATION");
    appendCompressedInt (out, 0);
    appendCompressedInt (out, static_cast<std::uint32_t> (mappings->size()));
    for (const auto& mapping : *mappings)
    {
        appendName (out, "MAPPING");
        appendCompressedInt (out, 4);
        appendName (out, "slot");
        appendStringValue (out, std::to_string (mapping.slot));
        appendName (out, "source");
        appendStringValue (out, std::to_string (mapping.source));
        appendName (out, "amt");
        appendStringValue (out, mapping.amt);
        appendName (out, "quant");
        appendStringValue (out, std::to_string (mapping.quant));
        appendCompressedInt (out, 0);
    }
}

/** The patch put together from the tree; nothing where a value or the name would make the text
    read otherwise than as written. Sets `written` as writePatchXml would. */
std::optional<PreparedPatch> assemble (const TemplateTree& tree, const PatchTemplate& patchTemplate,
                                       const ParameterSet& parameterSet, const juce::String& name,
                                       const juce::String& notes, PatchXmlResult& written)
{
    auto metadata = stampedMetadata (tree, name, notes);
    if (!metadata)
        return std::nullopt;

    // Values from the set are mostly a little longer than the template's own.
    ByteBuffer out (tree.head.size() + tree.entryBytes + tree.entryBytes / 16);
    out.append (tree.head);
    PatchXmlResult result;
    for (const auto& entry : tree.entries)
    {
        const auto& line = patchTemplate.lines[entry.line];
        const std::vector<ModulationMapping>* mappings = nullptr;
        const auto* value = templateLineValue (parameterSet, line, mappings);
        if (value == nullptr)
        {
            out.append (entry.bytes);
            continue;
        }
        if (!isEntryValue (*value))
            return std::nullopt;
        if (mappings != nullptr &&
            !std::all_of (mappings->begin(), mappings->end(), [] (const auto& m) { return isEntryValue (m.amt); }))
            return std::nullopt;
        appendEntry (out, line, *value, mappings);
        ++result.written;
        result.mappings += mappings != nullptr ? static_cast<int> (mappings->size()) : 0;
    }

    result.ok = true;
    written = std::move (result);
    PreparedPatch patch;
    patch.form = PreparedPatch::Form::streamed;
    patch.bytes = out.take();
    patch.metadataOffset = tree.metadataOffset;
    patch.metadata = std::move (metadata);
    return patch;
}

/** The text way: writePatchXml, then preparePatch. */
PreparedPatch preparedFromText (const PatchTemplate& patchTemplate, const ParameterSet& parameterSet,
                                const juce::String& name, const juce::String& notes, PatchXmlResult& written)
{
    written = writePatchXml (patchTemplate, parameterSet, name, notes);
    PreparedPatch patch;
    if (written.ok)
        patch = preparePatch (written.xml);
    std::string().swap (written.xml);
    return patch;
}

bool samePrepared (const PreparedPatch& a, const PreparedPatch& b)
{
    const auto sameMetadata = a.metadata.has_value() == b.metadata.has_value() &&
                              (!a.metadata || (a.metadata->type == b.metadata->type &&
                                               a.metadata->attributes == b.metadata->attributes));
    return a.form == b.form && a.bytes == b.bytes && a.metadataOffset == b.metadataOffset && sameMetadata &&
           a.xml == b.xml;
}

/** The tree of `patchTemplate`, or nothing when its text is not laid out so: its entries (PARAM
    lines with their bodies, blank lines between them) in one run whose bytes end the patch's,
    the encoder taking each one alone, no entry inside another and no identifier in a body.
*/
std::optional<TemplateTree> compileTemplateTree (const PatchTemplate& patchTemplate)
{
    const auto& lines = patchTemplate.lines;
    if (patchTemplate.anyBodyHasIds)
        return std::nullopt;

    TemplateTree tree;
    std::size_t i = 0;
    while (i < lines.size() && !lines[i].isParamLine)
        ++i;
    auto& entryBytes = tree.entryBytes;
    for (; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        if (!line.isParamLine)
        {
            if (isBlank (line.text))
                continue;
            break;
        }
        const auto last = line.selfClosing ? i : line.bodyEnd;
        if (last >= lines.size() || !isBlank (line.indent) || !isEntryValue (line.id))
            return std::nullopt;
        std::string text = line.text;
        for (auto j = i + 1; j <= last; ++j)
        {
            if (lines[j].isParamLine)
                return std::nullopt;
            text.append ("\n").append (lines[j].text);
        }
        auto encoded = Encoder (text, true).run();
        if (!encoded)
            return std::nullopt;
        entryBytes += encoded->bytes.size();
        tree.entries.push_back ({i, std::move (encoded->bytes)});
        i = last;
    }
    if (tree.entries.empty() ||
        std::any_of (lines.begin() + static_cast<std::ptrdiff_t> (i), lines.end(),
                     [] (const TemplateLine& line) { return line.isParamLine; }))
        return std::nullopt;

    // The template's own patch: its entries must be the last bytes, after the metadata's place.
    const auto own = writePatchXml (patchTemplate, ParameterSet{}, {}, {});
    if (!own.ok)
        return std::nullopt;
    const auto encoded = Encoder (own.xml).run();
    if (!encoded || !encoded->hasMetadata || encoded->bytes.size() < entryBytes)
        return std::nullopt;
    auto at = encoded->bytes.size() - entryBytes;
    if (encoded->metadataOffset > at)
        return std::nullopt;
    tree.head = encoded->bytes.substr (0, at);
    tree.metadataOffset = encoded->metadataOffset;
    tree.metadataElement = std::string (encoded->metadataText);
    for (const auto& entry : tree.entries)
    {
        if (encoded->bytes.compare (at, entry.bytes.size(), entry.bytes) != 0)
            return std::nullopt;
        at += entry.bytes.size();
    }

    // The same patch both ways, with a name that needs quoting.
    PatchXmlResult byText, byTree;
    const auto expected =
        preparedFromText (patchTemplate, ParameterSet{}, "A \"B\" & <'C'>\n", "notes", byText);
    const auto assembled = assemble (tree, patchTemplate, ParameterSet{}, "A \"B\" & <'C'>\n", "notes", byTree);
    if (!assembled || !samePrepared (*assembled, expected))
        return std::nullopt;
    return tree;
}
} // namespace

PreparedPatch preparePatch (const std::string& patchXml)
{
    auto encoded = Encoder (patchXml).run();
    if (!encoded)
        return parsedForm (patchXml);

    PreparedPatch patch;
    if (encoded->hasMetadata)
    {
        patch.metadata = metadataNodeOf (*encoded);
        if (!patch.metadata)
            return parsedForm (patchXml);
    }

    patch.form = PreparedPatch::Form::streamed;
    patch.bytes = std::move (encoded->bytes);
    patch.metadataOffset = encoded->metadataOffset;
    return patch;
}

PreparedPatch prepareWrittenPatch (const ParameterSet& parameterSet, const juce::String& name,
                                   const juce::String& notes, PatchXmlResult& written)
{
    static const auto tree = compileTemplateTree (patchTemplate());
    if (tree)
        if (auto patch = assemble (*tree, patchTemplate(), parameterSet, name, notes, written))
            return std::move (*patch);
    return preparedFromText (patchTemplate(), parameterSet, name, notes, written);
}

void writePreparedPatch (const PreparedPatch& patch, const juce::String& collectionName,
                         const PatchEntry& entry, juce::OutputStream& out)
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

    const auto* bytes = patch.bytes.data();
    out.write (bytes, patch.metadataOffset);
    if (patch.metadata)
        writeStampedMetadata (*patch.metadata, entry.name.toRawUTF8(), collectionName.toRawUTF8(), out);
    out.write (bytes + patch.metadataOffset, patch.bytes.size() - patch.metadataOffset);
}
