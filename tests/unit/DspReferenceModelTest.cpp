#include "support/DspTestSupport.h"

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

/** The band filters run in float, as every float biquad of this design does: the coefficients
    rounded to float (checked above against the exact design) and transposed direct form II
    state, snapped to zero below 1e-8 at each block end. Float rounding in a filter is part of
    its result; modelled this way, the chain must agree with the model to float precision. */
struct FloatBiquad
{
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float s1 = 0, s2 = 0;

    explicit FloatBiquad (const juce::dsp::IIR::Coefficients<float>& design)
    {
        const auto* raw = design.getRawCoefficients();
        b0 = raw[0];
        b1 = raw[1];
        b2 = raw[2];
        a1 = raw[3];
        a2 = raw[4];
    }

    FloatBiquad() = default;

    float process (float x)
    {
        const float y = x * b0 + s1;
        s1 = x * b1 - y * a1 + s2;
        s2 = x * b2 - y * a2;
        return y;
    }

    void endBlock()
    {
        for (auto* s : { &s1, &s2 })
            if (! (*s < -1.0e-8f || *s > 1.0e-8f))
                *s = 0.0f;
    }
};

/** A linear ramp in float, as a float smoother steps: the step is rounded once, then added up. */
struct RefRamp
{
    float current = 0, target = 0, step = 0;
    int remaining = 0, length = 0;

    void start (double sampleRate, double seconds, float value)
    {
        length = static_cast<int> (std::floor (sampleRate * seconds));
        current = target = value;
        remaining = 0;
    }

    void setTarget (float value)
    {
        if (value == target)
            return;
        target = value;
        remaining = length;
        step = (target - current) / static_cast<float> (length);
    }

    float next()
    {
        if (remaining <= 0)
            return target;
        --remaining;
        current = remaining > 0 ? current + step : target;
        return current;
    }
};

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
            const auto lowDesign = Design::makeLowPass (sampleRate, 150.0f);
            const auto highDesign = Design::makeHighPass (sampleRate, 2200.0f);
            RefBiquad::butterworth (sampleRate, 150.0, false).expectSinglePrecisionDesign (*lowDesign);
            RefBiquad::butterworth (sampleRate, 2200.0, true).expectSinglePrecisionDesign (*highDesign);
            low[ch] = FloatBiquad (*lowDesign);
            high[ch] = FloatBiquad (*highDesign);
        }
        rate = sampleRate;
    }

    // Controls in ramp order: input, shape, output, master, mix, edge, low protect, ceiling, power;
    // mapped in float, the precision the controls have.
    static std::array<float, 9> targetsOf (DspHost& host)
    {
        namespace P = ParameterIds;
        const auto gain = [] (float decibels)
        { return decibels > -100.0f ? std::pow (10.0f, decibels / 20.0f) : 0.0f; };
        return { gain (host.get (P::input)),
                 1.0f + 0.07f * host.get (P::shape),
                 gain (host.get (P::output)),
                 gain (host.get (P::master)),
                 0.01f * host.get (P::mix),
                 0.01f * host.get (P::edge),
                 0.01f * host.get (P::lowProtect),
                 gain (host.get (P::ceiling)),
                 host.get (P::power) >= 0.5f ? 1.0f : 0.0f };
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
            std::array<float, 9> v {};
            for (size_t i = 0; i < ramps.size(); ++i)
                v[i] = ramps[i].next();
            const float gi = v[0];
            const double s = v[1], go = v[2], gm = v[3], m = v[4], e = v[5], p = v[6], c = v[7], w = v[8];

            for (int ch = 0; ch < channels; ++ch)
            {
                const double x = audio[(size_t) ch][(size_t) j];
                const auto u = static_cast<float> (dc[ch].process (static_cast<float> (x) * gi));
                const double lo = low[ch].process (u);
                const double hi = high[ch].process (u);
                const double shaped = u + 1.5 * e * hi - 0.28 * p * lo;
                const double y = (refCurve (shaped, s, mode) + 0.2 * p * lo) * go;
                const double z = std::clamp (y, -c, c);
                audio[(size_t) ch][(size_t) j] = (((z - x) * m + x) * gm - x) * w + x;
            }
        }

        for (int ch = 0; ch < channels; ++ch)
        {
            low[ch].endBlock();
            high[ch].endBlock();
        }
    }

private:
    int channels;
    double rate = 48000.0;
    RefBiquad dc[2];
    FloatBiquad low[2], high[2];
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

