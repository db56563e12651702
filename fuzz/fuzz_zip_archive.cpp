// Fuzzes the zip archive reader and the dump members above it. The first byte picks a form of
// input:
//
//   even: the input is an archive's bytes, read as they are (its last byte picks the limits);
//   odd:  the rest is a byte picking the limits and a recipe: members (a name from a list of
//         awkward ones, folders among them, or raw bytes, a content, stored or deflated) written
//         by the harness's own zip writer, then edits of single records, some of which make a
//         directory entry disagree with its local header.
//
// Whatever the archive, every member the reader gives has exactly the bytes an independent
// reading of the same file (a small reference reader below, with zlib's inflate) finds for that
// member's raw name; no member gives more than the member limit, all together no more than the
// archive limit. The dump members (ZipMembers) are every member with a dump's name, at any depth,
// each with the reference's bytes. From a recipe the truth is known too: an unedited archive
// gives every member's own content (or refuses it for a limit it breaks), and a disagreeing edit
// makes it damaged. Small limits are passed in, so inputs of a few KiB reach them.
#include "FuzzCheck.h"
#include "FuzzInput.h"

#include "dumps/ShownText.h"
#include "dumps/ZipArchive.h"
#include "dumps/ZipMembers.h"
#include "dumps/ZipNameText.h"
#include "tests/support/ZipBytes.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using fuzzinput::Bytes;

using fuzzinput::Input;

std::uint32_t le (const Bytes& b, std::size_t at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | b[at + (std::size_t)i];
    return value;
}

/** The reference reading: the last end-record signature in the tail, the directory it names,
    and for one raw name the bytes of the first entry with that name, inflated straight from its
    local header with zlib's inflate. Offsets are taken as a self-extractor's: shifted by the bytes
    between where the directory ends and the end record's own place. Nothing of the reader under
    test is used.
*/
std::optional<Bytes> referenceMember (const Bytes& file, const std::string& name, std::size_t limit)
{
    if (file.size() < 22)
        return std::nullopt;
    // The last signature whose comment runs to the end of the file.
    std::size_t end = file.size() - 22;
    for (;; --end)
    {
        if (le (file, end, 4) == 0x06054b50 && end + 22 + le (file, end + 20, 2) == file.size())
            break;
        if (end == 0 || file.size() - end > 22 + 65535)
            return std::nullopt;
    }
    const auto entries = le (file, end + 10, 2);
    const std::size_t directorySize = le (file, end + 12, 4);
    const std::size_t directoryOffset = le (file, end + 16, 4);
    if (directorySize + directoryOffset > end)
        return std::nullopt;
    const auto shift = end - directorySize - directoryOffset;
    std::size_t pos = directoryOffset + shift;
    for (std::uint32_t i = 0; i < entries; ++i)
    {
        if (pos + 46 > file.size() || le (file, pos, 4) != 0x02014b50)
            return std::nullopt;
        const auto nameLength = le (file, pos + 28, 2);
        const auto next = pos + 46 + nameLength + le (file, pos + 30, 2) + le (file, pos + 32, 2);
        if (pos + 46 + nameLength > file.size())
            return std::nullopt;
        if (std::string (file.begin() + (long)pos + 46, file.begin() + (long)(pos + 46 + nameLength)) != name)
        {
            pos = next;
            continue;
        }
        const auto method = le (file, pos + 10, 2);
        const std::size_t compressed = le (file, pos + 20, 4);
        const std::size_t local = le (file, pos + 42, 4) + shift;
        if (local + 30 > file.size())
            return std::nullopt;
        const auto data = local + 30 + le (file, local + 26, 2) + le (file, local + 28, 2);
        if (data + compressed > file.size())
            return std::nullopt;
        if (method == 0)
            return Bytes (file.begin() + (long)data, file.begin() + (long)(data + compressed));

        Bytes out (limit + 1);
        z_stream stream{};
        inflateInit2 (&stream, -MAX_WBITS);
        stream.next_in = const_cast<Bytef*> (file.data() + data);
        stream.avail_in = (uInt)compressed;
        stream.next_out = out.data();
        stream.avail_out = (uInt)out.size();
        const auto status = inflate (&stream, Z_FINISH);
        out.resize (stream.total_out);
        inflateEnd (&stream);
        if (status != Z_STREAM_END)
            return std::nullopt;
        return out;
    }
    return std::nullopt;
}

