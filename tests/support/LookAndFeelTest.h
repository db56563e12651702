#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
/** Installs a look-and-feel as JUCE's default for one scope, with a fresh typeface cache (JUCE
    caches typefaces by font name, so faces of an earlier look-and-feel would linger).
*/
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

/** A test fixture with a `LookAndFeelType` installed as JUCE's default for the whole test. The
    fixture is built before and destroyed after the components of a test, so the look-and-feel
    outlives every component that uses it.
*/
template <typename LookAndFeelType> class LookAndFeelTest : public ::testing::Test
{
protected:
    LookAndFeelType lookAndFeel;
    ScopedDefaultLookAndFeel installed{lookAndFeel};
};
} // namespace testsupport
