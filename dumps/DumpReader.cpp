#include "dumps/DumpReader.h"

#include "dumps/PathNames.h"
#include "dumps/ShownText.h"
#include "dumps/StandardMidiFile.h"
#include "dumps/ZipMembers.h"
#include "files/RegularFile.h"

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

/** A Standard MIDI File's bytes become its SysEx messages: those it holds up to its defects, which
    name it in dump.damage, or the defect as the error when it held none before them.
*/
void turnMidiIntoMessages (DumpBytes& dump)
{
    auto sysex = readMidiFileSysex (dump.bytes, dump.sourceName);
    dump.bytes.reset();
    if (!sysex.ok())
        dump.error = sysex.error;
    else if (sysex.messages.isEmpty() && sysex.damage.isNotEmpty())
        dump.error = sysex.damage;
    else if (sysex.messages.isEmpty())
    {
        dump.error = dump.sourceName + " holds no SysEx message";
        dump.empty = true;
    }
    else
    {
        dump.bytes = std::move (sysex.messages);
        dump.damage = sysex.damage;
    }
}

/** The archives opened last, shared by every reader: the collection writer converts each member of
    an archive as a source of its own, and parsing the archive for each of them again would cost as
    much as the conversions. An archive is known by what it holds: the same file (device and inode),
    with the same size and modification time, and the same directory (its hash), so an archive
    rewritten in place with its old size and time is read afresh. Archives are built outside the
    lock, which guards only the list; they are read-only once built.
*/
class OpenArchives;
OpenArchives& openArchives();

class OpenArchives
{
public:
    std::shared_ptr<const ZipMembers> open (const DumpSource& source)
    {
        const auto name = source.ownFileName();
        RegularFile file (source.file());
        if (!file.isOpen())
            return std::make_shared<const ZipMembers> (shownText (name) + " is not a readable zip archive");

        auto directory = ZipDirectory::read (file, dumpArchiveLimits());
        Key key{source.identity(), file.identity(), file.size(), file.modified(), directory.hash};
        {
            const std::lock_guard<std::mutex> lock (mutex);
            for (auto it = archives.begin(); it != archives.end(); ++it)
                if (it->key == key)
                {
                    archives.splice (archives.begin(), archives, it);
                    return archives.front().members;
                }
        }

        auto members = std::make_shared<const ZipMembers> (std::move (file), std::move (directory), name);
        const std::lock_guard<std::mutex> lock (mutex);
        archives.remove_if ([&key] (const Opened& opened) { return opened.key.source == key.source; });
        archives.push_front ({std::move (key), members});
        // JUCE counts its live objects in statics made with the first of them and reports those
        // alive when the statics go; the archives held here go before, at exit.
        static const bool emptiedAtExit = std::atexit ([] { openArchives().clear(); }) == 0;
        juce::ignoreUnused (emptiedAtExit);
        if (archives.size() > kept)
            archives.pop_back();
        return members;
    }

    void clear()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        archives.clear();
    }

private:
    struct Key
    {
        std::string source, file;
        std::int64_t size, modified;
        std::uint64_t hash;

        bool operator== (const Key& other) const
        {
            return source == other.source && file == other.file && size == other.size &&
                   modified == other.modified && hash == other.hash;
        }
    };

    struct Opened
    {
        Key key;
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

bool isSyxFileName (const juce::String& path)
{
    return hasExtension (path, {".syx"});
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
        auto dump = archive (DumpSource (source.file())).read (source.memberName());
        dump.fileName = source.ownFileName();
        dump.sourceName = source.displayName();
        if (dump.ok() && isMidiFileName (dump.fileName))
            turnMidiIntoMessages (dump);
        return dump;
    }

    // Opened first, then checked: a FIFO opens at once without blocking and is refused unread.
    const RegularFile file (source.file());
    switch (file.status())
    {
    case RegularFile::Status::ok:
        break;
    case RegularFile::Status::notFound:
        return failedDump ("file not found: " + path);
    case RegularFile::Status::notRegular:
    case RegularFile::Status::unreadable:
        return failedDump ("could not read: " + path);
    }

    const auto name = source.ownFileName();
    const auto shownName = shownText (name);
    if (isArchiveFileName (name))
    {
        const auto& error = archive (source).error();
        return failedDump (
            error.isNotEmpty() ? error : shownName + " is a zip archive: its members are read one by one");
    }

    if (file.size() > maxSyxFileBytes)
        return failedDump (tooLargeDumpMessage (shownName), true);

    std::vector<std::uint8_t> bytes;
    if (!file.readAtMost (maxSyxFileBytes, bytes))
        return failedDump ("could not read: " + path);
    if ((juce::int64)bytes.size() > maxSyxFileBytes)
        return failedDump (tooLargeDumpMessage (shownName), true);
    if (bytes.empty())
    {
        auto empty = failedDump ("file is empty: " + path);
        empty.empty = true;
        return empty;
    }

    DumpBytes dump;
    dump.bytes.replaceAll (bytes.data(), bytes.size());
    bytes = {};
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
