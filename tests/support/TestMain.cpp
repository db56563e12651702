#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

// Every test process runs with JUCE initialised, so that the message manager, fonts and
// components are available to the tests that need them.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
