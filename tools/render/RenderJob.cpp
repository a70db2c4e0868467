#include "RenderJob.h"

#include "BackgroundMeters.h"
#include "DemoSignal.h"
#include "MeasuredTransferCurve.h"
#include "OfflineRenderer.h"
#include "ParameterSettings.h"
#include "PluginLoader.h"
#include "ProgressBar.h"
#include "RenderPlot.h"

#include "core/BrevalonAudioProcessor.h"
#include "core/ParameterIds.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>

namespace
{
// Inputs shorter than this finish before a bar would be worth drawing.
constexpr double progressThresholdSeconds = 5.0;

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

/** The signal to render: a file streamed from disk or the demo signal in memory. */
struct InputSource
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> memory;
    double sampleRate = 0.0;
    int channels = 0;
    juce::int64 length = 0;

    juce::String open (const juce::File& file)
    {
        if (file == juce::File())
        {
            memory = DemoSignal::create();
            sampleRate = DemoSignal::sampleRate;
            channels = memory.getNumChannels();
            length = memory.getNumSamples();
            return {};
        }

        if (! file.existsAsFile())
            return "no input file at " + file.getFullPathName();

        juce::AudioFormatManager formats;
        formats.registerFormat (new juce::WavAudioFormat(), true);
        formats.registerFormat (new juce::AiffAudioFormat(), false);
        reader.reset (formats.createReaderFor (file));
        if (reader == nullptr)
            return "cannot read " + file.getFullPathName() + ": not a WAV or AIFF file this tool can decode";

        sampleRate = reader->sampleRate;
        channels = static_cast<int> (reader->numChannels);
        length = reader->lengthInSamples;
        if (channels < 1 || channels > 2)
            return file.getFullPathName() + " has " + juce::String (channels) + " channels; only mono and stereo are supported";
        if (sampleRate < 8000.0 || sampleRate > 768000.0)
            return file.getFullPathName() + " has an unsupported sample rate (" + juce::String (sampleRate) + " Hz)";
        if (length <= 0)
            return file.getFullPathName() + " holds no audio";
        return {};
    }

    bool read (juce::AudioBuffer<float>& block, juce::int64 start, int numSamples)
    {
        if (reader == nullptr)
        {
            for (int ch = 0; ch < channels; ++ch)
                block.copyFrom (ch, 0, memory, ch, static_cast<int> (start), numSamples);
            return true;
        }
        return reader->read (&block, 0, numSamples, start, true, true);
    }
};
} // namespace

RenderJob::RenderJob (RenderOptions o, juce::File folder) :
    options (std::move (o)), workingFolder (std::move (folder))
{
}

juce::String RenderJob::writeDemo()
{
    const auto target = options.demoOutput;
    if (! target.getParentDirectory().isDirectory())
        return "cannot write " + target.getFullPathName() + ": no such folder";

    const auto demo = DemoSignal::create();
    juce::TemporaryFile temp (target);
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile());
        if (! stream->openedOk())
            return "cannot write " + target.getFullPathName() + ": " + stream->getStatus().getErrorMessage();
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), DemoSignal::sampleRate, 2, 32, {}, 0));
        if (writer == nullptr)
            return "cannot write " + target.getFullPathName();
        stream.release();
        if (! writer->writeFromAudioSampleBuffer (demo, 0, demo.getNumSamples()))
            return "writing " + target.getFullPathName() + " failed (disk full?)";
    }
    if (! temp.overwriteTargetFileWithTemporary())
        return "cannot move the demo signal into place at " + target.getFullPathName();
    return {};
}

juce::String RenderJob::listings()
{
    BrevalonAudioProcessor reference;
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
        if (auto error = applySettings (settings, options); error.isNotEmpty())
            return "error: " + error + "\n";
        text << "Parameters (--set ID=VALUE):\n"
             << settings.describeParameters();
    }
    return text;
}

