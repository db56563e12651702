// Feeds arbitrary bytes to the Standard MIDI File reader. A file is either refused with a message
// naming it, or gives messages that begin with F0 and end with F7, never more bytes than it holds
// plus one closing F7 per SysEx event.
#include "FuzzCheck.h"

#include "dumps/StandardMidiFile.h"

#include <juce_core/juce_core.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::MemoryBlock bytes (data, size);
    const auto result = readMidiFileSysex (bytes, "Fuzz.mid");
    if (!result.ok())
    {
        FUZZ_CHECK (result.error.startsWith ("Fuzz.mid "));
        FUZZ_CHECK (result.messages.isEmpty());
        return 0;
    }

    const auto* out = static_cast<const uint8_t*> (result.messages.getData());
    const auto length = result.messages.getSize();
    FUZZ_CHECK (length <= 2 * size);
    if (length > 0)
    {
        FUZZ_CHECK (out[0] == 0xF0);
        FUZZ_CHECK (out[length - 1] == 0xF7);
    }
    return 0;
}
