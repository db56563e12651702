#include "window/MainComponent.h"

#include "window/PanelStyle.h"

MainComponent::MainComponent()
{
    addAndMakeVisible (content);
    setOpaque (true);
    setSize (designWidth, designHeight);
}

MainComponent::~MainComponent() = default;

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (panelstyle::background);
}

void MainComponent::resized()
{
    // The panel is always laid out at the design size; only its transform follows the window.
    content.setBounds (0, 0, designWidth, designHeight);
    content.setTransform (juce::AffineTransform::scale ((float)getWidth() / (float)designWidth,
                                                        (float)getHeight() / (float)designHeight));
}
