#include "FileEntriesWriter.h"

#include <zlib.h>

namespace
{
/** The part of a prepared patch that is packed: its bytes, or the text of a parsed one. */
std::string& bulkOf (PreparedPatch& patch)
{
    return patch.form == PreparedPatch::Form::parsed ? patch.xml : patch.bytes;
}
} // namespace

PackedPatch packPatch (PreparedPatch patch)
{
    PackedPatch packed;
    auto& bulk = bulkOf (patch);
    packed.size = bulk.size();
    auto length = compressBound (static_cast<uLong> (bulk.size()));
    packed.packed.resize (length);
    if (compress2 (reinterpret_cast<Bytef*> (packed.packed.data()), &length,
                   reinterpret_cast<const Bytef*> (bulk.data()), static_cast<uLong> (bulk.size()), 1) == Z_OK)
    {
        packed.packed.resize (length);
        packed.packed.shrink_to_fit(); // the bound was reserved and filled; keep only what is used
        std::string().swap (bulk);
    }
    else
    {
        packed.packed.clear(); // kept as it is
    }
    packed.patch = std::move (patch);
    return packed;
}

PreparedPatch unpackPatch (const PackedPatch& packed)
{
    auto patch = packed.patch;
    if (packed.packed.empty())
        return patch;
    auto& bulk = bulkOf (patch);
    bulk.resize (packed.size);
    auto length = static_cast<uLongf> (packed.size);
    if (uncompress (reinterpret_cast<Bytef*> (bulk.data()), &length,
                    reinterpret_cast<const Bytef*> (packed.packed.data()),
                    static_cast<uLong> (packed.packed.size())) != Z_OK ||
        length != packed.size)
        return PreparedPatch{}; // cannot happen for data packed here; the entry is left out then
    return patch;
}

std::string matchKey (bool isMulti, const juce::MemoryBlock& sysex)
{
    std::string key (1, isMulti ? 'm' : 's');
    key.append (static_cast<const char*> (sysex.getData()), sysex.getSize());
    return key;
}
