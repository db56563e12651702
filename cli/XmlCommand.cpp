#include "Commands.h"

#include "engine/FileConversion.h"

#include <iostream>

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
} // namespace

int runXmlCommand (const juce::StringArray& args)
{
    if (args.size() != 2 || args[0].isEmpty() || args[1].isEmpty())
        return printUsage ("xml");

    const auto result = convertSysexFile (args[0]);

    for (const auto& line : result.log)
        printLine (std::cout, line);

    if (!result.success)
        return fail (result.error);

    // Nothing is written before the whole file has converted, so a failure leaves OUTDIR untouched.
    const auto outputDir = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
    if (!outputDir.isDirectory() && !outputDir.createDirectory().wasOk())
        return fail ("could not create directory: " + args[1]);

    for (const auto& patch : result.patches)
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
