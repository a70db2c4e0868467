// Prints the audible figures of the processor as an engineer would measure them: host bypass
// alignment, peaks over the ceiling, switching steps and stale audio, high-pass rounding noise,
// oversized blocks, the tail and recovery after overflow. Everything goes through the processor's
// own entry points, so the same program measures any version of the chain.

#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"
#include "dsp/TransferCurve.h"

#include "reference/ExactHighPass.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace
{
namespace P = ParameterIds;

using Settings = std::vector<std::pair<const char*, float>>;

// Owns one processor that keeps its state across calls to run, so each figure reflects earlier
// blocks as well as the current one.
struct Host
{
    // Input and output buses get the same layout, mono or stereo. The settings are applied before
    // prepareToPlay, so preparation happens with the requested values already in place. Later
    // changes go through set between runs.
    explicit Host (const Settings& settings, double rate = 48000.0, int block = 512, int channels = 2) :
        processor (std::make_unique<BrevalonAudioProcessor>()), sampleRate (rate), blockSize (block)
    {
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor->setBusesLayout (layout);
        for (const auto& [id, value] : settings)
            this->set (id, value);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    // Takes the parameter's plain value, not the normalised 0 to 1 value, for example an
    // oversampling choice index or an input level of 6 for +6 dB.
    void set (const char* id, float plain)
    {
        processor->setPlainParameterValue (id, plain);
    }

    // Runs a mono signal (same on both channels) through in blocks of the prepared size.
    std::vector<float> run (const std::vector<float>& in, bool bypassed = false, int block = 0)
    {
        // A block of zero or less falls back to the prepared size, so a caller can deliberately
        // send blocks larger than prepared.
        block = block > 0 ? block : blockSize;
        std::vector<float> out (in.size());
        juce::MidiBuffer midi;
        for (size_t start = 0; start < in.size(); start += (size_t) block)
        {
            // The last block may be short: 48000 samples in 512-sample blocks make 93 full blocks
            // and one of 384.
            const int n = (int) std::min ((size_t) block, in.size() - start);
            // Each block gets a fresh two-channel buffer with the same sample on both channels,
            // and only channel 0 is read back.
            juce::AudioBuffer<float> buffer (2, n);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i, in[start + (size_t) i]);
            if (bypassed)
                processor->processBlockBypassed (buffer, midi);
            else
                processor->processBlock (buffer, midi);
            for (int i = 0; i < n; ++i)
                out[start + (size_t) i] = buffer.getSample (0, i);
        }
        return out;
    }

    std::unique_ptr<BrevalonAudioProcessor> processor;
    double sampleRate;
    int blockSize;
};

// Clamping at 1e-30 turns silence into -600 dB instead of minus infinity, so maxima and printouts
// stay finite.
double toDb (double x) { return 20.0 * std::log10 (std::max (x, 1.0e-30)); }

// The phase is computed from the sample index, not accumulated, so it does not drift over long
// signals.
std::vector<float> sine (int n, double frequency, double amplitude, double rate = 48000.0)
{
    std::vector<float> s ((size_t) n);
    for (int i = 0; i < n; ++i)
        s[(size_t) i] = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));
    return s;
}

// The same seed always gives the same sequence, so two hosts fed whiteNoise with one seed get
// identical input. Values are uniform in [-amplitude, amplitude).
std::vector<float> whiteNoise (int n, double amplitude, int seed)
{
    juce::Random random (seed);
    std::vector<float> s ((size_t) n);
    for (auto& x : s)
        x = (float) (amplitude * (random.nextDouble() * 2.0 - 1.0));
    return s;
}

std::vector<float> pinkNoise (int n, double amplitude, int seed)
{
    // Paul Kellet's economy filter over white noise, normalised to the requested peak.
    juce::Random random (seed);
    std::vector<float> s ((size_t) n);
    double b0 = 0, b1 = 0, b2 = 0, peak = 0;
    for (auto& x : s)
    {
        const double w = random.nextDouble() * 2.0 - 1.0;
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        x = (float) (b0 + b1 + b2 + w * 0.1848);
        peak = std::max (peak, (double) std::abs (x));
    }
    // Scaling afterwards makes the largest absolute sample equal the requested amplitude, up to
    // float rounding.
    for (auto& x : s)
        x = (float) (x * amplitude / peak);
    return s;
}

