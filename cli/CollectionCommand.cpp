#include "Commands.h"
#include "Interrupts.h"
#include "ProgressLine.h"

#include "../collection/CollectionWriter.h"
#include "../collection/PatchScanner.h"

#include <iostream>

namespace
{
/** What the collection command was asked to do, beside its paths. */
struct CollectionArguments
{
    juce::StringArray positional;
    juce::String name;
    bool nameGiven = false;
    bool quiet = false;
    bool strict = false;
    int jobs = 0;
    bool recursive = false;
};

/** A --jobs value: a whole number of at least 1, digits only. 0 when it is anything else. */
int parseJobs (const juce::String& text)
{
    // Nine digits at most, so the number fits an int.
    if (text.isEmpty() || text.length() > 9 || !text.containsOnly ("0123456789"))
        return 0;
    return text.getIntValue();
}

/** False when the arguments are wrong (a flag without its value, a bad --jobs). */
bool parseArguments (const juce::StringArray& args, CollectionArguments& parsed)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        if (arg == "--name" || arg == "--jobs")
        {
            if (i + 1 >= args.size())
                return false;
            const auto& value = args[++i];
            if (arg == "--name")
            {
                parsed.name = value;
                parsed.nameGiven = true;
            }
            else if ((parsed.jobs = parseJobs (value)) < 1)
            {
                return false;
            }
        }
        else if (arg.startsWith ("--name="))
        {
            parsed.name = arg.fromFirstOccurrenceOf ("=", false, false);
            parsed.nameGiven = true;
        }
        else if (arg.startsWith ("--jobs="))
        {
            if ((parsed.jobs = parseJobs (arg.fromFirstOccurrenceOf ("=", false, false))) < 1)
                return false;
        }
        else if (arg == "--quiet")
        {
            parsed.quiet = true;
        }
        else if (arg == "--strict")
        {
            parsed.strict = true;
        }
        else if (isRecursiveFlag (arg))
        {
            parsed.recursive = true;
        }
        else
        {
            parsed.positional.add (arg);
        }
    }
    return true;
}

void printLine (const juce::String& line)
{
    std::cerr << line.toRawUTF8() << "\n";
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
        printLine ("left out: " + entry.name + " (" + entry.sourceFile.displayName() + ", program " +
                   juce::String (entry.program) + "): " + left.reason);
    }
}
} // namespace

int runCollectionCommand (const juce::StringArray& args)
{
    CollectionArguments parsed;
    if (!parseArguments (args, parsed))
        return printUsage ("collection");

    auto& positional = parsed.positional;
    // An empty OUT would name the working directory itself, and the collection would land beside it.
    if (positional.size() < 2 || positional[0].isEmpty())
        return printUsage ("collection");

    const auto outputFile = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    positional.remove (0);

    std::vector<DumpSource> files;
    juce::Array<PatchEntry> entries;
    int damagedMessages = 0;
    if (!findPatches (positional, files, entries, damagedMessages, false, parsed.recursive))
        return 1;

    // The engine warns about each damaged message as it converts; --strict stops before that.
    if (parsed.strict && damagedMessages > 0)
    {
        printLine (juce::String (damagedMessages) + " damaged patch message(s) skipped; nothing written");
        return 1;
    }

    // Without --name the collection is named as the window names it on a first drop.
    const auto collectionName = parsed.nameGiven ? parsed.name.trim() : fileStem (files[0].ownFileName());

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
    {
        for (const auto& warning : result.warnings)
            printLine ("warning: " + warning);
        printLeftOut (result, entries);
    }

    (result.success ? std::cout : std::cerr) << result.message.toRawUTF8() << "\n";
    return result.success ? 0 : 1;
}
