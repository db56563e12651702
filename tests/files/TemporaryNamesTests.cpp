// The names of a write's temporary files: they fit the file system's limit whatever the target's
// name, stay recognisable as the target's, and are told apart from everything else.

#include "files/TemporaryNames.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#if JUCE_WINDOWS
#include <process.h>
#else
#include <unistd.h>
#endif

namespace
{
namespace fs = std::filesystem;

std::string ownProcessId()
{
#if JUCE_WINDOWS
    return std::to_string (_getpid());
#else
    return std::to_string (getpid());
#endif
}

/** A target name of `length` units: `stem` repeated, cut, and ".qvelCol". */
fs::path targetOf (std::size_t length, const std::string& stem = "a")
{
    std::string name;
    while (name.size() + 8 < length)
        name += stem;
    name.resize (length - 8, 'a');
    return fs::u8path (name + ".qvelCol");
}
} // namespace

TEST (TemporaryNames, AShortNameIsKeptWhole)
{
    EXPECT_EQ (files::temporaryName ("Set.qvelCol", 3, "partial"),
               fs::path (".Set.qvelCol." + ownProcessId() + ".3.partial"));
    EXPECT_EQ (files::temporaryName ("Set.qvelCol", 0, "pieces"),
               fs::path (".Set.qvelCol." + ownProcessId() + ".0.pieces"));
}

TEST (TemporaryNames, EveryNameFitsTheLimitAndBelongsToItsTargetOnly)
{
    // 237 to 255: the names that passed the limit once the PID and the rest were added.
    for (const std::size_t length : {1u + 8u, 200u, 231u, 232u, 237u, 246u, 254u, 255u})
    {
        SCOPED_TRACE (length);
        const auto target = targetOf (length);
        for (const auto* kind : {"partial", "pieces"})
        {
            const auto name = files::temporaryName (target, 999, kind);
            EXPECT_LE (name.native().size(), 255u);
            EXPECT_TRUE (files::isTemporaryNameOf (name, target));
            EXPECT_FALSE (files::isTemporaryNameOf (name, targetOf (length == 255 ? 254 : length + 1)));
        }
    }
}

TEST (TemporaryNames, LongNamesThatStartAlikeGetDifferentFilesAndStayRecognisable)
{
    const auto one = targetOf (250, "Strings "),
               other = fs::u8path (std::string (230, 'a') + "-other.qvelCol");
    const auto first = files::temporaryName (one, 0, "partial"),
               second = files::temporaryName (other, 0, "partial");
    EXPECT_NE (first, second);
    EXPECT_FALSE (files::isTemporaryNameOf (first, other));
    // The name's start is kept, so that a person sees whose file it is.
    EXPECT_EQ (first.native().substr (0, 101), (fs::path (".") += one).native().substr (0, 101));
}

TEST (TemporaryNames, ANameIsNeverCutInsideACharacter)
{
    // "é" is two bytes in UTF-8, one UTF-16 unit: wherever the cut falls, the name stays valid text.
    for (const std::size_t shift : {0u, 1u})
    {
        const auto target = fs::u8path (std::string (shift, 'x') +
                                        []
                                        {
                                            std::string s;
                                            for (int i = 0; i < 130; ++i)
                                                s += "\xc3\xa9";
                                            return s;
                                        }() +
                                        ".qvelCol");
        const auto name = files::temporaryName (target, 0, "partial").u8string();
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (name.c_str(), (int)name.size())) << shift;
    }
}

TEST (TemporaryNames, OtherNamesAreNotTheTargets)
{
    for (const auto* name :
         {".Other.qvelCol.12.0.partial", ".Set.qvelCol.12.0.partial.bak", ".Set.qvelCol.x12.0.partial",
          ".Set.qvelCol.12.partial", "Set.qvelCol.12.0.partial", ".Set.qvelCol.12.0.part",
          ".Set.qvelCol..0.partial", ".Set.qvelCol.12345678901.0.partial"})
        EXPECT_FALSE (files::isTemporaryNameOf (name, "Set.qvelCol")) << name;
    for (const auto* name : {".Set.qvelCol.12.0.partial", ".Set.qvelCol.1.999.pieces"})
        EXPECT_TRUE (files::isTemporaryNameOf (name, "Set.qvelCol")) << name;
}
