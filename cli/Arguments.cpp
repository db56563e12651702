#include "Arguments.h"

#include "dumps/DumpSource.h"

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
        const auto given = arg.substr (0, equals);
        const OptionRule* rule = nullptr;
        for (const auto& candidate : rules)
            if (given == candidate.name || (candidate.alias != nullptr && given == candidate.alias))
                rule = &candidate;

        if (rule == nullptr || (!rule->takesValue && equals != std::string::npos))
        {
            parsed.error = "unknown option " + nameText (arg);
            return parsed;
        }
        if (!rule->takesValue)
        {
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
        parsed.values[rule->name] = args[++i];
    }
    return parsed;
}
