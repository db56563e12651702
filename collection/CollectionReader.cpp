#include "CollectionReader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace
{
constexpr const char* collectionType = "VELKOR_COLLECTION";

/** The zlib header (RFC 1950): CMF with method 8 (deflate) and a window of at most 32 KiB, and a
    FLG byte that makes CMF * 256 + FLG a multiple of 31.
*/
bool isZlibHeader (juce::uint8 cmf, juce::uint8 flg)
{
    return (cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0;
}

juce::String mebibytes (size_t bytes)
{
    return juce::String ((juce::int64) (bytes / (1024 * 1024))) + " MiB";
}
} // namespace

/** Walks JUCE's binary value-tree form as it arrives, checking every count and length against the
    limits of the element it is in. The layout:

        node:      type name (UTF-8, 0 byte), property count (compressed int),
                   per property: name (UTF-8, 0 byte) and value, child count, children (nodes)
        value:     compressed int n (bytes that follow), then when n > 0 a type byte and n - 1
                   bytes: int 4, int64 and double 8, bools 0, string UTF-8 (with its 0 byte),
                   binary raw bytes, array a compressed count and that many values
        compressed int: count byte c (bits 0-6: number of magnitude bytes, at most 4; bit 7: negative),
                   then the magnitude, least significant byte first

    The bytes come inflated from a zlib stream, or as they are; the bytes of the element being read
    can be kept (capture) so that JUCE's own reader builds it afterwards.
*/
class CollectionFileReader::Parser
{
public:
    Parser (juce::InputStream& in, bool compressed) : source (in), zlib (compressed) {}

    ~Parser()
    {
        if (inflating)
            inflateEnd (&stream);
    }

    /** Bytes read so far, bytes the current element may not pass, and where its bytes are kept. */
    size_t pos = 0;
    size_t limit = std::numeric_limits<size_t>::max();
    std::vector<juce::uint8>* capture = nullptr;
    juce::String error;

    bool fail (const juce::String& reason)
    {
        if (error.isEmpty())
            error = reason + " (at byte " + juce::String ((juce::int64)pos) + ")";
        return false;
    }

    /** True when another byte of tree data follows; false at its end or on a failure (error). */
    bool more() { return (next < end || refill()) && error.isEmpty(); }

    /** `count` bytes, appended to `into` when it is given. */
    bool readBytes (size_t count, std::string* into, const char* what)
    {
        while (count > 0)
        {
            if (!room (what) || !more())
                return ends ("inside", what);
            const auto chunk = juce::jmin (count, (size_t)(end - next), limit - pos);
            if (into != nullptr)
                into->append (reinterpret_cast<const char*> (next), chunk);
            take (chunk);
            count -= chunk;
        }
        return true;
    }

    bool readByte (juce::uint8& byte, const char* where, const char* what)
    {
        if (!room (what) || !more())
            return ends (where, what);
        byte = *next;
        take (1);
        return true;
    }

    bool readCompressedInt (int& value, const char* what)
    {
        juce::uint8 countByte = 0;
        if (!readByte (countByte, "before", what))
            return false;
        const auto numBytes = (size_t)(countByte & 0x7f);
        if (numBytes > 4)
            return fail (juce::String ("bad number encoding for the ") + what);

        juce::uint32 magnitude = 0;
        for (size_t i = 0; i < numBytes; ++i)
        {
            juce::uint8 byte = 0;
            if (!readByte (byte, "inside", what))
                return false;
            magnitude |= (juce::uint32)byte << (8 * i);
        }
        if (magnitude > (juce::uint32)std::numeric_limits<int>::max())
            return fail (juce::String ("out-of-range ") + what);
        value = (countByte & 0x80) != 0 ? -(int)magnitude : (int)magnitude;
        return true;
    }

    /** A name: UTF-8 bytes ending in a 0 byte, at least one character long. */
    bool readName (const char* what, std::string& name)
    {
        name.clear();
        for (;;)
        {
            if (!room (what) || !more())
                return ends ("inside a", what);
            const auto available = juce::jmin ((size_t)(end - next), limit - pos);
            const auto* zero = static_cast<const juce::uint8*> (std::memchr (next, 0, available));
            const auto length = zero != nullptr ? (size_t)(zero - next) : available;
            name.append (reinterpret_cast<const char*> (next), length);
            take (length);
            if (zero != nullptr)
                break;
        }
        take (1);
        if (name.empty())
            return fail (juce::String ("empty ") + what);
        if (!isValidUtf8 (name.data(), name.size()))
            return fail (juce::String ("invalid UTF-8 in a ") + what);
        return true;
    }

    /** A node and its children; `nodesLeft` counts down the nodes the element may still hold.
        With `summary`, a patch node (depth 2) tells its type and its first "metadata" child's name.
    */
    bool checkNode (int depth, int& nodesLeft, PatchSummary* summary = nullptr)
    {
        if (depth > maxCollectionTreeDepth)
            return fail ("the tree is nested more than " + juce::String (maxCollectionTreeDepth) +
                         " levels deep");
        if (--nodesLeft < 0)
            return fail ("a patch holds more than " + juce::String (maxPatchNodes) + " nodes");

        // Done with before the children are read, so one buffer serves every level.
        auto& type = typeName;
        if (!readName ("node type", type))
            return false;
        juce::ValueTree metadata;
        if (summary != nullptr && depth == 2)
            summary->type = juce::String::fromUTF8 (type.data(), (int)type.size());
        else if (summary != nullptr && type == "metadata" && !summary->hasMetadata)
            metadata = juce::ValueTree ("metadata");
        if (!checkProperties (depth, metadata.isValid() ? &metadata : nullptr, "name"))
            return false;
        if (metadata.isValid())
        {
            summary->hasMetadata = true;
            summary->hasName = metadata.hasProperty ("name");
            summary->name = metadata.getProperty ("name").toString();
        }

        int numChildren = 0;
        if (!readCount (numChildren, "child count"))
            return false;
        if (numChildren > nodesLeft)
            return fail ("child count " + juce::String (numChildren) + " exceeds the " +
                         juce::String (maxPatchNodes) + " nodes a patch may hold");
        for (int i = 0; i < numChildren; ++i)
            if (!checkNode (depth + 1, nodesLeft, depth == 2 ? summary : nullptr))
                return false;
        return true;
    }

    /** A node's property count and properties; with `into`, each (or with `only`, the one of that
        name) is set on it as JUCE reads it.
    */
    bool checkProperties (int depth, juce::ValueTree* into, const char* only = nullptr)
    {
        int numProperties = 0;
        if (!readCount (numProperties, "property count"))
            return false;
        if (numProperties > maxNodeProperties)
            return fail ("property count " + juce::String (numProperties) + " exceeds the " +
                         juce::String (maxNodeProperties) + " a node may have");

        // A node's properties have distinct names in whatever JUCE writes; JUCE's reader would
        // compare the values of a repeated one, which is undefined for two empty binary values.
        // So the values wanted are set only once every name is known to be distinct.
        if (names.size() < (size_t)numProperties)
            names.resize ((size_t)numProperties);
        std::vector<juce::uint8> valueBytes;
        std::vector<std::pair<juce::Identifier, juce::var>> values;
        for (int i = 0; i < numProperties; ++i)
        {
            auto& name = names[(size_t)i];
            if (!readName ("property name", name))
                return false;

            const auto wanted = into != nullptr && (only == nullptr || name == only);
            auto* const outer = capture;
            if (wanted)
                capture = &valueBytes;
            valueBytes.clear();
            const auto ok = checkValue (depth);
            capture = outer;
            if (!ok)
                return false;
            if (wanted)
            {
                juce::MemoryInputStream value (valueBytes.data(), valueBytes.size(), false);
                values.emplace_back (
                    juce::Identifier (juce::String::fromUTF8 (name.data(), (int)name.size())),
                    juce::var::readFromStream (value));
            }
        }

        if (numProperties > 1)
        {
            sortedNames.assign (names.begin(), names.begin() + numProperties);
            std::sort (sortedNames.begin(), sortedNames.end());
            if (std::adjacent_find (sortedNames.begin(), sortedNames.end()) != sortedNames.end())
                return fail ("repeated property name");
        }
        for (const auto& [name, value] : values)
            into->setProperty (name, value, nullptr);
        return true;
    }

    bool readCount (int& count, const char* what)
    {
        if (!readCompressedInt (count, what))
            return false;
        return count >= 0 || fail (juce::String ("negative ") + what);
    }

    bool checkValue (int depth)
    {
        if (depth > maxCollectionTreeDepth)
            return fail ("values are nested more than " + juce::String (maxCollectionTreeDepth) +
                         " levels deep");

        int numBytes = 0;
        if (!readCompressedInt (numBytes, "value length"))
            return false;
        if (numBytes < 0)
            return fail ("negative value length");
        if (numBytes == 0)
            return true; // a void value
        if ((size_t)numBytes > limit - pos)
            return fail ("value length " + juce::String (numBytes) + " exceeds the " +
                         juce::String ((juce::int64) (limit - pos)) + " bytes its element may still take");

        juce::uint8 marker = 0;
        if (!readByte (marker, "inside", "value"))
            return false;
        const auto payload = (size_t)numBytes - 1;

        // JUCE reads numbers and bools by their type, not by the stored length, so the two must agree.
        const auto expectSize = [this, payload] (size_t expected)
        { return payload == expected || fail ("bad value length for its type"); };

        switch (marker)
        {
        case intMarker:
            return expectSize (4) && readBytes (payload, nullptr, "value");
        case int64Marker:
        case doubleMarker:
            return expectSize (8) && readBytes (payload, nullptr, "value");
        case boolTrueMarker:
        case boolFalseMarker:
            return expectSize (0);
        case stringMarker:
        {
            auto& text = stringValue;
            text.clear();
            if (!readBytes (payload, &text, "string value"))
                return false;
            if (!text.empty() && text.back() == 0)
                text.pop_back();
            return isValidUtf8 (text.data(), text.size()) || fail ("invalid UTF-8 in a string value");
        }
        case arrayMarker:
        {
            // The array's elements must fill exactly its stored length, each at least one byte.
            const auto arrayEnd = pos + payload;
            int numElements = 0;
            if (!readCount (numElements, "array size"))
                return false;
            if ((size_t)numElements > arrayEnd - juce::jmin (arrayEnd, pos))
                return fail ("array size " + juce::String (numElements) + " exceeds the bytes of its value");
            for (int i = 0; i < numElements; ++i)
                if (!checkValue (depth + 1))
                    return false;
            return pos == arrayEnd || fail ("an array's elements do not fill its length");
        }
        case binaryMarker:
        default:
            return readBytes (payload, nullptr, "value"); // raw bytes, or a type JUCE skips by its length
        }
    }

    /** Reads the file's first bytes: for zlib data its header, then starts inflating. */
    bool start()
    {
        // Said of the file as a whole, so without a position.
        const auto numRead = source.read (input, (int)sizeof (input));
        if (numRead <= 0)
            error = "the file is empty";
        else if (zlib && (numRead < 2 || !isZlibHeader (input[0], input[1])))
            error = "not zlib-compressed data";
        else if (zlib && inflateInit (&stream) != Z_OK)
            error = "the decompressor could not start";
        if (error.isNotEmpty())
            return false;
        inputSize = (size_t)numRead;
        if (!zlib)
            return true;
        inflating = true;
        stream.next_in = input;
        stream.avail_in = (uInt)inputSize;
        return true;
    }

    /** After the tree: counts the bytes that follow it, and for zlib data checks the stream's end. */
    bool finishData()
    {
        limit = std::numeric_limits<size_t>::max();
        capture = nullptr;
        juce::int64 extra = 0;
        while (more())
        {
            extra += end - next;
            next = end;
        }
        if (error.isNotEmpty())
            return false;
        if (extra > 0)
            return fail (juce::String (extra) + " unexpected bytes after the tree");
        if (zlib && (stream.avail_in > 0 || source.read (input, 1) > 0))
            return fail ("bytes follow the end of the compressed data");
        return true;
    }

private:
    enum Marker
    {
        intMarker = 1,
        boolTrueMarker = 2,
        boolFalseMarker = 3,
        doubleMarker = 4,
        stringMarker = 5,
        int64Marker = 6,
        arrayMarker = 7,
        binaryMarker = 8
    };

    static bool isValidUtf8 (const char* text, size_t length)
    {
        return length <= (size_t)std::numeric_limits<int>::max() &&
               juce::CharPointer_UTF8::isValidString (text, (int)length);
    }

    void take (size_t count)
    {
        if (capture != nullptr)
            capture->insert (capture->end(), next, next + count);
        next += count;
        pos += count;
    }

    bool room (const char* what)
    {
        return pos < limit ||
               fail (juce::String ("a patch or the collection's own ") + what + " goes beyond the " +
                     mebibytes (maxCollectionElementBytes) + " one element may take");
    }

    bool ends (const char* where, const char* what)
    {
        return fail (juce::String ("the data ends ") + where +
                     (juce::String (where).endsWith (" a") ? " " : " the ") + what);
    }

    /** More tree bytes into the buffer; false at their end or on a failure (error set). */
    bool refill()
    {
        if (error.isNotEmpty() || finished)
            return false;
        if (!zlib)
        {
            // The first read filled the input buffer already.
            auto numRead = (int)inputSize;
            inputSize = 0;
            if (numRead == 0)
                numRead = source.read (input, (int)sizeof (input));
            if (numRead <= 0)
            {
                finished = true;
                return false;
            }
            std::memcpy (output, input, (size_t)numRead);
            next = output;
            end = output + numRead;
            return true;
        }

        for (;;)
        {
            if (stream.avail_in == 0)
            {
                const auto numRead = source.read (input, (int)sizeof (input));
                if (numRead <= 0)
                    return fail ("the compressed data ends early (truncated file)");
                stream.next_in = input;
                stream.avail_in = (uInt)numRead;
            }
            stream.next_out = output;
            stream.avail_out = (uInt)sizeof (output);
            const auto status = inflate (&stream, Z_NO_FLUSH);
            const auto produced = sizeof (output) - stream.avail_out;
            next = output;
            end = output + produced;

            if (status == Z_STREAM_END)
                finished = true;
            else if (status == Z_NEED_DICT)
                return fail ("the compressed data needs a preset dictionary");
            else if (status == Z_DATA_ERROR)
                return fail (juce::String ("damaged compressed data (") +
                             (stream.msg != nullptr ? stream.msg : "bad data") + ")");
            else if (status == Z_MEM_ERROR)
                return fail ("out of memory while decompressing");
            else if (status == Z_BUF_ERROR && stream.avail_in > 0)
                return fail ("damaged compressed data (no progress)");

            if (produced > 0)
                return true;
            if (finished)
                return false;
        }
    }

    // Buffers reused from node to node: the names of one node's properties (and a sorted copy),
    // a node's type, a string value.
    std::vector<std::string> names;
    std::vector<std::string_view> sortedNames;
    std::string typeName, stringValue;

    juce::InputStream& source;
    const bool zlib;
    bool inflating = false;
    bool finished = false;
    z_stream stream{};
    juce::uint8 input[32768];
    size_t inputSize = 0;
    juce::uint8 output[65536];
    const juce::uint8* next = output;
    const juce::uint8* end = output;
};

CollectionFileReader::CollectionFileReader (juce::InputStream& source, bool compressed)
    : parser (std::make_unique<Parser> (source, compressed))
{
}

CollectionFileReader::~CollectionFileReader() = default;

bool CollectionFileReader::failed()
{
    if (problem.isEmpty())
        problem = "not a collection file: " + parser->error;
    return false;
}

bool CollectionFileReader::readHeader (bool requireCollection)
{
    auto& p = *parser;
    if (!p.start())
        return failed();
    if (!p.more())
    {
        if (p.error.isEmpty())
            p.error = "the data is empty";
        return failed();
    }

    p.limit = maxCollectionElementBytes;
    std::string type;
    if (!p.readName ("node type", type))
        return failed();
    if (requireCollection && type != collectionType)
    {
        p.fail ("the data holds a \"" + juce::String::fromUTF8 (type.data(), (int)type.size()) +
                "\" tree, not a \"" + collectionType + "\"");
        return failed();
    }

    root = juce::ValueTree (juce::Identifier (juce::String::fromUTF8 (type.data(), (int)type.size())));
    if (!p.checkProperties (1, &root) || !p.readCount (childCount, "child count"))
        return failed();
    p.limit = std::numeric_limits<size_t>::max();
    return true;
}

bool CollectionFileReader::nextPatch (std::vector<juce::uint8>* bytes, PatchSummary* summary)
{
    auto& p = *parser;
    if (problem.isNotEmpty())
        return false;
    if (childrenRead >= childCount)
    {
        p.fail ("every patch was read");
        return failed();
    }
    if (!p.more())
    {
        p.fail ("the data ends after " + juce::String (childrenRead) + " of the " +
                juce::String (childCount) + " patches it names");
        return failed();
    }

    p.capture = bytes;
    p.limit = p.pos + maxCollectionElementBytes;
    int nodesLeft = maxPatchNodes;
    const auto ok = p.checkNode (2, nodesLeft, summary);
    p.capture = nullptr;
    p.limit = std::numeric_limits<size_t>::max();
    if (!ok)
        return failed();
    ++childrenRead;
    return true;
}

bool CollectionFileReader::readPatch (juce::ValueTree& patch)
{
    std::vector<juce::uint8> bytes;
    if (!nextPatch (&bytes, nullptr))
        return false;
    juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
    patch = juce::ValueTree::readFromStream (in);
    return true;
}

bool CollectionFileReader::skimPatch (PatchSummary& summary)
{
    summary = {};
    return nextPatch (nullptr, &summary);
}

bool CollectionFileReader::finish()
{
    if (problem.isNotEmpty())
        return false;
    if (childrenRead < childCount)
    {
        parser->fail ("only " + juce::String (childrenRead) + " of the " + juce::String (childCount) +
                      " patches were read");
        return failed();
    }
    return parser->finishData() || failed();
}

namespace
{
/** The whole tree of `reader`, or the reader's failure. */
CollectionReadResult readWhole (juce::InputStream& in, bool compressed, bool requireCollection)
{
    CollectionReadResult result;
    CollectionFileReader reader (in, compressed);
    if (!reader.readHeader (requireCollection))
    {
        result.error = reader.error();
        return result;
    }
    auto tree = reader.header().createCopy();
    for (int i = 0; i < reader.numPatches(); ++i)
    {
        juce::ValueTree patch;
        if (!reader.readPatch (patch))
        {
            result.error = reader.error();
            return result;
        }
        tree.appendChild (patch, nullptr);
    }
    if (!reader.finish())
    {
        result.error = reader.error();
        return result;
    }
    result.success = true;
    result.tree = tree;
    return result;
}
} // namespace

juce::String checkValueTreeData (const void* data, size_t size)
{
    juce::MemoryInputStream in (data, size, false);
    const auto read = readWhole (in, false, false);
    return read.error.fromFirstOccurrenceOf ("not a collection file: ", false, false);
}

CollectionReadResult readCollectionData (const void* compressed, size_t size)
{
    juce::MemoryInputStream in (compressed, size, false);
    return readWhole (in, true, true);
}

std::unique_ptr<juce::FileInputStream> openCollectionFile (const juce::File& file, juce::String& error)
{
    if (!file.existsAsFile())
    {
        error = "no such file";
        return {};
    }
    auto in = std::make_unique<juce::FileInputStream> (file);
    if (!in->openedOk())
    {
        error = "cannot open it: " + in->getStatus().getErrorMessage();
        return {};
    }
    return in;
}

CollectionReadResult readCollectionFile (const juce::File& file)
{
    CollectionReadResult result;
    const auto in = openCollectionFile (file, result.error);
    return in == nullptr ? result : readWhole (*in, true, true);
}
