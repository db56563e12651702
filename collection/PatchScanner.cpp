#include "PatchScanner.h"

#include "../engine/NativeFile.h"
#include "../engine/SysexReader.h"
#include "../engine/ZipMembers.h"

#include <set>
#include <string>
#include <unordered_set>

namespace
{
constexpr int headerSize = static_cast<int> (sysex::payloadOffset);

/** How each kind of accepted message is kept and where its name lies in the decoded payload. */
struct MessageLayout
{
    int keptSize;   // bytes kept from F0 on
    int nameOffset; // first of the name bytes, as a payload value index
};

constexpr MessageLayout singleLayout{399, 188};
constexpr MessageLayout matrixTwelveMultiLayout{243, 110};
constexpr MessageLayout xpanderMultiLayout{123, 50};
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

/** Calls visit (start, size) for every message: from an F0 to the first F7 after it. An F0 without
    a later F7 ends the walk.
*/
template <typename Visitor> void forEachMessage (const juce::uint8* bytes, int size, Visitor&& visit)
{
    int pos = 0;
    while (pos < size)
    {
        int start = pos;
        while (start < size && bytes[start] != sysex::startByte)
            ++start;
        if (start >= size)
            return;

        int end = start + 1;
        while (end < size && bytes[end] != sysex::endByte)
            ++end;
        if (end >= size)
            return;

        visit (bytes + start, end - start + 1);
        pos = end + 1;
    }
}

bool isOberheimPatchHeader (const juce::uint8* message, int size)
{
    return size >= headerSize && message[1] == sysex::oberheimId && message[3] == sysex::dumpOpcode;
}

/** A Matrix-12 multi in the file makes its singles Matrix-12 singles; only bytes 1, 2 and 4 of a
    message are looked at.
*/
bool hasMatrixTwelveMulti (const juce::uint8* bytes, int size)
{
    bool found = false;
    forEachMessage (bytes, size,
                    [&found] (const juce::uint8* message, int messageSize)
                    {
                        if (messageSize >= headerSize && message[1] == sysex::oberheimId &&
                            message[2] == sysex::matrixTwelveDevice && message[4] == sysex::multiPatchType)
                            found = true;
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
    juce::Array<PatchEntry> entries;
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const auto size = (int)data.getSize();
    const auto matrixTwelveFile = hasMatrixTwelveMulti (bytes, size);

    forEachMessage (
        bytes, size,
        [&] (const juce::uint8* message, int messageSize)
        {
            if (!isOberheimPatchHeader (message, messageSize))
                return;

            PatchEntry entry;
            const MessageLayout* layout = nullptr;
            const auto device = message[2];
            const auto type = message[4];

            if (type == sysex::singlePatchType)
            {
                // Exactly 399 bytes: the message ends at its first F7, so an F7 at byte 398 is its end.
                if (messageSize < singleLayout.keptSize ||
                    message[singleLayout.keptSize - 1] != sysex::endByte)
                {
                    ++damaged;
                    return;
                }
                layout = &singleLayout;
                entry.kind = PatchKind::single;
                entry.model = matrixTwelveFile ? SynthModel::matrixTwelve : SynthModel::xpander;
            }
            else if (type == sysex::multiPatchType)
            {
                if (device == sysex::matrixTwelveDevice && messageSize >= matrixTwelveMultiLayout.keptSize)
                {
                    layout = &matrixTwelveMultiLayout;
                    entry.model = SynthModel::matrixTwelve;
                }
                else if (device == sysex::xpanderDevice && messageSize >= xpanderMultiLayout.keptSize)
                {
                    layout = &xpanderMultiLayout;
                    entry.model = SynthModel::xpander;
                }
                else
                {
                    // Too short for its device's layout; another device is no damage.
                    if (device == sysex::matrixTwelveDevice || device == sysex::xpanderDevice)
                        ++damaged;
                    return;
                }
                entry.kind = PatchKind::multi;
            }
            else
            {
                return;
            }

            entry.sourceFile = path;
            entry.sysex = juce::MemoryBlock (message, (size_t)layout->keptSize);
            entry.program = message[5];
            entry.name = decodeName (message, layout->keptSize, layout->nameOffset);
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
