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
    for (double seconds = 1.0; seconds <= 8.0; seconds += 0.5)
    {
        const int at = static_cast<int> (seconds * rate) - 1;
        EXPECT_LE (shortTermAt (outputs[1], at), shortTermAt (outputs[0], at)) << "at " << seconds << " s";
    }
}
//==============================================================================
// Level matching an engineer can leave on: settings automated, the delta, bursts and silence.

/** Level-matching gain (dB) at the end of each block of a run. */
struct MatchedRun
{
    juce::AudioBuffer<float> output;
    std::vector<float> gains;
};

MatchedRun runMatched (BrevalonAudioProcessor& processor, const juce::AudioBuffer<float>& input, const std::function<void (int)>& beforeBlock = {})
{
    MatchedRun run;
    auto& readouts = processor.getLoudnessReadouts();
    run.output = runThrough (processor, input, [&] (int start)
                             {
                                 if (start > 0)
                                     run.gains.push_back (readouts.getLevelMatchGainDb());
                                 if (beforeBlock)
                                     beforeBlock (start); });
    run.gains.push_back (readouts.getLevelMatchGainDb());
    return run;
}

float largestStep (const std::vector<float>& gains)
{
    float largest = 0.0f;
    for (size_t i = 1; i < gains.size(); ++i)
        largest = std::max (largest, std::abs (gains[i] - gains[i - 1]));
    return largest;
}

struct AutomationCase
{
    const char* label;
    const char* id;
    float from, to;
};

class LevelMatchAutomation : public ::testing::TestWithParam<AutomationCase>
{
};

// A control automated over four seconds: the gain glides (at most 0.25 dB per 10 ms) and from
// three seconds on the output is as loud as the input within a loudness unit.
TEST_P (LevelMatchAutomation, GainGlidesAndTheOutputStaysMatched)
{
    const auto& c = GetParam();
    const auto input = looped (DemoSignal::create (DemoSignal::Kind::drums), 9.0);
    BrevalonAudioProcessor processor;
    processor.setPlainParameterValue (P::levelMatch, 1.0f);
    processor.setPlainParameterValue (c.id, c.from);
    const auto run = runMatched (processor, input, [&] (int start)
                                 {
                                     const float progress = std::min (1.0f, static_cast<float> (start / rate / 4.0));
                                     processor.setPlainParameterValue (c.id, c.from + (c.to - c.from) * progress); });

    // A block of 512 samples at 48 kHz lasts 10.7 ms.
    const float allowed = 0.25f * static_cast<float> (blockSize / rate / 0.01);
    const auto [lowest, highest] = std::minmax_element (run.gains.begin() + static_cast<std::ptrdiff_t> (rate / blockSize), run.gains.end());
    EXPECT_LE (largestStep (run.gains), allowed) << "gain from " << *lowest << " to " << *highest << " dB after the first second";
    for (double seconds = 3.0; seconds <= 9.0; seconds += 0.5)
    {
        const int at = static_cast<int> (seconds * rate) - 1;
        EXPECT_NEAR (shortTermAt (run.output, at), shortTermAt (input, at), 1.0) << "at " << seconds << " s";
    }
}

INSTANTIATE_TEST_SUITE_P (Controls,
                          LevelMatchAutomation,
                          ::testing::Values (AutomationCase { "edge", P::edge, 0.0f, 3.7f },
                                             AutomationCase { "master", P::master, 0.0f, -1.0f },
                                             AutomationCase { "input", P::input, 0.0f, 9.0f }),
                          [] (const auto& info)
                          { return std::string (info.param.label); });

struct OutlierCase
{
    const char* label;
    int length; // samples
    float amplitude;
    float allowedDb; // how far the gain may move because of it
};

class LevelMatchOutlier : public ::testing::TestWithParam<OutlierCase>
{
};

// A burst or a single huge sample a tenth of a second after a setting change hardly moves the
// gain: compared with the same run without it.
TEST_P (LevelMatchOutlier, HardlyMovesTheGainAfterASettingChange)
{
    const auto& c = GetParam();
    auto music = looped (DemoSignal::create (DemoSignal::Kind::drums), 12.0);
    const int change = static_cast<int> (6.0 * rate) / blockSize * blockSize;
    const int at = change + static_cast<int> (0.1 * rate);
    auto burst = music;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < c.length; ++i)
            burst.setSample (ch, at + i, c.amplitude * static_cast<float> (c.length == 1 ? 1.0 : std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate)));

    std::vector<MatchedRun> runs;
    for (const juce::AudioBuffer<float>* input : { &music, &burst })
    {
        BrevalonAudioProcessor processor;
        processor.setPlainParameterValue (P::input, 6.0f);
        processor.setPlainParameterValue (P::levelMatch, 1.0f);
        runs.push_back (runMatched (processor, *input, [&] (int start)
                                    {
                                        if (start == change)
                                            processor.setPlainParameterValue (P::input, 4.0f); }));
    }

    float moved = 0.0f;
    for (size_t i = 0; i < runs[0].gains.size(); ++i)
        moved = std::max (moved, std::abs (runs[1].gains[i] - runs[0].gains[i]));
    EXPECT_LE (moved, c.allowedDb);
}

INSTANTIATE_TEST_SUITE_P (Outliers,
                          LevelMatchOutlier,
                          ::testing::Values (OutlierCase { "burst20dBFS", static_cast<int> (0.01 * rate), 10.0f, 3.0f },
                                             OutlierCase { "sample60dBFS", 1, 1000.0f, 1.0f }),
                          [] (const auto& info)
                          { return std::string (info.param.label); });

// Silence does not use up the settling: three seconds after the music starts (after five seconds
// of silence), the output is as loud as the input.
TEST (LevelMatchAfterSilence, MatchesThreeSecondsAfterTheMusicStarts)
{
    const int silence = static_cast<int> (5.0 * rate);
    const auto drums = looped (DemoSignal::create (DemoSignal::Kind::drums), 8.0);
    juce::AudioBuffer<float> input (2, silence + drums.getNumSamples());
    input.clear();
    for (int ch = 0; ch < 2; ++ch)
        input.copyFrom (ch, silence, drums, ch, 0, drums.getNumSamples());

    BrevalonAudioProcessor processor;
    processor.setPlainParameterValue (P::input, 9.0f);
    processor.setPlainParameterValue (P::levelMatch, 1.0f);
    const auto output = runThrough (processor, input);
    for (const double seconds : { 3.0, 5.0, 8.0 })
    {
        const int at = silence + static_cast<int> (seconds * rate) - 1;
        EXPECT_NEAR (shortTermAt (output, at), shortTermAt (input, at), 1.0) << seconds << " s after the music starts";
    }
}
} // namespace
