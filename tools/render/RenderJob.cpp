/*
 * Performs one render of one input: it checks the paths, applies the settings to a reference
 * BrevalonAudioProcessor, opens the input, optionally loads a hosted plug-in, and renders either
 * once or repeatedly under a LoudnessTargetSearch until a target loudness is reached. The
 * reference processor holds the parameter state; before each render, prepare copies it to the
 * hosted instance and prepares whichever processor does the rendering. renderAttempt streams the
 * audio through OfflineRenderer while meters and envelopes record it. Each Attempt owns temporary
 * writers, so only the kept attempt is committed, and then the RenderReport and the optional plot
 * are filled from it. writeDemo and listings are separate entry points that render nothing.
 */
#include "render/RenderJob.h"

#include "render/AudioInput.h"
#include "render/BackgroundMeters.h"
#include "render/LoudnessTargetSearch.h"
#include "render/MeasuredTransferCurve.h"
#include "render/OfflineRenderer.h"
#include "render/ParameterSettings.h"
#include "render/PluginLoader.h"
#include "render/RenderPlot.h"
#include "render/WavFileWriter.h"

#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"

#include <chrono>
#include <cmath>

namespace
{
// Renders a loudness search may take on any material; the demo needs far fewer.
constexpr int maxTargetRenders = 12;

// The layers apply in order: factory preset, then preset file, then each assignment. A later layer
// overrides an earlier one, and the first error stops the chain.
juce::String applySettings (ParameterSettings& settings, const RenderOptions& options)
{
    if (options.preset.isNotEmpty())
        if (auto error = settings.loadFactoryPreset (options.preset); error.isNotEmpty())
            return error;
    if (options.presetFile != juce::File())
        if (auto error = settings.loadPresetFile (options.presetFile); error.isNotEmpty())
            return error;
    for (const auto& assignment : options.assignments)
        if (auto error = settings.applyAssignment (assignment); error.isNotEmpty())
            return error;
    return {};
}

juce::String describeBuiltIn (DemoSignal::Kind kind)
{
    return "built-in " + DemoSignal::nameOf (kind) + " signal";
}

/** How every render of one job runs: the same for each attempt of a loudness search. */
struct RenderShape
{
    // Zero means the layout is not settled yet; the first prepare fixes it, and every later
    // attempt reuses it.
    int processingChannels = 0;
    int latency = 0;
    juce::int64 tailSamples = 0;
    int blockSize = 512;
    int bitsPerSample = 32;
};

/** One complete render at the current settings: output and delta in temporary files beside their
    targets (gone unless committed), the figures and the envelopes for the plot. */
struct Attempt
{
    // Both envelopes cover the full output length, input plus tail, in the plot's bucket count.
    explicit Attempt (juce::int64 outputLength) :
        inputEnvelope (outputLength, RenderPlot::envelopeBuckets),
        outputEnvelope (outputLength, RenderPlot::envelopeBuckets)
    {
    }

