/*
 * Synthesises the two built-in signals sample by sample into stereo buffers. Each voice helper
 * writes one decaying event from a start index through addSample, which pans it and drops any
 * sample outside the buffer, so events that run past the end are simply cut there. The drums
 * pattern and the chords phrase place these voices on a fixed beat grid. normalisePeak then scales
 * the whole buffer to a set peak. Noise comes from a juce::Random with a fixed seed, so every call
 * yields the same samples.
 */
#include "render/DemoSignal.h"

#include <cmath>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Adds one voice into both channels with a pan position in -1 ... 1.
void addSample (juce::AudioBuffer<float>& buffer, int index, double value, double pan)
{
    // Callers never trim event lengths; indices past the end are ignored here.
    if (index < 0 || index >= buffer.getNumSamples())
        return;
    // Positive pan lowers the left channel and negative pan lowers the right, by up to half: pan 1
    // gives left 0.5, right 1.0; pan -0.4 gives left 1.0, right 0.8.
    buffer.addSample (0, index, static_cast<float> (value * (1.0 - 0.5 * std::max (0.0, pan))));
    buffer.addSample (1, index, static_cast<float> (value * (1.0 + 0.5 * std::min (0.0, pan))));
}

void addKick (juce::AudioBuffer<float>& buffer, int start, double sr)
{
    double phase = 0.0;
    // 0.45 s is 21600 samples at 48 kHz.
    for (int i = 0; i < static_cast<int> (0.45 * sr); ++i)
    {
        const double t = i / sr;
        // The pitch falls from 158 Hz at the onset towards 48 Hz. Accumulating phase keeps the
        // sweep continuous, which sin of frequency times t would not.
        const double frequency = 48.0 + 110.0 * std::exp (-t * 28.0);
        phase += twoPi * frequency / sr;
        // The click is a very short burst: at 1 ms it is already down to about 0.2.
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

void addBassNote (juce::AudioBuffer<float>& buffer, int start, int length, double frequency, double sr, double level = 1.0)
{
    double phase = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sr;
        phase += twoPi * frequency / sr;
        // A few harmonics of a saw, softened, with a short attack and release against clicks.
        const double saw = std::sin (phase) + 0.45 * std::sin (2.0 * phase) + 0.25 * std::sin (3.0 * phase) + 0.12 * std::sin (4.0 * phase);
        // The attack ramps over 0.004 s (192 samples at 48 kHz) and the release over the last 0.01
        // s (480 samples); min caps both at 1.
        const double attack = std::min (1.0, t / 0.004);
        const double release = std::min (1.0, (length - i) / (0.01 * sr));
        // tanh rounds off the peaks of the summed harmonics before the level and envelopes apply.
        addSample (buffer, start + i, level * 0.42 * std::tanh (1.6 * saw) * attack * release * std::exp (-t * 1.5), 0.0);
    }
}

// One electric-piano note: a few partials with their own decays, the upper ones shortest, and a
// faint detuned copy in the other channel for width.
void addPianoNote (juce::AudioBuffer<float>& buffer, int start, int length, double frequency, double level, double pan, double sr)
{
    // Each pair is a frequency ratio and an amplitude. The decay rate is 1.2 + 1.6 times the
    // ratio, so the fundamental decays at 2.8 per second and the seventh partial at 12.4.
    const double partials[][2] = { { 1.0, 1.0 }, { 2.0, 0.45 }, { 3.0, 0.18 }, { 4.0, 0.08 }, { 7.0, 0.03 } };
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sr;
        double value = 0.0;
        for (const auto& p : partials)
            value += p[1] * std::sin (twoPi * frequency * p[0] * t * (1.0 + 0.0007 * pan)) * std::exp (-t * (1.2 + 1.6 * p[0]));
        const double attack = std::min (1.0, t / 0.003);
        const double release = std::min (1.0, (length - i) / (0.02 * sr));
        addSample (buffer, start + i, level * value * attack * release, pan);
    }
}

void normalisePeak (juce::AudioBuffer<float>& buffer, float peakDb)
{
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));
    // A silent buffer is left untouched rather than divided by a zero peak.
    if (peak > 0.0f)
        buffer.applyGain (juce::Decibels::decibelsToGain (peakDb) / peak);
}

