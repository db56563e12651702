/*
 * Keeps throwaway bytes in a file that the system frees once its handle closes, so nothing here
 * has to delete it later. Writes pass through the buffered output, while copyTo and release go
 * straight to the file; bytes must therefore be flushed before they can be copied. A failed
 * creation is remembered and reported, not thrown.
 */
#include "files/ScratchFile.h"

#include "files/NativeFile.h"
#include "files/SystemPath.h"
#include "files/SystemReason.h"
#include "files/TemporaryNames.h"

#include "files/SystemHeaders.h"

namespace files
{
namespace
{
namespace fs = std::filesystem;

#if !defined(_WIN32)
/** Opens a new file that has no name, in `folder`; -1 with errno set when it cannot. */
int openNameless (const fs::path& folder, const fs::path& targetName)
{
#ifdef O_TMPFILE
    // O_TMPFILE takes the folder, not a file name. Any failure here falls through to the named
    // way.
    const auto fd = ::open (folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
#endif
    // A file system without nameless files: the name lasts only until the unlink below. A
    // clean-up of leftovers that sees it meanwhile finds it empty and leaves it.
    for (int n = 0; n < temporaryNamesToTry; ++n)
    {
        const auto path = folder / temporaryName (targetName, n, "pieces");
        const auto named = ::open (path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (named >= 0)
        {
            ::unlink (path.c_str());
            return named;
        }
        // Only a taken name is worth another try; other errors, such as a folder without write
        // permission, would recur for each name.
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}
#endif
} // namespace

// The output refers to the file, so the file is declared first: it is built before the output and
// destroyed after it.
struct ScratchFile::Parts
{
    NativeFile file;
    NativeFileOutput out{file};
};

ScratchFile::ScratchFile (const fs::path& besideFile) : parts (std::make_unique<Parts>())
{
    const auto folder = folderOf (besideFile);
#if defined(_WIN32)
    for (int n = 0; n < temporaryNamesToTry; ++n)
    {
        const auto path = folder / temporaryName (besideFile.filename(), n, "pieces");
        // Cleared for each name, so that a collision on an earlier one is not reported as the
        // failure.
        parts->file.error = 0;
        if (parts->file.create (path, GENERIC_READ | GENERIC_WRITE, 0,
                                FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY |
                                    FILE_FLAG_DELETE_ON_CLOSE) ||
            parts->file.error != ERROR_FILE_EXISTS)
            break;
    }
#else
    parts->file.adopt (openNameless (folder, besideFile.filename()));
#endif
}

// Defined here because unique_ptr needs the complete Parts to destroy it.
ScratchFile::~ScratchFile() = default;

void ScratchFile::close()
{
    parts->file.close();
}

bool ScratchFile::openedOk() const
{
    return parts->file.isOpen();
}

juce::OutputStream& ScratchFile::output()
{
    return parts->out;
}

bool ScratchFile::failed() const
{
    return !parts->file.isOpen() || parts->out.hasFailed();
}

juce::String ScratchFile::failure() const
{
    return parts->file.error != 0 ? systemReason (parts->file.error) : juce::String();
}

bool ScratchFile::copyTo (juce::int64 offset, juce::int64 size, juce::OutputStream& out)
{
    // Unlike ReplacingFile, this does not drain the buffer, which belongs to the writing thread.
    return copyOut (parts->file, offset, size, out);
}

void ScratchFile::release (juce::int64 offset, juce::int64 size)
{
    parts->file.release (offset, size);
}
} // namespace files
