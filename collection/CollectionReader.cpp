#include "CollectionReader.h"

#include <zlib.h>

#include <limits>
#include <set>
#include <string_view>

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

/** Walks JUCE's binary value-tree form without building anything, checking every count and length
    against the bytes that remain. The layout:

        node:      type name (UTF-8, 0 byte), property count (compressed int),
                   per property: name (UTF-8, 0 byte) and value, child count, children (nodes)
        value:     compressed int n (bytes that follow), then when n > 0 a type byte and n - 1
                   bytes: int 4, int64 and double 8, bools 0, string UTF-8 (with its 0 byte),
                   binary raw bytes, array a compressed count and that many values
        compressed int: count byte c (bits 0-6: number of magnitude bytes, at most 4; bit 7: negative),
                   then the magnitude, least significant byte first
*/
class TreeDataChecker
{
public:
    TreeDataChecker (const void* data, size_t size)
        : bytes (static_cast<const juce::uint8*> (data)), size (size)
    {
    }

    juce::String check()
    {
        if (size == 0)
            return "the data is empty";
        if (!checkNode (1))
            return error;
        if (pos != size)
            return juce::String ((juce::int64) (size - pos)) + " unexpected bytes after the tree";
        return {};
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

    // The smallest encodings: a property is a 1-character name, its 0 byte and an empty value
    // (one byte); a child node is a 1-character type, its 0 byte and two zero counts.
    static constexpr size_t minPropertyBytes = 3;
    static constexpr size_t minNodeBytes = 4;
    static constexpr size_t minValueBytes = 1;

    size_t remaining() const { return size - pos; }

    bool fail (const juce::String& reason)
    {
        error = reason + " (at byte " + juce::String ((juce::int64)pos) + ")";
        return false;
    }

    bool readCompressedInt (int& value, const char* what)
    {
        if (remaining() < 1)
            return fail (juce::String ("the data ends before the ") + what);

        const auto countByte = bytes[pos];
        const auto numBytes = (size_t)(countByte & 0x7f);
        if (numBytes > 4)
            return fail (juce::String ("bad number encoding for the ") + what);
        if (remaining() < 1 + numBytes)
            return fail (juce::String ("the data ends inside the ") + what);

        juce::uint32 magnitude = 0;
        for (size_t i = 0; i < numBytes; ++i)
            magnitude |= (juce::uint32)bytes[pos + 1 + i] << (8 * i);
        if (magnitude > (juce::uint32)std::numeric_limits<int>::max())
            return fail (juce::String ("out-of-range ") + what);

        pos += 1 + numBytes;
        value = (countByte & 0x80) != 0 ? -(int)magnitude : (int)magnitude;
        return true;
    }

    bool checkCount (int count, size_t minBytesEach, const char* what)
    {
        if (count < 0)
            return fail (juce::String ("negative ") + what);
        if ((size_t)count > remaining() / minBytesEach)
            return fail (juce::String (what) + " " + juce::String (count) + " exceeds the " +
                         juce::String ((juce::int64)remaining()) + " bytes that remain");
        return true;
    }

    bool isValidUtf8 (size_t start, size_t length) const
    {
        return juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (bytes + start),
                                                      (int)length);
    }

    /** A name: UTF-8 bytes ending in a 0 byte, at least one character long. */
    bool readName (const char* what, std::string_view* name = nullptr)
    {
        const auto start = pos;
        auto end = start;
        while (end < size && bytes[end] != 0)
            ++end;
        if (end >= size)
            return fail (juce::String ("the data ends inside a ") + what);
        if (end == start)
            return fail (juce::String ("empty ") + what);
        if (!isValidUtf8 (start, end - start))
            return fail (juce::String ("invalid UTF-8 in a ") + what);
        if (name != nullptr)
            *name = std::string_view (reinterpret_cast<const char*> (bytes + start), end - start);
        pos = end + 1;
        return true;
    }

    bool checkNode (int depth)
    {
        if (depth > maxCollectionTreeDepth)
            return fail ("the tree is nested more than " + juce::String (maxCollectionTreeDepth) +
                         " levels deep");

        if (!readName ("node type"))
            return false;

        int numProperties = 0;
        if (!readCompressedInt (numProperties, "property count") ||
            !checkCount (numProperties, minPropertyBytes, "property count"))
            return false;

        // A node's properties have distinct names in whatever JUCE writes; JUCE's reader would
        // compare the values of a repeated one, which is undefined for two empty binary values.
        std::set<std::string_view> names;
        for (int i = 0; i < numProperties; ++i)
        {
            std::string_view name;
            if (!readName ("property name", &name))
                return false;
            if (!names.insert (name).second)
                return fail ("repeated property name");
            if (!checkValue (depth))
                return false;
        }

        int numChildren = 0;
        if (!readCompressedInt (numChildren, "child count") ||
            !checkCount (numChildren, minNodeBytes, "child count"))
            return false;

        for (int i = 0; i < numChildren; ++i)
            if (!checkNode (depth + 1))
                return false;

        return true;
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

        if ((size_t)numBytes > remaining())
            return fail ("value length " + juce::String (numBytes) + " exceeds the " +
                         juce::String ((juce::int64)remaining()) + " bytes that remain");

        const auto marker = bytes[pos++];
        const auto payload = (size_t)numBytes - 1;

        // JUCE reads numbers and bools by their type, not by the stored length, so the two must agree.
        const auto expectSize = [this, payload] (size_t expected)
        { return payload == expected || fail ("bad value length for its type"); };

        switch (marker)
        {
        case intMarker:
            if (!expectSize (4))
                return false;
            break;
        case int64Marker:
        case doubleMarker:
            if (!expectSize (8))
                return false;
            break;
        case boolTrueMarker:
        case boolFalseMarker:
            if (!expectSize (0))
                return false;
            break;
        case stringMarker:
        {
            auto textLength = payload;
            if (textLength > 0 && bytes[pos + textLength - 1] == 0)
                --textLength;
            if (!isValidUtf8 (pos, textLength))
                return fail ("invalid UTF-8 in a string value");
            break;
        }
        case arrayMarker:
        {
            // The array's elements must fill exactly its stored length.
            const auto end = pos + payload;
            int numElements = 0;
            if (!readCompressedInt (numElements, "array size") ||
                !checkCount (numElements, minValueBytes, "array size"))
                return false;
            for (int i = 0; i < numElements; ++i)
                if (!checkValue (depth + 1))
                    return false;
            if (pos != end)
                return fail ("an array's elements do not fill its length");
            return true;
        }
        case binaryMarker:
        default:
            break; // raw bytes, or a type JUCE skips by its length
        }

        pos += payload;
        return true;
    }

