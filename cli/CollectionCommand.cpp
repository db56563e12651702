#include "Commands.h"
#include "Interrupts.h"
#include "OutputStreams.h"
#include "ProgressLine.h"

#include "../collection/CollectionWriter.h"
#include "../collection/PatchScanner.h"
#include "../dumps/PathNames.h"
#include "../dumps/ShownText.h"
#include "files/SystemPath.h"

#include <filesystem>
#include <iostream>

namespace
{
namespace fs = std::filesystem;

/** The most worker threads --jobs may ask for. */
constexpr int maxJobs = 256;

/** What the collection command was asked to do, beside its paths. */
struct CollectionArguments
{
    std::vector<std::string> operands;
    juce::String name;
    bool nameGiven = false;
    bool quiet = false;
    bool strict = false;
    int jobs = 0;
    bool recursive = false;
};

/** A --jobs value: digits only; -1 when it is anything else. A number too long for an int gives
    maxJobs + 1, which is refused as too many.
*/
int parseJobs (const juce::String& text)
{
    if (text.isEmpty() || !text.containsOnly ("0123456789"))
        return -1;
    const auto digits = text.trimCharactersAtStart ("0");
    return digits.length() > 9 ? maxJobs + 1 : digits.getIntValue();
}

/** What was wrong with the arguments; empty when nothing. */
juce::String parseCollectionArguments (const std::vector<std::string>& args, CollectionArguments& parsed)
{
    const auto split = parseArguments (
        args, {{"--name", true}, {"--jobs", true}, {"--quiet"}, {"--strict"}, recursiveOption});
    if (split.error.isNotEmpty())
        return split.error;

    parsed.operands = split.operands;
    parsed.nameGiven = split.has ("--name");
    parsed.name = split.valueOf ("--name");
    parsed.quiet = split.has ("--quiet");
    parsed.strict = split.has ("--strict");
    parsed.recursive = split.has (recursiveOption.name);
    if (split.has ("--jobs"))
    {
        parsed.jobs = parseJobs (split.valueOf ("--jobs"));
        if (parsed.jobs < 1)
            return "--jobs needs a whole number of at least 1";
        if (parsed.jobs > maxJobs)
            return "--jobs allows at most " + juce::String (maxJobs) + " threads";
    }

    if (parsed.operands.empty())
        return "OUT and PATH are needed";
    if (parsed.operands.size() < 2)
        return "no PATH given after OUT";
    // An empty OUT would name the working directory itself, and the collection would land beside it.
    if (parsed.operands[0].empty())
        return "OUT is empty";
    return {};
}

void printLine (const juce::String& line)
{
    std::cerr << line.toRawUTF8() << "\n";
}

/** True when `path` names a folder by its form: it ends in a separator ("/", and "\" on Windows),
    or in "." or "..".
*/
bool namesAFolder (const fs::path& path)
{
    const auto& native = path.native();
    if (native.empty() || native.back() == '/' || native.back() == fs::path::preferred_separator)
        return true;
    const auto name = path.filename();
    return name == "." || name == "..";
}

/** The start of every refusal of OUT, naming it as it was given. */
juce::String refusingToWrite (const juce::String& given)
{
    return "refusing to write the collection to " + shownText (given) + ": ";
}

/** Why OUT, given as `given` and found at `out`, is no file to write: it names a folder by its form,
    it names a stream of another file (Windows), or it is a folder. Empty when none of these.
*/
juce::String folderAsOutput (const juce::String& given, const fs::path& out)
{
    const auto refusal = refusingToWrite (given);
    if (namesAFolder (out))
        return refusal + "it ends like a folder's path; OUT is the collection file to write";
    if (namesAStream (out))
        return refusal + "a ':' after the drive names a stream inside another file on Windows, not a "
                         "file; OUT is the collection file to write";
    std::error_code error;
    if (fs::is_directory (fs::status (systemPath (out), error)))
        return refusal + "it is a folder; OUT is the collection file to write";
    return {};
}

/** Why `out` must not be written, naming it as it was given: it ends like a dump, or it is one of
    the dumps read (the same file, whatever name it was given by). Empty when it may be written.
*/
juce::String refusedOutput (const juce::String& given, const fs::path& out,
                            const std::vector<DumpSource>& files)
{
    const auto fileName = pathText (out.filename());
    if (isDumpFileName (fileName) || isArchiveFileName (fileName))
        return refusingToWrite (given) + "its name ends in " + shownText (extensionOf (fileName)) +
               " like a dump's; the collection file (OUT) comes first";

    const DumpSource target (collectionFileFor (out));
    for (const auto& file : files)
        if (DumpSource (file.file()) == target)
            return refusingToWrite (given) + "it is " +
                   (file.isArchiveMember() ? "the archive of a dump read" : "one of the dumps read");
    return {};
}

/** The writer's `message` with the collection file named as OUT was given (`shown`): the writer
    names the file it failed to write by its full path.
*/
juce::String withOutputAsGiven (const juce::String& message, const fs::path& outputFile,
                                const juce::String& shown)
{
    const auto full = failedToWrite (pathText (collectionFileFor (outputFile)), {});
    return message.startsWith (full) ? failedToWrite (shown, {}) + message.substring (full.length())
                                     : message;
}

/** "left out: NAME (FILE, program P): reason" for every entry that did not go in, then nothing
    else: the engine's warnings come before these.
*/
void printLeftOut (const CollectionResult& result, const juce::Array<PatchEntry>& entries)
{
    for (const auto& left : result.leftOut)
    {
        if (!juce::isPositiveAndBelow (left.entryIndex, entries.size()))
            continue;
        const auto& entry = entries.getReference (left.entryIndex);
        printLine ("left out: " + shownText (entry.name) + " (" + entry.sourceFile.givenName() +
                   ", program " + juce::String (entry.program) + "): " + left.reason);
    }
}
} // namespace

