#include "Commands.h"

#include "../collection/PatchScanner.h"

#include <iostream>

namespace
{
juce::String modelName (SynthModel model)
{
    return model == SynthModel::matrixTwelve ? "Matrix-12" : "Xpander";
}

juce::String kindName (PatchKind kind)
{
    return kind == PatchKind::multi ? "Multi" : "Single";
}
} // namespace

bool findPatches (const juce::StringArray& paths, juce::StringArray& files, juce::Array<PatchEntry>& entries,
                  int& damagedMessages, bool reportDamaged, bool recursive)
{
    damagedMessages = 0;
    juce::StringArray fullPaths;
    for (const auto& path : paths)
        fullPaths.add (juce::File::getCurrentWorkingDirectory().getChildFile (path).getFullPathName());

    files = collectSyxFiles (fullPaths, recursive);
    if (files.isEmpty())
    {
        std::cerr << "No .syx files found.\n";
        return false;
    }

    juce::StringArray problems;
    entries = scanSyxFiles (files, &problems, &damagedMessages);
    for (const auto& problem : problems)
        std::cerr << problem.toRawUTF8() << "\n";
    if (reportDamaged && damagedMessages > 0)
        std::cerr << damagedMessages << " damaged patch message(s) skipped\n";

    if (entries.isEmpty())
    {
        std::cerr << "No Matrix-12 / Xpander patches found in the files given.\n";
        return false;
    }
    return true;
}

int runScanCommand (const std::vector<std::string>& args)
{
    const auto parsed = parseArguments (args, {recursiveOption});
    if (parsed.error.isNotEmpty())
        return usageError ("scan", parsed.error);
    if (parsed.operands.empty())
        return usageError ("scan", "no PATH given");
    const auto recursive = parsed.has (recursiveOption.name);
    juce::StringArray paths;
    for (const auto& operand : parsed.operands)
        paths.add (argumentText (operand));

    juce::StringArray files;
    juce::Array<PatchEntry> entries;
    int damagedMessages = 0;
    if (!findPatches (paths, files, entries, damagedMessages, true, recursive))
        return 1;

    for (const auto& entry : entries)
        std::cout << (entry.name + "\t" + modelName (entry.model) + "\t" + kindName (entry.kind) + "\t" +
                      juce::String (entry.program) + "\t" + entry.sourceFile)
                         .toRawUTF8()
                  << "\n";
    return 0;
}