/** Every continuous control away from its default, so a term taken from the wrong control shows. */
void prepareWithEveryControlMoved (DspHost& host, int oversampling, int mode)
{
    namespace P = ParameterIds;
    host.set (P::oversampling, static_cast<float> (oversampling));
    host.set (P::mode, static_cast<float> (mode));
    host.set (P::input, 3.0f);
    host.set (P::shape, 30.0f);
    host.set (P::ceiling, -3.0f);
    host.set (P::output, 2.0f);
    host.set (P::master, -1.0f);
    host.set (P::mix, 80.0f);
    host.set (P::edge, 40.0f);
    host.set (P::lowProtect, 60.0f);
    host.prepare();
}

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
    prepareWithEveryControlMoved (host, 0, c.mode);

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
    long worstAt = 0;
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
                if (std::abs (error) > worst)
                {
                    worst = std::abs (error);
                    worstAt = position - n + i;
                }
                squaredError += error * error;
                ++count;
            }
    }

    // Float precision: the filters as above, the rest of the model in double. What remains is
    // the float rounding of the chain's gains and mix and the curves' fast approximations (a few
    // ulps); a wrong term, a swapped order or a wrong coefficient anywhere shows as 1e-3 or more.
    const double rms = std::sqrt (squaredError / static_cast<double> (count));
    EXPECT_LE (worst, 1.0e-6) << "largest deviation from the model, at sample " << worstAt;
    EXPECT_LT (rms, 1.0e-7) << "RMS deviation from the model";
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

