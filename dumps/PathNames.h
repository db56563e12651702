#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>

// The parts of a name as text: a path given on the command line or dropped on the window, a file
// name, or the name of an archive member. Such names may have been written on Windows or inside a
// zip archive, so lastComponent is told which characters part their folders; the extension and the
// stem are those of the text after the last "/" or "\".

/** The characters that part the folders of a name. */
enum class PathSeparators
{
    slashOrBackslash, ///< "/" and "\": a name that may have been written on Windows
    slash,            ///< "/" only: an archive member's name, whose folders a zip parts by "/"
    platform          ///< "/" and the platform's own separator ("\" on Windows): a path on this machine
};

/** The text after the last of `separators` in `path`; all of `path` when it holds none, empty when
    it ends with one ("C:\Dumps\Strings.syx" and "/dumps/Strings.syx" give "Strings.syx" with
    slashOrBackslash, "/dumps/" gives "").
*/
juce::String lastComponent (const juce::String& path, PathSeparators separators);

/** The extension of the last component of `path` ("/" and "\" both separate): the text from its last
    "." on, the dot included and letter case kept (".SYX"); empty when the last component holds no
    ".". A name that is only an extension is one (".syx" gives ".syx").
*/
juce::String extensionOf (const juce::String& path);

/** True when extensionOf (path) equals one of `extensions` (each given with its dot) ignoring
    letter case.
*/
bool hasExtension (const juce::String& path, std::initializer_list<const char*> extensions);

/** The last component of `path` ("/" and "\" both separate) without its extension:
    C:\Dumps\Strings.syx and /dumps/Strings.syx give Strings, a name that is only an extension
    (.syx) is kept whole, and a path without separators or extension is returned as it is.
*/
juce::String fileStem (const juce::String& path);
