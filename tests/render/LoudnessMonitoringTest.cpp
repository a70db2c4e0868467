// The editor's loudness read-outs and the level-matching gain, through the processor on the
// built-in demos and on pink noise, measured against the render tool's own BS.1770 meter.

#include "render/DemoSignal.h"
#include "render/LoudnessMeter.h"
#include "render/OfflineRenderer.h"

#include "core/BrevalonAudioProcessor.h"
#include "support/DspTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace
{
namespace P = ParameterIds;
constexpr double rate = DemoSignal::sampleRate;
constexpr int blockSize = 512;

/** A stereo signal repeated until it lasts `seconds`. */
juce::AudioBuffer<float> looped (const juce::AudioBuffer<float>& source, double seconds)
{
    const int length = static_cast<int> (seconds * rate);
    juce::AudioBuffer<float> out (2, length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            out.setSample (ch, i, source.getSample (std::min (ch, source.getNumChannels() - 1), i % source.getNumSamples()));
    return out;
}

juce::AudioBuffer<float> pinkNoise (double seconds)
{
    const auto noise = DspSignals::pinkNoise (static_cast<size_t> (seconds * rate), 0.5, 17);
    juce::AudioBuffer<float> out (2, static_cast<int> (noise.size()));
    for (int ch = 0; ch < 2; ++ch)
        out.copyFrom (ch, 0, noise.data(), static_cast<int> (noise.size()));
    return out;
}

/** Runs `input` through the processor in blocks; `beforeBlock (start)` may change settings. */
juce::AudioBuffer<float> runThrough (BrevalonAudioProcessor& processor, const juce::AudioBuffer<float>& input, const std::function<void (int)>& beforeBlock = {})
{
    processor.prepareToPlay (rate, blockSize);
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        if (beforeBlock)
            beforeBlock (start);
        const int n = std::min (blockSize, input.getNumSamples() - start);
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, n);
        processor.processBlock (block, midi);
    }
    return output;
}

/** Short-term loudness (the 3 s up to `end`) of a signal, by the render tool's meter. */
double shortTermAt (const juce::AudioBuffer<float>& signal, int end)
{
    LoudnessMeter meter (2, rate);
    meter.add (signal, end);
    return meter.getFigures().shortTermLufs;
}

//==============================================================================
struct ReadoutCase
{
    DemoSignal::Kind kind;
    int oversampling;
    bool truePeak;
};

class LoudnessReadouts : public ::testing::TestWithParam<ReadoutCase>
{
};

// The read-outs at the end of a demo are what the render tool's meter says of the same audio.
TEST_P (LoudnessReadouts, AgreeWithTheRenderToolsMeter)
{
    const auto& c = GetParam();
    BrevalonAudioProcessor processor;
    processor.setPlainParameterValue (P::input, 6.0f);
    processor.setPlainParameterValue (P::oversampling, static_cast<float> (c.oversampling));
    processor.setPlainParameterValue (P::truePeak, c.truePeak ? 1.0f : 0.0f);
    auto& readouts = processor.getLoudnessReadouts();
    readouts.addViewer();

    const auto input = DemoSignal::create (c.kind);
    const auto output = OfflineRenderer::renderBuffer (processor, input, rate, blockSize);

    LoudnessMeter inputMeter (2, rate), outputMeter (2, rate);
    inputMeter.add (input, input.getNumSamples());
    outputMeter.add (output, output.getNumSamples());
    const auto in = inputMeter.getFigures();
    const auto out = outputMeter.getFigures();

    EXPECT_NEAR (readouts.getInputShortTermLufs(), in.shortTermLufs, 0.2);
    EXPECT_NEAR (readouts.getOutputShortTermLufs(), out.shortTermLufs, 0.2);
    EXPECT_NEAR (readouts.getOutputTruePeakDb(), out.truePeakDb, 0.1);
    EXPECT_GT (out.shortTermLufs, in.shortTermLufs + 1.0) << "the settings must make it louder";

    // A click on the true-peak read-out starts it again.
    readouts.requestTruePeakReset();
    juce::AudioBuffer<float> quiet (2, blockSize);
    quiet.clear();
    juce::MidiBuffer midi;
    processor.processBlock (quiet, midi);
    EXPECT_LT (readouts.getOutputTruePeakDb(), out.truePeakDb - 20.0);
    readouts.removeViewer();
}

INSTANTIATE_TEST_SUITE_P (Demos,
                          LoudnessReadouts,
                          ::testing::Values (ReadoutCase { DemoSignal::Kind::drums, 2, false },
                                             ReadoutCase { DemoSignal::Kind::chords, 0, false },
                                             ReadoutCase { DemoSignal::Kind::drums, 3, true },
                                             ReadoutCase { DemoSignal::Kind::chords, 1, true }),
                          [] (const auto& info)
                          { return DemoSignal::nameOf (info.param.kind).toStdString() + "_os" + std::to_string (info.param.oversampling) + (info.param.truePeak ? "_tp" : ""); });

//==============================================================================
struct MatchCase
{
    const char* label;
    bool demo; // else pink noise
    DemoSignal::Kind kind;
    float inputDb;
};

class LevelMatch : public ::testing::TestWithParam<MatchCase>
{
protected:
    juce::AudioBuffer<float> material (double seconds) const
    {
        const auto& c = GetParam();
        return c.demo ? looped (DemoSignal::create (c.kind), seconds) : pinkNoise (seconds);
    }
};

