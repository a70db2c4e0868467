/*
 * Turns one render's RenderReport into aligned text or JSON, and derives from its measured figures
 * the loudness gained and whether the true-peak limit was kept. Non-finite measurements, as from
 * silence, show as "-inf" or "n/a" in the text and as null in the JSON, so no NaN is ever printed.
 * toVar builds the JSON object tree and toJson only serialises it; toText and toVar use the same
 * derived values, so the two forms agree.
 */
#include "render/RenderReport.h"

#include <cmath>

namespace
{
// Two decimals with the unit: -3.014 gives "-3.01 dBFS", and minus infinity or NaN gives "-inf
// dBFS".
juce::String db (double value, const char* unit)
{
    return std::isfinite (value) ? juce::String (value, 2) + " " + unit : juce::String ("-inf ") + unit;
}

// Prints the sign at zero too, e.g. "+0.00 dB"; there is no finiteness check, so it is only used
// for gains.
juce::String signedDb (double value)
{
    return (value >= 0.0 ? "+" : "") + juce::String (value, 2) + " dB";
}

juce::String lu (double value)
{
    return std::isfinite (value) ? juce::String (value, 1) + " LU" : juce::String ("n/a");
}

// Rounds to the given number of decimals, so -14.03456 becomes -14.035. A non-finite value becomes
// a void var, which JSON writes as null.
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
    object->setProperty ("loudnessRangeLu", number (f.loudnessRangeLu));
    return object;
}
} // namespace

// NaN when either side has no finite loudness, e.g. silence; an input at -20.5 LUFS and an output
// at -14.0 LUFS give +6.5.
double RenderReport::loudnessGained() const
{
    if (! std::isfinite (in.integratedLufs) || ! std::isfinite (out.integratedLufs))
        return std::numeric_limits<double>::quiet_NaN();
    return out.integratedLufs - in.integratedLufs;
}

// False when no limit was given, and also when the output's true peak is not finite (silent
// output), so silence never counts as exceeding.
bool RenderReport::truePeakExceeded() const
{
    return maxTruePeakDb.has_value() && std::isfinite (out.truePeakDb) && out.truePeakDb > *maxTruePeakDb;
}

// Empty unless the limit was exceeded. An output at -0.4 dBTP against a limit of -1.0 reads "by
// 0.60 dB".
juce::String RenderReport::truePeakComplaint() const
{
    if (! truePeakExceeded())
        return {};
    return "the output's true peak " + db (out.truePeakDb, "dBTP") + " exceeds --max-true-peak " + db (*maxTruePeakDb, "dBTP")
           + " by " + juce::String (out.truePeakDb - *maxTruePeakDb, 2) + " dB (" + outputPath + " was written for inspection)";
}

juce::String RenderReport::toText() const
{
    // Speeds fall to 0 when a timing is zero rather than dividing by it; 30 s of audio rendered in
    // 1.5 s gives 20.0x.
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
         << "  Oversampling  " << oversampling << ", latency " << latencySamples << " samples (compensated)\n";
    if (tailSamples > 0)
        text << "  Tail          " << juce::String (static_cast<double> (tailSamples) / sampleRate, 3) << " s (" << tailSamples
             << " samples) appended after the input, as the plug-in reports it (--no-tail keeps the input's length)\n";
    else
        text << "  Tail          none" << (tailRequested ? " (the plug-in reports no tail)" : " (--no-tail: the input's length)") << "\n";
    if (target.has_value())
        text << "  Target        " << db (target->lufs, "LUFS") << ": reached " << db (out.integratedLufs, "LUFS") << " at input "
             << signedDb (target->inputGainDb) << " in " << target->renders << (target->renders == 1 ? " render" : " renders") << "\n";

    // Each figure is padded to 14 characters so the columns line up under the header; the loudness
    // range is last and needs no padding.
    text << "\n"
         << "                sample peak   true peak     integrated    loudness range\n"
         << "  Input         " << db (in.samplePeakDb, "dBFS").paddedRight (' ', 14) << db (in.truePeakDb, "dBTP").paddedRight (' ', 14)
         << db (in.integratedLufs, "LUFS").paddedRight (' ', 14) << lu (in.loudnessRangeLu) << "\n"
         << "  Output        " << db (out.samplePeakDb, "dBFS").paddedRight (' ', 14) << db (out.truePeakDb, "dBTP").paddedRight (' ', 14)
         << db (out.integratedLufs, "LUFS").paddedRight (' ', 14) << lu (out.loudnessRangeLu) << "\n"
         << "  Loudness gained  " << (std::isfinite (gained) ? juce::String (gained >= 0.0 ? "+" : "") + juce::String (gained, 2) + " LU" : juce::String ("n/a (silent)")) << "\n";
    if (maxTruePeakDb.has_value())
        text << "  True-peak limit  " << db (*maxTruePeakDb, "dBTP") << (truePeakExceeded() ? ": EXCEEDED" : ": kept") << "\n";

    text << "\n"
         << "  Render speed  " << juce::String (speed, 1) << "x real time (" << juce::String (totalSeconds, 3) << " s; processor alone "
         << juce::String (processSeconds, 3) << " s = " << juce::String (chainSpeed, 1) << "x)\n"
         << "  Output file   " << outputPath << " (" << outputFormat << ", " << juce::String (outputLengthSeconds(), 2) << " s)\n";
    if (deltaPath.isNotEmpty())
        text << "  Delta file    " << deltaPath << " (what the clipper changed: output minus the aligned input)\n";
    if (plotPath.isNotEmpty())
        text << "  Plot          " << plotPath << "\n";
    return text;
}

