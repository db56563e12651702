#pragma once

#include "dumps/DumpSource.h"

#include <juce_core/juce_core.h>

#include <vector>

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
/** The dump source of a file the tests made or found, by its full path. */
inline DumpSource source (const juce::String& path)
{
    return DumpSource (nativePathOf (path));
}

inline DumpSource source (const juce::File& file)
{
    return source (file.getFullPathName());
}

inline DumpSource source (const DumpSource& source)
{
    return source;
}

/** The dump sources of full paths. */
inline std::vector<DumpSource> sources (const juce::StringArray& paths)
{
    std::vector<DumpSource> all;
    for (const auto& path : paths)
        all.push_back (source (path));
    return all;
}

/** The sources' paths as given (DumpSource::givenName), in order. */
inline juce::StringArray givenNames (const std::vector<DumpSource>& sources)
{
    juce::StringArray names;
    for (const auto& source : sources)
        names.add (source.givenName());
    return names;
}

/** The member `name` (its bytes in the archive's directory, given as UTF-8) of the archive at `archivePath`.
 */
inline DumpSource member (const juce::String& archivePath, const juce::String& name)
{
    return DumpSource::archiveMember (source (archivePath), name.toStdString());
}
} // namespace testdata
