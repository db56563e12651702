#pragma once

#include "gui/GlobalLookAndFeel.h"

#include "GuiResources.h"

#include "support/LookAndFeelTest.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"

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
        GuiResources::FunnelSans_300Light_ttf, (size_t)GuiResources::FunnelSans_300Light_ttfSize);
    juce::Typeface::Ptr display = juce::Typeface::createSystemTypefaceFor (
        GuiResources::FunnelDisplay_300Light_ttf, (size_t)GuiResources::FunnelDisplay_300Light_ttfSize);
};

/** A test fixture drawing with EmbeddedFontsLookAndFeel as JUCE's default look-and-feel. */
using EmbeddedFontsTest = testsupport::LookAndFeelTest<EmbeddedFontsLookAndFeel>;

// Helpers shared with the other test targets (tests/support).
using testsupport::argbAt;
using testsupport::countPixels;
using testsupport::paintImage;
using testsupport::samePixels;
using testsupport::ScopedDefaultLookAndFeel;
using testsupport::snapshot;

} // namespace guitest
