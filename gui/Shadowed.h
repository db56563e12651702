#pragma once

#include "gui/ShadowImageComponent.h"

#include <memory>

namespace velkor::gui
{

/**
    Owns a component and keeps a ShadowImageComponent of it directly behind it in whatever parent
    the component gets: the shadow moves to a new parent with it, covers that parent, and shows and
    hides with the component. Deleting the wrapper deletes the component and its shadow.
*/
template <typename ComponentType> class Shadowed : public juce::ComponentListener
{
public:
    /** Takes ownership of the component (which must not be null) and draws the given shadow for it. */
    Shadowed (std::unique_ptr<ComponentType> componentToOwn, const juce::DropShadow& shadow)
        : target (std::move (componentToOwn)), shadowImage (*target, shadow)
    {
        target->addComponentListener (this);
        shadowImage.setVisible (target->isVisible());
        componentParentHierarchyChanged (*target);
    }

    /** Takes the shadow image out of the parent and deletes it, then deletes the component. */
    ~Shadowed() override
    {
        target->removeComponentListener (this);

        if (currentParent != nullptr)
        {
            currentParent->removeComponentListener (this);
            currentParent->removeChildComponent (&shadowImage);
        }
        // The shadow image goes before the target: it listens to the target.
    }

    /** The wrapped component. */
    ComponentType* get() const noexcept { return target.get(); }
    ComponentType* operator->() const noexcept { return target.get(); }

    /** The shadow picture kept behind the component. */
    ShadowImageComponent& getShadowImage() noexcept { return shadowImage; }

    /** @internal */
    void componentMovedOrResized (juce::Component& component, bool, bool) override
    {
        if (currentParent != nullptr && &component == currentParent)
            shadowImage.setBounds (currentParent->getLocalBounds());
    }

    /** @internal */
    void componentVisibilityChanged (juce::Component& component) override
    {
        if (&component != currentParent)
            shadowImage.setVisible (component.isVisible());
    }

    /** @internal */
    void componentParentHierarchyChanged (juce::Component& component) override
    {
        // Notifications from the parent itself, or a change further up that leaves the target in
        // the same parent, change nothing here.
        if (&component == currentParent || target->getParentComponent() == currentParent)
            return;

        if (currentParent != nullptr)
        {
            currentParent->removeChildComponent (&shadowImage);
            currentParent->removeComponentListener (this);
        }

        currentParent = target->getParentComponent();

        if (currentParent != nullptr)
        {
            currentParent->addComponentListener (this);
            currentParent->addChildComponent (shadowImage);
            shadowImage.setBounds (currentParent->getLocalBounds());
            shadowImage.toBehind (target.get());
        }
    }

private:
    std::unique_ptr<ComponentType> target;
    ShadowImageComponent shadowImage;
    juce::Component* currentParent = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Shadowed)
};

} // namespace velkor::gui
