#include "window/StatusReports.h"

#include "dumps/ShownText.h"

namespace statusreport
{
namespace
{
/** `names` shown escaped (shownText), joined by ", ". */
juce::String shownList (const juce::StringArray& names)
{
    juce::StringArray shown;
    for (const auto& name : names)
        shown.add (shownText (name));
    return shown.joinIntoString (", ");
}
} // namespace

juce::String withNote (const juce::String& text, const juce::String& note)
{
    if (note.isEmpty())
        return text;
    if (text.isEmpty())
        return note;
    return text + (text.endsWithChar ('.') ? " " : "; ") + note;
}

juce::String unreadFiles (const juce::StringArray& problems)
{
    if (problems.isEmpty())
        return {};
    if (problems.size() == 1)
        return problems[0];
    // The first message is already shown, so the count leaves it out: three problems give "; 2
    // more file(s) not read".
    return problems[0] + "; " + juce::String (problems.size() - 1) + " more file(s) not read";
}

juce::String damagedMessages (int count)
{
    return count > 0 ? juce::String (count) + " damaged patch message(s) skipped" : juce::String();
}

juce::String notDumps (const juce::StringArray& names)
{
    return names.isEmpty() ? juce::String() : shownList (names) + ": not a dump or folder";
}

juce::String noDumpFiles (int subfoldersNotRead)
{
    return withNote ("No dump files found.",
                     subfoldersNotRead > 0
                         ? juce::String (subfoldersNotRead) + " subfolder(s) not read: drop them to read them"
                         : juce::String());
}

juce::String notLocalFiles (const juce::StringArray& links)
{
    if (links.isEmpty())
        return {};
    return shownList (links) + (links.size() == 1 ? " is not a local file" : " are not local files");
}

juce::String added (int found, int total, int damaged, const juce::StringArray& problems)
{
    if (found <= 0)
    {
        // A file that could not be read says so in place of the general text: it may well be
        // the dump the user meant.
        const auto lead = problems.isEmpty()
                              ? juce::String ("No Matrix-12 / Xpander patches found in the dropped files.")
                              : unreadFiles (problems);
        // The unread files are not appended here, because lead already holds them whenever there
        // are any.
        return withNote (lead, damagedMessages (damaged));
    }

    const auto report = "Added " + juce::String (found) + " patch(es). Total: " + juce::String (total);
    return withNote (withNote (report, damagedMessages (damaged)), unreadFiles (problems));
}

namespace
{
juce::String listEditReport (const char* what, const juce::String& commandName, int total)
{
    return juce::String (what) + ": " + commandName + ". " +
           (total > 0 ? "Total: " + juce::String (total) : juce::String ("List cleared."));
}
} // namespace

juce::String undone (const juce::String& commandName, int total)
{
    return listEditReport ("Undone", commandName, total);
}

juce::String redone (const juce::String& commandName, int total)
{
    return listEditReport ("Redone", commandName, total);
}

juce::String finished (const CollectionResult& result)
{
    // A failed write keeps its message alone, even if entries were left out.
    if (!result.success || result.leftOut.empty())
        return result.message;
    return withNote (result.message, juce::String ((int)result.leftOut.size()) + " left out");
}

CollectionResult writerFailure (const juce::File& outputFile, const juce::String& reason)
{
    CollectionResult result;
    result.message = failedToWrite (collectionFileFor (outputFile).getFullPathName(), reason);
    return result;
}

juce::String threadNotStarted (const juce::String& reason)
{
    return "Could not start converting: " + reason;
}
} // namespace statusreport