juce::String RenderJob::run (RenderReport& report)
{
    using Clock = std::chrono::steady_clock;
    const auto outputFile = options.resolvedOutput (workingFolder);

    if (options.input != juce::File() && outputFile == options.input)
        return "the output would overwrite the input " + options.input.getFullPathName();
    if (! outputFile.getParentDirectory().isDirectory())
        return "cannot write " + outputFile.getFullPathName() + ": no such folder";
    if (options.plot != juce::File() && ! options.plot.getParentDirectory().isDirectory())
        return "cannot write " + options.plot.getFullPathName() + ": no such folder";

    // Settings first: a typo in a parameter costs no file reading and no plug-in loading.
    BrevalonAudioProcessor reference;
    ParameterSettings settings (reference);
    if (auto error = applySettings (settings, options); error.isNotEmpty())
        return error;

    InputSource source;
    if (auto error = source.open (options.input); error.isNotEmpty())
        return error;

    PluginLoader loader;
    std::unique_ptr<juce::AudioPluginInstance> hosted;
    juce::AudioProcessor* processor = &reference;
    report.processor = "built-in";
    if (options.plugin != juce::File())
    {
        juce::String error;
        hosted = loader.load (options.plugin, source.sampleRate, options.blockSize, error);
        if (hosted == nullptr)
            return error;
        if (auto applyError = settings.applyTo (*hosted); applyError.isNotEmpty())
            return applyError;
        processor = hosted.get();
        report.processor = options.plugin.getFullPathName() + " (" + hosted->getPluginDescription().pluginFormatName + ")";
    }

    // JUCE's LV2 build has stereo ports only: a mono file then goes through as dual mono, as a
    // host feeds a mono track into a stereo insert, and the left output is kept.
    int processingChannels = source.channels;
    int latency = OfflineRenderer::prepare (*processor, processingChannels, source.sampleRate, options.blockSize);
    if (latency < 0 && source.channels == 1)
    {
        processingChannels = 2;
        latency = OfflineRenderer::prepare (*processor, processingChannels, source.sampleRate, options.blockSize);
    }
    if (latency < 0)
        return "the processor does not accept " + juce::String (source.channels == 1 ? "mono" : "stereo") + " audio";

    const auto started = Clock::now();
    juce::TemporaryFile temp (outputFile);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile());
        if (! stream->openedOk())
            return "cannot write " + outputFile.getFullPathName() + ": " + stream->getStatus().getErrorMessage();
        const int bits = options.format == RenderOptions::SampleFormat::float32 ? 32 : 24;
        writer.reset (juce::WavAudioFormat().createWriterFor (stream.get(), source.sampleRate, static_cast<unsigned int> (source.channels), bits, {}, 0));
        if (writer == nullptr)
            return "cannot write a " + juce::String (bits) + "-bit WAV at " + juce::String (source.sampleRate) + " Hz";
        stream.release(); // the writer owns it now
    }

    BackgroundMeters meters (source.channels, source.sampleRate);
    RenderPlot::Envelope inputEnvelope (source.length, RenderPlot::envelopeBuckets), outputEnvelope (source.length, RenderPlot::envelopeBuckets);
    const bool wantPlot = options.plot != juce::File();

    ProgressBar progress (options.showProgress && static_cast<double> (source.length) / source.sampleRate > progressThresholdSeconds);
    bool readFailed = false, writeFailed = false;

    const auto result = OfflineRenderer::render (
        *processor,
        processingChannels,
        source.length,
        latency,
        options.blockSize,
        [&] (juce::AudioBuffer<float>& block, juce::int64 start, int n)
        {
            if (! source.read (block, start, n))
                readFailed = true;
            for (int ch = source.channels; ch < processingChannels; ++ch)
                block.copyFrom (ch, 0, block, 0, 0, n);
            meters.addInput (block, n);
            if (wantPlot)
                inputEnvelope.add (block, n);
        },
        [&] (const juce::AudioBuffer<float>& block, int n)
        {
            meters.addOutput (block, n);
            if (wantPlot)
                outputEnvelope.add (block, n);
            if (! writer->writeFromAudioSampleBuffer (block, 0, n))
                writeFailed = true;
            return ! (writeFailed || readFailed);
        },
        [&] (double fraction)
        { progress.update (fraction); });
    progress.finish();

    writer.reset(); // finishes the header and closes the file
    meters.finish();
    if (readFailed)
        return "reading " + options.input.getFullPathName() + " failed part-way";
    if (writeFailed || ! result.completed)
        return "writing " + outputFile.getFullPathName() + " failed (disk full?)";
    if (! temp.overwriteTargetFileWithTemporary())
        return "cannot move the render into place at " + outputFile.getFullPathName();
    const double totalSeconds = std::chrono::duration<double> (Clock::now() - started).count();

    report.inputName = options.input == juce::File() ? juce::String ("built-in demo signal") : options.input.getFullPathName();
    report.outputPath = outputFile.getFullPathName();
    report.outputFormat = options.format == RenderOptions::SampleFormat::float32 ? "32-bit float WAV" : "24-bit WAV";
    report.preset = options.preset.isNotEmpty() ? options.preset : (options.presetFile != juce::File() ? options.presetFile.getFullPathName() : juce::String());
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

        if (parameter != nullptr)
        {
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("id", juce::String (id));
            entry->setProperty ("name", parameter->getName (64));
            entry->setProperty ("normalised", parameter->getValue());
            report.hostParameters.add (juce::var (entry));
        }
    }
    report.sampleRate = source.sampleRate;
    report.numChannels = source.channels;
    report.lengthInSamples = source.length;
    report.in = meters.getInputFigures();
    report.out = meters.getOutputFigures();
    report.oversampling = settings.currentValueText (ParameterIds::oversampling);
    report.latencySamples = latency;
    report.totalSeconds = totalSeconds;
    report.processSeconds = result.processSeconds;

    if (wantPlot)
    {
        const auto curve = MeasuredTransferCurve::measure (*processor, processingChannels, source.sampleRate, options.blockSize);
        const auto title = "Brevalon  |  " + (options.input == juce::File() ? juce::String ("demo signal") : options.input.getFileName());
        const auto subtitle = report.settings.joinIntoString (",  ").replace (" = ", " ");
        const auto image = RenderPlot::draw (inputEnvelope, outputEnvelope, curve, title, subtitle, report.lengthSeconds());
        if (! RenderPlot::writePng (image, options.plot))
        {
            // The audio is done and valid; only the picture failed, and it leaves nothing behind.
            return "rendered " + outputFile.getFullPathName() + " but cannot write the plot " + options.plot.getFullPathName();
        }
        report.plotPath = options.plot.getFullPathName();
    }

    processor->releaseResources();
    return {};
}
