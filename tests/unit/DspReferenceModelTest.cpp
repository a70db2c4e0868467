#include "DspTestSupport.h"

#include <cmath>
#include <vector>

namespace
{
//==============================================================================
// An independent double-precision model of the direct signal path, written from the
// mathematics alone: its own Butterworth biquads (bilinear transform with prewarping, direct
// form I), its own linear ramps, curves and mix.

/** Second-order Butterworth section in double precision: bilinear transform with prewarping,
    direct form I. */
struct RefBiquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    static RefBiquad butterworth (double sampleRate, double corner, bool highPass)
    {
        const double w0 = 2.0 * juce::MathConstants<double>::pi * corner / sampleRate;
        const double cosW = std::cos (w0);
        const double alpha = std::sin (w0) / (2.0 * (1.0 / std::sqrt (2.0)));
        const double a0 = 1.0 + alpha;

        RefBiquad f;
        f.b0 = (highPass ? (1.0 + cosW) : (1.0 - cosW)) / 2.0 / a0;
        f.b1 = (highPass ? -(1.0 + cosW) : (1.0 - cosW)) / a0;
        f.b2 = f.b0;
        f.a1 = -2.0 * cosW / a0;
        f.a2 = (1.0 - alpha) / a0;
        return f;
    }

    /** The single-precision design the product's filters use must be this filter to within
        float rounding; what remains between the two is the rounding itself. */
    void expectSinglePrecisionDesign (const juce::dsp::IIR::Coefficients<float>& stored) const
    {
        const auto* raw = stored.getRawCoefficients();
        const double exact[] = { b0, b1, b2, a1, a2 };
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_NEAR (raw[i], exact[i], 3.0e-7 * std::max (1.0, std::abs (exact[i]))) << "coefficient " << i;
        }
    }

    double process (double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

struct RefRamp
{
    double current = 0, target = 0, step = 0;
    int remaining = 0, length = 0;

    void start (double sampleRate, double seconds, double value)
    {
        length = static_cast<int> (std::floor (sampleRate * seconds));
        current = target = value;
        remaining = 0;
    }

    void setTarget (double value)
    {
        if (value == target)
            return;
        target = value;
        remaining = length;
        step = (target - current) / length;
    }

    double next()
    {
        if (remaining <= 0)
            return target;
        --remaining;
        current = remaining > 0 ? current + step : target;
        return current;
    }
};

double refGain (double decibels) { return decibels > -100.0 ? std::pow (10.0, decibels / 20.0) : 0.0; }

double refCurve (double x, double s, int mode)
{
    if (mode <= 0)
    {
        const double drive = 0.75 * s + 1.0;
        return std::tanh (x * drive) / std::max (std::tanh (drive), 0.001);
    }
    if (mode == 1)
    {
        const double k = 0.75 * s + 1.0;
        const double threshold = std::clamp (std::tanh (k) / std::max (k, 0.001), 0.05, 1.0);
        return std::clamp (x, -threshold, threshold) / std::max (threshold, 0.001);
    }
    const double drive = s + 1.25;
    const double blend = 0.16 * std::clamp ((s - 1.0) / 7.0, 0.0, 1.0);
    const double y = std::atan (x * drive) / std::max (std::atan (drive), 0.001) + std::sin (x * juce::MathConstants<double>::pi * 0.5) * blend;
    return std::clamp (y, -1.1, 1.1);
}

class RefChain
{
public:
    RefChain (double sampleRate, int numChannels) :
        channels (numChannels)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            using Design = juce::dsp::IIR::Coefficients<float>;
            dc[ch] = RefBiquad::butterworth (sampleRate, 18.0, true);
            dc[ch].expectSinglePrecisionDesign (*Design::makeHighPass (sampleRate, 18.0f));
            low[ch] = RefBiquad::butterworth (sampleRate, 150.0, false);
            low[ch].expectSinglePrecisionDesign (*Design::makeLowPass (sampleRate, 150.0f));
            high[ch] = RefBiquad::butterworth (sampleRate, 2200.0, true);
            high[ch].expectSinglePrecisionDesign (*Design::makeHighPass (sampleRate, 2200.0f));
        }
        rate = sampleRate;
    }

    // Controls in ramp order: input, shape, output, master, mix, edge, low protect, ceiling, power.
    static std::array<double, 9> targetsOf (DspHost& host)
    {
        namespace P = ParameterIds;
        return { refGain (host.get (P::input)),
                 1.0 + 0.07 * host.get (P::shape),
                 refGain (host.get (P::output)),
                 refGain (host.get (P::master)),
                 0.01 * host.get (P::mix),
                 0.01 * host.get (P::edge),
                 0.01 * host.get (P::lowProtect),
                 refGain (host.get (P::ceiling)),
                 host.get (P::power) >= 0.5f ? 1.0 : 0.0 };
    }

    void start (DspHost& host)
    {
        static constexpr double seconds[] = { 0.02, 0.03, 0.03, 0.03, 0.03, 0.04, 0.04, 0.02, 0.02 };
        const auto targets = targetsOf (host);
        for (size_t i = 0; i < ramps.size(); ++i)
            ramps[i].start (rate, seconds[i], targets[i]);
    }

    void process (DspHost& host, std::vector<std::vector<double>>& audio, int numSamples)
    {
        const auto targets = targetsOf (host);
        for (size_t i = 0; i < ramps.size(); ++i)
            ramps[i].setTarget (targets[i]);
        const int mode = static_cast<int> (std::lround (host.get (ParameterIds::mode)));

        for (int j = 0; j < numSamples; ++j)
        {
            std::array<double, 9> v {};
            for (size_t i = 0; i < ramps.size(); ++i)
                v[i] = ramps[i].next();
            const double gi = v[0], s = v[1], go = v[2], gm = v[3], m = v[4], e = v[5], p = v[6], c = v[7], w = v[8];

            for (int ch = 0; ch < channels; ++ch)
            {
                const double x = audio[(size_t) ch][(size_t) j];
                const double u = dc[ch].process (x * gi);
                const double lo = low[ch].process (u);
                const double hi = high[ch].process (u);
                const double shaped = u + 1.5 * e * hi - 0.28 * p * lo;
                const double y = (refCurve (shaped, s, mode) + 0.2 * p * lo) * go;
                const double z = std::clamp (y, -c, c);
                audio[(size_t) ch][(size_t) j] = (((z - x) * m + x) * gm - x) * w + x;
            }
        }
    }

