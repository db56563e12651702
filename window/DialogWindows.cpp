/*
 * Climbs to the component's topmost parent and invalidates that whole area.
 */
#include "window/DialogWindows.h"

void repaintAfterDialog (juce::Component& component)
{
    if (auto* window = component.getTopLevelComponent())
        window->repaint();
}
