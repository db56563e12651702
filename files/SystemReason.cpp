/*
 * Turns system error codes into short texts that can end a message, with the same wording on each
 * platform for common failures.
 */
#include "files/SystemReason.h"

#include <cstring>

#include "files/SystemHeaders.h"

namespace files
{
juce::String systemReason (int code)
{
#if defined(_WIN32)
    // The texts the other systems give, for those a user can act on.
    if (code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT)
        return "Permission denied";
    if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL)
        return "No space left on device";
    if (code == ERROR_FILENAME_EXCED_RANGE)
        return "File name too long";
    // The system allocates this buffer, so it is freed once the text has been copied. If no
    // message is found it stays null, which LocalFree accepts.
    wchar_t* buffer = nullptr;
    const auto length = FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, (DWORD)code, 0, (LPWSTR)&buffer, 0, nullptr);
    auto text = length > 0 ? juce::String (buffer, (size_t)length).trim() : "error " + juce::String (code);
    LocalFree (buffer);
#else
    auto text = juce::String (std::strerror (code)).trim();
#endif
    return text.endsWithChar ('.') ? text.dropLastCharacters (1) : text;
}

// Call this straight after the failing call, before another one replaces the code.
int lastSystemError()
{
#if defined(_WIN32)
    return (int)GetLastError();
#else
    return errno;
#endif
}
} // namespace files
