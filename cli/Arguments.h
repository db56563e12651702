#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

/** An option a subcommand takes: "--name" with a value, "--quiet" without one. */
struct OptionRule
{
    /** The long form, "--name"; a value is given as the next argument or after "=". */
    const char* name;

    /** True when the option takes a value. */
    bool takesValue = false;

    /** Another spelling of the same option ("-r" beside "--recursive"), or nullptr. */
    const char* alias = nullptr;
};

/** What a subcommand's arguments hold, split by the rules of its options. */
struct Arguments
{
    /** The arguments that are not options, as their bytes, in order. */
    std::vector<std::string> operands;

    /** What was wrong ("unknown option --frobnicate", "--name needs a value"); empty when nothing. */
    juce::String error;

    /** True when the option (its long form) was given. */
    bool has (const char* option) const { return values.count (option) > 0; }

    /** The value of the option's last occurrence, as text; empty when it was not given. */
    juce::String valueOf (const char* option) const;

    /** Option (long form) to the bytes of its last value; "" for an option without a value. */
    std::map<std::string, std::string> values;
};

/** Splits `args` (the bytes of every argument after the subcommand's name) by `rules`. Anything
    beginning with "-" that no rule names is an error, so that a mistyped option is never read as
    a path; "-" alone is an operand. Options may stand anywhere among the operands.
*/
Arguments parseArguments (const std::vector<std::string>& args, std::initializer_list<OptionRule> rules);

/** The program's arguments after its own name, as bytes: on Linux as the system gives them (a file
    name need not be valid UTF-8); on Windows, which passes them as UTF-16, as their UTF-8 form, for
    the narrow `argv` keeps only what the ANSI code page can hold.
*/
std::vector<std::string> programArguments (int argc, char* argv[]);

/** An argument's bytes as a message shows them: their text (nameText) with control characters
    escaped (shownText).
*/
juce::String shownArgument (const std::string& bytes);

/** The platform path an argument's bytes name: the bytes themselves on Linux, their UTF-8 reading
    on Windows (programArguments).
*/
std::filesystem::path argumentPath (const std::string& bytes);