namespace
{
//==============================================================================
// The oversampled path against a model built here: its own DC high-pass and band filters as
// above, JUCE's oversampler with the product's stage settings and no fractional correction, made
// whole by a plain delay at the highest rate, the curve on every sub-sample with the controls held
// per base-rate sample and the low band added back as late as the up-sampling makes the signal,
// the ceiling at the oversampled rate; then, on the whole down-sampled signal at once, a plain
// sample-peak gain limiter or a plain true-peak look-ahead limiter, and its own dry delay.
struct OversampledCase
{
    int oversampling;
    int mode;
    bool truePeak;
};

class DspOversampledModelTest : public ::testing::TestWithParam<OversampledCase>
{
};

/** Where an impulse's largest sample lands after JUCE's up-sampling: the up filters' delay, in
    samples of the highest rate. */
int upSamplingDelay (int stages, int blockSize)
{
    juce::dsp::Oversampling<float> probe (1, static_cast<size_t> (stages), juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true);
    probe.initProcessing (static_cast<size_t> (blockSize));
    juce::AudioBuffer<float> impulse (1, blockSize);
    impulse.clear();
    impulse.setSample (0, 0, 1.0f);
    auto up = probe.processSamplesUp (juce::dsp::AudioBlock<float> (impulse));
    int at = 0;
    for (int k = 0; k < (int) up.getNumSamples(); ++k)
        if (std::abs (up.getSample (0, k)) > std::abs (up.getSample (0, at)))
            at = k;
    return at;
}

/** Gains keeping every sample at or below the ceiling, without latency: drop at once to what a
    sample needs, hold while peaks near that level come, then recover (in double: a float gain
    stalls just short of unity, where the release's steps are below its precision). */
std::vector<float> sampleLimiterGains (const std::vector<float>& peaks, float ceiling, double rate)
{
    const int hold = static_cast<int> (std::lround (0.005 * rate));
    const auto release = 1.0 - std::exp (-1.0 / (0.02 * rate));
    std::vector<float> gains (peaks.size());
    double g = 1.0;
    int left = 0;
    for (size_t n = 0; n < peaks.size(); ++n)
    {
        const double need = peaks[n] > ceiling ? static_cast<double> (ceiling / peaks[n]) : 1.0;
        if (left > 0)
            --left;
        else if (g < 1.0)
        {
            g += (1.0 - g) * release;
            g = g >= 0.99999 ? 1.0 : g;
        }
        if (need < 1.0 && need <= g)
        {
            g = need;
            left = hold;
        }
        else if (need < 1.0 && need < g * 1.0058)
            left = hold;
        gains[n] = static_cast<float> (g);
    }
    return gains;
}

/** BS.1770's 4x interpolation as a windowed sinc: the value at `position` (in samples) from the
    samples within six of it, Hann-windowed over twelve. */
double interpolatedAt (const std::vector<double>& x, double position)
{
    double sum = 0.0;
    for (long m = (long) std::floor (position) - 6; m <= (long) std::ceil (position) + 6; ++m)
    {
        if (m < 0 || m >= (long) x.size())
            continue;
        const double d = position - (double) m;
        if (std::abs (d) >= 6.0)
            continue;
        const double arg = juce::MathConstants<double>::pi * d;
        const double sinc = std::abs (d) < 1.0e-12 ? 1.0 : std::sin (arg) / arg;
        sum += x[(size_t) m] * sinc * 0.5 * (1.0 + std::cos (juce::MathConstants<double>::pi * d / 6.0));
    }
    return sum;
}

/** Gains of a look-ahead limiter that holds every sample and every quarter-sample point between
    samples at or below the ceiling: the smallest gain any point within the window (widened by the
    interpolator's reach of six samples both ways) needs, averaged over the window, with a 50 ms
    release that never rises above it. Gain n belongs to sample n. */
std::vector<float> truePeakLimiterGains (const std::vector<double>& x, float ceiling, double rate, int window)
{
    const size_t length = x.size();
    std::vector<double> need (length, 1.0);
    for (size_t k = 0; k < length; ++k)
    {
        double peak = std::abs (x[k]);
        for (int f = -3; f <= 3; ++f)
            if (f != 0)
                peak = std::max (peak, std::abs (interpolatedAt (x, (double) k + f / 4.0)));
        need[k] = peak > ceiling ? ceiling / peak : 1.0;
    }

    const auto release = 1.0 - std::exp (-1.0 / (0.05 * rate));
    std::vector<float> gains (length);
    double g = 1.0;
    for (size_t k = 0; k < length; ++k)
    {
        double sum = 0.0;
        for (long i = (long) k - window; i <= (long) k; ++i)
        {
            double lowest = 1.0;
            for (long j = std::max (i - 6, 0L); j <= i + window + 6 && j < (long) length; ++j)
                lowest = std::min (lowest, need[(size_t) j]);
            sum += lowest;
        }
        g += (1.0 - g) * release;
        g = std::min (sum / (window + 1), g >= 0.99999 ? 1.0 : g);
        gains[k] = (float) g;
    }
    return gains;
}

TEST_P (DspOversampledModelTest, OversampledPathMatchesTheModel)
{
    namespace P = ParameterIds;
    const auto& c = GetParam();
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    constexpr int channels = 2;
    const int numBlocks = c.truePeak ? 40 : 150; // the plain look-ahead model is slow

    DspHost host (rate, blockSize, channels);
    host.set (P::truePeak, c.truePeak ? 1.0f : 0.0f);
    prepareWithEveryControlMoved (host, c.oversampling, c.mode);

    // Settled controls, in the chain's units.
    const auto t = RefChain::targetsOf (host);
    const float gi = t[0];
    const double s = t[1], go = t[2], gm = t[3], m = t[4], e = t[5], p = t[6], w = t[8];
    const float ceiling = t[7];

    using Design = juce::dsp::IIR::Coefficients<float>;
    RefBiquad dc[channels];
    FloatBiquad low[channels], high[channels];
    for (int ch = 0; ch < channels; ++ch)
    {
        dc[ch] = RefBiquad::butterworth (rate, 18.0, true);
        low[ch] = FloatBiquad (*Design::makeLowPass (rate, 150.0f));
        high[ch] = FloatBiquad (*Design::makeHighPass (rate, 2200.0f));
    }

    // JUCE rounds its latency up with an all-pass; the model does it with whole samples at the
    // highest rate, which is what keeps every frequency equally late.
    juce::dsp::Oversampling<float> oversampler (channels, static_cast<size_t> (c.oversampling), juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true);
    oversampler.initProcessing (blockSize);
    const int factor = 1 << c.oversampling;
    const auto latency = static_cast<size_t> (bareOversamplerLatency (c.oversampling, blockSize));
    const auto roundUp = static_cast<size_t> (std::lround ((double) latency * factor - (double) oversampler.getLatencyInSamples() * factor));
    const auto addBackLate = static_cast<size_t> (upSamplingDelay (c.oversampling, blockSize)) + roundUp - static_cast<size_t> ((factor - 1) / 2);

    const int window = static_cast<int> (std::ceil (0.0015 * rate));
    const size_t lookAhead = c.truePeak ? static_cast<size_t> (window + 12) : 0;
    ASSERT_EQ (static_cast<size_t> (host->getLatencySamples()), latency + lookAhead);

    juce::Random random (17);
    std::vector<std::vector<float>> history (channels), output (channels), highRate (channels, std::vector<float> (roundUp, 0.0f));
    std::vector<std::vector<float>> heldAddBack (channels, std::vector<float> (addBackLate, 0.0f));
    std::vector<std::vector<double>> wetSignal (channels);
    juce::AudioBuffer<float> shaped (channels, blockSize), wet (channels, blockSize);
    long position = 0;

    for (int block = 0; block < numBlocks; ++block)
    {
        juce::AudioBuffer<float> buffer (channels, blockSize);
        for (int i = 0; i < blockSize; ++i)
            for (int ch = 0; ch < channels; ++ch)
            {
                const float x = stimulus (ch, position + i, rate, random);
                buffer.setSample (ch, i, x);
                history[(size_t) ch].push_back (x);
            }

        for (int ch = 0; ch < channels; ++ch)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto u = static_cast<float> (dc[ch].process (buffer.getSample (ch, i) * gi));
                const double lo = low[ch].process (u);
                const double hi = high[ch].process (u);
                shaped.setSample (ch, i, static_cast<float> (u + 1.5 * e * hi - 0.28 * p * lo));
                for (int f = 0; f < factor; ++f)
                    heldAddBack[(size_t) ch].push_back (static_cast<float> (0.2 * p * lo));
            }
            low[ch].endBlock();
            high[ch].endBlock();
        }

