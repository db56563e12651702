#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace testsupport
{
/** What `paint` (called with a juce::Graphics) draws into a fresh transparent ARGB image of the
    given size.
*/
template <typename Paint> juce::Image paintImage (int width, int height, Paint&& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    paint (g);
    return image;
}

/** The component as it paints itself (with its children) at scale 1, on a transparent ground. */
inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

/** The pixel at (x, y) as 0xAARRGGBB. */
inline juce::uint32 argbAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

/** The number of pixels in area that are exactly the given colour. */
inline int countPixels (const juce::Image& image, juce::uint32 argb, juce::Rectangle<int> area)
{
    auto count = 0;
    area = area.getIntersection (image.getBounds());

    for (auto y = area.getY(); y < area.getBottom(); ++y)
        for (auto x = area.getX(); x < area.getRight(); ++x)
            if (argbAt (image, x, y) == argb)
                ++count;

    return count;
}

/** The number of pixels of the whole image that are exactly the given colour. */
inline int countPixels (const juce::Image& image, juce::uint32 argb)
{
    return countPixels (image, argb, image.getBounds());
}

/** True when the two images have the same pixels throughout `area`. */
inline bool samePixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (auto y = area.getY(); y < area.getBottom(); ++y)
        for (auto x = area.getX(); x < area.getRight(); ++x)
            if (argbAt (a, x, y) != argbAt (b, x, y))
                return false;

    return true;
}

/** True when every channel of the two colours differs by at most `tolerance` (anti-aliased edges
    vary by a step or two with their position).
*/
inline bool nearlySame (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance &&
           std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance &&
           std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}
} // namespace testsupport
