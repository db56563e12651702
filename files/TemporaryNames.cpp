#include "files/TemporaryNames.h"

#include <cstdint>
#include <string>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace files
{
namespace
{
using Native = std::filesystem::path::string_type;
using Unit = Native::value_type;

/** The longest a name may be in a folder, in the units of the platform's names. */
constexpr std::size_t nameLimit = 255;

/** The most that follows NAME: ".PID.N.partial", a PID of up to 10 digits and N of up to 3. */
constexpr std::size_t longestEnd = 1 + 10 + 1 + 3 + 1 + 7;
static_assert (temporaryNamesToTry <= 1000, "N has at most 3 digits");

/** The length a cut NAME keeps: room for the leading ".", "~", the hash and longestEnd. */
constexpr std::size_t keptLength = nameLimit - 1 - 9 - longestEnd;

Native ascii (const std::string& text)
{
    return Native (text.begin(), text.end());
}

/** A unit that continues a character begun before it (a UTF-8 continuation byte, a low
    surrogate): a name is never cut before one.
*/
bool continuesCharacter (Unit unit)
{
    const auto value = (std::uint32_t) (std::make_unsigned_t<Unit>)unit;
    return sizeof (Unit) == 1 ? (value & 0xc0) == 0x80 : (value >= 0xdc00 && value <= 0xdfff);
}

/** NAME as it stands in the temporary names: whole when every name fits, else cut and hashed. */
Native namePart (const Native& name)
{
    if (1 + name.size() + longestEnd <= nameLimit)
        return name;
    std::uint32_t hash = 2166136261u; // FNV-1a over every unit of the whole name
    for (const auto unit : name)
    {
        hash ^= (std::uint32_t) (std::make_unsigned_t<Unit>)unit;
        hash *= 16777619u;
    }
    auto cut = keptLength;
    while (cut > 0 && continuesCharacter (name[cut]))
        --cut;
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (int shift = 28; shift >= 0; shift -= 4)
        hex += digits[(hash >> shift) & 0xf];
    return name.substr (0, cut) + ascii ("~" + hex);
}

int currentProcessId()
{
#if defined(_WIN32)
    return _getpid();
#else
    return (int)getpid();
#endif
}

bool allDigits (const Native& text)
{
    if (text.empty() || text.size() > 10)
        return false;
    for (const auto unit : text)
        if (unit < '0' || unit > '9')
            return false;
    return true;
}
} // namespace

std::filesystem::path temporaryName (const std::filesystem::path& targetName, int n, const char* kind)
{
    return ascii (".") + namePart (targetName.native()) +
           ascii ("." + std::to_string (currentProcessId()) + "." + std::to_string (n) + "." + kind);
}

bool isTemporaryNameOf (const std::filesystem::path& name, const std::filesystem::path& targetName)
{
    const auto& text = name.native();
    const auto prefix = ascii (".") + namePart (targetName.native()) + ascii (".");
    if (text.size() <= prefix.size() || text.compare (0, prefix.size(), prefix) != 0)
        return false;
    const auto rest = text.substr (prefix.size());
    const auto firstDot = rest.find ('.');
    const auto secondDot = firstDot == Native::npos ? firstDot : rest.find ('.', firstDot + 1);
    if (secondDot == Native::npos)
        return false;
    const auto kind = rest.substr (secondDot + 1);
    return allDigits (rest.substr (0, firstDot)) &&
           allDigits (rest.substr (firstDot + 1, secondDot - firstDot - 1)) &&
           (kind == ascii ("partial") || kind == ascii ("pieces"));
}
} // namespace files