// The rate is fixed at 48 kHz whatever the host uses. The phase wraps to [0, 1), so the ramp rises
// from -amplitude and jumps back once per cycle, about every 436 samples at 110 Hz.
std::vector<float> sawtooth (int n, double frequency, double amplitude)
{
    std::vector<float> s ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const double phase = std::fmod (frequency * i / 48000.0, 1.0);
        s[(size_t) i] = (float) (amplitude * (2.0 * phase - 1.0));
    }
    return s;
}

// Returns the largest absolute difference between neighbouring samples in [from, to). From is
// raised to 1 so that s[i - 1] exists, to is cut to the size, and an empty range gives 0.
float largestStep (const std::vector<float>& s, size_t from, size_t to)
{
    float step = 0.0f;
    for (size_t i = std::max<size_t> (from, 1); i < std::min (to, s.size()); ++i)
        step = std::max (step, std::abs (s[i] - s[i - 1]));
    return step;
}

//==============================================================================
void bypassFigures()
{
    std::printf ("\n1. Host bypass (default settings, 4x, 48 kHz, 512-sample blocks)\n");
    for (int choice : { 1, 2, 3 })
    {
        Host host ({ { P::oversampling, (float) choice } });
        std::vector<float> in (4096, 0.0f);
        // An impulse at sample 1000 in silence. The search below keeps the last sample above 0.25;
        // if none passes, at stays -1 and the offset prints as -1001.
        in[1000] = 0.5f;
        const auto out = host.run (in, true);
        int at = -1;
        for (size_t i = 0; i < out.size(); ++i)
            if (std::abs (out[i]) > 0.25f)
                at = (int) i;
        // Early means the reported latency minus the measured offset. With latency 100 and the
        // impulse at offset 60, it prints 40 samples early; 0 means bypass delays by exactly the
        // reported latency.
        std::printf ("   choice %d: reported latency %d, bypassed impulse arrives at offset %d (%d samples early)\n",
                     choice,
                     host.processor->getLatencySamples(),
                     at - 1000,
                     host.processor->getLatencySamples() - (at - 1000));
    }

    // Toggling host bypass during a sine: the largest step against the signal's own.
    Host host ({});
    // 48128 samples are exactly 94 blocks of 512, so every buffer below is full.
    const auto s = sine (48128, 440.0, 0.5);
    std::vector<float> out (s.size());
    juce::MidiBuffer midi;
    for (size_t start = 0, b = 0; start < s.size(); start += 512, ++b)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, s[start + (size_t) i]);
        // Blocks 0 to 19 are processed, 20 to 39 bypassed, 40 to 59 processed again, and so on,
        // giving four switches over 94 blocks.
        const bool bypassed = (b / 20) % 2 == 1; // toggles every 20 blocks
        if (bypassed)
            host.processor->processBlockBypassed (buffer, midi);
        else
            host.processor->processBlock (buffer, midi);
        for (int i = 0; i < 512; ++i)
            out[start + (size_t) i] = buffer.getSample (0, i);
    }
    const float own = largestStep (s, 1, s.size());
    // The output is measured from sample 2000 on, so the start does not count. A ratio near 1
    // means the toggles add no jump larger than the sine's own steepest step.
    std::printf ("   toggling every 20 blocks during a 440 Hz sine: largest output step %.3f, the input's own %.3f (ratio %.2f)\n",
                 largestStep (out, 2000, out.size()),
                 own,
                 largestStep (out, 2000, out.size()) / own);
}

//==============================================================================
void ceilingFigures()
{
    const int n = 48000 * 4;
    struct Material
    {
        const char* name;
        std::vector<float> signal;
    };
    const Material materials[] = { { "white noise", whiteNoise (n, 1.0, 1) }, { "pink noise", pinkNoise (n, 1.0, 2) }, { "sawtooth 110 Hz", sawtooth (n, 110.0, 1.0) } };
    // -1 dB as a linear gain is about 0.891. Dividing each peak by it makes 0 dB mean exactly at
    // the ceiling and positive values mean over it.
    const double ceiling = std::pow (10.0, -1.0 / 20.0);
    for (const float output : { -4.0f, 0.0f })
    {
        std::printf ("\n2. Peak over a -1 dB ceiling, Hard mode, input +6 dB, output %+.0f dB, mix 100 %%, master 0 dB, 48 kHz\n", output);
        for (const auto& m : materials)
        {
            std::printf ("   %-16s", m.name);
            // Each choice gets a new Host, so no state carries from one oversampling factor to the
            // next.
            for (int choice = 0; choice < 4; ++choice)
            {
                Host host ({ { P::mode, 1.0f }, { P::input, 6.0f }, { P::output, output }, { P::oversampling, (float) choice } });
                const auto out = host.run (m.signal);
                float peak = 0.0f;
                // The first 4800 samples, 0.1 s at 48 kHz, are left out of the peak.
                for (size_t i = 4800; i < out.size(); ++i)
                    peak = std::max (peak, std::abs (out[i]));
                std::printf ("  %s %+6.2f dB", choice == 0 ? "Off" : (choice == 1 ? "2x" : (choice == 2 ? "4x" : "8x")), toDb (peak / ceiling));
            }
            std::printf ("\n");
        }
    }
}