juce::var RenderReport::toVar() const
{
    // Wrapped in a var at once, so the reference-counted object has an owner before anything else
    // is added; settingsVar and targetVar do the same.
    auto* root = new juce::DynamicObject();
    juce::var rootVar (root);
    root->setProperty ("input", inputName);
    root->setProperty ("output", outputPath);
    root->setProperty ("outputFormat", outputFormat);
    root->setProperty ("plot", plotPath.isNotEmpty() ? juce::var (plotPath) : juce::var());
    root->setProperty ("delta", deltaPath.isNotEmpty() ? juce::var (deltaPath) : juce::var());
    root->setProperty ("processor", processor);
    root->setProperty ("preset", preset.isNotEmpty() ? juce::var (preset) : juce::var());
    root->setProperty ("sampleRate", sampleRate);
    root->setProperty ("channels", numChannels);
    root->setProperty ("lengthSamples", lengthInSamples);
    root->setProperty ("lengthSeconds", number (lengthSeconds(), 6));
    root->setProperty ("tailSamples", tailSamples);
    root->setProperty ("outputLengthSamples", outputLengthInSamples());

    auto* settingsObject = new juce::DynamicObject();
    juce::var settingsVar (settingsObject);
    // Each setting becomes a property named after it; a repeated name keeps the last value.
    for (const auto& setting : settingValues)
        settingsObject->setProperty (setting.name, setting.value);
    root->setProperty ("settings", settingsVar);
    root->setProperty ("hostParameters", hostParameters);

    root->setProperty ("oversampling", oversampling);
    root->setProperty ("latencySamples", latencySamples);
    root->setProperty ("inputLevels", figures (in));
    root->setProperty ("outputLevels", figures (out));
    root->setProperty ("loudnessGainedLu", number (loudnessGained()));

    juce::var targetVar;
    if (target.has_value())
    {
        auto* t = new juce::DynamicObject();
        targetVar = t;
        t->setProperty ("targetLufs", number (target->lufs));
        t->setProperty ("achievedLufs", number (out.integratedLufs));
        t->setProperty ("inputGainDb", number (target->inputGainDb));
        t->setProperty ("renders", target->renders);
    }
    root->setProperty ("loudnessTarget", targetVar);
    root->setProperty ("maxTruePeakDbtp", maxTruePeakDb.has_value() ? number (*maxTruePeakDb) : juce::var());
    root->setProperty ("truePeakExceeded", truePeakExceeded());

    root->setProperty ("renderSeconds", number (totalSeconds, 6));
    root->setProperty ("processorSeconds", number (processSeconds, 6));
    root->setProperty ("renderSpeed", number (totalSeconds > 0.0 ? lengthSeconds() / totalSeconds : 0.0, 2));
    return rootVar;
}

juce::String RenderReport::toJson() const
{
    // Multi-line output with at most six decimal places, ending with a newline so the result can
    // be printed as it is.
    return juce::JSON::toString (toVar(), false, 6) + "\n";
}
