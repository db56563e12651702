#include "PatchScanner.h"

#include "../engine/NativeFile.h"
#include "../engine/PatchMessageRules.h"
#include "../engine/SysexReader.h"
#include "../engine/ZipMembers.h"

#include <set>
#include <string>
#include <unordered_set>

namespace
{
constexpr int headerSize = static_cast<int> (sysex::payloadOffset);
constexpr int nameLength = 8;

int lastSeparatorIndex (const juce::String& path)
{
    return juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
}

/** The extension from the last "." on, when that "." lies in the last path component. */
juce::String extensionOf (const juce::String& path)
{
    const auto dot = path.lastIndexOfChar ('.');
    return dot > lastSeparatorIndex (path) ? path.substring (dot) : juce::String();
}

/** A Matrix-12 multi in the file makes its singles Matrix-12 singles. */
bool hasMatrixTwelveMulti (const juce::uint8* bytes, std::size_t size)
{
    bool found = false;
    patchrules::forEachSysexMessage (bytes, size,
                                     [&found] (const juce::uint8* message, std::size_t messageSize) {
                                         found = found ||
                                                 patchrules::scannerSeesMatrixTwelve (message, messageSize);
                                     });
    return found;
}

/** The name of a kept message. Payload value k is held in bytes 6 + 2k (low seven bits) and
    7 + 2k (bit 0 is bit 7 of the value); a pair is only decoded while its second byte lies before
    the message's last byte (the F7 of a complete message).
*/
juce::String decodeName (const juce::uint8* message, int size, int nameOffset)
{
    juce::String name;
    for (int i = 0; i < nameLength; ++i)
    {
        const auto k = nameOffset + i;
        const auto low = headerSize + 2 * k;
        const auto high = low + 1;
        if (high >= size - 1)
            break;

        const int value = message[low] | ((message[high] & 1) << 7);
        if (value == 0)
            break;
        if (value >= 0x20 && value <= 0x7e)
            name << juce::String::charToString ((juce::juce_wchar)value);
    }
    return name.trim().trimCharactersAtEnd ("_");
}

juce::Array<PatchEntry> scanData (const juce::String& path, const juce::MemoryBlock& data, int& damaged)
{
    using Kind = patchrules::ScannerListing::Kind;
    juce::Array<PatchEntry> entries;
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const auto size = data.getSize();
    const auto matrixTwelveFile = hasMatrixTwelveMulti (bytes, size);

    patchrules::forEachSysexMessage (
        bytes, size,
        [&] (const juce::uint8* message, std::size_t messageSize)
        {
            const auto listing = patchrules::scannerListing (message, messageSize, matrixTwelveFile);
            if (listing.damaged)
                ++damaged;
            if (listing.kind == Kind::none)
                return;

            PatchEntry entry;
            entry.kind = listing.kind == Kind::multi ? PatchKind::multi : PatchKind::single;
            entry.model = listing.matrixTwelve ? SynthModel::matrixTwelve : SynthModel::xpander;
            entry.sourceFile = path;
            entry.sysex = juce::MemoryBlock (message, listing.keptSize);
            entry.program = message[sysex::programOffset];
            entry.name = decodeName (message, (int)listing.keptSize, listing.nameOffset);
            if (entry.name.isEmpty())
                entry.name = fallbackPatchName (entry);
            entries.add (entry);
        });

    return entries;
}

/** Scans one dump; `problem` gets why it could not be read (nothing for an empty one). */
juce::Array<PatchEntry> scanOneFile (DumpReader& reader, const juce::String& path, juce::String& problem,
                                     int& damaged)
{
    const auto dump = reader.read (path);
    if (!dump.ok())
    {
        if (!dump.empty)
            problem = dump.error;
        return {};
    }
    return scanData (path, dump.bytes, damaged);
}

/** Adds the dumps of one folder entry, or of a path given, to `files`: a dump file as it is, a zip
    archive as its dump members (or as itself when it cannot be listed, so that reading it names the
    problem). FIFOs, sockets and devices with a dump's name are added too: reading refuses them
    without opening them, and says so.
*/
void addDumpOrArchive (DumpReader& reader, const juce::String& path, juce::StringArray& files)
{
    if (isDumpFileName (path))
    {
        files.add (path);
    }
    else if (isArchiveFileName (path))
    {
        auto& archive = reader.archive (path);
        if (archive.error().isNotEmpty())
            files.add (path);
        for (const auto& member : archive.dumpMemberPaths())
            files.add (archiveMemberPath (path, member));
    }
}

/** Adds the dumps inside `folder`; with `recursive`, those of its sub-folders at any depth as well,
    each real folder (symbolic links resolved) once, so that a link back to a parent ends.
*/
void addFolder (DumpReader& reader, const std::filesystem::path& folder, bool recursive,
                juce::StringArray& files)
{
    std::set<std::filesystem::path> visited;
    std::vector<std::filesystem::path> pending{folder};
    while (!pending.empty())
    {
        const auto current = pending.back();
        pending.pop_back();

        std::error_code error;
        const auto real = std::filesystem::canonical (current, error);
        if (error || !visited.insert (real).second)
            continue;

        for (std::filesystem::directory_iterator it (current, error), end; !error && it != end;
             it.increment (error))
        {
            const auto status = nativefile::statusOf (it->path());
            if (std::filesystem::is_directory (status))
            {
                if (recursive)
                    pending.push_back (it->path());
            }
            else
            {
                addDumpOrArchive (reader, nativefile::pathText (it->path()), files);
            }
        }
    }
}
} // namespace

