/*
 * Turns the optional unscaled sizes into pixels: the default replaces an absent value before
 * scaling, so no text height at scale 0.5 gives 25.
 */
#include "gui/AlertLayout.h"

#include <juce_core/juce_core.h>

namespace velkor::gui
{

namespace
{
constexpr int defaultTextHeight = 50;
constexpr int defaultMargin = 100;
} // namespace

int AlertLayout::getTextHeight() const
{
    return juce::roundToInt (static_cast<float> (textHeight.value_or (defaultTextHeight)) * getScale());
}

int AlertLayout::getMargin() const
{
    return juce::roundToInt (static_cast<float> (margin.value_or (defaultMargin)) * getScale());
}

} // namespace velkor::gui
