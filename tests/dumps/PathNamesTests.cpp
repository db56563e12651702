/*
 * Checks how path strings are cut into last component, stem and extension. The first two tests run
 * tables of paths through the functions and print the path on a mismatch. Where no separators are
 * passed, both "/" and "\" end a folder, so a Windows path gives the same parts on each platform.
 */
#include "dumps/PathNames.h"

#include <gtest/gtest.h>

TEST (PathNames, LastComponentEndsAtTheSeparatorsAsked)
{
    // The expected value for PathSeparators::platform depends on the host: "\" ends a folder on
    // Windows and is an ordinary character of the name elsewhere.
    const auto backslashSeparates = juce::File::getSeparatorChar() == '\\';
    const struct
    {
        const char* path;
        PathSeparators separators;
        const char* component;
    } cases[] = {
        {"C:\\Dumps\\Strings.syx", PathSeparators::slashOrBackslash, "Strings.syx"},
        {"/dumps/a\\Strings.syx", PathSeparators::slashOrBackslash, "Strings.syx"},
        {"Bank.zip\\x/Strings.syx", PathSeparators::slashOrBackslash, "Strings.syx"},
        {"Strings.syx", PathSeparators::slashOrBackslash, "Strings.syx"},
        {"/dumps/", PathSeparators::slashOrBackslash, ""},
        // A zip parts a member's folders by "/" only: a "\" is part of its name.
        {"Xpander/a\\Strings.syx", PathSeparators::slash, "a\\Strings.syx"},
        {"Xpander/Strings.syx", PathSeparators::slash, "Strings.syx"},
        {"/dumps/Strings.syx", PathSeparators::platform, "Strings.syx"},
        {"/dumps/a\\Strings.syx", PathSeparators::platform,
         backslashSeparates ? "Strings.syx" : "a\\Strings.syx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (lastComponent (c.path, c.separators), juce::String (c.component)) << c.path;
}

TEST (PathNames, ExtensionAndStemOfTheLastComponent)
{
    // A name such as ".syx" gives ".syx" as extension and as stem, so the two do not join back
    // into the name.
    const struct
    {
        const char* path;
        const char* extension;
        const char* stem;
    } cases[] = {
        {"C:\\Dumps\\Strings.syx", ".syx", "Strings"},
        {"/dumps/Strings.SYX", ".SYX", "Strings"},
        {"C:\\Dumps\\.syx", ".syx", ".syx"},
        {"Bank", "", "Bank"},
        {"Bank.A.syx", ".syx", "Bank.A"},
        {"C:\\Dumps.old\\Bank", "", "Bank"},
        {"/dumps.old/Bank", "", "Bank"},
        {"/dumps/Bank.", ".", "Bank"},
        {"/dumps/", "", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (extensionOf (c.path), juce::String (c.extension)) << c.path;
        EXPECT_EQ (fileStem (c.path), juce::String (c.stem)) << c.path;
    }
}

TEST (PathNames, HasExtensionComparesIgnoringLetterCase)
{
    EXPECT_TRUE (hasExtension ("/dumps/BANK.MID", {".syx", ".mid"}));
    EXPECT_TRUE (hasExtension ("C:\\Dumps\\bank.Syx", {".syx"}));
    // The last dot of the last component decides: this extension is ".zip", and a dot in a
    // folder's name does not count.
    EXPECT_FALSE (hasExtension ("/dumps/bank.syx.zip", {".syx"}));
    EXPECT_FALSE (hasExtension ("/dumps.syx/bank", {".syx"}));
    EXPECT_FALSE (hasExtension ("/dumps/syx", {".syx"}));
}
