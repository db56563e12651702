#include "PatchScanner.h"

#include "../engine/SysexReader.h"

namespace
{
constexpr int headerSize = static_cast<int> (sysex::payloadOffset);

/** How each kind of accepted message is kept and where its name lies in the decoded payload. */
struct MessageLayout
{
    int keptSize;   // bytes kept from F0 on
    int nameOffset; // first of the name bytes, as a payload value index
};

constexpr MessageLayout singleLayout{399, 188};
constexpr MessageLayout matrixTwelveMultiLayout{243, 110};
constexpr MessageLayout xpanderMultiLayout{123, 50};
constexpr int nameLength = 8;

int lastSeparatorIndex (const juce::String& path)
{
    return juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
}

/** The extension from the last "." on, when that "." lies in the last path component. */
juce::String extensionOf (const juce::String& path)
{
    const auto dot = path.lastIndexOfChar ('.');
    return dot > lastSeparatorIndex (path) ? path.substring (dot) : juce::String();
}

juce::File fileFor (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path)
                                             : juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

juce::String tooLargeMessage (const juce::File& file)
{
    return file.getFileName() + " is larger than " + juce::String (maxSyxFileBytes / (1024 * 1024)) +
           " MiB: not a patch dump";
}

/** Reads the whole file, refusing one larger than maxSyxFileBytes. The size the file system
    reports is not trusted alone (devices and pipes report 0): at most one byte more than the limit
    is ever read.
*/
bool loadSyxData (const juce::String& path, juce::MemoryBlock& data, juce::String& problem)
{
    if (path.isEmpty())
        return false;

    const auto file = fileFor (path);
    if (!file.existsAsFile())
        return false;

    if (file.getSize() > maxSyxFileBytes)
    {
        problem = tooLargeMessage (file);
        return false;
    }

    juce::FileInputStream in (file);
    if (!in.openedOk())
        return false;

    data.reset();
    in.readIntoMemoryBlock (data, maxSyxFileBytes + 1);
    if ((juce::int64)data.getSize() > maxSyxFileBytes)
    {
        problem = tooLargeMessage (file);
        data.reset();
        return false;
    }
    return data.getSize() > 0;
}

/** Calls visit (start, size) for every message: from an F0 to the first F7 after it. An F0 without
    a later F7 ends the walk.
*/
template <typename Visitor> void forEachMessage (const juce::uint8* bytes, int size, Visitor&& visit)
{
    int pos = 0;
    while (pos < size)
    {
        int start = pos;
        while (start < size && bytes[start] != sysex::startByte)
            ++start;
        if (start >= size)
            return;

        int end = start + 1;
        while (end < size && bytes[end] != sysex::endByte)
            ++end;
        if (end >= size)
            return;

        visit (bytes + start, end - start + 1);
        pos = end + 1;
    }
}

bool isOberheimPatchHeader (const juce::uint8* message, int size)
{
    return size >= headerSize && message[1] == sysex::oberheimId && message[3] == sysex::dumpOpcode;
}

/** A Matrix-12 multi in the file makes its singles Matrix-12 singles; only bytes 1, 2 and 4 of a
    message are looked at.
*/
bool hasMatrixTwelveMulti (const juce::uint8* bytes, int size)
{
    bool found = false;
    forEachMessage (bytes, size,
                    [&found] (const juce::uint8* message, int messageSize)
                    {
                        if (messageSize >= headerSize && message[1] == sysex::oberheimId &&
                            message[2] == sysex::matrixTwelveDevice && message[4] == sysex::multiPatchType)
                            found = true;
                    });
    return found;
}

/** The name of a kept message. Payload value k is held in bytes 6 + 2k (low seven bits) and
    7 + 2k (bit 0 is bit 7 of the value); a pair is only decoded while its second byte lies before
    the message's last byte (the F7 of a complete message).
*/
juce::String decodeName (const juce::uint8* message, int size, int nameOffset)
{
    juce::String name;
    for (int i = 0; i < nameLength; ++i)
    {
        const auto k = nameOffset + i;
        const auto low = headerSize + 2 * k;
        const auto high = low + 1;
        if (high >= size - 1)
            break;

        const int value = message[low] | ((message[high] & 1) << 7);
        if (value == 0)
            break;
        if (value >= 0x20 && value <= 0x7e)
            name << juce::String::charToString ((juce::juce_wchar)value);
    }
    return name.trim().trimCharactersAtEnd ("_");
}

juce::Array<PatchEntry> scanData (const juce::String& path, const juce::MemoryBlock& data)
{
    juce::Array<PatchEntry> entries;
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const auto size = (int)data.getSize();
    const auto matrixTwelveFile = hasMatrixTwelveMulti (bytes, size);

    forEachMessage (
        bytes, size,
        [&] (const juce::uint8* message, int messageSize)
        {
            if (!isOberheimPatchHeader (message, messageSize))
                return;

            PatchEntry entry;
            const MessageLayout* layout = nullptr;
            const auto device = message[2];
            const auto type = message[4];

            if (type == sysex::singlePatchType)
            {
                // Exactly 399 bytes: the message ends at its first F7, so an F7 at byte 398 is its end.
                if (messageSize < singleLayout.keptSize ||
                    message[singleLayout.keptSize - 1] != sysex::endByte)
                    return;
                layout = &singleLayout;
                entry.kind = PatchKind::single;
                entry.model = matrixTwelveFile ? SynthModel::matrixTwelve : SynthModel::xpander;
            }
            else if (type == sysex::multiPatchType)
            {
                if (device == sysex::matrixTwelveDevice && messageSize >= matrixTwelveMultiLayout.keptSize)
                {
                    layout = &matrixTwelveMultiLayout;
                    entry.model = SynthModel::matrixTwelve;
                }
                else if (device == sysex::xpanderDevice && messageSize >= xpanderMultiLayout.keptSize)
                {
                    layout = &xpanderMultiLayout;
                    entry.model = SynthModel::xpander;
                }
                else
                {
                    return;
                }
                entry.kind = PatchKind::multi;
            }
            else
            {
                return;
            }

            entry.sourceFile = path;
            entry.sysex = juce::MemoryBlock (message, (size_t)layout->keptSize);
            entry.program = message[5];
            entry.name = decodeName (message, layout->keptSize, layout->nameOffset);
            if (entry.name.isEmpty())
                entry.name = fallbackPatchName (entry);
            entries.add (entry);
        });

    return entries;
}

juce::Array<PatchEntry> scanOneFile (const juce::String& path, juce::String& problem)
{
    juce::MemoryBlock data;
    if (!loadSyxData (path, data, problem))
        return {};
    return scanData (path, data);
}
} // namespace