    std::unique_ptr<WavFileWriter> output, delta;
    LoudnessMeter::Figures in, out;
    RenderPlot::Envelope inputEnvelope, outputEnvelope;
    double gainDb = 0.0;
    double processSeconds = 0.0;
};

// Opens the writers, then runs OfflineRenderer with a callback that fills input blocks and another
// that consumes output blocks. It returns the first error, or an empty string with the attempt's
// figures filled.
juce::String renderAttempt (juce::AudioProcessor& processor,
                            AudioInput& source,
                            const RenderShape& shape,
                            const juce::File& outputFile,
                            const juce::File& deltaFile,
                            bool measureInput,
                            Attempt& attempt,
                            const OfflineRenderer::Progress& progress)
{
    const auto rate = source.getSampleRate();
    const int channels = source.getNumChannels();
    const auto length = source.getLength();

    attempt.output = std::make_unique<WavFileWriter> (outputFile);
    if (auto error = attempt.output->open (rate, channels, shape.bitsPerSample); error.isNotEmpty())
        return error;
    if (deltaFile != juce::File())
    {
        attempt.delta = std::make_unique<WavFileWriter> (deltaFile);
        if (auto error = attempt.delta->open (rate, channels, shape.bitsPerSample); error.isNotEmpty())
            return error;
    }

    BackgroundMeters meters (channels, rate);
    // The difference buffer has only the file's channel count, so a dual-mono second channel never
    // reaches the delta file.
    juce::AudioBuffer<float> dry (shape.processingChannels, shape.blockSize), difference (channels, shape.blockSize);
    juce::int64 written = 0;
    bool readFailed = false, writeFailed = false;

    const auto result = OfflineRenderer::render (
        processor,
        shape.processingChannels,
        length,
        shape.tailSamples,
        shape.latency,
        shape.blockSize,
        [&] (juce::AudioBuffer<float>& block, juce::int64 start, int n)
        {
            // A failed read only sets a flag here; the render stops when the output callback next
            // returns false.
            if (! source.read (block, start, n))
                readFailed = true;
            // A stereo-only plug-in gets a mono file as dual mono; the left output is kept.
            for (int ch = channels; ch < shape.processingChannels; ++ch)
                block.copyFrom (ch, 0, block, 0, 0, n);
            // The input is the same on every attempt of a search, so it is measured only when
            // asked.
            if (measureInput)
                meters.addInput (block, n);
            attempt.inputEnvelope.add (block, n);
        },
        [&] (const juce::AudioBuffer<float>& block, int n)
        {
            meters.addOutput (block, n);
            attempt.outputEnvelope.add (block, n);
            if (! attempt.output->write (block, n))
                writeFailed = true;

            if (attempt.delta != nullptr)
            {
                // The output is aligned with the input already: the delta is a plain difference,
                // and past the input's end (the tail) it is the output itself.
                dry.clear();
                // The dry signal is read only up to the input's end. With length 1000, written 896
                // and n 512, 104 samples are read, and the rest of dry stays cleared.
                const auto dryCount = static_cast<int> (std::clamp<juce::int64> (length - written, 0, n));
                if (dryCount > 0 && ! source.read (dry, written, dryCount))
                    readFailed = true;
                for (int ch = 0; ch < channels; ++ch)
                    juce::FloatVectorOperations::subtract (difference.getWritePointer (ch), block.getReadPointer (ch), dry.getReadPointer (ch), n);
                if (! attempt.delta->write (difference, n))
                    writeFailed = true;
            }
            written += n;
            // Returning false stops the render, and result.completed then comes back false.
            return ! (writeFailed || readFailed);
        },
        progress);

    meters.finish();
    // A read failure is checked first, so the message names the real cause rather than the write.
    if (readFailed)
        return "reading the input failed part-way";
    if (writeFailed || ! result.completed)
        return "writing " + outputFile.getFullPathName() + " failed (disk full?)";

    if (measureInput)
        attempt.in = meters.getInputFigures();
    attempt.out = meters.getOutputFigures();
    attempt.processSeconds = result.processSeconds;
    return {};
}

juce::String signedDb (double value)
{
    // For example, -3 gives "-3.00 dB" and 0 gives "+0.00 dB".
    return (value >= 0.0 ? "+" : "") + juce::String (value, 2) + " dB";
}

juce::String lufsText (double value)
{
    return std::isfinite (value) ? juce::String (value, 2) + " LUFS" : juce::String ("silence (under the loudness gate)");
}

/** The one-line reason a loudness search ended without reaching its target. */
juce::String targetFailure (const LoudnessTargetSearch& search, double target, const ParameterSettings& settings)
{
    namespace P = ParameterIds;
    // Each message quotes the last or the best point of the search.
    const auto& points = search.getPoints();
    const auto targetText = juce::String (target, 1) + " LUFS";
    const auto levels = "ceiling " + settings.currentValueText (P::ceiling) + ", output " + settings.currentValueText (P::output) + ", master " + settings.currentValueText (P::master);

    switch (search.getState())
    {
        case LoudnessTargetSearch::State::tooQuiet:
            // A non-finite loudness at the highest gain means the output never passed the gate.
            if (! std::isfinite (points.back().lufs))
                return "cannot reach " + targetText + ": even at the highest input gain (" + signedDb (points.back().gainDb) + ") the output stays under the loudness gate (is the input silent?)";
            return "cannot reach " + targetText + " with these settings: at the highest input gain (" + signedDb (points.back().gainDb) + ") the output reaches only "
                   + lufsText (points.back().lufs) + " (" + levels + "); raise the ceiling, output or master";
        case LoudnessTargetSearch::State::tooLoud:
            return "cannot reach " + targetText + " with these settings: even at the lowest input gain (" + signedDb (points.back().gainDb) + ") the output is "
                   + lufsText (points.back().lufs) + " (" + levels + "); lower output or master";
        case LoudnessTargetSearch::State::gaveUp:
        {
            const auto& best = search.getBest();
            return "did not reach " + targetText + " within " + juce::String (RenderOptions::targetToleranceLu, 1) + " LU in " + juce::String (search.getNumRenders())
                   + " renders; the closest was " + lufsText (best.lufs) + " at input " + signedDb (best.gainDb);
        }
        case LoudnessTargetSearch::State::searching:
        case LoudnessTargetSearch::State::reached:
            // These states are not failures, so no text is produced.
            break;
    }
    return {};
}
} // namespace

