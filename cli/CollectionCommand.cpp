#include "Commands.h"

#include "../collection/CollectionWriter.h"

#include <iostream>

int runCollectionCommand (const juce::StringArray& args)
{
    juce::StringArray positional;
    juce::String name;
    bool nameGiven = false;
    bool recursive = false;

    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--name")
        {
            if (i + 1 >= args.size())
                return printUsage ("collection");
            name = args[++i];
            nameGiven = true;
        }
        else if (args[i].startsWith ("--name="))
        {
            name = args[i].fromFirstOccurrenceOf ("=", false, false);
            nameGiven = true;
        }
        else if (isRecursiveFlag (args[i]))
        {
            recursive = true;
        }
        else
        {
            positional.add (args[i]);
        }
    }

    // An empty OUT would name the working directory itself, and the collection would land beside it.
    if (positional.size() < 2 || positional[0].isEmpty())
        return printUsage ("collection");

    const auto outputFile = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    positional.remove (0);

    juce::StringArray files;
    juce::Array<PatchEntry> entries;
    if (!findPatches (positional, files, entries, recursive))
        return 1;

    // Without --name the collection is named as the window names it on a first drop.
    const auto collectionName = nameGiven ? name.trim() : fileStem (files[0]);
    const auto result = buildCollection (entries, collectionName, outputFile);

    (result.success ? std::cout : std::cerr) << result.message.toRawUTF8() << "\n";
    return result.success ? 0 : 1;
}