//==============================================================================
// Runs `first` settled, switches one parameter at a block boundary and reports the largest step
// after the switch against the signal's largest step before it.
double switchStepRatio (const Settings& base, const char* id, float from, float to, int& zeroRun)
{
    auto settings = base;
    settings.emplace_back (id, from);
    Host host (settings);
    // 85.25 cycles fit into the 20480 samples before block 40, so the sine is a quarter cycle in,
    // at a crest, when the parameter changes. The frequency is about 199.8 Hz.
    const auto s = sine (48128, 85.25 * 48000.0 / 20480.0, 0.45);
    std::vector<float> out (s.size());
    juce::MidiBuffer midi;
    constexpr int switchBlock = 40;
    for (size_t start = 0, b = 0; start < s.size(); start += 512, ++b)
    {
        // The value is set before block 40 is processed, so the change lands exactly on sample
        // 20480, a block boundary.
        if (b == switchBlock)
            host.set (id, to);
        juce::AudioBuffer<float> buffer (2, 512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, s[start + (size_t) i]);
        host.processor->processBlock (buffer, midi);
        for (int i = 0; i < 512; ++i)
            out[start + (size_t) i] = buffer.getSample (0, i);
    }
    const size_t at = switchBlock * 512;
    // The reference is the output's own largest step over the 10000 samples before the switch, so
    // the ratio compares output with output at the starting settings.
    const float own = largestStep (out, at - 10000, at);
    zeroRun = 0;
    int run = 0;
    // Finds the longest run of exactly-zero samples in the 4000 samples after the switch, to catch
    // a dropout rather than a step.
    for (size_t i = at; i < at + 4000; ++i)
    {
        run = out[i] == 0.0f ? run + 1 : 0;
        zeroRun = std::max (zeroRun, run);
    }
    // The floor of 1e-9 keeps the division finite when the output was silent before the switch.
    return largestStep (out, at, at + 4000) / std::max (own, 1.0e-9f);
}

void switchingFigures()
{
    std::printf ("\n3. Switching (48 kHz, 512-sample blocks, a 200 Hz sine at 0.45, switched on a crest)\n");

    // Stale audio: noise at one factor, another factor, silence, then back to the first.
    for (int choice : { 1, 2, 3 })
    {
        // The other factor is 2 when starting from choice 1, and 1 otherwise.
        const int other = choice == 1 ? 2 : 1;
        Host host ({ { P::oversampling, (float) choice } });
        // One second of loud noise at the first factor, then half a second of silence at the
        // other, then the first factor again on 0.1 s of silence. Any output in that last stretch
        // is audio left over from before.
        host.run (whiteNoise (48000, 0.9, 5));
        host.set (P::oversampling, (float) other);
        host.run (std::vector<float> (24000, 0.0f));
        host.set (P::oversampling, (float) choice);
        const auto out = host.run (std::vector<float> (4800, 0.0f));
        float peak = 0.0f;
        int count = 0;
        for (float x : out)
        {
            peak = std::max (peak, std::abs (x));
            // 1e-6 is -120 dBFS, the threshold named in the printout.
            count += std::abs (x) > 1.0e-6f ? 1 : 0;
        }
        std::printf ("   back to choice %d on silent input: %d samples above -120 dBFS, peak %.1f dBFS\n", choice, count, toDb (peak));
    }

    double worstOversampling = 0.0, worstMode = 0.0;
    int longestZeros = 0;
    // 3 modes times 12 ordered oversampling pairs make 36 runs. The mode loop below covers 4
    // factors times 6 ordered mode pairs, 24 runs. Only the worst ratio of each set is kept.
    for (int mode = 0; mode < 3; ++mode)
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b)
                if (a != b)
                {
                    int zeros = 0;
                    worstOversampling = std::max (worstOversampling, switchStepRatio ({ { P::mode, (float) mode } }, P::oversampling, (float) a, (float) b, zeros));
                }
    for (int choice = 0; choice < 4; ++choice)
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                if (a != b)
                {
                    int zeros = 0;
                    worstMode = std::max (worstMode, switchStepRatio ({ { P::oversampling, (float) choice } }, P::mode, (float) a, (float) b, zeros));
                }
    // With power at 0 or mix at 0, each of the 12 oversampling switches is checked for a run of
    // zeros rather than for a step.
    for (const auto& setting : { std::pair<const char*, float> { P::power, 0.0f }, std::pair<const char*, float> { P::mix, 0.0f } })
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b)
                if (a != b)
                {
                    int zeros = 0;
                    switchStepRatio ({ setting }, P::oversampling, (float) a, (float) b, zeros);
                    longestZeros = std::max (longestZeros, zeros);
                }
    std::printf ("   oversampling switches (every pair, every mode): largest step / own step %.2f\n", worstOversampling);
    std::printf ("   mode switches (every pair, every choice): largest step / own step %.2f\n", worstMode);
    std::printf ("   power off or mix 0, every oversampling pair: longest run of zeros after a switch %d samples\n", longestZeros);
}