juce::String checkSyxFileSize (const juce::String& path)
{
    if (path.isEmpty())
        return {};
    const auto file = dumpFileFor (path);
    return file.existsAsFile() && file.getSize() > maxSyxFileBytes ? tooLargeDumpMessage (file.getFileName())
                                                                   : juce::String();
}

bool isSyxFile (const juce::String& path)
{
    if (path.isEmpty())
        return false;
    const auto file = dumpFileFor (path);
    return file.existsAsFile() && extensionOf (path).equalsIgnoreCase (".syx");
}

bool isDumpFile (const juce::String& path)
{
    if (path.isEmpty() || !(isDumpFileName (path) || isArchiveFileName (path)))
        return false;
    const auto full = dumpFileFor (path).getFullPathName();
    const auto status = nativefile::statusOf (nativefile::nativePath (full));
    if (std::filesystem::exists (status))
        return !std::filesystem::is_directory (status);
    juce::String archive, member;
    return isDumpFileName (path) && splitArchiveMemberPath (full, archive, member);
}

juce::StringArray collectSyxFiles (const juce::StringArray& paths, bool recursive)
{
    DumpReader reader;
    juce::StringArray found;
    for (const auto& path : paths)
    {
        if (path.isEmpty())
            continue;

        const auto native = nativefile::nativePath (dumpFileFor (path).getFullPathName());
        if (std::filesystem::is_directory (nativefile::statusOf (native)))
            addFolder (reader, native, recursive, found);
        else if (isDumpFile (path))
            addDumpOrArchive (reader, path, found);
    }

    // Paths are de-duplicated ignoring letter case, as the collection writer compares them: two
    // paths are equal ignoring case exactly when their upper-case forms are equal, and an archive
    // may give thousands of members.
    juce::StringArray files;
    std::unordered_set<std::string> seen;
    for (const auto& path : found)
        if (seen.insert (path.toUpperCase().toStdString()).second)
            files.add (path);
    files.sort (true);
    return files;
}

juce::Array<PatchEntry> scanSyxFile (const juce::String& path)
{
    DumpReader reader;
    juce::String problem;
    int damaged = 0;
    return scanOneFile (reader, path, problem, damaged);
}

juce::Array<PatchEntry> scanSyxFiles (const juce::StringArray& files, juce::StringArray* problems,
                                      int* damagedMessages)
{
    // One reader for the whole list: the members of an archive are read from one opening of it,
    // and count together towards its limits.
    DumpReader reader;
    int damaged = 0;
    juce::Array<PatchEntry> entries;
    for (const auto& path : files)
    {
        juce::String problem;
        entries.addArray (scanOneFile (reader, path, problem, damaged));
        if (problems != nullptr && problem.isNotEmpty())
            problems->add (problem);
    }
    if (damagedMessages != nullptr)
        *damagedMessages = damaged;
    return entries;
}

juce::String fileStem (const juce::String& path)
{
    const auto separator = lastSeparatorIndex (path);
    const auto dot = path.lastIndexOfChar ('.');
    if (separator + 1 < dot)
        return path.substring (separator + 1, dot);
    if (separator >= 0)
        return path.substring (separator + 1);
    return path;
}

juce::String fallbackPatchName (const PatchEntry& entry)
{
    return fileStem (entry.sourceFile) + (entry.kind == PatchKind::multi ? "_M" : "_") +
           juce::String (entry.program).paddedLeft ('0', 2);
}
