#include "PatchScanner.h"

#include "dumps/PathNames.h"
#include "dumps/ShownText.h"
#include "dumps/ZipMembers.h"
#include "engine/PatchMessageRules.h"
#include "engine/SysexReader.h"
#include "files/FolderWalk.h"
#include "files/SystemPath.h"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace
{
constexpr int headerSize = static_cast<int> (sysex::payloadOffset);

constexpr int nameLength = 8;

/** The file a path names: an absolute path as it is, a relative one from the working directory. */
juce::File dumpFileFor (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path)
                                             : juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

/** What a path names, following symbolic links; never throws. Only to tell a folder from a file:
    a dump itself is opened first and checked afterwards (DumpReader).
*/
std::filesystem::file_status statusOf (const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::status (systemPath (path), error);
}

/** A Matrix-12 multi in the file makes its singles Matrix-12 singles. */
bool hasMatrixTwelveMulti (const juce::uint8* bytes, std::size_t size)
{
    bool found = false;
    patchrules::forEachSysexMessage (
        bytes, size,
        [&found] (const patchrules::FramedMessage& message)
        { found = found || patchrules::scannerSeesMatrixTwelve (message.bytes, message.size); });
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

juce::Array<PatchEntry> scanData (const DumpSource& source, const juce::MemoryBlock& data, int& damaged)
{
    using Kind = patchrules::ScannerListing::Kind;
    juce::Array<PatchEntry> entries;
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const auto size = data.getSize();
    const auto matrixTwelveFile = hasMatrixTwelveMulti (bytes, size);

    patchrules::forEachSysexMessage (
        bytes, size,
        [&] (const patchrules::FramedMessage& framed)
        {
            const auto* message = framed.bytes;
            const auto listing =
                patchrules::scannerListing (message, framed.size, matrixTwelveFile, framed.cut);
            if (listing.damaged)
                ++damaged;
            if (listing.kind == Kind::none)
                return;

            PatchEntry entry;
            entry.kind = listing.kind == Kind::multi ? PatchKind::multi : PatchKind::single;
            entry.model = listing.matrixTwelve ? SynthModel::matrixTwelve : SynthModel::xpander;
            entry.sourceFile = source;
            entry.sysex = juce::MemoryBlock (message, listing.keptSize);
            entry.program = message[sysex::programOffset];
            entry.name = decodeName (message, (int)listing.keptSize, listing.nameOffset);
            if (entry.name.isEmpty())
                entry.name = fallbackPatchName (entry);
            entries.add (entry);
        });

    return entries;
}

/** Scans one dump; `problem` gets why it could not be read, or read in full (nothing for an empty
    one).
*/
juce::Array<PatchEntry> scanOneFile (DumpReader& reader, const DumpSource& source, juce::String& problem,
                                     int& damaged)
{
    const auto dump = reader.read (source);
    if (!dump.ok())
    {
        if (!dump.empty)
            problem = dump.error;
        return {};
    }
    problem = dump.damage;
    return scanData (source, dump.bytes, damaged);
}

/** Adds the dumps of one folder entry, or of a path given, to `files`: a dump file as it is, a zip
    archive as its dump members (or as itself when it cannot be listed, so that reading it names the
    problem). FIFOs, sockets and devices with a dump's name are added too: reading refuses them
    without opening them, and says so.
*/
void addDumpOrArchive (DumpReader& reader, const DumpSource& source, std::vector<DumpSource>& files)
{
    const auto name = source.ownFileName();
    if (isDumpFileName (name))
    {
        files.push_back (source);
    }
    else if (isArchiveFileName (name))
    {
        auto& archive = reader.archive (source);
        if (archive.error().isNotEmpty())
            files.push_back (source);
        for (auto& member : archive.dumpMemberNames())
        {
            auto text = archive.memberText (member);
            files.push_back (DumpSource::archiveMember (source, std::move (member), std::move (text)));
        }
    }
}

/** "FOLDER: the folder could not be read: " and the system's reason, FOLDER as given and shown. */
juce::String folderRefusal (const std::filesystem::path& folder, const juce::String& reason)
{
    return shownText (pathText (folder)) + ": the folder could not be read: " + reason;
}

/** Adds the dumps inside `folder`; with `recursive`, those of its sub-folders at any depth as well,
    each real folder once (files::walkFolder). A folder that cannot be read is named in `problems`
    (when not null).
*/
void addFolder (DumpReader& reader, const std::filesystem::path& folder, bool recursive,
                std::vector<DumpSource>& files, juce::StringArray* problems)
{
    files::walkFolder (
        folder, recursive,
        [&] (const std::filesystem::path& path) { addDumpOrArchive (reader, DumpSource (path), files); },
        [problems] (const std::filesystem::path& refused, const juce::String& reason)
        {
            if (problems != nullptr)
                problems->add (folderRefusal (refused, reason));
        });
}
} // namespace

juce::String checkSyxFileSize (const juce::String& path)
{
    if (path.isEmpty())
        return {};
    const auto file = dumpFileFor (path);
    return file.existsAsFile() && file.getSize() > maxSyxFileBytes
               ? tooLargeDumpMessage (shownText (file.getFileName()))
               : juce::String();
}

bool isSyxFile (const juce::String& path)
{
    if (path.isEmpty())
        return false;
    const auto file = dumpFileFor (path);
    return file.existsAsFile() && isSyxFileName (path);
}

bool isDumpFile (const juce::String& path)
{
    if (path.isEmpty() || !(isDumpFileName (path) || isArchiveFileName (path)))
        return false;
    const auto status = statusOf (nativePathOf (dumpFileFor (path).getFullPathName()));
    return std::filesystem::exists (status) && !std::filesystem::is_directory (status);
}

std::vector<DumpSource> collectSyxFiles (const std::vector<std::filesystem::path>& paths, bool recursive,
                                         juce::StringArray* problems)
{
    DumpReader reader;
    std::vector<DumpSource> found;
    for (const auto& path : paths)
    {
        if (path.empty())
            continue;

        const auto status = statusOf (path);
        if (std::filesystem::is_directory (status))
            addFolder (reader, path, recursive, found, problems);
        else if (std::filesystem::exists (status))
            addDumpOrArchive (reader, DumpSource (path), found);
        else if (const auto member = givenSource (path); member.isArchiveMember())
            addDumpOrArchive (reader, member, found);
    }

    // Sources are de-duplicated by what they name (the same file reached by two paths counts once;
    // two files whose names differ only in letter case are two), and sorted by their paths ignoring
    // letter case. An archive may give thousands of members.
    std::vector<DumpSource> files;
    std::unordered_set<std::string> seen;
    for (auto& source : found)
        if (seen.insert (source.identity()).second)
            files.push_back (std::move (source));
    // On Windows "dumps/b.syx" as given sorts beside the folder's own "dumps\a.syx".
    const auto sortText = [] (const DumpSource& source)
    {
        const auto text = source.givenName();
        return juce::File::getSeparatorChar() == '/' ? text : text.replaceCharacter ('/', '\\');
    };
    std::stable_sort (files.begin(), files.end(), [&] (const DumpSource& a, const DumpSource& b)
                      { return sortText (a).compareIgnoreCase (sortText (b)) < 0; });
    return files;
}

int countSubfolders (const std::filesystem::path& folder)
{
    int count = 0;
    for (const auto& entry : files::listFolder (folder).entries)
        count += entry.isFolder ? 1 : 0;
    return count;
}

std::vector<DumpSource> collectSyxFiles (const juce::StringArray& paths, bool recursive,
                                         juce::StringArray* problems)
{
    return collectSyxFiles (nativePathsOf (paths), recursive, problems);
}

juce::Array<PatchEntry> scanSyxFile (const DumpSource& source)
{
    DumpReader reader;
    juce::String problem;
    int damaged = 0;
    return scanOneFile (reader, source, problem, damaged);
}

juce::Array<PatchEntry> scanSyxFiles (const std::vector<DumpSource>& files, juce::StringArray* problems,
                                      int* damagedMessages, std::vector<int>* damagedByFile)
{
    // One reader for the whole list: the members of an archive are read from one opening of it,
    // and count together towards its limits.
    DumpReader reader;
    int damaged = 0;
    juce::Array<PatchEntry> entries;
    if (damagedByFile != nullptr)
        damagedByFile->clear();
    for (const auto& source : files)
    {
        juce::String problem;
        const auto before = damaged;
        entries.addArray (scanOneFile (reader, source, problem, damaged));
        if (problems != nullptr && problem.isNotEmpty())
            problems->add (problem);
        if (damagedByFile != nullptr)
            damagedByFile->push_back (damaged - before);
    }
    if (damagedMessages != nullptr)
        *damagedMessages = damaged;
    return entries;
}

juce::String fallbackPatchName (const PatchEntry& entry)
{
    return fileStem (entry.sourceFile.ownFileName()) + (entry.kind == PatchKind::multi ? "_M" : "_") +
           juce::String (entry.program).paddedLeft ('0', 2);
}
