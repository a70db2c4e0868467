#pragma once

#include <atomic>

/** The loudness figures the editor shows: short-term loudness (BS.1770, 3 s) of the input and of
    the output, the output's highest true peak since the last reset, and the level-matching gain.
    The audio thread writes them (LoudnessMonitor); any thread reads. The editor counts itself in
    as a viewer while it is open: the figures are measured only while someone looks or level
    matching needs them. */
class LoudnessReadouts
{
public:
    /** What a figure reads with nothing measured yet, or silence: LUFS or dBTP. */
    static constexpr float nothing = -200.0f;

    float getInputShortTermLufs() const noexcept { return inputShortTerm.load(); }
    float getOutputShortTermLufs() const noexcept { return outputShortTerm.load(); }
    float getOutputTruePeakDb() const noexcept { return outputTruePeak.load(); }
    float getLevelMatchGainDb() const noexcept { return levelMatchGain.load(); }

    /** Any thread (a click on the read-out): the held true peak starts again with the next block. */
    void requestTruePeakReset() noexcept { truePeakResetRequested.store (true); }

    void addViewer() noexcept { ++viewers; }
    void removeViewer() noexcept { --viewers; }
    bool isViewed() const noexcept { return viewers.load() > 0; }

    // Audio thread.
    bool takeTruePeakReset() noexcept { return truePeakResetRequested.exchange (false); }

    void publish (float inputLufs, float outputLufs, float truePeakDb, float gainDb) noexcept
    {
        inputShortTerm.store (inputLufs);
        outputShortTerm.store (outputLufs);
        outputTruePeak.store (truePeakDb);
        levelMatchGain.store (gainDb);
    }

private:
    std::atomic<float> inputShortTerm { nothing }, outputShortTerm { nothing }, outputTruePeak { nothing }, levelMatchGain { 0.0f };
    std::atomic<bool> truePeakResetRequested { false };
    std::atomic<int> viewers { 0 };
};
