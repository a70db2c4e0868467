// The built-in demos through the processor with True Peak on, measured by the render tool's own
// BS.1770 meter: drum hits are the material whose short, deep gain reductions show whether the
// limiter's gain stays flat over every sample a peak's interpolation reads.

#include "render/DemoSignal.h"
#include "render/LoudnessMeter.h"
#include "render/OfflineRenderer.h"

#include "core/BrevalonAudioProcessor.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Each case resamples the drums demo from 48 kHz to a test rate and renders it in 512-sample
// blocks through a processor with True Peak on, input at 9, a -1 dB ceiling and output at 0. The
// rendered output is then measured with LoudnessMeter. A case passes when the true peak is at most
// 0.1 dB over the ceiling yet above -2 dB. demoCases spans three rates, four oversampling choices
// and three modes, 36 cases, each named from its values.
struct DemoTruePeakCase
{
    DemoSignal::Kind kind;
    double sampleRate; // the demo (written at 48 kHz) resampled to this rate
    int oversampling;
    int mode;
};

juce::AudioBuffer<float> resampled (const juce::AudioBuffer<float>& source, double fromRate, double toRate)
{
    // Equal rates return a copy of the source untouched.
    if (fromRate == toRate)
        return source;

    const double ratio = fromRate / toRate;
    // For 48000 to 44100 the ratio is about 1.0884, so N input samples give N / 1.0884 minus 64
    // output samples; for 96000 the ratio is 0.5, giving 2N - 64.
    const int length = static_cast<int> (source.getNumSamples() / ratio) - 64;
    juce::AudioBuffer<float> out (source.getNumChannels(), length);
    for (int ch = 0; ch < source.getNumChannels(); ++ch)
    {
        // A new interpolator for each channel, so one channel's interpolation history does not
        // carry into the next.
        juce::WindowedSincInterpolator interpolator;
        interpolator.process (ratio, source.getReadPointer (ch), out.getWritePointer (ch), length);
    }
    return out;
}

class DemoTruePeak : public ::testing::TestWithParam<DemoTruePeakCase>
{
};

TEST_P (DemoTruePeak, StaysWithinATenthOfADecibelOfTheCeiling)
{
    const auto& c = GetParam();
    constexpr float ceilingDb = -1.0f;

    BrevalonAudioProcessor processor;
    processor.setPlainParameterValue (ParameterIds::truePeak, 1.0f);
    processor.setPlainParameterValue (ParameterIds::oversampling, static_cast<float> (c.oversampling));
    processor.setPlainParameterValue (ParameterIds::mode, static_cast<float> (c.mode));
    processor.setPlainParameterValue (ParameterIds::input, 9.0f);
    processor.setPlainParameterValue (ParameterIds::ceiling, ceilingDb);
    processor.setPlainParameterValue (ParameterIds::output, 0.0f);

    const auto input = resampled (DemoSignal::create (c.kind), 48000.0, c.sampleRate);
    const auto output = OfflineRenderer::renderBuffer (processor, input, c.sampleRate, 512);

    LoudnessMeter meter (output.getNumChannels(), c.sampleRate);
    meter.add (output, output.getNumSamples());
    const auto figures = meter.getFigures();
    EXPECT_LE (figures.truePeakDb, ceilingDb + 0.1);
    // The lower bound makes sure the drive is high enough that the limiter is really tested near
    // the ceiling.
    EXPECT_GT (figures.truePeakDb, ceilingDb - 1.0) << "the material must reach the ceiling";
}

std::vector<DemoTruePeakCase> demoCases()
{
    std::vector<DemoTruePeakCase> cases;
    // Only the drums kind is listed, so every case uses that demo.
    for (auto kind : { DemoSignal::Kind::drums })
        for (double rate : { 44100.0, 48000.0, 96000.0 })
            for (int oversampling = 0; oversampling < 4; ++oversampling)
                for (int mode = 0; mode < 3; ++mode)
                    cases.push_back ({ kind, rate, oversampling, mode });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (DemosRatesChoicesAndModes,
                          DemoTruePeak,
                          ::testing::ValuesIn (demoCases()),
                          [] (const auto& info)
                          {
                              const auto& c = info.param;
                              // Names read like "<demo>_44100_os2_mode1"; the rate is cast to int,
                              // which drops any fractional part.
                              return DemoSignal::nameOf (c.kind).toStdString() + "_" + std::to_string (static_cast<int> (c.sampleRate)) + "_os"
                                     + std::to_string (c.oversampling) + "_mode" + std::to_string (c.mode);
                          });
} // namespace
