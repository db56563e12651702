#pragma once

#include <juce_core/juce_core.h>

namespace files
{
/** The system's text for error `code` (errno; GetLastError() on Windows): "Permission denied",
    "No space left on device", "File name too long".
*/
juce::String systemReason (int code);

/** The calling thread's latest system error: errno, or GetLastError() on Windows. */
int lastSystemError();
} // namespace files
