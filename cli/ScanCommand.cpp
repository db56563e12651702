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

bool isRecursiveFlag (const juce::String& arg)
{
    return arg == "-r" || arg == "--recursive";
}

juce::StringArray withoutRecursiveFlags (const juce::StringArray& args, bool& recursive)
{
    juce::StringArray rest;
    recursive = false;
    for (const auto& arg : args)
        if (isRecursiveFlag (arg))
            recursive = true;
        else
            rest.add (arg);
    return rest;
}

std::filesystem::path argumentPath (const juce::String& argument)
{
    std::error_code error;
    auto path = std::filesystem::absolute (nativePathOf (argument), error);
    return error ? nativePathOf (argument) : path;
}

bool findPatches (const juce::StringArray& paths, std::vector<DumpSource>& files,
                  juce::Array<PatchEntry>& entries, int& damagedMessages, bool reportDamaged, bool recursive)
{
    damagedMessages = 0;
    std::vector<std::filesystem::path> fullPaths;
    for (const auto& path : paths)
        fullPaths.push_back (argumentPath (path));

    files = collectSyxFiles (fullPaths, recursive);
    if (files.empty())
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

int runScanCommand (const juce::StringArray& args)
{
    bool recursive = false;
    const auto paths = withoutRecursiveFlags (args, recursive);

    if (paths.isEmpty())
        return printUsage ("scan");

    std::vector<DumpSource> files;
    juce::Array<PatchEntry> entries;
    int damagedMessages = 0;
    if (!findPatches (paths, files, entries, damagedMessages, true, recursive))
        return 1;

    for (const auto& entry : entries)
        std::cout << (entry.name + "\t" + modelName (entry.model) + "\t" + kindName (entry.kind) + "\t" +
                      juce::String (entry.program) + "\t" + entry.sourceFile.givenName())
                         .toRawUTF8()
                  << "\n";
    return 0;
}
