#include "window/MainComponent.h"

#include "gui/AlertManager.h"

void MainComponent::Content::showItemMenu (int row)
{
    if (!juce::isPositiveAndBelow (row, entries.size()))
        return;

    // Next to the row's three-dot marker: the rightmost 40 pixels of the row, in list box
    // coordinates, taken to the screen through every parent's transform (the window scales the
    // panel).
    auto* viewport = patchListBox.getViewport();
    const auto rowHeight = patchListBox.getRowHeight();
    const auto rowWidth = viewport->getViewedComponent() != nullptr
                              ? viewport->getViewedComponent()->getWidth()
                              : viewport->getViewWidth();
    const auto markerWidth = juce::jmin (rowWidth, 40);
    const juce::Rectangle<int> markerArea (viewport->getX() + rowWidth - markerWidth,
                                           row * rowHeight + viewport->getY() - viewport->getViewPositionY(),
                                           markerWidth, rowHeight);

    juce::PopupMenu menu;
    menu.addItem (renameCommand, commandText (ListEditKind::rename));
    menu.addItem (removeCommand, commandText (ListEditKind::remove));
    menu.addItem (removeAllCommand, commandText (ListEditKind::removeAll));

    const auto options = juce::PopupMenu::Options()
                             .withStandardItemHeight (20)
                             .withTargetComponent (&patchListBox)
                             .withTargetScreenArea (patchListBox.localAreaToGlobal (markerArea));

    launchMenu (menu, options,
                [safeThis = juce::Component::SafePointer<Content> (this), row] (int result)
                {
                    if (safeThis != nullptr)
                        safeThis->menuItemChosen (row, result);
                });
}

void MainComponent::Content::menuItemChosen (int row, int menuResult)
{
    switch (menuResult)
    {
    case renameCommand:
        renameItem (row);
        break;
    case removeCommand:
        removeItem (row);
        break;
    case removeAllCommand:
        removeAllItems();
        break;
    default:
        break;
    }
}

void MainComponent::Content::renameItem (int row)
{
    if (!juce::isPositiveAndBelow (row, entries.size()) || alertManager == nullptr)
        return;

    const auto current = entries.getReference (row).name;

    auto callback = [safeThis = juce::Component::SafePointer<Content> (this),
                     row] (velkor::gui::AlertWithButtons* alert, juce::TextButton* button)
    {
        if (safeThis == nullptr || button == nullptr || button->getName() != "Confirm")
            return;

        auto* textboxAlert = dynamic_cast<velkor::gui::AlertWithTextbox*> (alert);
        if (textboxAlert == nullptr || !juce::isPositiveAndBelow (row, safeThis->entries.size()))
            return;

        const auto newName = textboxAlert->getTextEditor().getText().trim();
        if (newName.isEmpty())
            return;

        safeThis->editList (ListEditKind::rename, row, newName);
    };

    auto* alert = alertManager->showAlertWithTextbox (
        "Rename Patch", "Enter a new name", std::move (callback),
        {{"Confirm", velkor::gui::ButtonStyle::primary}, {"Cancel", velkor::gui::ButtonStyle::subtle}});

    // The text box shows the current name, all selected, while the Confirm button keeps the
    // keyboard focus.
    if (alert != nullptr)
    {
        auto& editor = alert->getTextEditor();
        editor.setText (current, false);
        editor.selectAll();

        // Once the user has clicked into the box, it takes Return and Escape: they press Confirm
        // and Cancel. The click is posted, so the alert (and this editor) is deleted only after
        // the editor's key handling has returned.
        auto* confirm = alert->getButton (0);
        auto* cancel = alert->getButton (1);
        editor.onReturnKey = [confirm] { confirm->triggerClick(); };
        editor.onEscapeKey = [cancel] { cancel->triggerClick(); };
    }
}

void MainComponent::Content::removeItem (int row)
{
    if (!editList (ListEditKind::remove, row))
        return;

    setStatus (entries.isEmpty() ? juce::String ("List cleared.")
                                 : juce::String (entries.size()) + " patch(es) remaining.");
}

void MainComponent::Content::removeAllItems()
{
    if (!editList (ListEditKind::removeAll))
        return;

    setStatus ("List cleared.");
}