juce::AudioBuffer<float> createChords (int total, double sr)
{
    juce::AudioBuffer<float> buffer (2, total);
    buffer.clear();

    // Four chords of 1.5 s over the bass; the first two soft, the last two 12 dB louder.
    const double chords[][4] = { { 220.0, 261.63, 329.63, 392.0 },
                                 { 174.61, 220.0, 261.63, 329.63 },
                                 { 196.0, 246.94, 293.66, 392.0 },
                                 { 220.0, 277.18, 329.63, 440.0 } };
    const double roots[] = { 55.0, 43.65, 49.0, 55.0 };
    // 72000 samples at 48 kHz, so the four chords fill exactly the six seconds.
    const int chordSamples = static_cast<int> (1.5 * sr);
    for (int c = 0; c < 4; ++c)
    {
        // A gain of 0.25 is about -12 dB.
        const double level = c < 2 ? 0.25 : 1.0;
        const int chordStart = c * chordSamples;
        for (int n = 0; n < 4; ++n)
        {
            // A little strum: each note a few milliseconds after the one below.
            const int offset = n * static_cast<int> (0.012 * sr);
            // Notes are panned -0.6, -0.2, 0.2 and 0.6 and start 576 samples apart at 48 kHz. Each
            // is shortened by its offset so it ends at the chord boundary.
            addPianoNote (buffer, chordStart + offset, chordSamples - offset, chords[c][n], 0.22 * level, -0.6 + 0.4 * n, sr);
        }
        // A repeated chord stab on the off-beat of the loud half.
        if (c >= 2)
            for (int n = 0; n < 4; ++n)
                addPianoNote (buffer, chordStart + chordSamples / 2, chordSamples / 2, chords[c][n] * 2.0, 0.12, 0.5 - 0.3 * n, sr);
        // The bass stops a tenth before the chord ends: 64800 of 72000 samples.
        addBassNote (buffer, chordStart, chordSamples - chordSamples / 10, roots[c], sr, level);
    }

    normalisePeak (buffer, -1.0f);
    return buffer;
}
} // namespace

juce::StringArray DemoSignal::names() { return { "drums", "chords" }; }

std::optional<DemoSignal::Kind> DemoSignal::fromName (const juce::String& name)
{
    // The match ignores case, so "Drums" also finds Kind::drums. The index equals the Kind because
    // names lists them in enum order.
    const auto index = names().indexOf (name, true);
    if (index < 0)
        return std::nullopt;
    return static_cast<Kind> (index);
}

juce::String DemoSignal::nameOf (Kind kind) { return names()[static_cast<int> (kind)]; }

juce::AudioBuffer<float> DemoSignal::create (Kind kind)
{
    if (kind == Kind::chords)
        return createChords (static_cast<int> (lengthSeconds * sampleRate), sampleRate);

    const double sr = sampleRate;
    const int total = static_cast<int> (lengthSeconds * sr);
    juce::AudioBuffer<float> buffer (2, total);
    buffer.clear();
    // The fixed seed makes the snare and hat noise repeat on every call.
    juce::Random random (20260101);

    const double beat = 0.5; // seconds at 120 BPM
    const int beatSamples = static_cast<int> (beat * sr);
    // Six seconds of four half-second beats gives three bars.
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
            // Every second bar has an extra kick half a beat after beat three.
            if (b == 2 && bar % 2 == 1)
                addKick (buffer, beatStart + beatSamples / 2, sr);
            if (b == 1 || b == 3)
                addSnare (buffer, beatStart, sr, random);
            for (int eighth = 0; eighth < 2; ++eighth)
                addHat (buffer, beatStart + eighth * beatSamples / 2, sr, random, eighth == 0 ? 0.25 : 0.15);
            // (bar + b) % 4 shifts the bass line one step each bar. Each note lasts seven eighths
            // of a beat: 21000 samples.
            addBassNote (buffer, beatStart, beatSamples - beatSamples / 8, bassLine[(bar + b) % 4], sr);
        }
    }

    // Transients land just under full scale, well above the default ceiling.
    normalisePeak (buffer, -0.2f);
    return buffer;
}
