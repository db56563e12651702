#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velkor::gui
{

/**
    A picture of the drop shadow of another component (the target), placed over the whole of the
    target's parent directly behind the target. It never takes mouse clicks, follows the target's
    position and size, and is visible exactly when the target is.
*/
class ShadowImageComponent : public juce::ImageComponent, public juce::ComponentListener
{
public:
    /** Draws the given shadow for target, which must outlive this component. */
    ShadowImageComponent (juce::Component& target, const juce::DropShadow& shadow);
    ~ShadowImageComponent() override;

    /** Always false: clicks go through to whatever lies below. */
    bool hitTest (int x, int y) override;
    /** @internal */
    void resized() override;

    /** @internal */
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    /** @internal */
    void componentVisibilityChanged (juce::Component&) override;

    /** The shadow drawn. */
    const juce::DropShadow& getShadow() const noexcept { return shadow; }

private:
    /** Redraws the shadow for the target's current bounds in its parent. */
    void renderShadow();

    juce::Component* target = nullptr;
    juce::Image renderedShadow;
    juce::DropShadow shadow{juce::Colour (0xFF000000), 35, {0, 5}};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShadowImageComponent)
};

} // namespace velkor::gui
