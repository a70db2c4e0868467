// The render report: the true-peak limit reported rather than hidden, and the settings and figures
// in its JSON.

#include "render/DemoSignal.h"
#include "render/RenderTestSupport.h"

#include "common/Parameters.h"

#include <gtest/gtest.h>

namespace
{
using namespace RenderTest;

// Both tests run whole renders through RenderJobFiles::run in a scratch folder and inspect the
// RenderReport it fills. With no input file given, each run renders the default demo. The first
// runs under a 0 dBTP limit and then under -3 dBTP, and expects only the second to be flagged,
// with the complaint naming the limit and the JSON carrying truePeakExceeded. The second checks
// that --set values, length figures and one entry per host parameter appear in the JSON, and that
// loudnessTarget is absent without a target.
TEST_F (RenderJobFiles, TruePeakLimitIsReportedNotHidden)
{
    RenderReport within, over;
    ASSERT_EQ (run ({ "-o", "within.wav", "--max-true-peak", "0" }, within), juce::String());
    EXPECT_FALSE (within.truePeakExceeded());
    EXPECT_TRUE (within.toText().contains ("True-peak limit")) << within.toText();

    // The default ceiling is -1 dB: the true peak between the samples lies near it, above -3.
    ASSERT_EQ (run ({ "-o", "over.wav", "--max-true-peak", "-3" }, over), juce::String());
    EXPECT_TRUE (over.truePeakExceeded());
    EXPECT_TRUE (over.truePeakComplaint().contains ("exceeds --max-true-peak -3.00 dBTP")) << over.truePeakComplaint();
    EXPECT_TRUE (static_cast<bool> (juce::JSON::parse (over.toJson())["truePeakExceeded"]));
}

TEST_F (RenderJobFiles, ReportCarriesSettingsAndParsesAsJson)
{
    RenderReport report;
    ASSERT_EQ (run ({ "-o", "demo.wav", "--set", "mode=Hard", "--set", "oversampling=8x", "--set", "input=4.5" }, report), juce::String());
    EXPECT_EQ (report.oversampling, juce::String ("8x"));

    const auto json = juce::JSON::parse (report.toJson());
    ASSERT_TRUE (json.isObject());
    EXPECT_EQ (json["settings"]["mode"].toString(), juce::String ("Hard"));
    EXPECT_NEAR (static_cast<double> (json["settings"]["input"]), 4.5, 1.0e-6);
    EXPECT_EQ (static_cast<int> (json["lengthSamples"]), static_cast<int> (DemoSignal::sampleRate * DemoSignal::lengthSeconds));
    EXPECT_EQ (static_cast<int> (json["outputLengthSamples"]), static_cast<int> (json["lengthSamples"]) + static_cast<int> (json["tailSamples"]));
    EXPECT_EQ (json["hostParameters"].size(), parameterCount);
    EXPECT_GT (static_cast<double> (json["renderSpeed"]), 0.0);
    EXPECT_TRUE (json["loudnessTarget"].isVoid());
    EXPECT_TRUE (report.toText().contains ("Loudness gained"));
}
} // namespace
