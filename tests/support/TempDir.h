#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
/** A fresh directory under the system's temporary folder, removed with everything in it at the end
    of its scope. The random part of its name keeps test processes that run at the same time apart.
*/
struct TempDir
{
    TempDir()
        : dir (juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile (
                       "quorvell-test-" +
                           juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()),
                       ""))
    {
        dir.createDirectory();
    }

    ~TempDir() { dir.deleteRecursively(); }

    /** The file or folder at `relativePath` below the directory (it need not exist). */
    juce::File file (const juce::String& relativePath) const { return dir.getChildFile (relativePath); }

    /** Writes `bytes` as the file at `relativePath` below the directory, making its folders and
        replacing what stood there (no bytes make an empty file); returns the file's full path.
    */
    juce::String write (const juce::String& relativePath, const juce::MemoryBlock& bytes) const
    {
        auto target = file (relativePath);
        target.getParentDirectory().createDirectory();
        target.deleteFile();
        target.create(); // replaceWithData deletes the file instead of writing no bytes
        if (!bytes.isEmpty())
            target.replaceWithData (bytes.getData(), bytes.getSize());
        return target.getFullPathName();
    }

    juce::File dir;

    JUCE_DECLARE_NON_COPYABLE (TempDir)
};
} // namespace testsupport
