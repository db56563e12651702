#include "Commands.h"

#include "../collection/PatchScanner.h"
#include "dumps/ShownText.h"
#include "engine/FileConversion.h"

#include <filesystem>
#include <iostream>
#include <set>

namespace
{

/** Log lines are UTF-8 byte strings that may quote a patch name holding any character, a NUL
    included: shown, so that no name moves the terminal or adds a line.
*/
void printLine (std::ostream& out, const std::string& line)
{
    out << shownText (nameText (line)).toRawUTF8() << "\n";
}

int fail (const juce::String& error)
{
    std::cout.flush();
    std::cerr << "error: " << error.toRawUTF8() << "\n";
    return 1;
}

/** The dumps the bytes of PATH stand for: itself when it is one dump file (or archive member),
    else those of the archive or folder.
*/
std::vector<DumpSource> dumpsOf (const std::string& bytes, bool recursive)
{
    const auto path = argumentPath (bytes);
    std::error_code error;
    if (!std::filesystem::is_directory (path, error) && !isArchiveFileName (nameText (bytes)))
        return {givenSource (path)};
    return collectSyxFiles (std::vector<std::filesystem::path>{path}, recursive);
}
} // namespace

int runXmlCommand (const std::vector<std::string>& args)
{
    const auto parsed = parseArguments (args, {recursiveOption});
    if (parsed.error.isNotEmpty())
        return usageError ("xml", parsed.error);
    if (parsed.operands.size() != 2)
        return usageError ("xml",
                           parsed.operands.size() < 2 ? "PATH and OUTDIR are needed" : "too many arguments");
    if (parsed.operands[0].empty() || parsed.operands[1].empty())
        return usageError ("xml", "an empty PATH or OUTDIR names nothing");
    const auto recursive = parsed.has (recursiveOption.name);
    const juce::StringArray positional (nameText (parsed.operands[0]), nameText (parsed.operands[1]));

    // OUTDIR first, so that a folder that cannot be made stops everything before any conversion;
    // one made here goes again when nothing can be written into it.
    const auto outputDir = juce::File::getCurrentWorkingDirectory().getChildFile (positional[1]);
    const auto madeOutputDir = !outputDir.exists();
    if (!outputDir.isDirectory() && !outputDir.createDirectory().wasOk())
        return fail ("could not create directory: " + shownArgument (parsed.operands[1]));
    const auto failRemovingOutputDir = [&] (const juce::String& error)
    {
        if (madeOutputDir)
            outputDir.deleteFile(); // only while it is still empty
        return fail (error);
    };

    const auto dumps = dumpsOf (parsed.operands[0], recursive);
    if (dumps.empty())
        return failRemovingOutputDir ("no .syx, .mid or .smf dump in " + shownArgument (parsed.operands[0]));

    // A name one dump wrote is taken for the dumps after it, so no file overwrites another.
    std::set<juce::String> taken;
    const NameTakenPredicate nameTaken = [&taken] (const juce::String& candidate)
    { return taken.count (candidate.toLowerCase()) > 0; };

    std::vector<ConvertedPatch> patches;
    size_t skipped = 0;
    for (const auto& dump : dumps)
    {
        auto result = convertSysexFile (dump, nameTaken);

        if (result.damage.isNotEmpty())
            printLine (std::cout, "WARNING: " + result.damage.toStdString());
        for (const auto& line : result.log)
            printLine (std::cout, line);

        if (!result.success)
            return failRemovingOutputDir (dumps.size() > 1 ? dump.givenName() + ": " + result.error
                                                           : result.error);

        skipped += result.skipped.size();
        for (auto& patch : result.patches)
        {
            taken.insert ((patch.name + ".xml").toLowerCase());
            patches.push_back (std::move (patch));
        }
    }

    // Nothing is written before every dump has converted, so a failure leaves OUTDIR untouched.
    for (const auto& patch : patches)
    {
        // Not getChildFile: it would read a name beginning with "~" (from a dump named ~Bank.syx)
        // as a path of its own and write the file outside OUTDIR.
        const juce::File target (outputDir.getFullPathName() + juce::File::getSeparatorString() + patch.name +
                                 ".xml");
        if (!target.replaceWithData (patch.xml.data(), patch.xml.size()))
            return fail ("could not write: " + shownText (positional[1] + "/" + patch.name + ".xml"));
    }

    // Every patch message the engine did not convert counts, whatever the reason.
    std::cout << patches.size() << " patch file(s) written to "
              << shownArgument (parsed.operands[1]).toRawUTF8() << ", " << skipped
              << " patch message(s) skipped\n";
    std::cout.flush();
    return 0;
}
