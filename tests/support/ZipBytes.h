#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport
{
/** A zip archive written byte by byte for the tests, so that a test can give a member any raw
    name and then edit any record: each member's local header and central directory entry, and
    the end record, are found at the offsets kept in ZipImage.
*/
struct ZipImage
{
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> local;   ///< offset of each member's local header
    std::vector<std::size_t> central; ///< offset of each member's directory entry
    std::size_t end = 0;              ///< offset of the end record

    void put16 (std::size_t at, std::uint16_t value)
    {
        bytes[at] = (std::uint8_t) (value & 0xff);
        bytes[at + 1] = (std::uint8_t) (value >> 8);
    }

    void put32 (std::size_t at, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + (std::size_t)i] = (std::uint8_t) ((value >> (8 * i)) & 0xff);
    }

    std::uint32_t get32 (std::size_t at) const
    {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | bytes[at + (std::size_t)i];
        return value;
    }
};

/** One member to write: its raw name, its bytes, deflated or stored, and its general-purpose
    flags in both records (0x0800: the name is UTF-8).
*/
struct ZipEntry
{
    std::string name;
    std::vector<std::uint8_t> data;
    bool deflated = true;
    std::uint16_t flags = 0;
};

/** The raw deflate stream of `data`, as a zip archive holds a deflated member. */
inline std::vector<std::uint8_t> rawDeflate (const std::vector<std::uint8_t>& data)
{
    z_stream stream{};
    deflateInit2 (&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<std::uint8_t> out (deflateBound (&stream, (uLong)data.size()) + 16);
    stream.next_in = const_cast<Bytef*> (data.data());
    stream.avail_in = (uInt)data.size();
    stream.next_out = out.data();
    stream.avail_out = (uInt)out.size();
    deflate (&stream, Z_FINISH);
    out.resize (stream.total_out);
    deflateEnd (&stream);
    return out;
}

/** Writes `entries` as a zip archive: local headers and data in order, then the directory and the
    end record with `comment`.
*/
inline ZipImage makeZip (const std::vector<ZipEntry>& entries, const std::string& comment = {})
{
    ZipImage zip;
    auto& out = zip.bytes;
    const auto add16 = [&out] (std::uint32_t v)
    {
        out.push_back ((std::uint8_t) (v & 0xff));
        out.push_back ((std::uint8_t) ((v >> 8) & 0xff));
    };
    const auto add32 = [&] (std::uint32_t v)
    {
        add16 (v & 0xffff);
        add16 (v >> 16);
    };
    const auto addBytes = [&out] (const void* data, std::size_t size)
    {
        const auto* p = static_cast<const std::uint8_t*> (data);
        out.insert (out.end(), p, p + size);
    };

    struct Written
    {
        std::uint32_t crc, compressed, size;
    };
    std::vector<Written> written;
    for (const auto& entry : entries)
    {
        const auto stored = entry.deflated ? rawDeflate (entry.data) : entry.data;
        const auto crc = (std::uint32_t)crc32 (0, entry.data.data(), (uInt)entry.data.size());
        written.push_back ({crc, (std::uint32_t)stored.size(), (std::uint32_t)entry.data.size()});
        zip.local.push_back (out.size());
        add32 (0x04034b50);
        add16 (20);
        add16 (entry.flags);
        add16 (entry.deflated ? 8 : 0);
        add32 (0);
        add32 (crc);
        add32 ((std::uint32_t)stored.size());
        add32 ((std::uint32_t)entry.data.size());
        add16 ((std::uint32_t)entry.name.size());
        add16 (0);
        addBytes (entry.name.data(), entry.name.size());
        addBytes (stored.data(), stored.size());
    }

    const auto directoryStart = out.size();
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        zip.central.push_back (out.size());
        add32 (0x02014b50);
        add16 (20);
        add16 (20);
        add16 (entries[i].flags);
        add16 (entries[i].deflated ? 8 : 0);
        add32 (0);
        add32 (written[i].crc);
        add32 (written[i].compressed);
        add32 (written[i].size);
        add16 ((std::uint32_t)entries[i].name.size());
        add16 (0);
        add16 (0);
        add16 (0);
        add16 (0);
        add32 (0);
        add32 ((std::uint32_t)zip.local[i]);
        addBytes (entries[i].name.data(), entries[i].name.size());
    }

    zip.end = out.size();
    add32 (0x06054b50);
    add16 (0);
    add16 (0);
    add16 ((std::uint32_t)entries.size());
    add16 ((std::uint32_t)entries.size());
    add32 ((std::uint32_t) (zip.end - directoryStart));
    add32 ((std::uint32_t)directoryStart);
    add16 ((std::uint32_t)comment.size());
    addBytes (comment.data(), comment.size());
    return zip;
}

/** `size` bytes that differ from member to member (`seed`), as a dump's bytes would. */
inline std::vector<std::uint8_t> memberBytes (int seed, std::size_t size)
{
    std::vector<std::uint8_t> bytes (size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = (std::uint8_t) ((i * 31 + (std::size_t)seed * 7 + i / 5) & 0xff);
    return bytes;
}
} // namespace testsupport