RenderJob::RenderJob (RenderOptions o, juce::File folder) :
    options (std::move (o)), workingFolder (std::move (folder))
{
}

juce::String RenderJob::writeDemo()
{
    const auto target = options.demoOutput;
    // The parent folder is checked first, so a missing folder gets its own message before any
    // writer is opened.
    if (! target.getParentDirectory().isDirectory())
        return "cannot write " + target.getFullPathName() + ": no such folder";

    const auto demo = DemoSignal::create (options.demo);
    WavFileWriter writer (target);
    if (auto error = writer.open (DemoSignal::sampleRate, demo.getNumChannels(), 32); error.isNotEmpty())
        return error;
    if (! writer.write (demo, demo.getNumSamples()))
        return "writing " + target.getFullPathName() + " failed (disk full?)";
    // The file exists at its target only after commit; the commit's error, or an empty string, is
    // returned.
    return writer.commit();
}

juce::String RenderJob::listings()
{
    BrevalonAudioProcessor reference;
    // A fresh reference processor supplies the preset names and the parameter descriptions.
    ParameterSettings settings (reference);
    juce::String text;

    if (options.listPresets)
    {
        const auto names = reference.getFactoryPresetNames();
        text << "Factory presets:" << (names.isEmpty() ? " none in this build" : "") << "\n";
        for (const auto& name : names)
            text << "  " << name << "\n";
    }
    if (options.listParameters)
    {
        // The settings are applied first, so the listing shows values after the preset and the
        // assignments. An error replaces the whole listing with "error: ...".
        if (auto error = applySettings (settings, options); error.isNotEmpty())
            return "error: " + error + "\n";
        text << "Parameters (--set ID=VALUE):\n"
             << settings.describeParameters();
    }
    return text;
}

