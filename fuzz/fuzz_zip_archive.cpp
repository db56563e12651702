// Feeds arbitrary bytes to the zip archive reader as a file FuzzN.zip and reads every dump member
// it lists, as the scanner does. Whatever the archive claims, no member gives more than the file
// limit, all members together no more than the archive limit, and every refusal names the archive.
#include "FuzzCheck.h"

#include "dumps/DumpReader.h"
#include "dumps/ZipMembers.h"

#include <juce_core/juce_core.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The reader reads files; a scratch folder per fuzzing process, and a new name for every input,
    // since an archive that is opened stays open while its size and time stay the same.
    static const juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("fuzz_zip_archive_" + juce::String (juce::Time::currentTimeMillis()));
    static const bool made = folder.createDirectory().wasOk();
    static juce::int64 inputs = 0;
    FUZZ_CHECK (made);
    const auto file = folder.getChildFile ("Fuzz" + juce::String (inputs++) + ".zip");
    FUZZ_CHECK (file.replaceWithData (data, size));
    const auto name = file.getFileName();

    DumpReader reader;
    const DumpSource source (nativePathOf (file.getFullPathName()));
    auto& archive = reader.archive (source);
    const auto members = archive.dumpMemberNames();
    if (archive.error().isNotEmpty())
    {
        FUZZ_CHECK (archive.error().startsWith (name + " "));
        FUZZ_CHECK (members.empty());
        file.deleteFile();
        return 0;
    }

    FUZZ_CHECK (members.size() <= maxArchiveMembers);
    juce::int64 total = 0;
    for (const auto& member : members)
    {
        FUZZ_CHECK (isDumpFileName (nameText (member)));
        const auto dump = reader.read (DumpSource::archiveMember (source, member));
        if (dump.ok())
        {
            FUZZ_CHECK (!dump.bytes.isEmpty());
            FUZZ_CHECK ((juce::int64)dump.bytes.getSize() <= maxSyxFileBytes);
            total += (juce::int64)dump.bytes.getSize();
        }
        else
        {
            FUZZ_CHECK (dump.error.contains (name));
            FUZZ_CHECK (dump.bytes.isEmpty());
        }
    }
    FUZZ_CHECK (total <= maxArchiveBytes);
    file.deleteFile();
    return 0;
}
