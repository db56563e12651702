/*
 * Turns the command line into operands and options kept as bytes, which become text or a path only
 * when a caller converts them. Parsing stops at the first bad option, so `error` must be read
 * before the other fields, which then hold only what came earlier.
 */
#include "Arguments.h"

#include "dumps/DumpSource.h"
#include "dumps/ShownText.h"

#if JUCE_WINDOWS
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <shellapi.h>
#endif

juce::String Arguments::valueOf (const char* option) const
{
    const auto found = values.find (option);
    return found == values.end() ? juce::String() : nameText (found->second);
}

Arguments parseArguments (const std::vector<std::string>& args, std::initializer_list<OptionRule> rules)
{
    Arguments parsed;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        if (arg.size() < 2 || arg[0] != '-')
        {
            parsed.operands.push_back (arg);
            continue;
        }

        const auto equals = arg.find ('=');
        // Without "=", `equals` is npos and this takes the whole argument. Only the first "="
        // splits: "--name=a=b" has the value "a=b".
        const auto given = arg.substr (0, equals);
        const OptionRule* rule = nullptr;
        for (const auto& candidate : rules)
            if (given == candidate.name || (candidate.alias != nullptr && given == candidate.alias))
                rule = &candidate;

        if (rule == nullptr || (!rule->takesValue && equals != std::string::npos))
        {
            parsed.error = "unknown option " + shownArgument (arg);
            return parsed;
        }
        if (!rule->takesValue)
        {
            // Keyed by the long form even when the alias was given; the empty entry is what has()
            // finds.
            parsed.values[rule->name] = {};
            continue;
        }
        if (equals != std::string::npos)
        {
            parsed.values[rule->name] = arg.substr (equals + 1);
            continue;
        }
        if (i + 1 >= args.size())
        {
            parsed.error = juce::String (rule->name) + " needs a value";
            return parsed;
        }
        // Stepping `i` keeps the value from being parsed itself: "--name --quiet" gives the value
        // "--quiet".
        parsed.values[rule->name] = args[++i];
    }
    return parsed;
}

std::vector<std::string> programArguments (int argc, char* argv[])
{
#if JUCE_WINDOWS
    juce::ignoreUnused (argc, argv);
    std::vector<std::string> args;
    int count = 0;
    if (auto** wide = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        for (int i = 1; i < count; ++i)
            args.push_back (juce::String (wide[i]).toStdString());
        // CommandLineToArgvW returns one block holding pointers and strings, so a single LocalFree
        // releases it all.
        LocalFree (wide);
    }
    return args;
#else
    // With `argc` 0 both ends are `argv`, an empty range; otherwise the range starts after the
    // program's name.
    return std::vector<std::string> (argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
#endif
}

juce::String shownArgument (const std::string& bytes)
{
    return shownText (nameText (bytes));
}

std::filesystem::path argumentPath (const std::string& bytes)
{
#if JUCE_WINDOWS
    return std::filesystem::u8path (bytes);
#else
    return std::filesystem::path (bytes);
#endif
}
