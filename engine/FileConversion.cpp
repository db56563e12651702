#include "engine/FileConversion.h"

#include "dumps/DumpReader.h"

#include "engine/MultiPatchConversion.h"
#include "engine/PatchTemplate.h"
#include "engine/SinglePatchConversion.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace
{
/** A run of code points that count as white space in a file name. */
struct CodePointRange
{
    juce::juce_wchar first;
    juce::juce_wchar last;
};

constexpr std::array<CodePointRange, 10> fileNameWhiteSpace{{
    {0x0009, 0x000d},
    {0x001c, 0x0020},
    {0x0085, 0x0085},
    {0x00a0, 0x00a0},
    {0x1680, 0x1680},
    {0x2000, 0x200a},
    {0x2028, 0x2029},
    {0x202f, 0x202f},
    {0x205f, 0x205f},
    {0x3000, 0x3000},
}};

bool isFileNameWhiteSpace (juce::juce_wchar c)
{
    return std::any_of (fileNameWhiteSpace.begin(), fileNameWhiteSpace.end(),
                        [c] (const CodePointRange& range) { return c >= range.first && c <= range.last; });
}

std::string twoDigits (int number)
{
    char text[16];
    std::snprintf (text, sizeof (text), "%02d", number);
    return text;
}

/** requested + "_" + the sanitized name, or requested alone when nothing of the name is left. */
juce::String withNamePart (const juce::String& stem, const PatchName& patchName)
{
    const auto part = sanitizeNamePart (patchName);
    return part.isEmpty() ? stem : stem + "_" + part;
}

FileConversionResult failure (const juce::String& error, LogLines log = {},
                              std::vector<SkippedMessage> skipped = {})
{
    FileConversionResult result;
    result.error = error;
    result.log = std::move (log);
    result.skipped = std::move (skipped);
    return result;
}

SkippedMessage skippedMessage (const SysexMessage& message, const std::string& reason)
{
    return {juce::MemoryBlock (message.data(), message.size()), juce::String::fromUTF8 (reason.c_str())};
}

/** What the patches of one file share while they are written. */
struct FileWriting
{
    FileConversionResult& result;
    OutputNaming naming;
    const PatchWriter& writer;
    int templateParameterCount;
};

/** Names, writes and records one converted patch. False when the writer failed: then the result
    holds the failure and no patches.
*/
bool emitPatch (FileWriting& file, const juce::String& requestedName, const ParameterSet& parameterSet,
                const std::string& description, const SysexMessage& message, bool isMulti, int program)
{
    auto& result = file.result;
    const auto name = makeUniqueName (requestedName, file.naming);

    if (name != requestedName)
        result.log.push_back ("WARNING: output exists for '" + requestedName.toStdString() +
                              "'; writing as '" + name.toStdString() + "'");

    auto written = file.writer (parameterSet, name, {});

    if (!written.ok)
    {
        result.success = false;
        result.error = juce::String::fromUTF8 (written.error.data(), (int)written.error.size());
        result.patches.clear();
        return false;
    }

    const int total = file.templateParameterCount;
    result.log.push_back ("Wrote " + name.toStdString() + ".xml: " + description + "; " +
                          std::to_string (written.written) + " of " + std::to_string (total) +
                          " parameters written from SysEx, " + std::to_string (written.mappings) +
                          " mappings, " + std::to_string (total - written.written) +
                          " parameters preserved at template defaults");

    ConvertedPatch patch;
    patch.isMulti = isMulti;
    patch.program = program;
    patch.sysex = juce::MemoryBlock (message.data(), message.size());
    patch.name = name;
    patch.xml = std::move (written.xml);
    result.patches.push_back (std::move (patch));
    return true;
}

bool isMatrixTwelveMessage (const SysexMessage& message)
{
    return message.size() > 2 && message[2] == sysex::matrixTwelveDevice;
}
} // namespace

FileConversionResult convertSysexFile (const DumpSource& source, const NameTakenPredicate& nameTaken)
{
    return convertSysexFile (
        source, nameTaken,
        [] (const ParameterSet& parameterSet, const juce::String& name, const juce::String& notes)
        { return writePatchXml (parameterSet, name, notes); });
}

FileConversionResult convertSysexFile (const DumpSource& source, const NameTakenPredicate& nameTaken,
                                       const PatchWriter& writer)
{
    const auto dump = readDump (source);
    if (!dump.ok())
        return failure (dump.error);

    return convertSysexData (dump.bytes, dump.fileName, nameTaken, writer);
}

FileConversionResult convertSysexData (const juce::MemoryBlock& bytes, const juce::String& fileName,
                                       const NameTakenPredicate& nameTaken)
{
    return convertSysexData (
        bytes, fileName, nameTaken,
        [] (const ParameterSet& parameterSet, const juce::String& name, const juce::String& notes)
        { return writePatchXml (parameterSet, name, notes); });
}

