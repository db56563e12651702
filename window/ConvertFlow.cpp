#include "window/MainComponent.h"

#include "collection/CollectionWriter.h"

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
    if (file == juce::File())
        return;

    // A previous conversion has finished its work by now (its completion re-enabled the button);
    // at most it is still returning from posting its result.
    if (conversionThread.joinable())
        conversionThread.join();

    converting = true;
    updateConvertButton();
    setStatus ("Converting...");

    // The thread owns a deep copy, so the list can be edited while the file is written.
    juce::Array<PatchEntry> copy (entries);

    conversionThread = std::thread (
        [safeThis = juce::Component::SafePointer<Content> (this), copy = std::move (copy), collectionName,
         file]() mutable
        {
            const auto result = buildCollection (std::move (copy), collectionName, file);

            juce::MessageManager::callAsync (
                [safeThis, message = result.message]
                {
                    if (safeThis == nullptr)
                        return;

                    safeThis->converting = false;
                    safeThis->updateConvertButton();
                    safeThis->setStatus (message);
                });
        });
}
