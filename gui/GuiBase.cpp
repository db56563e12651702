/*
 * Hands one look-and-feel pointer down a tree of plug-in widgets, parent before children, and
 * recolours each widget as soon as its pointer is stored.
 */
#include "gui/GuiBase.h"

#include "gui/PluginLookAndFeel.h"

namespace velkor::upb
{

void GUI_Base::attach (LookAndFeel* newLookAndFeel, juce::Component* newComponent)
{
    lookAndFeel = newLookAndFeel;
    component = newComponent;

    if (component != nullptr && &component->getLookAndFeel() != static_cast<juce::LookAndFeel*> (lookAndFeel))
        component->setLookAndFeel (lookAndFeel);

    lookAndFeelUpdated();

    if (component != nullptr)
        passOnLookAndFeel (*component);
}

void GUI_Base::passOnLookAndFeel (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        // A child that fails this cast ends the descent, so a widget nested in a plain component
        // keeps its old pointer.
        if (auto* widget = dynamic_cast<GUI_Base*> (child))
        {
            widget->lookAndFeel = lookAndFeel;
            widget->lookAndFeelUpdated();
            widget->passOnLookAndFeel (*child);
        }
    }
}

} // namespace velkor::upb
