// Feeds arbitrary file contents to the patch list's scanner. Every entry it finds must be the
// start of one message, of a length the list keeps, with a kind and model that fit its bytes.
#include "FuzzCheck.h"

#include "collection/PatchScanner.h"

#include <juce_core/juce_core.h>

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The scanner reads files; one scratch file per fuzzing process.
    static const juce::File file =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("fuzz_scanner_" + juce::String (juce::Time::currentTimeMillis()))
            .getChildFile ("Fuzz.syx");
    static const bool made = file.getParentDirectory().createDirectory().wasOk();
    FUZZ_CHECK (made);
    FUZZ_CHECK (file.replaceWithData (data, size));

    for (const auto& entry : scanSyxFile (DumpSource (nativePathOf (file.getFullPathName()))))
    {
        const auto* bytes = static_cast<const uint8_t*> (entry.sysex.getData());
        const auto length = entry.sysex.getSize();
        FUZZ_CHECK (length == 399 || length == 243 || length == 123);
        FUZZ_CHECK (bytes[0] == 0xF0 && bytes[1] == 0x10 && bytes[3] == 0x01);
        // A single is a whole message; a multi is cut to its kept length from a message at least
        // that long, so its last kept byte is an F7 only when the message had exactly that length.
        if (length == 399)
            FUZZ_CHECK (bytes[length - 1] == 0xF7);
        FUZZ_CHECK (std::find (bytes, bytes + length - 1, 0xF7) == bytes + length - 1);
        FUZZ_CHECK ((entry.kind == PatchKind::single) == (length == 399));
        if (length == 243)
            FUZZ_CHECK (entry.model == SynthModel::matrixTwelve);
        if (length == 123)
            FUZZ_CHECK (entry.model == SynthModel::xpander);
        FUZZ_CHECK (entry.program == bytes[5]);
        FUZZ_CHECK (entry.name.isNotEmpty());
        FUZZ_CHECK (entry.sourceFile == DumpSource (nativePathOf (file.getFullPathName())));
    }
    return 0;
}
