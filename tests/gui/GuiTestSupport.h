#pragma once

#include "gui/GlobalLookAndFeel.h"

#include "GuiResources.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace guitest
{

/** GlobalLookAndFeel drawing its fonts with the embedded typefaces, so that text renders the
    same on every machine (JUCE resolves typefaces through the default look-and-feel).
*/
struct EmbeddedFontsLookAndFeel : public velkor::gui::GlobalLookAndFeel
{
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override
    {
        return font.getTypefaceName().contains ("Display") ? display : sans;
    }

    juce::Typeface::Ptr sans = juce::Typeface::createSystemTypefaceFor (
        GuiResources::FunnelSans_300Light_ttf, (size_t) GuiResources::FunnelSans_300Light_ttfSize);
    juce::Typeface::Ptr display = juce::Typeface::createSystemTypefaceFor (
        GuiResources::FunnelDisplay_300Light_ttf, (size_t) GuiResources::FunnelDisplay_300Light_ttfSize);
};

/** Installs a look-and-feel as JUCE's default for one scope, with a fresh typeface cache. */
struct ScopedDefaultLookAndFeel
{
    explicit ScopedDefaultLookAndFeel (juce::LookAndFeel& lookAndFeel)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        juce::Typeface::clearTypefaceCache();
    }

    ~ScopedDefaultLookAndFeel()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }

    JUCE_DECLARE_NON_COPYABLE (ScopedDefaultLookAndFeel)
};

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

inline int countPixels (const juce::Image& image, juce::uint32 argb)
{
    return countPixels (image, argb, image.getBounds());
}

} // namespace guitest