/** Names that have tripped readers: not UTF-8, overlong forms, dots, separators, case twins,
    control characters, code page 437 letters, NUL bytes (a reader that stops at them sees another
    name).
*/
const std::string awkwardNames[] = {
    "Patches/Voil\xe0 - my favourite string pads and brass.syx",
    "decoy\xc0\xaf.syx",
    "../../outside/secret.syx",
    "./dot.syx",
    "sub/../plain.syx",
    "/absolute.syx",
    "C:\\drive.syx",
    "dir/bank.syx",
    "dir\\bank.syx",
    "Bank.syx",
    "BANK.syx",
    "Dir/",
    "x.mid",
    "\xed\xa0\x80surrogate.syx",
    "",
    "M\x81ller \x9b[2J.syx",
    "\x1b]0;title\a\tcolumn\nline.syx",
    std::string ("ev\0il.syx", 9),
    std::string ("x.syx\0.txt", 10),
};

struct Recipe
{
    std::vector<testsupport::ZipEntry> entries;
    bool disagrees = false;     // an edit made a directory entry differ from its local header
    std::set<std::size_t> lied; // members whose records both lie about their bytes
};

/** The bytes with every "P" made a "Q": a name or stored content then holds no record signature
    that would make the written archive ambiguous on its own.
*/
Bytes withoutSignatures (Bytes bytes)
{
    for (auto& b : bytes)
        if (b == 'P')
            b = 'Q';
    return bytes;
}

Recipe makeRecipe (Input& in)
{
    Recipe recipe;
    const auto count = (std::size_t) (in.byte() % 12);
    for (std::size_t i = 0; i < count && !in.empty(); ++i)
    {
        testsupport::ZipEntry entry;
        const auto kind = in.byte();
        if (kind < 200)
            entry.name = awkwardNames[kind % std::size (awkwardNames)];
        else
        {
            const auto raw = withoutSignatures (in.take (in.byte() % 24));
            entry.name.assign (raw.begin(), raw.end());
        }
        const auto sizeCode = in.byte();
        if (sizeCode >= 250)
            entry.data = Bytes ((std::size_t) (sizeCode - 249) * 1500, (std::uint8_t)i); // near the limits
        else
            entry.data = withoutSignatures (in.take (sizeCode));
        entry.deflated = (kind & 1) == 0;
        entry.flags = (kind & 2) != 0 ? zipUtf8NameFlag : 0;
        recipe.entries.push_back (std::move (entry));
    }
    return recipe;
}

/** Applies the recipe's edits: a field of one member's local header, directory entry or both. */
void edit (Input& in, Recipe& recipe, testsupport::ZipImage& zip)
{
    const auto edits = recipe.entries.empty() ? 0 : in.byte() % 3;
    std::set<std::size_t> edited;
    for (int e = 0; e < edits && !in.empty(); ++e)
    {
        // One edit per member, so that no second edit undoes the first.
        const auto member = in.byte() % recipe.entries.size();
        if (!edited.insert (member).second)
            continue;
        const auto what = in.byte() % 5;
        const auto where = in.byte() % 3; // 0 directory only, 1 local only, 2 both
        const auto flip = (std::uint32_t) (in.byte() | 1);
        // Offsets of flags, method, CRC-32, compressed size, size in a directory entry / local header.
        const std::size_t centralAt[] = {8, 10, 16, 20, 24};
        const std::size_t localAt[] = {6, 8, 14, 18, 22};
        const int width = what < 2 ? 2 : 4;
        for (int side = 0; side < 2; ++side)
        {
            if ((where == 0 && side == 1) || (where == 1 && side == 0))
                continue;
            const auto at =
                side == 0 ? zip.central[member] + centralAt[what] : zip.local[member] + localAt[what];
            if (width == 2)
                zip.put16 (at,
                           (std::uint16_t) ((zip.bytes[at] | (zip.bytes[at + 1] << 8)) ^ (flip & 0xffff)));
            else
                zip.put32 (at, zip.get32 (at) ^ flip);
        }
        if (where != 2)
            recipe.disagrees = true;
        else
            recipe.lied.insert (member);
    }
}

