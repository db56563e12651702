#pragma once

#include <juce_core/juce_core.h>

namespace testdata
{
/** The folder of real hardware dumps, read as they are. */
inline juce::File realDumpsDir()
{
    return juce::File (QUORVELL_TESTDATA_DIR).getChildFile ("real");
}

/** One real dump by file name, e.g. realDump ("rubidium_XP_94.syx"). */
inline juce::File realDump (const char* fileName)
{
    return realDumpsDir().getChildFile (fileName);
}

/** A file of the source tree, by path relative to the project root. */
inline juce::File sourceFile (const char* relativePath)
{
    return juce::File (QUORVELL_SOURCE_DIR).getChildFile (relativePath);
}
} // namespace testdata