        auto up = oversampler.processSamplesUp (juce::dsp::AudioBlock<float> (shaped));
        for (int ch = 0; ch < channels; ++ch)
        {
            auto& delayed = highRate[(size_t) ch];
            for (size_t k = 0; k < up.getNumSamples(); ++k)
                delayed.push_back (up.getSample (ch, (int) k));
            for (size_t k = 0; k < up.getNumSamples(); ++k)
            {
                const auto n = (size_t) position * (size_t) factor + k;
                const double y = (refCurve (delayed[n], s, c.mode) + heldAddBack[(size_t) ch][n]) * go;
                up.setSample (ch, (int) k, static_cast<float> (std::clamp (y, -(double) ceiling, (double) ceiling)));
            }
        }
        juce::dsp::AudioBlock<float> wetBlock (wet);
        oversampler.processSamplesDown (wetBlock);

        host.process (buffer);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                wetSignal[(size_t) ch].push_back (wet.getSample (ch, i));
                output[(size_t) ch].push_back (buffer.getSample (ch, i));
            }
        position += blockSize;
    }

    const size_t length = wetSignal[0].size();
    double worst = 0.0;
    size_t worstAt = 0;
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto& x = wetSignal[(size_t) ch];
        std::vector<float> gains;
        if (c.truePeak)
        {
            gains = truePeakLimiterGains (x, ceiling, rate, window);
        }
        else
        {
            std::vector<float> peaks (length);
            for (size_t n = 0; n < length; ++n)
                peaks[n] = (float) std::abs (x[n]);
            gains = sampleLimiterGains (peaks, ceiling, rate);
        }

        for (size_t n = 0; n < length; ++n)
        {
            const double d = n >= latency + lookAhead ? history[(size_t) ch][n - latency - lookAhead] : 0.0;
            const size_t k = n - lookAhead;
            const double z = n >= lookAhead ? std::clamp ((double) ((float) wetSignal[(size_t) ch][k] * gains[k]), -(double) ceiling, (double) ceiling) : 0.0;
            const double want = (((z - d) * m + d) * gm - d) * w + d;
            if (std::abs (output[(size_t) ch][n] - want) > worst)
            {
                worst = std::abs (output[(size_t) ch][n] - want);
                worstAt = n;
            }
        }
    }

    // Float precision of the curve inputs and outputs, spread by the oversampling filters.
    EXPECT_LT (worst, 5.0e-6) << "largest deviation from the model, at sample " << worstAt;
}

INSTANTIATE_TEST_SUITE_P (FactorsModesAndLimiters,
                          DspOversampledModelTest,
                          ::testing::Values (OversampledCase { 1, 0, false }, OversampledCase { 1, 1, false }, OversampledCase { 1, 2, false }, OversampledCase { 2, 0, false }, OversampledCase { 2, 1, false }, OversampledCase { 2, 2, false }, OversampledCase { 3, 0, false }, OversampledCase { 3, 1, false }, OversampledCase { 3, 2, false }, OversampledCase { 0, 1, true }, OversampledCase { 1, 2, true }, OversampledCase { 2, 1, true }, OversampledCase { 3, 0, true }),
                          [] (const auto& info)
                          { return "os" + std::to_string (info.param.oversampling) + "_mode" + std::to_string (info.param.mode) + (info.param.truePeak ? "_truePeak" : ""); });
} // namespace