//==============================================================================
void highPassFigures()
{
    std::printf ("\n4. High-pass rounding against the exact filter (linear setting: Hard, shape 0, no band shaping,\n"
                 "   ceiling 0 dB; low tones, 1 kHz and noise below the threshold, 4 s), at the output\n");
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        // Oversampling off, Hard mode and every shaping setting at 0: the setting the heading
        // calls linear, which lets the output be compared sample by sample with the scaled exact
        // filter below.
        Host host ({ { P::oversampling, 0.0f }, { P::mode, 1.0f }, { P::shape, 0.0f }, { P::lowProtect, 0.0f }, { P::edge, 0.0f }, { P::output, 0.0f }, { P::ceiling, 0.0f } }, rate, 512);
        const int n = (int) (rate * 4.0);
        juce::Random random (3);
        std::vector<float> in ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            const double t = i / rate;
            // A 0.05 offset, 0.18 at 31 Hz, 0.12 at 1 kHz and noise up to 0.05, so the input never
            // exceeds 0.40 in magnitude.
            in[(size_t) i] = (float) (0.05 + 0.18 * std::sin (juce::MathConstants<double>::twoPi * 31.0 * t) + 0.12 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * t)
                                      + 0.05 * (random.nextDouble() * 2.0 - 1.0));
        }
        const auto out = host.run (in);
        const auto curve = TransferCurve::computeCurveParams (1.0f, 1);
        ExactHighPass exact (rate);
        double peak = 0.0, sum = 0.0, signal = 0.0;
        for (size_t i = 0; i < in.size(); ++i)
        {
            // The reference is the exact filter's output scaled by the curve's thresholdNorm, held
            // in long double, so the difference measures the processor's rounding at each sample.
            const long double want = exact.process (in[i]) * curve.thresholdNorm;
            const double d = (double) (out[i] - want);
            peak = std::max (peak, std::abs (d));
            sum += d * d;
            signal = std::max (signal, (double) std::abs (want));
        }
        std::printf ("   %6.0f Hz: difference peak %7.1f dBFS, RMS %7.1f dBFS (signal peak %.1f dBFS)\n", rate, toDb (peak), toDb (std::sqrt (sum / (double) in.size())), toDb (signal));
    }
}

