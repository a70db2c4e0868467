#include "support/DspTestSupport.h"
#include "support/SpectrumTestSupport.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace
{
namespace P = ParameterIds;
using namespace DspSignals;

// The true-peak switch by the ID states and presets store, 0 off and 1 on.
constexpr const char* truePeakId = "truePeak";

const char* const modeNames[] = { "Soft", "Hard", "Punch" };
const char* const choiceNames[] = { "Off", "x2", "x4", "x8" };

std::string rateName (double sampleRate) { return std::to_string (static_cast<int> (sampleRate)); }

double decibels (double gain) { return 20.0 * std::log10 (std::max (gain, 1.0e-30)); }

/** Equal tones at `frequencies`, with spread phases so their peaks do not line up. */
std::vector<float> multitone (size_t numSamples, const std::vector<double>& frequencies, double amplitude, double sampleRate)
{
    std::vector<float> s (numSamples, 0.0f);
    for (size_t k = 0; k < frequencies.size(); ++k)
    {
        const double w = juce::MathConstants<double>::twoPi * frequencies[k] / sampleRate;
        const double phase = 1.3 * static_cast<double> (k * k);
        for (size_t i = 0; i < numSamples; ++i)
            s[i] += static_cast<float> (amplitude * std::sin (w * static_cast<double> (i) + phase));
    }
    return s;
}

/** Gains in dB at each of `frequencies` through a prepared host in its linear region: the tones
    together, read after `settleSeconds` over 2^fftOrder samples. */
std::vector<double> responseDb (DspHost& host, const std::vector<double>& frequencies, double settleSeconds, int fftOrder)
{
    const auto from = static_cast<size_t> (settleSeconds * host.rate) + static_cast<size_t> (host->getLatencySamples());
    const size_t length = size_t { 1 } << fftOrder;
    const auto input = multitone (from + length, frequencies, 0.1, host.rate);
    const auto output = host.run (input);

    std::vector<double> gains;
    for (double f : frequencies)
        gains.push_back (Spectrum::gainDb (input, output, from, length, f, host.rate));
    return gains;
}

//==============================================================================
// Aliasing. A clipped sine has harmonics far above the band; the oversampled path must remove
// them before they fold back. Frequencies off the rate's grid, so the folded components land
// between the true harmonics instead of on them.
struct AliasingCase
{
    double frequency;
    double sampleRate;
    int oversampling; // 1 ... 3
    int mode;
    double limitDb; // worst folded component relative to the fundamental
};

std::ostream& operator<< (std::ostream& os, const AliasingCase& c)
{
    return os << c.frequency << " Hz at " << c.sampleRate << " Hz, " << choiceNames[c.oversampling] << ", " << modeNames[c.mode];
}

class DspCleanClippingAliasingTest : public ::testing::TestWithParam<AliasingCase>
{
};

TEST_P (DspCleanClippingAliasingTest, FoldedComponentsStayUnderTheChoicesLimit)
{
    const auto& c = GetParam();
    DspHost host (c.sampleRate, 512, 1);
    host.set (P::mode, static_cast<float> (c.mode));
    host.set (P::oversampling, static_cast<float> (c.oversampling));
    host.set (P::input, 9.0f);
    host.set (P::ceiling, -1.0f);
    host.set (P::output, 0.0f);
    host.prepare();

    // Past the smoothers, the filters' onset and the latency.
    constexpr int fftOrder = 15;
    const auto from = static_cast<size_t> (0.3 * c.sampleRate) + static_cast<size_t> (host->getLatencySamples());
    const auto output = host.run (sine (from + (size_t { 1 } << fftOrder), c.frequency, 0.7, c.sampleRate));

    const double worst = Spectrum::worstNonHarmonicDb (output, from, fftOrder, c.frequency, c.sampleRate, 30.0, 20000.0);
    RecordProperty ("worstNonHarmonicDb", juce::String (worst, 2).toStdString());
    EXPECT_LE (worst, c.limitDb);
}

std::vector<AliasingCase> aliasingCases()
{
    constexpr double frequencies[] = { 4999.3, 9001.7, 12503.1 };
    // dB, per choice (2x, 4x, 8x) and frequency.
    constexpr double limits[3][3] = { { -34.0, -27.0, -25.0 }, { -48.0, -40.0, -36.0 }, { -60.0, -54.0, -46.0 } };

    // What a hard clip of the same sine, with this drive (input +9 dB times the Hard curve's
    // +7.3 dB make-up, clipped at -1 dB), reaches at each rate and factor with ideal (brick-wall)
    // filters and nothing at the base rate: harmonics that fold inside the oversampled band itself,
    // which no filter removes. Per rate (44.1, 48 kHz), choice (2x, 4x, 8x) and frequency.
    constexpr double idealHardClip[2][3][3] = { { { -40.4, -24.0, -19.4 }, { -49.9, -40.7, -35.2 }, { -60.4, -50.0, -44.6 } },
                                                { { -40.3, -23.9, -19.9 }, { -49.7, -40.4, -46.6 }, { -60.4, -50.4, -58.7 } } };
    // Room for the real half-band filters' finite stop bands.
    constexpr double filterAllowance = 1.5;

    std::vector<AliasingCase> cases;
    for (int r = 0; r < 2; ++r)
        for (int oversampling = 1; oversampling < 4; ++oversampling)
            for (int f = 0; f < 3; ++f)
                for (int mode = 0; mode < 3; ++mode)
                {
                    const double limit = std::max (limits[oversampling - 1][f], idealHardClip[r][oversampling - 1][f] + filterAllowance);
                    cases.push_back ({ frequencies[f], r == 0 ? 44100.0 : 48000.0, oversampling, mode, limit });
                }
    return cases;
}

INSTANTIATE_TEST_SUITE_P (FrequenciesRatesChoicesAndModes,
                          DspCleanClippingAliasingTest,
                          ::testing::ValuesIn (aliasingCases()),
                          [] (const auto& info)
                          {
                              const auto& c = info.param;
                              return std::to_string (static_cast<int> (c.frequency)) + "Hz_" + rateName (c.sampleRate) + "_" + choiceNames[c.oversampling] + "_" + modeNames[c.mode];
                          });

//==============================================================================
// True peak. With "truePeak" on, the output between its samples stays under the ceiling too, as
// a BS.1770 meter reads it, whatever the material, rate, choice and mode; master gain comes after
// and moves the limit with it.

/** True peak after ITU-R BS.1770-4, measured as libebur128 measures it: 4x oversampling below
    96 kHz, 2x below 192 kHz, through a 49-tap Hann-windowed sinc, starting from silence; never
    below the sample peak. Linear. */
double truePeakOf (const std::vector<float>& s, double sampleRate)
{
    double peak = 0.0;
    for (float x : s)
        peak = std::max (peak, static_cast<double> (std::abs (x)));

    const size_t factor = sampleRate < 96000.0 ? 4 : (sampleRate < 192000.0 ? 2 : 1);
    if (factor == 1)
        return peak;

    constexpr size_t taps = 49;
    std::array<double, taps> h {};
    for (size_t i = 0; i < taps; ++i)
    {
        const double m = static_cast<double> (i) - static_cast<double> (taps - 1) / 2.0;
        const double window = 0.5 * (1.0 - std::cos (juce::MathConstants<double>::twoPi * static_cast<double> (i) / static_cast<double> (taps - 1)));
        const double x = juce::MathConstants<double>::pi * m / static_cast<double> (factor);
        h[i] = window * (m == 0.0 ? 1.0 : std::sin (x) / x);
    }

    // Output n of the zero-stuffed signal through h: only the taps on input samples count.
    for (size_t n = 0; n < s.size() * factor; ++n)
    {
        double y = 0.0;
        for (size_t i = n % factor; i < taps && i <= n; i += factor)
            y += h[i] * static_cast<double> (s[(n - i) / factor]);
        peak = std::max (peak, std::abs (y));
    }
    return peak;
}

std::vector<float> square (size_t numSamples, double frequency, double amplitude, double sampleRate)
{
    std::vector<float> s (numSamples);
    for (size_t i = 0; i < numSamples; ++i)
        s[i] = static_cast<float> (std::fmod (frequency * static_cast<double> (i) / sampleRate, 1.0) < 0.5 ? amplitude : -amplitude);
    return s;
}

struct Material
{
    const char* name;
    std::vector<float> (*make) (size_t numSamples, double sampleRate);
};

const Material materials[] = {
    { "sine4999", [] (size_t n, double rate)
      { return sine (n, 4999.3, 0.7, rate); } },
    { "sine9001", [] (size_t n, double rate)
      { return sine (n, 9001.7, 0.7, rate); } },
    { "sine12503", [] (size_t n, double rate)
      { return sine (n, 12503.1, 0.7, rate); } },
    { "white", [] (size_t n, double)
      { return whiteNoise (n, 0.7, 41); } },
    { "saw110", [] (size_t n, double rate)
      { return sawtooth (n, 110.0, 0.7, rate); } },
    { "square1k", [] (size_t n, double rate)
      { return square (n, 1000.0, 0.7, rate); } },
};

struct TruePeakCase
{
    const Material* material;
    double sampleRate;
    int oversampling;
    int mode;
    float masterDb;
};

std::ostream& operator<< (std::ostream& os, const TruePeakCase& c)
{
    return os << c.material->name << " at " << c.sampleRate << " Hz, " << choiceNames[c.oversampling] << ", " << modeNames[c.mode] << ", master " << c.masterDb << " dB";
}

class DspCleanClippingTruePeakTest : public ::testing::TestWithParam<TruePeakCase>
{
};

TEST_P (DspCleanClippingTruePeakTest, OutputTruePeakStaysUnderTheCeilingPlusMaster)
{
    const auto& c = GetParam();
    constexpr float ceilingDb = -1.0f;
    DspHost host (c.sampleRate, 512, 1);
    host.set (truePeakId, 1.0f);
    host.set (P::mode, static_cast<float> (c.mode));
    host.set (P::oversampling, static_cast<float> (c.oversampling));
    host.set (P::input, 9.0f);
    host.set (P::ceiling, ceilingDb);
    host.set (P::output, 0.0f);
    host.set (P::mix, 100.0f);
    host.set (P::master, c.masterDb);
    host.prepare();

    // Half a second from silence, onset included: a meter reads that too.
    const auto output = host.run (c.material->make (static_cast<size_t> (0.5 * c.sampleRate), c.sampleRate));
    const double truePeakDb = decibels (truePeakOf (output, c.sampleRate));
    const double limitDb = ceilingDb + c.masterDb + 0.1;

    RecordProperty ("truePeakDb", juce::String (truePeakDb, 2).toStdString());
    EXPECT_LE (truePeakDb, limitDb);
    EXPECT_GT (truePeakDb, limitDb - 1.1) << "the material must drive into the ceiling";
}

std::vector<TruePeakCase> truePeakCases()
{
    std::vector<TruePeakCase> cases;
    for (const auto& material : materials)
        for (double rate : { 44100.0, 48000.0, 96000.0 })
            for (int oversampling = 0; oversampling < 4; ++oversampling)
                for (int mode = 0; mode < 3; ++mode)
                    for (float master : { 0.0f, 3.0f })
                        cases.push_back ({ &material, rate, oversampling, mode, master });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (MaterialsRatesChoicesModesAndMaster,
                          DspCleanClippingTruePeakTest,
                          ::testing::ValuesIn (truePeakCases()),
                          [] (const auto& info)
                          {
                              const auto& c = info.param;
                              return std::string (c.material->name) + "_" + rateName (c.sampleRate) + "_" + choiceNames[c.oversampling] + "_" + modeNames[c.mode] + "_master" + std::to_string (static_cast<int> (c.masterDb));
                          });

//==============================================================================
// Dry/wet alignment. Half wet, half dry, the wet in its linear region at the dry's gain: any
// delay or phase between the two shows as a comb in the sum, deepest at the top of the band.
struct RateCase
{
    int oversampling;
    double sampleRate;
};

std::ostream& operator<< (std::ostream& os, const RateCase& c) { return os << choiceNames[c.oversampling] << " at " << c.sampleRate << " Hz"; }

std::string rateCaseName (const ::testing::TestParamInfo<RateCase>& info) { return std::string (choiceNames[info.param.oversampling]) + "_" + rateName (info.param.sampleRate); }

class DspCleanClippingDryWetTest : public ::testing::TestWithParam<RateCase>
{
protected:
    /** Hard curve under its threshold, no band shaping, the ceiling out of reach. */
    std::vector<double> response (float mix, float outputDb, const std::vector<double>& frequencies)
    {
        DspHost host (GetParam().sampleRate, 512, 1);
        host.set (P::oversampling, static_cast<float> (GetParam().oversampling));
        host.setNearlyLinearWetPath();
        host.set (P::input, -30.0f);
        host.set (P::output, outputDb);
        host.set (P::mix, mix);
        host.prepare();
        return responseDb (host, frequencies, 0.1, 14);
    }
};

TEST_P (DspCleanClippingDryWetTest, HalfDryHalfWetIsFlatUpTo20kHz)
{
    const std::vector<double> frequencies { 1000.0, 5000.0, 10000.0, 15000.0, 18000.0, 20000.0 };

    // The wet path's small-signal gain at 1 kHz, undone by the output gain.
    const double wetGainDb = response (100.0f, 0.0f, { 1000.0 })[0];
    const auto gains = response (50.0f, static_cast<float> (-wetGainDb), frequencies);

    double worst = 0.0;
    for (size_t i = 0; i < frequencies.size(); ++i)
    {
        worst = std::max (worst, std::abs (gains[i] - gains[0]));
        EXPECT_NEAR (gains[i], gains[0], 0.1) << "at " << frequencies[i] << " Hz";
    }
    RecordProperty ("worstDeviationDb", juce::String (worst, 3).toStdString());
    RecordProperty ("gainAt20kHzDb", juce::String (gains.back() - gains[0], 3).toStdString());
}

std::vector<RateCase> alignmentCases()
{
    std::vector<RateCase> cases;
    for (int oversampling = 0; oversampling < 4; ++oversampling)
        for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
            cases.push_back ({ oversampling, rate });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (ChoicesAndRates, DspCleanClippingDryWetTest, ::testing::ValuesIn (alignmentCases()), rateCaseName);

//==============================================================================
// Low Protect alignment. The low band held back before the curve and the part added back after
// it must meet in time at any oversampling, so the low end sounds as it does without.
class DspCleanClippingLowProtectTest : public ::testing::TestWithParam<RateCase>
{
protected:
    static std::vector<double> response (int oversampling, double sampleRate, const std::vector<double>& frequencies)
    {
        DspHost host (sampleRate, 512, 1);
        host.set (P::oversampling, static_cast<float> (oversampling));
        host.set (P::mode, 1.0f);
        host.set (P::edge, 0.0f);
        host.set (P::lowProtect, 100.0f);
        host.set (P::input, -30.0f);
        host.prepare();
        return responseDb (host, frequencies, 0.3, 15);
    }
};

TEST_P (DspCleanClippingLowProtectTest, LowEndMatchesTheDirectPath)
{
    const std::vector<double> frequencies { 20.0, 40.0, 80.0, 120.0, 200.0, 300.0, 500.0 };
    const auto direct = response (0, GetParam().sampleRate, frequencies);
    const auto oversampled = response (GetParam().oversampling, GetParam().sampleRate, frequencies);

    double worst = 0.0;
    for (size_t i = 0; i < frequencies.size(); ++i)
    {
        worst = std::max (worst, std::abs (oversampled[i] - direct[i]));
        EXPECT_NEAR (oversampled[i], direct[i], 0.05) << "at " << frequencies[i] << " Hz";
    }
    RecordProperty ("worstDeviationDb", juce::String (worst, 3).toStdString());
}

std::vector<RateCase> lowProtectCases()
{
    std::vector<RateCase> cases;
    for (int oversampling = 1; oversampling < 4; ++oversampling)
        for (double rate : { 44100.0, 48000.0 })
            cases.push_back ({ oversampling, rate });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (ChoicesAndRates, DspCleanClippingLowProtectTest, ::testing::ValuesIn (lowProtectCases()), rateCaseName);
} // namespace
