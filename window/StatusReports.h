#pragma once

#include "collection/CollectionWriter.h"

#include <juce_core/juce_core.h>

/** The texts the converter panel's status line shows about adding files and writing a collection
    (the progress while writing is progressText).
*/
namespace statusreport
{
/** `text` followed by `note`: after "; " when `text` ends without a full stop ("Added 3 patch(es).
    Total: 5; 2 damaged patch message(s) skipped"), after " " when it ends with one. An empty note
    leaves `text` as it is.
*/
juce::String withNote (const juce::String& text, const juce::String& note);

/** The note about the files a scan could not read or refused: the one message when there is
    one, the first followed by "; N more file(s) not read" when there are more; empty when none.
*/
juce::String unreadFiles (const juce::StringArray& problems);

/** The note about patch messages skipped as damaged: "2 damaged patch message(s) skipped"; empty
    for 0.
*/
juce::String damagedMessages (int count);

/** The note about command-line arguments or dropped files that name no dump or folder:
    "notes.txt, -x: not a dump or folder"; empty when there are none. Each is shown escaped
    (shownText).
*/
juce::String notDumps (const juce::StringArray& names);

/** The report of a drop or a choice in which no dump was found: "No dump files found.", followed
    by "3 subfolder(s) not read: drop them to read them" when the folders given hold folders.
*/
juce::String noDumpFiles (int subfoldersNotRead);

/** The note about dropped links that name no file of this machine (a web link, a relative
    "file://" link): "https://example.org/bank.syx is not a local file", several joined by ", "
    and followed by "are not local files"; empty when there are none. Each is shown escaped
    (shownText).
*/
juce::String notLocalFiles (const juce::StringArray& links);

/** The report of a drop or a choice of files: "Added 3 patch(es). Total: 5" when patches were
    found, otherwise "No Matrix-12 / Xpander patches found in the dropped files." or, when files
    could not be read, the note about them; followed by the notes on damaged messages and unread
    files.
*/
juce::String added (int found, int total, int damaged, const juce::StringArray& problems);

/** The report of an undone list edit, named by its menu command, with the size of the list:
    "Undone: Remove. Total: 5".
*/
juce::String undone (const juce::String& commandName, int total);

/** The report of a list edit done again: "Redone: Remove. Total: 4", or with the list emptied
    "Redone: Remove All. List cleared."
*/
juce::String redone (const juce::String& commandName, int total);

/** The report of a finished write: the writer's message, followed by "; N left out" when the file
    was written without some of the entries.
*/
juce::String finished (const CollectionResult& result);

/** The failure reported when the writer ended with an exception instead of a result:
    "Failed to write " + the full path (".qvelCol" appended when it has no extension) + ": " +
    `reason`.
*/
CollectionResult writerFailure (const juce::File& outputFile, const juce::String& reason);

/** The status when no thread could be started for a conversion. */
juce::String threadNotStarted (const juce::String& reason);
} // namespace statusreport