juce::String RenderJob::run (RenderReport& report, const Progress& progress)
{
    using Clock = std::chrono::steady_clock;
    const auto input = options.input();
    const auto outputFile = options.resolvedOutput (workingFolder);
    const auto deltaFile = options.resolvedDelta();
    const auto plotFile = options.resolvedPlot();

    // The built-in signal has no file, so it cannot be overwritten and is skipped.
    for (const auto& written : { outputFile, deltaFile, plotFile })
        if (input != juce::File() && written == input)
            return "the " + juce::String (written == outputFile ? "output" : (written == deltaFile ? "delta" : "plot")) + " would overwrite the input " + input.getFullPathName();
    if (deltaFile != juce::File() && deltaFile == outputFile)
        return "the delta and the output would be the same file " + outputFile.getFullPathName();
    // Folders are not created here; a missing parent folder fails the job before any work is done.
    for (const auto& written : { outputFile, deltaFile, plotFile })
        if (written != juce::File() && ! written.getParentDirectory().isDirectory())
            return "cannot write " + written.getFullPathName() + ": no such folder";

    // Settings first: a typo in a parameter costs no file reading and no plug-in loading.
    BrevalonAudioProcessor reference;
    ParameterSettings settings (reference);
    if (auto error = applySettings (settings, options); error.isNotEmpty())
        return error;

    // A loudness search renders many times: the input is decoded once, into memory.
    AudioInput source;
    // A single render streams the file from disk.
    const auto residence = options.targetLufs.has_value() ? AudioInput::Residence::inMemory : AudioInput::Residence::streamed;
    if (auto error = source.open (input, options.demo, residence); error.isNotEmpty())
        return error;
    const auto rate = source.getSampleRate();

    PluginLoader loader;
    std::unique_ptr<juce::AudioPluginInstance> hosted;
    // Without a plug-in, the reference processor renders itself; with one, the reference only
    // holds the parameter values.
    juce::AudioProcessor* processor = &reference;
    report.processor = "built-in";
    if (options.plugin != juce::File())
    {
        juce::String error;
        hosted = loader.load (options.plugin, rate, options.blockSize, error);
        if (hosted == nullptr)
            return error;
        processor = hosted.get();
        report.processor = options.plugin.getFullPathName() + " (" + hosted->getPluginDescription().pluginFormatName + ")";
    }

    // The reference's input gain is both what a search sets and what each attempt records as its
    // gain.
    auto* inputGain = reference.getParameterTree().getParameter (ParameterIds::input);
    jassert (inputGain != nullptr);

    // Carries the reference's settings to the processor that renders and prepares it; the first
    // call also settles the channel layout: JUCE's LV2 build has stereo ports only, so a mono file
    // then goes through as dual mono, as a host feeds a mono track into a stereo insert.
    RenderShape shape;
    shape.blockSize = options.blockSize;
    shape.bitsPerSample = options.format == RenderOptions::SampleFormat::float32 ? 32 : 24;
    auto prepare = [&]() -> juce::String
    {
        if (hosted != nullptr)
            if (auto error = settings.applyTo (*hosted); error.isNotEmpty())
                return error;
        // The first call uses the file's channel count, and later calls reuse the settled count.
        const int channels = shape.processingChannels > 0 ? shape.processingChannels : source.getNumChannels();
        int latency = OfflineRenderer::prepare (*processor, channels, rate, options.blockSize);
        shape.processingChannels = channels;
        // A negative latency means the layout was refused. Only a mono input is retried as stereo.
        if (latency < 0 && channels == 1)
        {
            shape.processingChannels = 2;
            latency = OfflineRenderer::prepare (*processor, 2, rate, options.blockSize);
        }
        if (latency < 0)
            return "the processor does not accept " + juce::String (source.getNumChannels() == 1 ? "mono" : "stereo") + " audio";
        shape.latency = latency;
        shape.tailSamples = options.tail ? OfflineRenderer::tailSamplesOf (*processor, rate) : 0;
        return {};
    };

    const auto started = Clock::now();
    const auto outputLength = source.getLength();
    double processSeconds = 0.0;
    std::unique_ptr<Attempt> kept;
    LoudnessMeter::Figures inputFigures;

    // Prepares again before each attempt, so the settings the search just changed reach the
    // processor. Every attempt writes to the same output and delta paths through fresh temporary
    // writers.
    auto renderAt = [&] (int index, const Progress& attemptProgress) -> juce::String
    {
        if (auto error = prepare(); error.isNotEmpty())
            return error;
        auto attempt = std::make_unique<Attempt> (outputLength + shape.tailSamples);
        // The gain is recorded in dB, converted from the parameter's normalised value.
        attempt->gainDb = inputGain->convertFrom0to1 (inputGain->getValue());
        if (auto error = renderAttempt (*processor, source, shape, outputFile, deltaFile, index == 0, *attempt, attemptProgress); error.isNotEmpty())
            return error;
        processSeconds += attempt->processSeconds;
        if (index == 0)
            inputFigures = attempt->in;
        // Replacing kept destroys the earlier attempt, whose uncommitted temporary files go with
        // it.
        kept = std::move (attempt);
        return {};
    };

    if (! options.targetLufs.has_value())
    {
        if (auto error = renderAt (0, progress); error.isNotEmpty())
            return error;
    }
    else
    {
        LoudnessTargetSearch::Settings searchSettings;
        searchSettings.targetLufs = *options.targetLufs;
        searchSettings.toleranceLu = RenderOptions::targetToleranceLu;
        // The search starts at the current input gain and stays within the parameter's range and
        // step.
        searchSettings.startGainDb = inputGain->convertFrom0to1 (inputGain->getValue());
        const auto range = inputGain->getNormalisableRange();
        searchSettings.minGainDb = range.start;
        searchSettings.maxGainDb = range.end;
        searchSettings.gainStepDb = range.interval;
        searchSettings.maxRenders = maxTargetRenders;
        LoudnessTargetSearch search (searchSettings);
        std::unique_ptr<Attempt> best;

        for (int index = 0; search.getState() == LoudnessTargetSearch::State::searching; ++index)
        {
            reference.setPlainParameterValue (ParameterIds::input, static_cast<float> (search.nextGainDb()));
            // Each render covers half of what is left of the bar: the number of renders is unknown.
            const double done = 1.0 - std::pow (0.5, index), share = std::pow (0.5, index + 1);
            if (auto error = renderAt (index, [&] (double f)
                                       { if (progress) progress (done + f * share); });
                error.isNotEmpty())
                return error;

            // Every attempt's result is fed to the search. The attempt closest to the target, or
            // any attempt replacing a best with non-finite loudness, becomes best; the others are
            // dropped with kept.reset().
            search.addResult (kept->gainDb, kept->out.integratedLufs);
            if (best == nullptr || std::abs (kept->out.integratedLufs - *options.targetLufs) < std::abs (best->out.integratedLufs - *options.targetLufs)
                || ! std::isfinite (best->out.integratedLufs))
                best = std::move (kept);
            kept.reset();
        }

        if (search.getState() != LoudnessTargetSearch::State::reached)
            return targetFailure (search, *options.targetLufs, settings);

        // Leave the settings at the gain that reached the target, for the report and the plot.
        reference.setPlainParameterValue (ParameterIds::input, static_cast<float> (best->gainDb));
        if (hosted != nullptr)
            settings.applyTo (*hosted);
        kept = std::move (best);
        // The report records the target, the gain that reached it and the number of renders taken.
        report.target = RenderReport::Target { *options.targetLufs, kept->gainDb, search.getNumRenders() };
    }

    // The delta first: should the output then fail to move into place, the delta goes again.
    if (kept->delta != nullptr)
        if (auto error = kept->delta->commit(); error.isNotEmpty())
            return error;
    if (auto error = kept->output->commit(); error.isNotEmpty())
    {
        if (deltaFile != juce::File())
            deltaFile.deleteFile();
        return error;
    }
    // The total time runs from just before the first prepare to the commits, and includes every
    // attempt of a search.
    const double totalSeconds = std::chrono::duration<double> (Clock::now() - started).count();

    report.inputName = input == juce::File() ? describeBuiltIn (options.demo) : input.getFullPathName();
    report.outputPath = outputFile.getFullPathName();
    report.deltaPath = deltaFile != juce::File() ? deltaFile.getFullPathName() : juce::String();
    report.outputFormat = options.format == RenderOptions::SampleFormat::float32 ? "32-bit float WAV" : "24-bit WAV";
    report.preset = options.preset.isNotEmpty() ? options.preset : (options.presetFile != juce::File() ? options.presetFile.getFullPathName() : juce::String());
    // For each parameter, the report gets a text line and a typed value: a bool is true at 0.5 or
    // above, a choice is its text, and anything else is the plain value rounded to two decimals
    // (1.2345 becomes 1.23).
    for (auto* id : ParameterIds::all)
    {
        report.settings.add (juce::String (id) + " = " + settings.currentValueText (id));
        auto* parameter = reference.getParameterTree().getParameter (id);
        if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
            report.settingValues.set (id, parameter->getValue() >= 0.5f);
        else if (dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr)
            report.settingValues.set (id, parameter->getCurrentValueAsText());
        else
            report.settingValues.set (id, std::round (reference.getPlainParameterValue (id) * 100.0f) / 100.0f);

        // Host entries are added only for parameters the reference tree actually has.
        if (parameter != nullptr)
        {
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("id", juce::String (id));
            entry->setProperty ("name", parameter->getName (64));
            entry->setProperty ("normalised", parameter->getValue());
            report.hostParameters.add (juce::var (entry));
        }
    }
    report.sampleRate = rate;
    report.numChannels = source.getNumChannels();
    report.lengthInSamples = source.getLength();
    report.tailSamples = shape.tailSamples;
    report.tailRequested = options.tail;
    report.in = inputFigures;
    report.out = kept->out;
    report.oversampling = settings.currentValueText (ParameterIds::oversampling);
    report.latencySamples = shape.latency;
    report.totalSeconds = totalSeconds;
    report.processSeconds = processSeconds;
    report.maxTruePeakDb = options.maxTruePeakDb;

    if (plotFile != juce::File())
    {
        // The transfer curve is measured on the processor as it stands after the render, at the
        // kept settings.
        const auto curve = MeasuredTransferCurve::measure (*processor, shape.processingChannels, rate, options.blockSize);
        const auto title = "Brevalon  |  " + (input == juce::File() ? describeBuiltIn (options.demo) : input.getFileName());
        const auto subtitle = report.settings.joinIntoString (",  ").replace (" = ", " ");
        std::optional<RenderPlot::Loudness> loudness;
        // The loudness overlay is drawn only for runs with a target.
        if (report.target.has_value())
            loudness = RenderPlot::Loudness { report.target->lufs, report.out.integratedLufs, report.target->inputGainDb };
        const auto image = RenderPlot::draw (kept->inputEnvelope, kept->outputEnvelope, curve, title, subtitle, report.outputLengthSeconds(), loudness);
        if (! RenderPlot::writePng (image, plotFile))
        {
            // The audio is done and valid; only the picture failed, and it leaves nothing behind.
            return "rendered " + outputFile.getFullPathName() + " but cannot write the plot " + plotFile.getFullPathName();
        }
        // The plot path is set only after the PNG is written.
        report.plotPath = plotFile.getFullPathName();
    }

    processor->releaseResources();
    return {};
}
