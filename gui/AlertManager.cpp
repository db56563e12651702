/*
 * Shows alerts over one parent and deletes them once they close. Each alert is in two lists:
 * shadowedAlerts owns it through its shadow wrapper, alerts holds the plain pointer in the order
 * shown. Closing runs through dismissAlert, whether it starts from a hidden alert, a finished one,
 * a new look-and-feel or the end of the parent or manager. The manager listens to the parent as
 * well as to the alerts, so its component callbacks first check which one they were called for.
 */
#include "gui/AlertManager.h"

#include "gui/GlobalLookAndFeel.h"

namespace velkor::gui
{

namespace
{
const juce::DropShadow alertShadow{juce::Colour (0xFF000000), 150, {0, 4}};
} // namespace

//==============================================================================
void AlertOverlayComponent::paint (juce::Graphics& g)
{
    // Clamping before the conversion keeps the value within a byte; an opacity of 0.2 gives an
    // alpha of 51.
    const auto alpha = opacity <= 0.0f ? 0 : (opacity >= 1.0f ? 255 : juce::roundToInt (opacity * 255.0f));
    g.fillAll (juce::Colour (static_cast<juce::uint8> (0), 0, 0, static_cast<juce::uint8> (alpha)));
}

//==============================================================================
AlertManager::AlertManager (juce::Component& parentComponent) : parent (&parentComponent)
{
    lookAndFeel = new GlobalLookAndFeel();
    ownsLookAndFeel = true;

    parent->addComponentListener (this);
    parent->addChildComponent (overlay);
    overlay.setBounds (0, 0, parent->getWidth(), parent->getHeight());
}

AlertManager::~AlertManager()
{
    if (parent != nullptr)
        parent->removeComponentListener (this);

    // Has to run before the look-and-feel is deleted, since the alerts still use it.
    dismissAllAlerts();

    if (ownsLookAndFeel)
        delete lookAndFeel;
}

AlertWithTextbox* AlertManager::showAlertWithTextbox (const juce::String& title, const juce::String& message,
                                                      AlertWithButtons::Callback callback,
                                                      std::vector<ButtonSpec> buttonSpecs)
{
    // Without a parent (it was deleted) an alert could never be seen nor closed.
    if (parent == nullptr)
        return nullptr;

    auto alert =
        std::make_unique<AlertWithTextbox> (title, message, std::move (callback), std::move (buttonSpecs));
    // The plain pointer is taken before the unique_ptr is moved into the wrapper.
    auto* shown = alert.get();

    shadowedAlerts.add (new Shadowed<AlertComponentBase> (std::move (alert), alertShadow));
    alerts.add (shown);
    showNewestAlert();
    return shown;
}

void AlertManager::showNewestAlert()
{
    auto* alert = shadowedAlerts.getLast()->get();
    auto& layout = alert->getLayout();

    // Only overrides that are set replace the alert's own options. They must be in place before
    // setBounds below, because resized() reads the layout.
    if (textHeight.has_value())
        layout.textHeight = textHeight;

    if (margin.has_value())
        layout.margin = margin;

    if (scale.has_value())
        layout.scale = scale;

    alert->setVisible (true);
    parent->addChildComponent (alert);

    // Off screen (no window yet) nothing can take the focus.
    if (alert->isShowing())
        alert->grabKeyboardFocus();

    // Only now, so that becoming visible above is not taken for closing.
    alert->addComponentListener (this);
    alert->setBounds (getAlertBounds (*alert));

    if (&alert->getLookAndFeel() != lookAndFeel)
        alert->setLookAndFeel (lookAndFeel);

    overlay.setVisible (true);
    // The oldest alert is the lowest one, so a single overlay behind it lies behind them all.
    overlay.toBehind (alerts.getFirst());
}

void AlertManager::setLookAndFeel (GlobalLookAndFeel* newLookAndFeel)
{
    // Comes before the comparison, so passing the current look-and-feel also closes every alert,
    // and before the delete, so no alert is left using a deleted one.
    dismissAllAlerts();

    if (newLookAndFeel == lookAndFeel)
        return;

    if (ownsLookAndFeel)
        delete lookAndFeel;

    lookAndFeel = newLookAndFeel;
    ownsLookAndFeel = false;
}

void AlertManager::dismissAlert (juce::Component* alert)
{
    if (alert == nullptr)
        return;

    alert->removeComponentListener (this);

    // A second dismissal of the same alert ends here.
    if (!alerts.contains (alert))
        return;

    if (parent != nullptr)
        parent->removeChildComponent (alert);

    // The plain pointer leaves the list before the wrapper is deleted below, so alerts never holds
    // a dangling pointer.
    alerts.removeFirstMatchingValue (alert);

    for (int i = 0; i < shadowedAlerts.size(); ++i)
    {
        if (shadowedAlerts.getUnchecked (i)->get() == alert)
        {
            shadowedAlerts.remove (i);
            break;
        }
    }

    if (alerts.isEmpty())
        overlay.setVisible (false);
}

void AlertManager::dismissAllAlerts()
{
    // The loop ends because each dismissAlert call takes the first entry out of the list.
    while (!alerts.isEmpty())
        dismissAlert (alerts.getFirst());
}

juce::Rectangle<int> AlertManager::getAlertBounds (const AlertComponentBase& alert) const
{
    const auto s = scale.value_or (1.0f);
    const auto width = juce::roundToInt (static_cast<float> (alert.getBaseWidth()) * s);
    const auto height = juce::roundToInt (static_cast<float> (alert.getBaseHeight()) * s);
    const auto parentWidth = parent != nullptr ? parent->getWidth() : 0;
    const auto parentHeight = parent != nullptr ? parent->getHeight() : 0;

    // In a 1000 x 800 parent at scale 0.5 an alert of base size 1300 x 780 gets {175, 205, 650,
    // 390}. A parent smaller than the alert gives a negative position, which still centres it.
    return {(parentWidth - width) / 2, (parentHeight - height) / 2, width, height};
}

juce::Rectangle<int> AlertManager::getNotificationBounds() const
{
    const auto w = static_cast<float> (parent != nullptr ? parent->getWidth() : 0);
    const auto h = static_cast<float> (parent != nullptr ? parent->getHeight() : 0);

    return {static_cast<int> (w * 0.73f), static_cast<int> (h * 0.02f), static_cast<int> (w * 0.25f),
            static_cast<int> (h * 0.15f)};
}

void AlertManager::componentMovedOrResized (juce::Component& component, bool, bool)
{
    if (parent != nullptr && &component == parent)
        overlay.setBounds (0, 0, parent->getWidth(), parent->getHeight());
}

void AlertManager::componentVisibilityChanged (juce::Component& component)
{
    // Escape and the buttons arrive here through setVisible (false). The alert is deleted inside
    // this call, before setVisible returns to them.
    if (auto* alert = dynamic_cast<AlertComponentBase*> (&component))
        if (!alert->isVisible())
            dismissAlert (alert);
}

void AlertManager::componentBeingDeleted (juce::Component& component)
{
    if (parent == nullptr || &component != parent)
        return;

    // The alerts and the overlay are detached while parent is still valid; clearing it last makes
    // later calls skip the parent.
    dismissAllAlerts();
    parent->removeChildComponent (&overlay);
    parent->removeComponentListener (this);
    parent = nullptr;
}

void AlertManager::notificationAlertFinished (NotificationAlert& alert)
{
    // Unregisters first, because dismissAlert deletes the alert and the reference is dead
    // afterwards.
    alert.removeListener (this);
    dismissAlert (&alert);
}

void AlertManager::alertWithThreadFinished (AlertWithThread& alert)
{
    alert.removeListener (this);
    dismissAlert (&alert);
}

} // namespace velkor::gui