FileConversionResult convertSysexData (const juce::MemoryBlock& bytes, const juce::String& fileName,
                                       const NameTakenPredicate& nameTaken, const PatchWriter& writer)
{
    if (bytes.isEmpty())
        return failure ("file is empty: " + fileName);

    FileConversionResult result;
    auto read = readPatchMessages (bytes, result.log);
    for (const auto& refused : read.refused)
        result.skipped.push_back (skippedMessage (refused.message, refused.reason));

    if (!read.ok)
        return failure (juce::String::fromUTF8 (read.error.data(), (int)read.error.size()),
                        std::move (result.log), std::move (result.skipped));

    const auto base = deriveBaseName (fileName);
    if (base.isEmpty())
        return failure ("could not derive a patch name from input filename: " + fileName,
                        std::move (result.log), std::move (result.skipped));

    const auto& messages = read.messages;

    // Only a Matrix-12 multi makes a file 12-voice, even one that is skipped later.
    const bool twelveVoice =
        std::any_of (messages.multis.begin(), messages.multis.end(), isMatrixTwelveMessage);

    FileWriting file{result, {{}, nameTaken}, writer, (int)patchTemplate().templateIds.size()};
    const bool loneSingle = messages.singles.size() == 1 && messages.multis.empty();

    int index = 0;
    for (const auto& message : messages.singles)
    {
        ++index;
        const auto converted = convertSinglePatch (message);
        const auto parameterSet = makeSingleParameterSet (converted, !twelveVoice);
        const auto& patchName = converted.name; // every character kept, an inner NUL too

        const auto name = loneSingle ? base : withNamePart (base + "_" + twoDigits (index), patchName);
        const auto description = "single '" + patchNameToUtf8 (patchName) + "' (program " +
                                 std::to_string (converted.program) + ") -> " +
                                 (twelveVoice ? "12-voice" : "6-voice") + " across V1..V12";

        if (!emitPatch (file, name, parameterSet, description, message, false, converted.program))
            return result;
    }

    if (!messages.multis.empty() && messages.singlesByProgram.empty())
        result.log.push_back ("WARNING: multi-mode patch(es) present but no single patches in file; tones "
                              "cannot be resolved (mixer/zone only where possible)");

    int multisConverted = 0;
    int multisSkipped = 0;
    index = 0;

    for (const auto& message : messages.multis)
    {
        ++index;
        const auto multi = convertMultiPatch (message, messages.singlesByProgram, result.log);

        if (!multi.present)
        {
            result.skipped.push_back (skippedMessage (message, multi.skipReason));
            ++multisSkipped;
            continue;
        }

        for (const auto& note : multi.notes)
            result.log.push_back ("WARNING: multi program " + std::to_string (multi.program) + ": " + note);

        const bool xpander = message.size() > 2 && message[2] == sysex::xpanderDevice;
        const auto name = withNamePart (base + "_M" + twoDigits (index), multi.name);
        const auto description =
            std::string (xpander ? "Xpander" : "Matrix-12") + " multi '" + patchNameToUtf8 (multi.name) +
            "' (program " + std::to_string (multi.program) + ") -> " +
            (xpander ? "voices 1-6; V7-V12 disabled at template defaults" : "per-voice tones");

        if (!emitPatch (file, name, multi.toParameterSet(), description, message, true, multi.program))
            return result;

        ++multisConverted;
    }

    if (messages.singles.size() > 1 || !messages.multis.empty())
        result.log.push_back ("Converted " + std::to_string (messages.singles.size()) + " single(s), " +
                              std::to_string (multisConverted) + " multi(s) (" +
                              std::to_string (multisSkipped) + " skipped) from " + fileName.toStdString());

    result.success = true;
    return result;
}

juce::String deriveBaseName (const juce::String& fileName)
{
    auto name = fileName;
    const int lastDot = name.lastIndexOfChar ('.');

    if (lastDot > 0 && !name.substring (0, lastDot).containsOnly ("."))
        name = name.substring (0, lastDot);

    juce::String base;
    for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;
        base += (c == '.' || isFileNameWhiteSpace (c)) ? juce::juce_wchar ('_') : c;
    }

    return base;
}

juce::String sanitizeNamePart (const PatchName& name)
{
    std::string part;
    part.reserve (name.size());

    for (const char32_t c : name)
    {
        const bool keep = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') ||
                          c == U'_' || c == U'-';
        part.push_back (keep ? (char)c : '_');
    }

    const auto first = part.find_first_not_of ('_');
    if (first == std::string::npos)
        return {};

    const auto last = part.find_last_not_of ('_');
    return juce::String (part.substr (first, last - first + 1));
}

juce::String makeUniqueName (const juce::String& requested, OutputNaming& naming)
{
    auto candidate = requested;

    for (int n = 2;; ++n)
    {
        const auto fileName = candidate + ".xml";
        const auto key = fileName.toLowerCase();
        const bool taken = naming.used.count (key) > 0 || (naming.nameTaken && naming.nameTaken (fileName));

        if (!taken)
        {
            naming.used.insert (key);
            return candidate;
        }

        candidate = requested + " (" + juce::String (n) + ")";
    }
}