// Three seconds after level matching is switched on, and three seconds after the input gain
// moves, the output is as loud as the input.
TEST_P (LevelMatch, OutputIsAsLoudAsTheInputThreeSecondsAfterAChange)
{
    const auto& c = GetParam();
    const auto input = material (10.0);
    const int switchOn = static_cast<int> (1.0 * rate);
    const int change = static_cast<int> (5.0 * rate);

    BrevalonAudioProcessor processor;
    processor.setPlainParameterValue (P::input, c.inputDb);
    processor.setPlainParameterValue (P::output, 0.0f);
    const auto output = runThrough (processor, input, [&] (int start)
                                    {
                                        if (start == switchOn - switchOn % blockSize)
                                            processor.setPlainParameterValue (P::levelMatch, 1.0f);
                                        if (start == change - change % blockSize)
                                            processor.setPlainParameterValue (P::input, c.inputDb - 4.0f); });

    const double unmatched = shortTermAt (output, switchOn) - shortTermAt (input, switchOn);
    EXPECT_GT (unmatched, 2.0) << "the setting must make it louder";

    for (const int at : { switchOn + static_cast<int> (3.0 * rate), change + static_cast<int> (3.0 * rate) })
        EXPECT_NEAR (shortTermAt (output, at), shortTermAt (input, at), 0.5) << "at " << at / rate << " s, before matching " << unmatched << " LU louder";
}

INSTANTIATE_TEST_SUITE_P (Materials,
                          LevelMatch,
                          ::testing::Values (MatchCase { "drums", true, DemoSignal::Kind::drums, 6.0f },
                                             MatchCase { "chords", true, DemoSignal::Kind::chords, 9.0f },
                                             MatchCase { "pink6", false, DemoSignal::Kind::drums, 6.0f },
                                             MatchCase { "pink12", false, DemoSignal::Kind::drums, 12.0f }),
                          [] (const auto& info)
                          { return std::string (info.param.label); });

// Once settled, a loud tone burst in the music moves the gain no faster than a decibel a second.
TEST (LevelMatchSettled, ToneBurstDoesNotMakeTheGainJump)
{
    auto input = pinkNoise (12.0);
    const int burstFrom = static_cast<int> (8.0 * rate), burstTo = static_cast<int> (8.5 * rate);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = burstFrom; i < burstTo; ++i)
            input.setSample (ch, i, 0.9f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate)));

    BrevalonAudioProcessor processor;
    processor.setPlainParameterValue (P::input, 9.0f);
    processor.setPlainParameterValue (P::output, 0.0f);
    processor.setPlainParameterValue (P::levelMatch, 1.0f);
    auto& readouts = processor.getLoudnessReadouts();

    std::vector<float> gains; // at the start of each block from 7 s on
    runThrough (processor, input, [&] (int start)
                {
                    if (start >= static_cast<int> (7.0 * rate))
                        gains.push_back (readouts.getLevelMatchGainDb()); });

    // Over every tenth of a second (ten blocks), a decibel a second at most; the gain moves in
    // 10 ms hops, so a span may hold one hop more than its length.
    constexpr size_t span = 10;
    const float spanSeconds = static_cast<float> (span * blockSize / rate);
    float largestMove = 0.0f;
    for (size_t i = span; i < gains.size(); ++i)
        largestMove = std::max (largestMove, std::abs (gains[i] - gains[i - span]));
    const auto [lowest, highest] = std::minmax_element (gains.begin(), gains.end());
    EXPECT_LE (largestMove, 1.0f * (spanSeconds + 0.01f) + 1.0e-4f);
    EXPECT_LE (*highest - *lowest, 5.0f * 1.0f * 1.05f) << "over five seconds";
    EXPECT_LT (*highest, -1.0f) << "the gain must be matching a louder output";
}
// On from the start (a project loaded with it on), the output stays as loud as the input through
// the end of the first three seconds and after: the settling gain hands over without a step.
TEST (LevelMatchFromTheStart, StaysMatchedThroughTheHandOver)
{
    const auto input = looped (DemoSignal::create (DemoSignal::Kind::drums), 12.0);
    BrevalonAudioProcessor processor;
    processor.setPlainParameterValue (P::levelMatch, 1.0f);
    const auto output = runThrough (processor, input);

    for (const double seconds : { 3.0, 4.0, 6.0, 9.0, 12.0 })
    {
        const int at = static_cast<int> (seconds * rate) - 1;
        EXPECT_NEAR (shortTermAt (output, at), shortTermAt (input, at), 0.5) << "at " << seconds << " s";
    }
}

// With the delta on, level matching compares the input with the output as it would be without the
// delta, so the delta plays at the gain the wet signal gets: the quiet delta of a soft intro never
// drives the gain up to its limit.
TEST (LevelMatchWithDelta, TakesTheWetSignalsGain)
{
    const auto input = looped (DemoSignal::create (DemoSignal::Kind::chords), 8.0);
    std::vector<float> gains[2];
    juce::AudioBuffer<float> outputs[2];
    for (int delta = 0; delta < 2; ++delta)
    {
        BrevalonAudioProcessor processor;
        processor.setPlainParameterValue (P::levelMatch, 1.0f);
        processor.setPlainParameterValue (P::delta, static_cast<float> (delta));
        auto& readouts = processor.getLoudnessReadouts();
        outputs[delta] = runThrough (processor, input, [&] (int)
                                     { gains[delta].push_back (readouts.getLevelMatchGainDb()); });
        gains[delta].push_back (readouts.getLevelMatchGainDb());
    }

    const float wetHighest = *std::max_element (gains[0].begin(), gains[0].end());
    EXPECT_LE (*std::max_element (gains[1].begin(), gains[1].end()), std::max (wetHighest, 0.0f) + 0.5f);
    EXPECT_NEAR (gains[1].back(), gains[0].back(), 0.5f);
    EXPECT_LE (outputs[1].getMagnitude (0, outputs[1].getNumSamples()), input.getMagnitude (0, input.getNumSamples()));
}
} // namespace
