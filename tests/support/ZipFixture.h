#pragma once

#include "support/TestData.h"

#include <juce_core/juce_core.h>

namespace testsupport
{
/** Skips the calling test where the fixture writer cannot run (the Windows build's tests run
    under Wine, without Python).
*/
#if JUCE_WINDOWS
#define SKIP_WITHOUT_ZIP_WRITER() GTEST_SKIP() << "zip fixtures are written with Python"
#else
#define SKIP_WITHOUT_ZIP_WRITER() (void)0
#endif

/** Writes the zip archive `archive` with tests/support/zip_fixture.py (Python's zipfile), passing
    `arguments` (MEMBER=SOURCE pairs and options, see the script); returns the archive's full path,
    or an empty string when the script failed.
*/
inline juce::String writeZip (const juce::File& archive, const juce::StringArray& arguments)
{
    juce::StringArray command{"python3",
                              testdata::sourceFile ("tests/support/zip_fixture.py").getFullPathName(),
                              archive.getFullPathName()};
    command.addArray (arguments);
    archive.getParentDirectory().createDirectory();

    juce::ChildProcess process;
    if (!process.start (command, juce::ChildProcess::wantStdErr) ||
        !process.waitForProcessToFinish (120000) || process.getExitCode() != 0)
        return {};
    return archive.getFullPathName();
}
} // namespace testsupport
