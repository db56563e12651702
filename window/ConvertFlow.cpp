#include "window/MainComponent.h"

#include "window/StatusReports.h"

#include <new>
#include <system_error>

namespace
{
/** Runs the writer; an exception it throws becomes a failed result, so that it never ends the
    conversion thread (and with it the program).
*/
CollectionResult runWriter (const MainComponent::Content::CollectionWriterFunction& writer,
                            juce::Array<PatchEntry> entries, const juce::String& collectionName,
                            const juce::File& file, const CollectionOptions& options)
{
    try
    {
        return writer (std::move (entries), collectionName, file, options);
    }
    catch (const std::bad_alloc&)
    {
        return statusreport::writerFailure (file, "not enough memory");
    }
    catch (const std::exception& e)
    {
        return statusreport::writerFailure (file, e.what());
    }
    catch (...)
    {
        return statusreport::writerFailure (file, "an unexpected error");
    }
}
} // namespace

juce::File MainComponent::Content::defaultCollectionFile (const juce::String& collectionName)
{
    // A system without a desktop folder gives an empty File to start from.
    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory)
        .getChildFile (collectionName + ".qvelCol");
}

void MainComponent::Content::startConversion()
{
    if (converting.load() || entries.isEmpty())
        return;

    const auto name = collectionNameEditor.getText().trim();
    if (name.isEmpty())
        return;

    ChooserRequest request;
    request.title = "Save collection";
    request.initialFileOrDirectory = defaultCollectionFile (name);
    request.filePatterns = "*.qvelCol";
    // The chooser itself asks before an existing file is replaced.
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                    juce::FileBrowserComponent::warnAboutOverwriting;

    launchChooser (request,
                   [safeThis = juce::Component::SafePointer<Content> (this),
                    name] (const juce::Array<juce::File>& results)
                   {
                       if (safeThis != nullptr)
                           safeThis->saveFileChosen (results.isEmpty() ? juce::File() : results.getFirst(),
                                                     name);
                   });
}

void MainComponent::Content::saveFileChosen (const juce::File& file, const juce::String& collectionName)
{
    // A completion that arrives while a conversion runs (a chooser answering twice) must neither
    // start another one nor wait here for the running one.
    if (file == juce::File() || converting.load())
        return;

    // A previous conversion has finished its work by now (its completion re-enabled the button);
    // at most it is still returning from posting its result.
    if (conversionThread.joinable())
        conversionThread.join();

    converting = true;
    updateConvertButton();
    progressStatus = progressText (0, 0);
    setStatus (progressStatus);

    // The thread owns a deep copy, so the list can be edited while the file is written.
    juce::Array<PatchEntry> copy (entries);

    CollectionOptions options;
    // The panel joins the thread before `progress` is destroyed, so the pointer outlives every call.
    options.progress = [counter = &progress] (int done, int total) { counter->report (done, total); };

    auto work = [safeThis = juce::Component::SafePointer<Content> (this), writer = collectionWriter(),
                 copy = std::move (copy), collectionName, file, options = std::move (options),
                 version = listVersion]() mutable
    {
        try
        {
            auto result = runWriter (writer, std::move (copy), collectionName, file, options);

            juce::MessageManager::callAsync (
                [safeThis, result = std::move (result), version]
                {
                    if (safeThis != nullptr)
                        safeThis->conversionFinished (result, version);
                });
        }
        catch (...)
        {
            // Not even the result could be posted (no memory left): the thread ends quietly
            // rather than take the program with it.
        }
    };

    try
    {
        progress.start();
        startConversionThread (std::move (work));
    }
    catch (const std::exception& e)
    {
        progress.stop();
        converting = false;
        updateConvertButton();
        setStatus (statusreport::threadNotStarted (e.what()));
    }
}

void MainComponent::Content::conversionFinished (const CollectionResult& result, int listVersionAtStart)
{
    progress.stop();
    converting = false;
    updateConvertButton();
    setStatus (statusreport::finished (result));

    // The result's entry indexes name the rows of the list as it was when the conversion started:
    // they are marked only when the list has not changed since.
    ++resultsShown;
    leftOutReasons.clear();
    if (result.success && listVersionAtStart == listVersion)
        for (const auto& left : result.leftOut)
            if (juce::isPositiveAndBelow (left.entryIndex, entries.size()))
                leftOutReasons[left.entryIndex] = left.reason;

    // The list has been converted: its edits are no longer undone.
    if (result.success)
        startListHistory();

    patchListBox.repaint();
}

void MainComponent::Content::showProgress (int done, int total)
{
    // A report of the user's own action made meanwhile (files added, a row removed) stays.
    if (!converting.load() || statusLabel.getText() != progressStatus)
        return;

    progressStatus = progressText (done, total);
    setStatus (progressStatus);
}

juce::String MainComponent::Content::getLeftOutReason (int row) const
{
    const auto found = leftOutReasons.find (row);
    return found != leftOutReasons.end() ? found->second : juce::String();
}

void MainComponent::Content::listChanged()
{
    ++listVersion;
    if (!leftOutReasons.empty())
    {
        leftOutReasons.clear();
        patchListBox.repaint();
    }
}

MainComponent::Content::CollectionWriterFunction MainComponent::Content::collectionWriter()
{
    return [] (juce::Array<PatchEntry> list, juce::String collectionName, juce::File file,
               const CollectionOptions& options)
    { return buildCollection (std::move (list), std::move (collectionName), std::move (file), options); };
}

void MainComponent::Content::startConversionThread (std::function<void()> work)
{
    conversionThread = std::thread (std::move (work));
}
