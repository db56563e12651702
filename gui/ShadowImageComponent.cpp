/*
 * Paints the drop shadow of a target component into an image the size of the target's parent and
 * shows it through the base image component. As a listener on the target it renders again after
 * each move or resize, and its own resizing does the same. When there is no parent, or the parent
 * has no area, the last image stays.
 */
#include "gui/ShadowImageComponent.h"

namespace velkor::gui
{

namespace
{
// The shadow reaches a little past the target's sides, so the alert seems to float.
constexpr int sideSpread = 10;
} // namespace

ShadowImageComponent::ShadowImageComponent (juce::Component& targetComponent,
                                            const juce::DropShadow& dropShadow)
    : juce::ImageComponent (juce::String()), target (&targetComponent), shadow (dropShadow)
{
    setImagePlacement (juce::RectanglePlacement::centred);
    target->addComponentListener (this);
}

ShadowImageComponent::~ShadowImageComponent()
{
    if (target != nullptr)
        target->removeComponentListener (this);
}

bool ShadowImageComponent::hitTest (int, int)
{
    return false;
}

void ShadowImageComponent::resized()
{
    renderShadow();
}

void ShadowImageComponent::componentMovedOrResized (juce::Component& component, bool, bool)
{
    if (&component == target)
        renderShadow();
}

void ShadowImageComponent::componentVisibilityChanged (juce::Component& component)
{
    if (&component == target)
        setVisible (component.isVisible());
}

void ShadowImageComponent::renderShadow()
{
    if (target == nullptr)
        return;

    auto* parent = target->getParentComponent();

    if (parent == nullptr || parent->getWidth() <= 0 || parent->getHeight() <= 0)
        return;

    renderedShadow = juce::Image (juce::Image::ARGB, parent->getWidth(), parent->getHeight(), true);

    {
        juce::Graphics g (renderedShadow);
        // The target's bounds are in parent coordinates, which are also the image's pixels: x 50
        // and width 200 become x 40 and width 220.
        shadow.drawForRectangle (g, target->getBounds().expanded (sideSpread, 0));
    }

    setImage (renderedShadow, juce::RectanglePlacement::centred);
}

} // namespace velkor::gui
