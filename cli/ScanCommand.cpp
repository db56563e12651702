/*
 * Turns the paths on the command line into a list of the patches they hold, one tab-separated line
 * each on standard output, while every complaint goes to standard error so that the list can be
 * piped. The search checks the arguments, expands them into dumps, scans these group by group and
 * gathers entries, damage and unread counts in one FoundPatches. The command itself parses the
 * arguments, runs that search and prints what it gathered.
 */
#include "Commands.h"

#include "../collection/PatchScanner.h"
#include "dumps/ShownText.h"
#include "files/SystemPath.h"

#include <filesystem>
#include <iostream>
#include <set>

namespace
{
// Any model other than matrixTwelve reads as "Xpander".
juce::String modelName (SynthModel model)
{
    return model == SynthModel::matrixTwelve ? "Matrix-12" : "Xpander";
}

juce::String kindName (PatchKind kind)
{
    return kind == PatchKind::multi ? "Multi" : "Single";
}
} // namespace

// True means at least one patch was found, not that everything was read: two missing paths beside
// one good dump give true with `found.unread` at 2. On false the reason is already printed, and
// `found` may still hold files and damage counts.
bool findPatches (const std::vector<std::string>& paths, bool recursive, bool reportDamaged,
                  FoundPatches& found)
{
    found = {};
    // Only what could not be read goes through here, since each call also raises `found.unread`;
    // the other notes below write to std::cerr directly and leave that count alone.
    const auto tell = [&found] (const juce::String& line)
    {
        std::cerr << line.toRawUTF8() << "\n";
        ++found.unread;
    };

    // Paths stay as given, so that messages name them so; the scanner opens them from here.
    std::vector<std::filesystem::path> given;
    // Accepted arguments only, so a rejected one gets no second message later. The original bytes
    // travel along for naming the argument.
    std::vector<std::pair<std::string, DumpSource>> givenFiles;
    std::vector<std::pair<std::string, std::filesystem::path>> givenFolders;
    for (const auto& bytes : paths)
    {
        const auto path = argumentPath (bytes);
        const auto source = givenSource (path);
        std::error_code error;
        // For an archive member this looks at the archive on disk, not at the member.
        const auto status = std::filesystem::status (systemPath (source.file()), error);
        // Tested before existence, because a failed status also counts as not existing and would
        // give the wrong message.
        if (error == std::errc::filename_too_long)
            tell (shownArgument (bytes) + ": name too long");
        else if (!std::filesystem::exists (status))
            tell (shownArgument (bytes) + ": no such file or folder");
        else if (!std::filesystem::is_directory (status) && !source.isArchiveMember() &&
                 !isDumpFileName (nameText (bytes)) && !isArchiveFileName (nameText (bytes)))
            tell (shownArgument (bytes) + ": not a dump (.syx, .mid, .smf or .zip)");
        else
        {
            given.push_back (path);
            if (std::filesystem::is_directory (status))
                givenFolders.emplace_back (bytes, path);
            else
                givenFiles.emplace_back (bytes, source);
        }
    }

    juce::StringArray unreadFolders;
    found.files = collectSyxFiles (given, recursive, &unreadFolders);
    for (const auto& problem : unreadFolders)
        tell (problem);
    if (found.files.empty())
    {
        // Folders are read one level deep unless asked otherwise: say what was passed over.
        for (const auto& [bytes, folder] : givenFolders)
            if (const auto subfolders = recursive ? 0 : countSubfolders (folder); subfolders > 0)
                std::cerr << (shownArgument (bytes) + ": " + juce::String (subfolders) +
                              " subfolder(s) not read (use -r to read them)")
                                 .toRawUTF8()
                          << "\n";
        std::cerr << "No dump files found.\n";
        return false;
    }

    // One scan per dump, or per archive for its members (they count together towards its limits),
    // so that a dump the reader could not read is not named a second time for holding no patch.
    std::set<DumpSource> withPatches, told; // each source, and the file that holds it
    const auto mark = [] (std::set<DumpSource>& set, const DumpSource& source)
    {
        // Marking a member marks its archive too, so an archive given as a whole is found in the
        // set once one member is. The archive is added only when the member is new, not again for
        // each further patch.
        if (set.insert (source).second && source.isArchiveMember())
            set.insert (DumpSource (source.file()));
    };
    for (size_t first = 0, end = 0; first < found.files.size(); first = end)
    {
        // Only neighbours are joined: a.syx, two members of b.zip, then c.syx give the ranges 0-1,
        // 1-3 and 3-4, each end exclusive.
        end = first + 1;
        while (end < found.files.size() && found.files[first].isArchiveMember() &&
               found.files[end].isArchiveMember() && found.files[end].file() == found.files[first].file())
            ++end;
        const std::vector<DumpSource> group (found.files.begin() + (long)first,
                                             found.files.begin() + (long)end);

        // Fresh for each group, so that one group's problems never mark the sources of another as
        // told.
        juce::StringArray problems;
        int damaged = 0;
        std::vector<int> damagedByFile;
        const auto entries = scanSyxFiles (group, &problems, &damaged, &damagedByFile);
        found.damagedMessages += damaged;
        // `damagedByFile` runs parallel to `group`, one count per source at the same index.
        for (size_t i = 0; i < group.size(); ++i)
            if (damagedByFile[i] > 0)
                found.damagedFiles.emplace_back (group[i], damagedByFile[i]);
        found.entries.addArray (entries);
        for (const auto& problem : problems)
            tell (problem);
        // A problem is plain text that names no DumpSource here, so one problem marks the whole
        // group as told.
        for (const auto& source : group)
            if (!problems.isEmpty())
                mark (told, source);
        for (const auto& entry : entries)
            mark (withPatches, entry.sourceFile);
    }

    // A file given by name that held nothing to list (empty, text, no SysEx) is named too.
    for (const auto& [bytes, source] : givenFiles)
        if (withPatches.count (source) == 0 && told.count (source) == 0)
            std::cerr << (shownArgument (bytes) + ": no Xpander or Matrix-12 patch found").toRawUTF8()
                      << "\n";

    if (reportDamaged && found.damagedMessages > 0)
        std::cerr << found.damagedMessages << " damaged patch message(s) skipped\n";

    if (found.entries.isEmpty())
    {
        std::cerr << "No Matrix-12 / Xpander patches found in the files given.\n";
        return false;
    }
    return true;
}

// Exit code 0 once any patch is listed, even if some paths were unread; 1 when the search found
// none.
int runScanCommand (const std::vector<std::string>& args)
{
    const auto parsed = parseArguments (args, {recursiveOption});
    if (parsed.error.isNotEmpty())
        return usageError ("scan", parsed.error);
    if (parsed.operands.empty())
        return usageError ("scan", "no PATH given");
    const auto recursive = parsed.has (recursiveOption.name);

    FoundPatches found;
    if (!findPatches (parsed.operands, recursive, true, found))
        return 1;

    // Names are shown escaped, so that none can add a column or a line.
    for (const auto& entry : found.entries)
        std::cout << (shownText (entry.name) + "\t" + modelName (entry.model) + "\t" + kindName (entry.kind) +
                      "\t" + juce::String (entry.program) + "\t" + entry.sourceFile.givenName())
                         .toRawUTF8()
                  << "\n";
    return 0;
}
