#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <ebur128.h>

#include <limits>
#include <memory>
#include <vector>

/** Measures one signal as it streams past: sample peak, true peak and integrated loudness after
    ITU-R BS.1770 (gated, as EBU R 128 specifies) and the loudness range of EBU Tech 3342, all
    through libebur128. */
class LoudnessMeter
{
public:
    struct Figures
    {
        double samplePeakDb = -std::numeric_limits<double>::infinity(); // dBFS
        double truePeakDb = -std::numeric_limits<double>::infinity(); // dBTP
        double integratedLufs = -std::numeric_limits<double>::infinity(); // LUFS; -inf when everything lies under the gate
        double loudnessRangeLu = std::numeric_limits<double>::quiet_NaN(); // LU; NaN when too short or silent
        double shortTermLufs = -std::numeric_limits<double>::infinity(); // LUFS, of the last 3 s added
    };

    LoudnessMeter (int numChannels, double sampleRate);
    ~LoudnessMeter();

    /** Adds the first numSamples frames of every channel of block. Allocates only to grow its
        interleaving buffer. */
    void add (const juce::AudioBuffer<float>& block, int numSamples);

    Figures getFigures() const;

private:
    struct Deleter
    {
        void operator() (ebur128_state* state) const;
    };

    std::unique_ptr<ebur128_state, Deleter> state;
    int channels;
    std::vector<float> interleaved;
};
