#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// Every test runs with JUCE's message manager alive on the main thread, as in a host.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
