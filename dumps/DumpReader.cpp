#include "dumps/DumpReader.h"

#include "dumps/NativeFile.h"
#include "dumps/StandardMidiFile.h"
#include "dumps/ZipMembers.h"

#include <cstdlib>
#include <list>
#include <mutex>

namespace
{
DumpBytes failedDump (const juce::String& error, bool tooLarge = false)
{
    DumpBytes dump;
    dump.error = error;
    dump.tooLarge = tooLarge;
    return dump;
}

juce::String lastComponent (const juce::String& path)
{
    const auto separator = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    return path.substring (separator + 1);
}

bool hasExtension (const juce::String& path, std::initializer_list<const char*> extensions)
{
    const auto name = lastComponent (path);
    const auto dot = name.lastIndexOfChar ('.');
    if (dot < 0)
        return false;
    const auto extension = name.substring (dot);
    for (const auto* candidate : extensions)
        if (extension.equalsIgnoreCase (candidate))
            return true;
    return false;
}

/** A Standard MIDI File's bytes become its SysEx messages. */
void turnMidiIntoMessages (DumpBytes& dump)
{
    auto sysex = readMidiFileSysex (dump.bytes, dump.sourceName);
    dump.bytes.reset();
    if (!sysex.ok())
        dump.error = sysex.error;
    else if (sysex.messages.isEmpty())
    {
        dump.error = dump.sourceName + " holds no SysEx message";
        dump.empty = true;
    }
    else
        dump.bytes = std::move (sysex.messages);
}

/** Reads at most maxSyxFileBytes + 1 bytes of a regular file: its size as the file system reports
    it is not trusted alone (the file may grow meanwhile).
*/
bool readBounded (const std::filesystem::path& path, juce::MemoryBlock& bytes)
{
    nativefile::NativeFileInputStream in (path);
    if (!in.openedOk())
        return false;
    nativefile::readAtMost (in, maxSyxFileBytes, bytes);
    return true;
}

/** The archives opened last, shared by every reader: the collection writer converts each member of
    an archive as a source of its own, and reading an archive's directory for each of them again
    would cost as much as the conversions. Any thread may open archives; `mutex` guards the list,
    and the archives themselves are read-only once open. An archive whose size or modification
    time changed is opened afresh.
*/
class OpenArchives;
OpenArchives& openArchives();

class OpenArchives
{
public:
    std::shared_ptr<const ZipMembers> open (const DumpSource& source)
    {
        const auto& native = source.file();
        std::error_code error;
        const auto size = std::filesystem::file_size (native, error);
        const auto modified = std::filesystem::last_write_time (native, error);

        const std::lock_guard<std::mutex> lock (mutex);
        for (auto it = archives.begin(); it != archives.end(); ++it)
        {
            if (it->source != source)
                continue;
            if (it->size == size && it->modified == modified)
            {
                archives.splice (archives.begin(), archives, it);
                return archives.front().members;
            }
            archives.erase (it);
            break;
        }

        archives.push_front (
            {source, size, modified, std::make_shared<const ZipMembers> (native, source.ownFileName())});
        // JUCE counts its live objects in statics made with the first of them and reports those
        // alive when the statics go; the archives held here go before, at exit.
        static const bool emptiedAtExit = std::atexit ([] { openArchives().clear(); }) == 0;
        juce::ignoreUnused (emptiedAtExit);
        if (archives.size() > kept)
            archives.pop_back();
        return archives.front().members;
    }

    void clear()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        archives.clear();
    }

private:
    struct Opened
    {
        DumpSource source;
        std::uintmax_t size;
        std::filesystem::file_time_type modified;
        std::shared_ptr<const ZipMembers> members;
    };

    static constexpr std::size_t kept = 4;
    std::mutex mutex;
    std::list<Opened> archives;
};

OpenArchives& openArchives()
{
    static OpenArchives archives;
    return archives;
}
} // namespace

bool isDumpFileName (const juce::String& path)
{
    return hasExtension (path, {".syx", ".mid", ".smf"});
}

bool isMidiFileName (const juce::String& path)
{
    return hasExtension (path, {".mid", ".smf"});
}

bool isArchiveFileName (const juce::String& path)
{
    return hasExtension (path, {".zip"});
}

juce::String tooLargeDumpMessage (const juce::String& fileName)
{
    return fileName + " is larger than " + juce::String (maxSyxFileBytes / (1024 * 1024)) +
           " MiB: not a patch dump";
}

DumpReader::DumpReader() = default;
DumpReader::~DumpReader() = default;

const ZipMembers& DumpReader::archive (const DumpSource& source)
{
    if (openArchive == nullptr || source != archiveSource)
    {
        openArchive = openArchives().open (source);
        archiveSource = source;
        inflatedInAll = 0;
    }
    return *openArchive;
}

DumpBytes DumpReader::read (const DumpSource& source)
{
    const auto path = source.givenName();
    if (source.isEmpty())
        return failedDump ("file not found: " + path);

    if (source.isArchiveMember())
    {
        auto dump = archive (DumpSource (source.file())).read (source.memberName(), inflatedInAll);
        dump.fileName = source.ownFileName();
        dump.sourceName = source.displayName();
        if (dump.ok() && isMidiFileName (dump.fileName))
            turnMidiIntoMessages (dump);
        return dump;
    }

    const auto& native = source.file();
    const auto status = nativefile::statusOf (native);
    if (!std::filesystem::exists (status) || std::filesystem::is_directory (status))
        return failedDump ("file not found: " + path);

    // Opening a FIFO blocks until a writer comes, and a device never ends.
    if (!std::filesystem::is_regular_file (status))
        return failedDump ("could not read: " + path);

    const auto name = source.ownFileName();
    if (isArchiveFileName (name))
    {
        const auto& error = archive (source).error();
        return failedDump (error.isNotEmpty() ? error
                                              : name + " is a zip archive: its members are read one by one");
    }

    std::error_code sizeError;
    if ((juce::int64)std::filesystem::file_size (native, sizeError) > maxSyxFileBytes && !sizeError)
        return failedDump (tooLargeDumpMessage (name), true);

    DumpBytes dump;
    if (!readBounded (native, dump.bytes))
        return failedDump ("could not read: " + path);
    if ((juce::int64)dump.bytes.getSize() > maxSyxFileBytes)
        return failedDump (tooLargeDumpMessage (name), true);
    if (dump.bytes.isEmpty())
    {
        auto empty = failedDump ("file is empty: " + path);
        empty.empty = true;
        return empty;
    }

    dump.fileName = name;
    dump.sourceName = source.displayName();
    if (isMidiFileName (name))
        turnMidiIntoMessages (dump);
    return dump;
}

DumpBytes readDump (const DumpSource& source)
{
    DumpReader reader;
    return reader.read (source);
}
