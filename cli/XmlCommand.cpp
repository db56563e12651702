#include "Commands.h"

#include "../collection/PatchScanner.h"
#include "engine/FileConversion.h"

#include <iostream>
#include <set>

namespace
{

/** Log lines are UTF-8 byte strings that may quote a patch name holding a NUL: written as bytes. */
void printLine (std::ostream& out, const std::string& line)
{
    out.write (line.data(), (std::streamsize)line.size());
    out << "\n";
}

int fail (const juce::String& error)
{
    std::cout.flush();
    std::cerr << "error: " << error.toRawUTF8() << "\n";
    return 1;
}

/** The dumps PATH stands for: itself when it is one dump file, else those of the archive or folder. */
std::vector<DumpSource> dumpsOf (const juce::String& path, bool recursive)
{
    const auto file = argumentPath (path);
    std::error_code error;
    if (!std::filesystem::is_directory (file, error) && !isArchiveFileName (path))
        return {givenSource (nativePathOf (path))};
    return collectSyxFiles ({file}, recursive);
}
} // namespace

int runXmlCommand (const juce::StringArray& args)
{
    bool recursive = false;
    const auto positional = withoutRecursiveFlags (args, recursive);

    if (positional.size() != 2 || positional[0].isEmpty() || positional[1].isEmpty())
        return printUsage ("xml");

    const auto dumps = dumpsOf (positional[0], recursive);
    if (dumps.empty())
        return fail ("no .syx, .mid or .smf dump in " + positional[0]);

    // A name one dump wrote is taken for the dumps after it, so no file overwrites another.
    std::set<juce::String> taken;
    const NameTakenPredicate nameTaken = [&taken] (const juce::String& candidate)
    { return taken.count (candidate.toLowerCase()) > 0; };

    std::vector<ConvertedPatch> patches;
    for (const auto& dump : dumps)
    {
        auto result = convertSysexFile (dump, nameTaken);

        for (const auto& line : result.log)
            printLine (std::cout, line);

        if (!result.success)
            return fail (dumps.size() > 1 ? dump.givenName() + ": " + result.error : result.error);

        for (auto& patch : result.patches)
        {
            taken.insert ((patch.name + ".xml").toLowerCase());
            patches.push_back (std::move (patch));
        }
    }

    // Nothing is written before every dump has converted, so a failure leaves OUTDIR untouched.
    const auto outputDir = juce::File::getCurrentWorkingDirectory().getChildFile (positional[1]);
    if (!outputDir.isDirectory() && !outputDir.createDirectory().wasOk())
        return fail ("could not create directory: " + positional[1]);

    for (const auto& patch : patches)
    {
        // Not getChildFile: it would read a name beginning with "~" (from a dump named ~Bank.syx)
        // as a path of its own and write the file outside OUTDIR.
        const juce::File target (outputDir.getFullPathName() + juce::File::getSeparatorString() + patch.name +
                                 ".xml");
        if (!target.replaceWithData (patch.xml.data(), patch.xml.size()))
            return fail ("could not write: " + target.getFullPathName());
    }

    std::cout.flush();
    return 0;
}
