#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

/** Where a dump is: a file, or a member of a zip archive. A value, kept as such from the scan
    through the collection writer to every message.

    The file is kept as the platform names it (its bytes on Linux, which need not be valid UTF-8),
    never as a decoded text that is looked up again; a member is kept by the raw name its archive
    gives it, which never becomes a file-system path. Texts for people are made from both by
    nameText. Copies share the names, so a member with a long name costs its bytes once, however
    many patches it holds.

    Two sources are the same when they name the same file (same device and inode on Linux, equal
    full paths ignoring letter case on Windows; a file that cannot be found compares by its
    absolute path) and, for members, their raw names are equal. The identity is taken when the
    source is made.
*/
class DumpSource
{
public:
    /** No source: isEmpty() holds. */
    DumpSource() = default;

    /** The file at `path`, a path as it was given (a relative path stays relative and is opened
        from the working directory; messages show it as given).
    */
    explicit DumpSource (std::filesystem::path path);

    /** The member named `rawMemberName` (the bytes of its name in the archive's directory) of the
        zip archive `archive`, itself a file source; its name reads as `memberText` (the archive's
        reading of it, zipMemberText), or as nameText reads the bytes when it is not given (a
        member named by a path given by a person).
    */
    static DumpSource archiveMember (const DumpSource& archive, std::string rawMemberName);
    static DumpSource archiveMember (const DumpSource& archive, std::string rawMemberName,
                                     juce::String memberText);

    bool isEmpty() const { return file().empty(); }
    bool isArchiveMember() const { return !memberName().empty(); }

    /** The file: the dump itself, or the archive that holds the member; as given. */
    const std::filesystem::path& file() const { return held().path; }

    /** The member's raw name in its archive; empty for a file. */
    const std::string& memberName() const { return held().member; }

    /** The file's path as given, as text (pathText). */
    juce::String fileText() const;

    /** The member's name as text (as it was made, see archiveMember), with "/" between its
        folders; empty for a file.
    */
    juce::String memberText() const;

    /** The dump's own file name: the file's last component, or the last component of the member's
        name ("Strings.syx"). Patch names and fallback names come from it.
    */
    juce::String ownFileName() const;

    /** The name the window and the scan show: the file name, or the archive's file name, "/" and
        the member's name ("Bank.zip/Xpander/Strings.syx"); as shown (shownText), with control
        characters escaped.
    */
    juce::String displayName() const;

    /** The path as given, for the command line's messages, so that copies with the same name can
        be told apart: "dumps/a/Bank.syx", or for a member "dumps/a/Bank.zip/Xpander/Strings.syx";
        as shown (shownText), with control characters escaped.
    */
    juce::String givenName() const;

    /** The same dump, as described above. */
    bool operator== (const DumpSource& other) const { return identity() == other.identity(); }
    bool operator!= (const DumpSource& other) const { return identity() != other.identity(); }

    /** An order of identities, for maps and sets; not an order to show. */
    bool operator<(const DumpSource& other) const { return identity() < other.identity(); }

    /** The identity as bytes: equal exactly when the sources are the same (for hashing). */
    const std::string& identity() const { return held().key; }

private:
    struct Names
    {
        std::filesystem::path path;
        std::string member;
        juce::String memberText;
        std::string key;
    };

    explicit DumpSource (std::shared_ptr<const Names> namesToUse) : names (std::move (namesToUse)) {}
    const Names& held() const { return names != nullptr ? *names : none(); }
    static const Names& none();

    /** Null for no source; never changed once made, so copies share it. */
    std::shared_ptr<const Names> names;
};

/** The source a path given by a person names: the file at `path`, or, when nothing is there but a
    leading part of it ending in ".zip" (any letter case) names a regular file, the member of that
    archive whose raw name is the rest of the path ("Bank.zip/Xpander/Strings.syx" names the member
    "Xpander/Strings.syx"). The rest is only a name to find in the archive's directory.
*/
DumpSource givenSource (const std::filesystem::path& path);

/** The text of a name's bytes (a file name, an archive member's name, a command-line argument):
    their UTF-8 reading when they are valid shortest-form UTF-8 (no overlong forms, no surrogates,
    nothing beyond U+10FFFF), otherwise their Latin-1 reading. A NUL byte (which only an archive
    member's name can hold) reads as the four characters "\x00", as shownText shows the other
    control characters, so that the text is never cut short at one. Never fails, never reads past
    `size`.
*/
juce::String nameText (const char* bytes, std::size_t size);
inline juce::String nameText (const std::string& bytes)
{
    return nameText (bytes.data(), bytes.size());
}

/** The text of a platform path, component by component as nameText reads each (on Windows the
    path's own UTF-16 text).
*/
juce::String pathText (const std::filesystem::path& path);

/** The platform path of a text the window got from the desktop (a dropped or chosen path): the
    UTF-8 bytes of every component, or, for a component that names nothing so and holds only
    characters up to U+00FF, its Latin-1 bytes when those name an existing entry.
*/
std::filesystem::path nativePathOf (const juce::String& text);

/** nativePathOf of every text, in order. */
std::vector<std::filesystem::path> nativePathsOf (const juce::StringArray& texts);
