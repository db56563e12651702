#include "CliTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#if !JUCE_WINDOWS
#include <sys/wait.h>

using namespace sysex;

TEST (HostileArguments, ALatinOneFileNameFromAShellGlobIsScannedAsGiven)
{
    // "Voilà.syx" with its name in Latin-1 bytes, handed over by the shell's glob as those bytes.
    TempDir temp;
    const std::filesystem::path folder (temp.dir.getFullPathName().toStdString());
    const auto raw = folder / "Voil\xe0 - strings.syx";
    // Removed with the platform's calls before TempDir walks the folder: JUCE's directory iterator
    // cannot take every name that is not UTF-8.
    struct Removed
    {
        std::filesystem::path path;
        ~Removed()
        {
            std::error_code error;
            std::filesystem::remove (path, error);
        }
    } const removed{raw};
    Bytes dump;
    for (int i = 0; i < 100; ++i)
    {
        const auto single = makeSingle ((juce::uint8)i, ("P" + std::to_string (100 + i)).c_str());
        dump.insert (dump.end(), single.begin(), single.end());
    }
    std::ofstream (raw, std::ios::binary)
        .write (reinterpret_cast<const char*> (dump.data()), (std::streamsize)dump.size());

    const auto command = "cd '" + folder.string() + "' && '" +
                         cli::executable().getFullPathName().toStdString() +
                         "' scan Voil*.syx > out.txt 2> err.txt";
    const auto status = std::system (command.c_str());
    ASSERT_TRUE (WIFEXITED (status)) << "ended by a signal";
    EXPECT_EQ (WEXITSTATUS (status), 0) << temp.file ("err.txt").loadFileAsString();

    const auto lines = cli::lines (temp.file ("out.txt").loadFileAsString());
    ASSERT_EQ (lines.size(), 100);
    EXPECT_EQ (lines[0],
               "P100\tXpander\tSingle\t0\tVoil" + juce::String::charToString (0xe0) + " - strings.syx");
}
#endif