    const juce::uint8* bytes;
    size_t size;
    size_t pos = 0;
    juce::String error;
};

CollectionReadResult readFromStream (juce::InputStream& source)
{
    CollectionReadResult result;
    juce::MemoryBlock data;

    auto problem = inflateZlibStream (source, data);
    if (problem.isEmpty())
        problem = checkValueTreeData (data.getData(), data.getSize());
    if (problem.isNotEmpty())
    {
        result.error = "not a collection file: " + problem;
        return result;
    }

    juce::MemoryInputStream in (data, false);
    auto tree = juce::ValueTree::readFromStream (in);
    if (!tree.hasType (collectionType))
    {
        result.error = "not a collection file: the data holds a \"" + tree.getType().toString() +
                       "\" tree, not a \"" + collectionType + "\"";
        return result;
    }

    result.success = true;
    result.tree = tree;
    return result;
}
} // namespace

juce::String inflateZlibStream (juce::InputStream& source, juce::MemoryBlock& result, size_t limit)
{
    constexpr int inputChunk = 32768;
    constexpr size_t firstOutputSize = 65536;

    juce::HeapBlock<juce::uint8> input (inputChunk);
    auto numRead = source.read (input, inputChunk);
    if (numRead <= 0)
        return "the file is empty";
    if (numRead < 2 || !isZlibHeader (input[0], input[1]))
        return "not zlib-compressed data";

    z_stream stream{};
    if (inflateInit (&stream) != Z_OK)
        return "the decompressor could not start";

    stream.next_in = input;
    stream.avail_in = (uInt)numRead;

    size_t produced = 0;
    result.setSize (juce::jmin (firstOutputSize, limit + 1), false);
    juce::String problem;

    for (;;)
    {
        if (stream.avail_in == 0)
        {
            numRead = source.read (input, inputChunk);
            if (numRead <= 0)
            {
                problem = "the compressed data ends early (truncated file)";
                break;
            }
            stream.next_in = input;
            stream.avail_in = (uInt)numRead;
        }

        // One byte of room beyond the limit tells a stream of exactly `limit` bytes from a longer one.
        if (produced == result.getSize())
        {
            if (produced > limit)
            {
                problem = "the data inflates to more than " +
                          juce::String ((juce::int64) (limit / (1024 * 1024))) + " MiB";
                break;
            }
            result.setSize (juce::jmin (produced * 2, limit + 1), false);
        }

        stream.next_out = static_cast<Bytef*> (result.getData()) + produced;
        stream.avail_out =
            (uInt)juce::jmin (result.getSize() - produced, (size_t)std::numeric_limits<uInt>::max());
        const auto before = stream.avail_out;
        const auto status = inflate (&stream, Z_NO_FLUSH);
        produced += before - stream.avail_out;

        if (status == Z_STREAM_END)
        {
            if (produced > limit)
                problem = "the data inflates to more than " +
                          juce::String ((juce::int64) (limit / (1024 * 1024))) + " MiB";
            else if (stream.avail_in > 0 || source.read (input, 1) > 0)
                problem = "bytes follow the end of the compressed data";
            break;
        }
        if (status == Z_NEED_DICT)
        {
            problem = "the compressed data needs a preset dictionary";
            break;
        }
        if (status == Z_DATA_ERROR)
        {
            problem = juce::String ("damaged compressed data (") +
                      (stream.msg != nullptr ? stream.msg : "bad data") + ")";
            break;
        }
        if (status == Z_MEM_ERROR)
        {
            problem = "out of memory while decompressing";
            break;
        }
        if (status == Z_BUF_ERROR && stream.avail_in > 0 && stream.avail_out > 0)
        {
            problem = "damaged compressed data (no progress)";
            break;
        }
        // Z_OK, or Z_BUF_ERROR when input or output ran out: both are refilled above.
    }

    inflateEnd (&stream);
    if (problem.isNotEmpty())
    {
        result.reset();
        return problem;
    }
    result.setSize (produced);
    return {};
}

juce::String checkValueTreeData (const void* data, size_t size)
{
    return TreeDataChecker (data, size).check();
}

CollectionReadResult readCollectionData (const void* compressed, size_t size)
{
    juce::MemoryInputStream in (compressed, size, false);
    return readFromStream (in);
}

CollectionReadResult readCollectionFile (const juce::File& file)
{
    CollectionReadResult result;
    if (!file.existsAsFile())
    {
        result.error = "no such file: " + file.getFullPathName();
        return result;
    }

    juce::FileInputStream in (file);
    if (!in.openedOk())
    {
        result.error = "cannot open " + file.getFullPathName() + ": " + in.getStatus().getErrorMessage();
        return result;
    }
    return readFromStream (in);
}
