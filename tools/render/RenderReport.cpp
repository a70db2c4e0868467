#include "RenderReport.h"

#include <cmath>

namespace
{
juce::String db (double value, const char* unit)
{
    return std::isfinite (value) ? juce::String (value, 2) + " " + unit : juce::String ("-inf ") + unit;
}

juce::var number (double value, int decimals = 3)
{
    if (! std::isfinite (value))
        return {};
    const double scale = std::pow (10.0, decimals);
    return std::round (value * scale) / scale;
}

juce::var figures (const LoudnessMeter::Figures& f)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("samplePeakDbfs", number (f.samplePeakDb));
    object->setProperty ("truePeakDbtp", number (f.truePeakDb));
    object->setProperty ("integratedLufs", number (f.integratedLufs));
    return object;
}
} // namespace

double RenderReport::loudnessGained() const
{
    if (! std::isfinite (in.integratedLufs) || ! std::isfinite (out.integratedLufs))
        return std::numeric_limits<double>::quiet_NaN();
    return out.integratedLufs - in.integratedLufs;
}

juce::String RenderReport::toText() const
{
    const double speed = totalSeconds > 0.0 ? lengthSeconds() / totalSeconds : 0.0;
    const double chainSpeed = processSeconds > 0.0 ? lengthSeconds() / processSeconds : 0.0;
    const auto gained = loudnessGained();

    juce::String text;
    text << "Brevalon render\n"
         << "  Input         " << inputName << "\n"
         << "  Audio         " << juce::String (lengthSeconds(), 2) << " s, " << (numChannels == 1 ? "mono" : "stereo") << ", " << juce::String (sampleRate, 0) << " Hz\n"
         << "  Processor     " << processor << "\n";
    if (preset.isNotEmpty())
        text << "  Preset        " << preset << "\n";
    text << "  Settings      " << settings.joinIntoString (", ") << "\n"
         << "  Oversampling  " << oversampling << ", latency " << latencySamples << " samples (compensated)\n"
         << "\n"
         << "                sample peak   true peak     integrated\n"
         << "  Input         " << db (in.samplePeakDb, "dBFS").paddedRight (' ', 14) << db (in.truePeakDb, "dBTP").paddedRight (' ', 14) << db (in.integratedLufs, "LUFS") << "\n"
         << "  Output        " << db (out.samplePeakDb, "dBFS").paddedRight (' ', 14) << db (out.truePeakDb, "dBTP").paddedRight (' ', 14) << db (out.integratedLufs, "LUFS") << "\n"
         << "  Loudness gained  " << (std::isfinite (gained) ? juce::String (gained >= 0.0 ? "+" : "") + juce::String (gained, 2) + " LU" : juce::String ("n/a (silent)")) << "\n"
         << "\n"
         << "  Render speed  " << juce::String (speed, 1) << "x real time (" << juce::String (totalSeconds, 3) << " s; processor alone "
         << juce::String (processSeconds, 3) << " s = " << juce::String (chainSpeed, 1) << "x)\n"
         << "  Output file   " << outputPath << " (" << outputFormat << ")\n";
    if (plotPath.isNotEmpty())
        text << "  Plot          " << plotPath << "\n";
    return text;
}

juce::String RenderReport::toJson() const
{
    auto* root = new juce::DynamicObject();
    juce::var rootVar (root);
    root->setProperty ("input", inputName);
    root->setProperty ("output", outputPath);
    root->setProperty ("outputFormat", outputFormat);
    root->setProperty ("plot", plotPath.isNotEmpty() ? juce::var (plotPath) : juce::var());
    root->setProperty ("processor", processor);
    root->setProperty ("preset", preset.isNotEmpty() ? juce::var (preset) : juce::var());
    root->setProperty ("sampleRate", sampleRate);
    root->setProperty ("channels", numChannels);
    root->setProperty ("lengthSamples", lengthInSamples);
    root->setProperty ("lengthSeconds", number (lengthSeconds(), 6));

    auto* settingsObject = new juce::DynamicObject();
    juce::var settingsVar (settingsObject);
    for (const auto& setting : settingValues)
        settingsObject->setProperty (setting.name, setting.value);
    root->setProperty ("settings", settingsVar);
    root->setProperty ("hostParameters", hostParameters);

    root->setProperty ("oversampling", oversampling);
    root->setProperty ("latencySamples", latencySamples);
    root->setProperty ("inputLevels", figures (in));
    root->setProperty ("outputLevels", figures (out));
    root->setProperty ("loudnessGainedLu", number (loudnessGained()));
    root->setProperty ("renderSeconds", number (totalSeconds, 6));
    root->setProperty ("processorSeconds", number (processSeconds, 6));
    root->setProperty ("renderSpeed", number (totalSeconds > 0.0 ? lengthSeconds() / totalSeconds : 0.0, 2));
    return juce::JSON::toString (rootVar, false, 6) + "\n";
}
