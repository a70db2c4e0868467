#include "DemoSignal.h"

#include <cmath>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Adds one voice into both channels with a pan position in -1 ... 1.
void addSample (juce::AudioBuffer<float>& buffer, int index, double value, double pan)
{
    if (index < 0 || index >= buffer.getNumSamples())
        return;
    buffer.addSample (0, index, static_cast<float> (value * (1.0 - 0.5 * std::max (0.0, pan))));
    buffer.addSample (1, index, static_cast<float> (value * (1.0 + 0.5 * std::min (0.0, pan))));
}

void addKick (juce::AudioBuffer<float>& buffer, int start, double sr)
{
    double phase = 0.0;
    for (int i = 0; i < static_cast<int> (0.45 * sr); ++i)
    {
        const double t = i / sr;
        const double frequency = 48.0 + 110.0 * std::exp (-t * 28.0);
        phase += twoPi * frequency / sr;
        const double click = std::exp (-t * 900.0) * 0.5;
        addSample (buffer, start + i, (std::sin (phase) * std::exp (-t * 7.0) + click) * 0.95, 0.0);
    }
}

void addSnare (juce::AudioBuffer<float>& buffer, int start, double sr, juce::Random& random)
{
    double previous = 0.0;
    for (int i = 0; i < static_cast<int> (0.3 * sr); ++i)
    {
        const double t = i / sr;
        const double white = random.nextDouble() * 2.0 - 1.0;
        const double bright = white - previous; // first difference tilts the noise upwards
        previous = white;
        const double body = std::sin (twoPi * 185.0 * t) * std::exp (-t * 30.0);
        addSample (buffer, start + i, (0.55 * bright * std::exp (-t * 16.0) + 0.6 * body), 0.1);
    }
}

void addHat (juce::AudioBuffer<float>& buffer, int start, double sr, juce::Random& random, double level)
{
    double previous = 0.0;
    for (int i = 0; i < static_cast<int> (0.06 * sr); ++i)
    {
        const double t = i / sr;
        const double white = random.nextDouble() * 2.0 - 1.0;
        addSample (buffer, start + i, level * (white - previous) * std::exp (-t * 70.0), -0.4);
        previous = white;
    }
}

void addBassNote (juce::AudioBuffer<float>& buffer, int start, int length, double frequency, double sr)
{
    double phase = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sr;
        phase += twoPi * frequency / sr;
        // A few harmonics of a saw, softened, with a short attack and release against clicks.
        const double saw = std::sin (phase) + 0.45 * std::sin (2.0 * phase) + 0.25 * std::sin (3.0 * phase) + 0.12 * std::sin (4.0 * phase);
        const double attack = std::min (1.0, t / 0.004);
        const double release = std::min (1.0, (length - i) / (0.01 * sr));
        addSample (buffer, start + i, 0.42 * std::tanh (1.6 * saw) * attack * release * std::exp (-t * 1.5), 0.0);
    }
}
} // namespace

juce::AudioBuffer<float> DemoSignal::create()
{
    const double sr = sampleRate;
    const int total = static_cast<int> (lengthSeconds * sr);
    juce::AudioBuffer<float> buffer (2, total);
    buffer.clear();
    juce::Random random (20260101);

    const double beat = 0.5; // seconds at 120 BPM
    const int beatSamples = static_cast<int> (beat * sr);
    const int bars = static_cast<int> (lengthSeconds / (4.0 * beat));
    const double bassLine[] = { 55.0, 55.0, 65.41, 49.0 };

    for (int bar = 0; bar < bars; ++bar)
    {
        const int barStart = bar * 4 * beatSamples;
        for (int b = 0; b < 4; ++b)
        {
            const int beatStart = barStart + b * beatSamples;
            if (b == 0 || b == 2)
                addKick (buffer, beatStart, sr);
            if (b == 2 && bar % 2 == 1)
                addKick (buffer, beatStart + beatSamples / 2, sr);
            if (b == 1 || b == 3)
                addSnare (buffer, beatStart, sr, random);
            for (int eighth = 0; eighth < 2; ++eighth)
                addHat (buffer, beatStart + eighth * beatSamples / 2, sr, random, eighth == 0 ? 0.25 : 0.15);
            addBassNote (buffer, beatStart, beatSamples - beatSamples / 8, bassLine[(bar + b) % 4], sr);
        }
    }

    // Transients land just under full scale, well above the default ceiling.
    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        peak = std::max (peak, buffer.getMagnitude (ch, 0, total));
    if (peak > 0.0f)
        buffer.applyGain (juce::Decibels::decibelsToGain (-0.2f) / peak);
    return buffer;
}
