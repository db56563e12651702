/*
 * Cuts names apart as text, without looking at the disk. The extension and the stem are both taken
 * from the last component, so a dot in a folder's name, as in "a.b/c", is never mistaken for the
 * start of an extension.
 */
#include "dumps/PathNames.h"

juce::String lastComponent (const juce::String& path, PathSeparators separators)
{
    const auto backslashSeparates =
        separators == PathSeparators::slashOrBackslash ||
        (separators == PathSeparators::platform && juce::File::getSeparatorChar() == '\\');
    auto separator = path.lastIndexOfChar ('/');
    if (backslashSeparates)
        separator = juce::jmax (separator, path.lastIndexOfChar ('\\'));
    // Without a separator the index is -1, so the substring starts at 0 and is the whole path.
    return path.substring (separator + 1);
}

juce::String extensionOf (const juce::String& path)
{
    const auto name = lastComponent (path, PathSeparators::slashOrBackslash);
    const auto dot = name.lastIndexOfChar ('.');
    return dot < 0 ? juce::String() : name.substring (dot);
}

bool hasExtension (const juce::String& path, std::initializer_list<const char*> extensions)
{
    const auto extension = extensionOf (path);
    for (const auto* candidate : extensions)
        if (extension.equalsIgnoreCase (candidate))
            return true;
    return false;
}

juce::String fileStem (const juce::String& path)
{
    const auto name = lastComponent (path, PathSeparators::slashOrBackslash);
    const auto dot = name.lastIndexOfChar ('.');
    // "a.b.syx" gives "a.b".
    return dot > 0 ? name.substring (0, dot) : name;
}