private:
    int channels;
    double rate = 48000.0;
    RefBiquad dc[2], low[2], high[2];
    std::array<RefRamp, 9> ramps;
};

//==============================================================================
struct ReferenceCase
{
    const char* label;
    int mode;
    int channels;
};

class DspReferenceModelTest : public ::testing::TestWithParam<ReferenceCase>
{
};

// Varied material: low, mid and high tones under a moving envelope, noise and loud bursts.
float stimulus (int channel, long index, double sampleRate, juce::Random& random)
{
    const double t = static_cast<double> (index) / sampleRate;
    const double twoPi = juce::MathConstants<double>::twoPi;
    const double envelope = 0.35 + 0.3 * std::sin (twoPi * 0.7 * t + channel);
    const double tones = 0.5 * std::sin (twoPi * 210.0 * t) + 0.3 * std::sin (twoPi * (440.0 + 3.0 * channel) * t) + 0.2 * std::sin (twoPi * 3100.0 * t);
    const double burst = (index / 4800) % 7 == 3 ? 1.8 : 1.0;
    return static_cast<float> ((envelope * tones + 0.05 * (random.nextDouble() * 2.0 - 1.0)) * burst);
}

TEST_P (DspReferenceModelTest, DirectPathMatchesDoublePrecisionModel)
{
    namespace P = ParameterIds;
    const auto& c = GetParam();
    constexpr double rate = 48000.0;
    constexpr int maxBlock = 512;

    DspHost host (rate, maxBlock, c.channels);
    host.set (P::oversampling, 0.0f);
    host.set (P::mode, static_cast<float> (c.mode));
    host.set (P::input, 3.0f);
    host.set (P::shape, 30.0f);
    host.set (P::ceiling, -3.0f);
    host.set (P::output, 2.0f);
    host.set (P::master, -1.0f);
    host.set (P::mix, 80.0f);
    host.set (P::edge, 40.0f);
    host.set (P::lowProtect, 60.0f);
    host.prepare();

    RefChain reference (rate, c.channels);
    reference.start (host);

    // Parameter moves mid-stream, at block indexes; every control ramps at least once.
    struct Move
    {
        int block;
        const char* id;
        float value;
    };
    const Move moves[] = { { 40, P::input, 6.0f }, { 40, P::shape, 70.0f }, { 80, P::edge, -70.0f }, { 80, P::lowProtect, 20.0f }, { 80, P::mix, 100.0f }, { 120, P::ceiling, -8.0f }, { 120, P::output, 3.0f }, { 160, P::power, 0.0f }, { 190, P::power, 1.0f }, { 190, P::master, 3.0f }, { 230, P::mix, 35.0f }, { 230, P::shape, 0.0f }, { 270, P::input, -6.0f }, { 270, P::output, -2.0f }, { 270, P::ceiling, 0.0f }, { 300, P::shape, 100.0f }, { 300, P::input, 4.0f } };
    const int blockSizes[] = { 256, 100, 17, 512, 1, 333 };

    juce::Random random (11);
    long position = 0;
    double worst = 0.0;
    double peak = 0.0;
    double squaredError = 0.0;
    long count = 0;

    for (int blockIndex = 0; blockIndex < 340; ++blockIndex)
    {
        for (const auto& move : moves)
            if (move.block == blockIndex)
                host.set (move.id, move.value);

        const int n = blockSizes[blockIndex % 6];
        juce::AudioBuffer<float> buffer (c.channels, n);
        std::vector<std::vector<double>> expected ((size_t) c.channels, std::vector<double> ((size_t) n));
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < c.channels; ++ch)
            {
                const float x = stimulus (ch, position + i, rate, random);
                buffer.setSample (ch, i, x);
                expected[(size_t) ch][(size_t) i] = x;
            }
        position += n;

        host.process (buffer);
        reference.process (host, expected, n);

        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const double want = expected[(size_t) ch][(size_t) i];
                const double error = buffer.getSample (ch, i) - want;
                worst = std::max (worst, std::abs (error));
                squaredError += error * error;
                ++count;
                peak = std::max (peak, std::abs (want));
            }
    }

    // Tolerance. Everything but the filters agrees to a few float ulps (the curves' fast
    // approximations included). The floor is the single-precision 18 Hz high-pass the product
    // uses: its coefficients are this design to within float rounding (checked above), but with
    // poles that close to z = 1 the float coefficients and state rounding let its output wander
    // at low frequency by about 5e-4 of the signal against the exact filter. The gains behind it
    // (up to +6 dB input, curve slopes up to about 7, +3 dB output) turn that into the 2.5e-3 to
    // 3e-3 peak and 2e-4 RMS observed; the limits leave a factor of 2 to 2.5. A wrong term, a
    // swapped order or a wrong coefficient anywhere in the chain shows as 1e-2 or more.
    const double rms = std::sqrt (squaredError / static_cast<double> (count));
    EXPECT_LT (worst, 6.0e-3) << "largest deviation from the double-precision model";
    EXPECT_LT (rms, 5.0e-4) << "RMS deviation from the double-precision model";
}

INSTANTIATE_TEST_SUITE_P (ModesAndLayouts,
                          DspReferenceModelTest,
                          ::testing::Values (ReferenceCase { "SoftMono", 0, 1 },
                                             ReferenceCase { "SoftStereo", 0, 2 },
                                             ReferenceCase { "HardMono", 1, 1 },
                                             ReferenceCase { "HardStereo", 1, 2 },
                                             ReferenceCase { "PunchMono", 2, 1 },
                                             ReferenceCase { "PunchStereo", 2, 2 }),
                          [] (const auto& info)
                          { return std::string (info.param.label); });
} // namespace