std::filesystem::path scratchFile()
{
    static const auto folder = []
    {
        auto path =
            std::filesystem::temp_directory_path() / ("fuzz_zip_archive_" + std::to_string (getpid()));
        std::filesystem::create_directories (path);
        return path;
    }();
    return folder / "input.zip";
}

/** The members read as dumps, as the scanner and the engine take them: a name with a NUL byte
    is refused.
*/
bool isRead (const std::string& name, std::uint16_t flags)
{
    return name.find ('\0') == std::string::npos && isDumpFileName (zipMemberText (name, flags));
}

/** Listed among the dumps: read, or refused by name when read (a NUL byte in it). */
bool isListed (const std::string& name, std::uint16_t flags)
{
    return name.find ('\0') != std::string::npos || isRead (name, flags);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // Zip archives begin with "P" (even): the fuzz findings and real archives are seeds as they are.
    Input in{data, size};
    const bool fromRecipe = (data[0] & 1) != 0;
    if (fromRecipe)
        in.byte(); // the form
    const auto limitBits = fromRecipe ? in.byte() : data[size - 1];

    ZipLimits limits;
    limits.memberBytes = 1000 + (limitBits & 7) * 500;
    limits.archiveBytes = limits.memberBytes * (1 + ((limitBits >> 3) & 3));
    limits.members = 1 + (limitBits >> 5) * 2;
    limits.directoryBytes = 1 << 20;

    Bytes file;
    std::optional<Recipe> recipe;
    if (!fromRecipe)
        file.assign (data, data + size);
    else
    {
        recipe = makeRecipe (in);
        auto zip = testsupport::makeZip (recipe->entries);
        edit (in, *recipe, zip);
        file = std::move (zip.bytes);
    }

    const auto path = scratchFile();
    std::ofstream (path, std::ios::binary | std::ios::trunc)
        .write (reinterpret_cast<const char*> (file.data()), (std::streamsize)file.size());
    RegularFile opened (path);
    FUZZ_CHECK (opened.isOpen());
    FUZZ_CHECK (opened.size() == (std::int64_t)file.size());
    auto directory = ZipDirectory::read (opened, limits);
    const ZipArchive archive (std::move (opened), std::move (directory), limits,
                              [] (const ZipMember& member) { return isRead (member.name, member.flags); });

    if (archive.status() != ZipArchive::Status::ok)
    {
        FUZZ_CHECK (archive.members().empty());
        if (archive.status() == ZipArchive::Status::duplicateName)
            FUZZ_CHECK (archive.find (archive.duplicateName()) == nullptr);
    }

    // Every member that is given is the reference's member of that raw name.
    FUZZ_CHECK ((int)archive.members().size() <= limits.members);
    std::set<std::string> names;
    std::int64_t total = 0;
    std::map<std::string, ZipArchive::Read> outcome;
    for (const auto& member : archive.members())
    {
        FUZZ_CHECK (names.insert (member.name).second);
        FUZZ_CHECK (archive.find (member.name) == &member);
        Bytes bytes;
        const auto read = archive.read (member, bytes);
        outcome[member.name] = read;
        if (read != ZipArchive::Read::ok)
        {
            FUZZ_CHECK (bytes.empty());
            continue;
        }
        FUZZ_CHECK (bytes.size() == member.size);
        FUZZ_CHECK ((std::int64_t)bytes.size() <= limits.memberBytes);
        FUZZ_CHECK ((std::uint32_t)crc32 (0, bytes.data(), (uInt)bytes.size()) == member.crc);
        const auto reference = referenceMember (file, member.name, (std::size_t)limits.memberBytes);
        FUZZ_CHECK (reference.has_value());
        FUZZ_CHECK (*reference == bytes);
        if (isRead (member.name, member.flags))
            total += (std::int64_t)bytes.size();
    }
    FUZZ_CHECK (total <= limits.archiveBytes);

    // The same archive as the scanner and the engine read it: every refusal names the archive,
    // and a member's message names it by archive and member.
    RegularFile again (path);
    auto directoryAgain = ZipDirectory::read (again, limits);
    const ZipMembers members (std::move (again), std::move (directoryAgain), "Fuzz.zip", limits);
    FUZZ_CHECK ((members.error().isEmpty()) == (archive.status() == ZipArchive::Status::ok));
    if (members.error().isNotEmpty())
        FUZZ_CHECK (members.error().startsWith ("Fuzz.zip "));
    // Its dump members are all the archive's members with a dump's name, in folders or not, sorted
    // by their texts ignoring letter case; each gives the reference's bytes for its own name.
    std::vector<std::string> dumpNames;
    for (const auto& member : archive.members())
        if (isListed (member.name, member.flags))
            dumpNames.push_back (member.name);
    const auto listed = members.dumpMemberNames();
    FUZZ_CHECK (listed.size() == dumpNames.size());
    FUZZ_CHECK (std::is_permutation (listed.begin(), listed.end(), dumpNames.begin(), dumpNames.end()));
    for (std::size_t i = 1; i < listed.size(); ++i)
        FUZZ_CHECK (zipMemberText (listed[i - 1], archive.find (listed[i - 1])->flags)
                        .compareIgnoreCase (zipMemberText (listed[i], archive.find (listed[i])->flags)) <= 0);
    for (const auto& name : listed)
    {
        FUZZ_CHECK (archive.find (name) != nullptr);
        const auto dump = members.read (name);
        const auto* member = archive.find (name);
        FUZZ_CHECK (dump.ok() == (outcome.at (name) == ZipArchive::Read::ok && member->size > 0 &&
                                  isRead (name, member->flags)));
        if (!dump.ok())
        {
            FUZZ_CHECK (dump.error.contains ("Fuzz.zip/" + shownText (members.memberText (name))));
            continue;
        }
        const auto reference = referenceMember (file, name, (std::size_t)limits.memberBytes);
        FUZZ_CHECK (reference.has_value());
        FUZZ_CHECK (dump.bytes.getSize() == reference->size());
        FUZZ_CHECK (std::memcmp (dump.bytes.getData(), reference->data(), reference->size()) == 0);
    }

    if (!recipe)
        return 0;

    // From a recipe: the truth is known.
    std::map<std::string, int> copies;
    for (const auto& entry : recipe->entries)
        ++copies[entry.name];
    const bool duplicates =
        std::any_of (copies.begin(), copies.end(), [] (const auto& name) { return name.second > 1; });
    if ((int)recipe->entries.size() > limits.members)
        FUZZ_CHECK (archive.status() == ZipArchive::Status::tooManyMembers);
    else if (recipe->disagrees)
        FUZZ_CHECK (archive.status() == ZipArchive::Status::damaged ||
                    archive.status() == ZipArchive::Status::unsupported);
    else if (duplicates)
        FUZZ_CHECK (archive.status() == ZipArchive::Status::duplicateName ||
                    archive.status() == ZipArchive::Status::damaged ||
                    archive.status() == ZipArchive::Status::unsupported);
    else if (recipe->lied.empty())
    {
        FUZZ_CHECK (archive.status() == ZipArchive::Status::ok);
        std::int64_t sum = 0;
        for (const auto& entry : recipe->entries)
        {
            const auto read = outcome.at (entry.name);
            const auto recorded = (std::int64_t)entry.data.size();
            if (recorded > limits.memberBytes)
                FUZZ_CHECK (read == ZipArchive::Read::tooLarge);
            else if (isRead (entry.name, entry.flags) && (sum += recorded) > limits.archiveBytes)
                FUZZ_CHECK (read == ZipArchive::Read::beyondTotal);
            else
                FUZZ_CHECK (read == ZipArchive::Read::ok);
        }
    }
    else if (archive.status() == ZipArchive::Status::ok)
        for (const auto member : recipe->lied)
        {
            // Both records lie alike: the archive may hold together, but the member's bytes are
            // not what it claims (or it is refused for its flags or method).
            const auto read = outcome.at (recipe->entries[member].name);
            FUZZ_CHECK (read != ZipArchive::Read::ok);
        }
    return 0;
}