//==============================================================================
void blockAndTailFigures()
{
    std::printf ("\n5. Blocks longer than prepared (prepared 256, sent 1024) and the tail\n");
    for (int choice = 0; choice < 4; ++choice)
    {
        const Settings settings { { P::oversampling, (float) choice }, { P::input, 6.0f } };
        // Two identical hosts prepared for 256-sample blocks. One gets the audio in 256-sample
        // blocks and the other in 1024-sample blocks, so any difference comes only from block
        // size.
        Host prepared (settings, 48000.0, 256), oversized (settings, 48000.0, 256);
        const auto in = whiteNoise (48000, 0.8, 9);
        const auto want = prepared.run (in, false, 256);
        const auto got = oversized.run (in, false, 1024);
        double worst = 0.0;
        for (size_t i = 0; i < in.size(); ++i)
            worst = std::max (worst, (double) std::abs (got[i] - want[i]));
        std::printf ("   choice %d: largest difference from the same audio in 256-sample blocks %.3g\n", choice, worst);
    }

    // Full settings, loud noise stopped: how long until the output stays below -100 dBFS.
    double longest = 0.0, at50 = -400.0;
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int choice = 0; choice < 4; ++choice)
            for (int mode = 0; mode < 3; ++mode)
            {
                Host host ({ { P::oversampling, (float) choice }, { P::mode, (float) mode }, { P::input, 24.0f }, { P::shape, 100.0f }, { P::output, 24.0f }, { P::master, 24.0f }, { P::ceiling, 0.0f }, { P::lowProtect, 100.0f }, { P::edge, 100.0f } }, rate, 512);
                // One second of full-scale noise followed by two seconds of zeros; the noise stops
                // at sample index rate, e.g. 48000 at 48 kHz.
                auto in = whiteNoise ((int) rate, 1.0, 4);
                in.resize ((size_t) rate * 3, 0.0f);
                const auto out = host.run (in);
                // The stop is moved by the reported latency, so the tail is timed from when the
                // last noise reaches the output.
                const size_t stop = (size_t) rate + (size_t) host.processor->getLatencySamples();
                size_t last = stop;
                // The last sample at or above 1e-5 (-100 dBFS) marks the end of the tail. If none
                // passes, last stays at stop and the tail reads as one sample.
                for (size_t i = stop; i < out.size(); ++i)
                    if (std::abs (out[i]) >= 1.0e-5f)
                        last = i;
                longest = std::max (longest, (double) (last + 1 - stop) / rate);
                float level50 = 0.0f;
                // A window from 50 to 60 ms after the stop, 480 samples at 48 kHz. The loudest of
                // all 36 runs is kept; at50 starts at -400 dB so any measured level replaces it.
                for (size_t i = stop + (size_t) (0.05 * rate); i < stop + (size_t) (0.06 * rate); ++i)
                    level50 = std::max (level50, std::abs (out[i]));
                at50 = std::max (at50, toDb (level50));
            }
    std::printf ("   tail at full settings (all choices and modes, 44.1/48/96 kHz): below -100 dBFS after %.1f ms; peak 50-60 ms after the stop %.1f dBFS\n", longest * 1000.0, at50);
}

//==============================================================================
void recoveryFigures()
{
    std::printf ("\n6. Recovery after an overflowing block, against a twin fed zeros instead\n");
    for (int choice = 0; choice < 4; ++choice)
        for (bool powerOn : { true, false })
        {
            const Settings settings { { P::oversampling, (float) choice }, { P::power, powerOn ? 1.0f : 0.0f }, { P::input, 24.0f } };
            Host host (settings, 48000.0, 256), twin (settings, 48000.0, 256);
            // Alternating ±3e38, close to the largest float, then raised further by the +24 dB
            // input. The twin gets one block of zeros, so both have processed the same number of
            // samples before the comparison.
            std::vector<float> huge (256);
            for (size_t i = 0; i < huge.size(); ++i)
                huge[i] = (i % 2 == 0 ? 1.0f : -1.0f) * 3.0e38f;
            host.run (huge);
            twin.run (std::vector<float> (256, 0.0f));
            const auto noise = whiteNoise (768, 0.7, 13);
            // Both get the same 768 samples, three 256-sample blocks. Zero differing samples means
            // the overflow left nothing behind.
            const auto a = host.run (noise), b = twin.run (noise);
            double worst = 0.0;
            int differing = 0;
            for (size_t i = 0; i < a.size(); ++i)
            {
                worst = std::max (worst, (double) std::abs (a[i] - b[i]));
                differing += a[i] != b[i] ? 1 : 0;
            }
            std::printf ("   choice %d, power %s: %d of %zu samples differ, largest difference %.3g\n", choice, powerOn ? "on " : "off", differing, a.size(), worst);
        }
}
} // namespace

int main (int argc, char** argv)
{
    // Unbuffered stdout makes each line appear as soon as its figure is measured.
    std::setvbuf (stdout, nullptr, _IONBF, 0);
    const juce::ScopedJuceInitialiser_GUI juce;
    // An argument such as "3" runs only that section. No argument runs all six, and any other text
    // runs none.
    const juce::String only = argc > 1 ? juce::String (argv[1]) : juce::String();
    const std::pair<const char*, std::function<void()>> parts[] = { { "1", bypassFigures }, { "2", ceilingFigures }, { "3", switchingFigures }, { "4", highPassFigures }, { "5", blockAndTailFigures }, { "6", recoveryFigures } };
    for (const auto& [name, run] : parts)
        if (only.isEmpty() || only == name)
            run();
    return 0;
}
