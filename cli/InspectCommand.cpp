#include "Commands.h"

#include "../collection/CollectionReader.h"
#include "dumps/ShownText.h"

#include <iostream>
#include <new>

namespace
{
/** The name a listing shows for one patch of a collection. */
juce::String listedName (const PatchSummary& patch)
{
    if (patch.type != "patch")
        return "(not a patch: " + shownText (patch.type) + ")";
    if (!patch.hasName)
        return "(no name)";
    return shownText (patch.name);
}

/** Reads the collection in `file` patch by patch, holding one at a time, and with `print` lists
    it on standard output. Gives the reason when it cannot be read to its end.
*/
juce::String readPatchByPatch (const juce::File& file, bool print)
{
    juce::String error;
    const auto in = openCollectionFile (file, error);
    if (in == nullptr)
        return error;

    CollectionFileReader reader (*in);
    if (!reader.readHeader())
        return reader.error();
    if (print)
        std::cout
            << ("Collection: " + shownText (reader.header().getProperty ("name").toString())).toRawUTF8()
            << "\n"
            << ("Instrument: " + shownText (reader.header().getProperty ("instrument").toString()))
                   .toRawUTF8()
            << "\n"
            << "Patches: " << reader.numPatches() << "\n";

    for (int i = 0; i < reader.numPatches(); ++i)
    {
        PatchSummary patch;
        if (!reader.skimPatch (patch))
            return reader.error();
        if (print)
            std::cout << (juce::String (i + 1) + "\t" + listedName (patch)).toRawUTF8() << "\n";
    }
    return reader.finish() ? juce::String() : reader.error();
}
} // namespace

int runInspectCommand (const std::vector<std::string>& args)
{
    const auto parsed = parseArguments (args, {});
    if (parsed.error.isNotEmpty())
        return usageError ("inspect", parsed.error);
    if (parsed.operands.size() != 1)
        return usageError ("inspect", parsed.operands.empty() ? "no FILE given" : "one FILE only");

    const auto given = nameText (parsed.operands[0]);
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (given);

    // Checked whole before anything is listed, so a damaged file lists nothing; then read again
    // to list it, one patch at a time either way.
    juce::String error;
    try
    {
        error = readPatchByPatch (file, false);
        if (error.isEmpty())
            error = readPatchByPatch (file, true);
    }
    catch (const std::bad_alloc&)
    {
        // Every element is bounded; this is a machine with no memory to spare even for those.
        error = "out of memory while reading it";
    }
    if (error.isNotEmpty())
    {
        std::cout.flush();
        std::cerr << (shownText (given) + ": " + error).toRawUTF8() << "\n";
        return 1;
    }
    return 0;
}