juce::String checkSyxFileSize (const juce::String& path)
{
    if (path.isEmpty())
        return {};
    const auto file = fileFor (path);
    return file.existsAsFile() && file.getSize() > maxSyxFileBytes ? tooLargeMessage (file) : juce::String();
}

bool isSyxFile (const juce::String& path)
{
    if (path.isEmpty())
        return false;
    const auto file = fileFor (path);
    return file.existsAsFile() && extensionOf (path).equalsIgnoreCase (".syx");
}

juce::StringArray collectSyxFiles (const juce::StringArray& paths)
{
    juce::StringArray files;
    const auto addOnce = [&files] (const juce::String& path)
    {
        if (!files.contains (path, true))
            files.add (path);
    };

    for (const auto& path : paths)
    {
        if (path.isEmpty())
            continue;

        const auto file = fileFor (path);
        if (file.isDirectory())
        {
            // The extension is compared ignoring case, as on file systems that ignore it, so a
            // folder's Bank.Syx is found as well as Bank.syx and BANK.SYX.
            for (const auto& child : file.findChildFiles (juce::File::findFiles, false, "*"))
                if (child.getFileExtension().equalsIgnoreCase (".syx"))
                    addOnce (child.getFullPathName());
        }
        else if (isSyxFile (path))
        {
            addOnce (path);
        }
    }

    files.sort (true);
    return files;
}

juce::Array<PatchEntry> scanSyxFile (const juce::String& path)
{
    juce::String problem;
    return scanOneFile (path, problem);
}

juce::Array<PatchEntry> scanSyxFiles (const juce::StringArray& files, juce::StringArray* problems,
                                      int* damagedMessages)
{
    if (damagedMessages != nullptr)
        *damagedMessages = 0;

    juce::Array<PatchEntry> entries;
    for (const auto& path : files)
    {
        juce::String problem;
        entries.addArray (scanOneFile (path, problem));
        if (problems != nullptr && problem.isNotEmpty())
            problems->add (problem);
    }
    return entries;
}

juce::String fileStem (const juce::String& path)
{
    const auto separator = lastSeparatorIndex (path);
    const auto dot = path.lastIndexOfChar ('.');
    if (separator + 1 < dot)
        return path.substring (separator + 1, dot);
    if (separator >= 0)
        return path.substring (separator + 1);
    return path;
}

juce::String fallbackPatchName (const PatchEntry& entry)
{
    return fileStem (entry.sourceFile) + (entry.kind == PatchKind::multi ? "_M" : "_") +
           juce::String (entry.program).paddedLeft ('0', 2);
}