int runCollectionCommand (const std::vector<std::string>& args)
{
    CollectionArguments parsed;
    const auto wrong = parseCollectionArguments (args, parsed);
    if (wrong.isNotEmpty())
        return usageError ("collection", wrong);

    // OUT stays the bytes given, as every path does; the writer gets its full path, messages name
    // it as given.
    const auto givenOut = nameText (parsed.operands[0]);
    const auto givenPath = argumentPath (parsed.operands[0]);
    std::error_code error;
    auto outputFile = fs::absolute (givenPath, error).lexically_normal();
    if (error)
        outputFile = givenPath;
    const std::vector<std::string> paths (parsed.operands.begin() + 1, parsed.operands.end());

    // By its form and name first, before anything is read; by the files' identities once they are
    // known.
    if (const auto refusal = folderAsOutput (givenOut, givenPath); refusal.isNotEmpty())
    {
        printLine (refusal);
        return 2;
    }
    if (const auto refusal = refusedOutput (givenOut, outputFile, {}); refusal.isNotEmpty())
    {
        printLine (refusal);
        return 2;
    }

    FoundPatches found;
    if (!findPatches (paths, parsed.recursive, false, found))
        return 1;
    const auto& entries = found.entries;

    if (const auto refusal = refusedOutput (givenOut, outputFile, found.files); refusal.isNotEmpty())
    {
        printLine (refusal);
        return 2;
    }

    // The engine warns about each damaged message as it converts; --strict stops before that,
    // naming every file it refuses for (findPatches has named those not read in full).
    if (parsed.strict && (found.unread > 0 || found.damagedMessages > 0))
    {
        for (const auto& [source, count] : found.damagedFiles)
            printLine (source.givenName() + ": " + juce::String (count) +
                       " damaged patch message(s) skipped");
        juce::StringArray reasons;
        if (found.unread > 0)
            reasons.add (juce::String (found.unread) + " path(s) or dump(s) not read in full");
        if (found.damagedMessages > 0)
            reasons.add (juce::String (found.damagedMessages) + " damaged patch message(s) skipped");
        printLine (reasons.joinIntoString ("; ") + "; nothing written");
        return 1;
    }

    // Without --name the collection is named as the window names it on a first drop.
    const auto collectionName =
        parsed.nameGiven ? parsed.name.trim() : fileStem (found.files[0].ownFileName());

    ProgressLine progress (!parsed.quiet && ProgressLine::standardErrorIsTerminal());
    CollectionOptions options;
    options.jobs = parsed.jobs;
    options.refuseLeftOut = parsed.strict;
    options.progress = [&progress] (int done, int total) { progress.update (done, total); };

    // Ctrl-C or a kill from now on removes the collection's temporary file before the end.
    interrupts::install();
    progress.start();
    const auto result = buildCollection (entries, collectionName, outputFile, options);
    progress.finish();

    if (!parsed.quiet)
        for (const auto& warning : result.warnings)
            printLine ("warning: " + warning);
    // What --strict refused for is named even when quiet.
    if (!parsed.quiet || (parsed.strict && !result.success))
        printLeftOut (result, entries);

    // OUT ends in no separator (refused above): the collection's name is OUT, or OUT and ".qvelCol".
    const auto shownOut =
        shownText (collectionFileFor (outputFile) == outputFile ? givenOut : givenOut + ".qvelCol");
    const auto message = withOutputAsGiven (result.message, outputFile, shownOut);
    (result.success ? std::cout : std::cerr) << message.toRawUTF8() << "\n";
    // The collection stays written when its report cannot be; the message says so.
    return result.success ? outputstreams::finish (0, "the collection was written: " + message) : 1;
}
