#include "engine/DumpSource.h"

#include <filesystem>
#include <system_error>

namespace
{
DumpBytes failedDump (const juce::String& error, bool tooLarge = false)
{
    DumpBytes dump;
    dump.error = error;
    dump.tooLarge = tooLarge;
    return dump;
}

juce::String tooLargeMessage (const juce::File& file)
{
    return file.getFileName() + " is larger than " + juce::String (maxSyxFileBytes / (1024 * 1024)) +
           " MiB: not a patch dump";
}

/** True when `file` is a regular file (following links); false for a FIFO, socket, device or
    directory, and when it does not exist.
*/
bool isRegularFile (const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file (std::filesystem::u8path (file.getFullPathName().toRawUTF8()),
                                             error);
}
} // namespace

juce::File dumpFileFor (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path)
                                             : juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

DumpBytes readDumpFile (const juce::String& path)
{
    if (path.isEmpty())
        return failedDump ("file not found: " + path);

    const auto file = dumpFileFor (path);
    if (!file.existsAsFile())
        return failedDump ("file not found: " + path);

    // Opening a FIFO blocks until a writer comes, and a device never ends.
    if (!isRegularFile (file))
        return failedDump ("could not read: " + path);

    if (file.getSize() > maxSyxFileBytes)
        return failedDump (tooLargeMessage (file), true);

    juce::FileInputStream in (file);
    if (!in.openedOk())
        return failedDump ("could not read: " + path);

    // The size the file system reported is not trusted alone (the file may grow meanwhile): at
    // most one byte more than the limit is ever read.
    DumpBytes dump;
    in.readIntoMemoryBlock (dump.bytes, maxSyxFileBytes + 1);
    if (in.getStatus().failed())
        return failedDump ("could not read: " + path);
    if ((juce::int64)dump.bytes.getSize() > maxSyxFileBytes)
        return failedDump (tooLargeMessage (file), true);
    if (dump.bytes.isEmpty())
        return failedDump ("file is empty: " + path);

    dump.fileName = file.getFileName();
    return dump;
}
