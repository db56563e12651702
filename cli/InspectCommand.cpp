/*
 * Checks and loads one collection file as a value tree, then prints its name, instrument and child
 * count, followed by one tab-separated line per child.
 */
#include "Commands.h"

#include "../collection/CollectionReader.h"

#include <iostream>

int runInspectCommand (const juce::StringArray& args)
{
    if (args.size() != 1)
        return printUsage ("inspect");

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    const auto read = readCollectionFile (file);
    if (!read.success)
    {
        std::cerr << (file.getFullPathName() + ": " + read.error).toRawUTF8() << "\n";
        return 1;
    }

    const auto& tree = read.tree;
    std::cout << ("Collection: " + tree.getProperty ("name").toString()).toRawUTF8() << "\n"
              << ("Instrument: " + tree.getProperty ("instrument").toString()).toRawUTF8() << "\n"
              << "Patches: " << tree.getNumChildren() << "\n";

    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        // Every child gets a line, even one that is not a patch, so the numbers run up to the
        // count printed above. A name property that exists but is empty prints as blank, not as
        // "(no name)".
        const auto patch = tree.getChild (i);
        const auto metadata = patch.getChildWithName ("metadata");
        juce::String name;
        if (!patch.hasType ("patch"))
            name = "(not a patch: " + patch.getType().toString() + ")";
        else if (!metadata.isValid() || !metadata.hasProperty ("name"))
            name = "(no name)";
        else
            name = metadata.getProperty ("name").toString();

        std::cout << (juce::String (i + 1) + "\t" + name).toRawUTF8() << "\n";
    }
    return 0;
}
