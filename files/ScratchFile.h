#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <memory>

namespace files
{
/** A file nobody else can open, beside `besideFile` in its folder (which must exist), removed by
    the system when this object goes or the process ends.

    It is nameless from the start (Linux: opened with O_TMPFILE, or unlinked right after it is
    opened under a temporary name, TemporaryNames.h; Windows: opened delete-on-close, unshared,
    under such a name), and it is never synced: it is thrown away. On Linux, what is given back
    (release) returns its blocks at once.
*/
class ScratchFile
{
public:
    explicit ScratchFile (const std::filesystem::path& besideFile);
    ~ScratchFile();

    /** Closes the file, which the system then frees; nothing is read or written after. */
    void close();

    /** False when the file could not be created; failure() says why. */
    bool openedOk() const;

    /** Where the data goes, through a 32 KiB buffer; flush() writes the buffer out (no sync). */
    juce::OutputStream& output();

    /** True once creating the file or a write into it failed. */
    bool failed() const;

    /** The system's reason for the first failure; empty when there was none or it is unknown. */
    juce::String failure() const;

    /** Copies `size` bytes at `offset` of what output() has written and flushed into `out`; false
        when reading or writing failed. Any thread, while another one writes on.
    */
    bool copyTo (juce::int64 offset, juce::int64 size, juce::OutputStream& out);

    /** The `size` bytes at `offset` are not needed any more: the disk and memory they take go back
        to the system as far as it can (the whole blocks among them; Linux only), and reading them
        afterwards may give zeros. The bytes around them stay as they are. Any thread.
    */
    void release (juce::int64 offset, juce::int64 size);

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
};
} // namespace files
