#pragma once

#include <juce_core/juce_core.h>

/** The text people see for a name that came from outside (a file, folder or member name, a patch
    or collection name, a path): every control character (U+0000 to U+001F, U+007F to U+009F) is
    shown escaped, as "\t", "\n", "\r" or "\x" and two upper-case hex digits ("\x1B"), so that a
    name can never move a terminal's cursor, set its title, start a new line or add a column to
    tab-separated output. Every other character is kept. Only for showing: names are stored and
    compared as they are.
*/
juce::String shownText (const juce::String& name);
