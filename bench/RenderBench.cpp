// Cost of a whole brevalon-render run (WAV reading, processing, BS.1770 measurement, WAV writing)
// beside the processor alone on the same audio, in the same run: 60 s of stereo demo material
// at 48 kHz, 8x oversampling, 512-sample blocks. "renderOverChain" is the render's wall time
// divided by the time spent inside processBlock during that render; the two benchmarks side by
// side give the same comparison against a bare processing loop.

#include "render/DemoSignal.h"
#include "render/ParameterSettings.h"
#include "render/RenderJob.h"

#include "core/BrevalonAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// Block length for the bare loop in chainOnly8x; the render takes its own from its options.
constexpr int blockSize = 512;
constexpr int repeats = 10; // 10 x 6 s of demo material

// Parsed as command-line arguments by both benchmarks, so the render and the bare loop run with
// the same parameter values.
const juce::StringArray settings { "--set", "oversampling=8x", "--set", "input=6", "--set", "shape=40", "--set", "mode=Punch" };

void ensureJuce()
{
    // A function-local static, so JUCE is set up once, on the first call from either benchmark.
    static const juce::ScopedJuceInitialiser_GUI initialiser;
}

juce::AudioBuffer<float> longMaterial()
{
    const auto demo = DemoSignal::create();
    // The demo copied back to back repeats times, one copy after another at offsets of r whole
    // demo lengths.
    juce::AudioBuffer<float> material (2, demo.getNumSamples() * repeats);
    for (int r = 0; r < repeats; ++r)
        for (int ch = 0; ch < 2; ++ch)
            material.copyFrom (ch, r * demo.getNumSamples(), demo, ch, 0, demo.getNumSamples());
    return material;
}

const juce::File& materialFile()
{
    // Built on first use only, so every iteration and both benchmarks read the one file.
    static const juce::File file = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("brevalon-render-bench-input.wav");
        // JUCE's FileOutputStream writes after any existing content, so an old file is removed
        // first.
        f.deleteFile();
        const auto material = longMaterial();
        auto stream = std::make_unique<juce::FileOutputStream> (f);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), DemoSignal::sampleRate, 2, 24, {}, 0));
        // Once created, the writer owns the stream and deletes it, so the unique_ptr must let go.
        stream.release();
        writer->writeFromAudioSampleBuffer (material, 0, material.getNumSamples());
        // The writer is destroyed at the end of the lambda, which finishes the file before
        // anything reads it.
        return f;
    }();
    return file;
}

void renderFile8x (benchmark::State& state)
{
    ensureJuce();
    const auto& input = materialFile();
    const auto output = input.getSiblingFile ("brevalon-render-bench-output.wav");
    juce::StringArray args { input.getFullPathName(), "-o", output.getFullPathName(), "--no-progress" };
    args.addArray (settings);
    RenderOptions options;
    // A non-empty return is the parse error.
    if (RenderOptions::parse (args, input.getParentDirectory(), options).isNotEmpty())
    {
        state.SkipWithError ("bad options");
        return;
    }

    // Summed over all iterations and divided only at the end, so the counters are ratios of
    // totals.
    double total = 0.0, chain = 0.0, audio = 0.0;
    for (auto _ : state)
    {
        RenderReport report;
        if (const auto error = RenderJob (options).run (report); error.isNotEmpty())
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }
        total += report.totalSeconds;
        chain += report.processSeconds;
        audio += report.lengthSeconds();
    }
    output.deleteFile();
    // The 1e-9 floor keeps the ratio finite when no processing time was recorded; e.g. 3.0 s total
    // over 2.4 s processing gives 1.25.
    state.counters["renderOverChain"] = total / std::max (1.0e-9, chain);
    state.counters["xRealTime"] = audio / std::max (1.0e-9, total);
}

void chainOnly8x (benchmark::State& state)
{
    ensureJuce();
    const auto material = longMaterial();
    BrevalonAudioProcessor processor;
    RenderOptions options;
    // No base directory is needed, since these settings name no files.
    RenderOptions::parse (settings, {}, options);
    ParameterSettings parameters (processor);
    for (const auto& assignment : options.assignments)
        parameters.applyAssignment (assignment);

    processor.setRateAndBufferSizeDetails (DemoSignal::sampleRate, blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    double audio = 0.0;
    for (auto _ : state)
    {
        // Preparation sits inside the timed loop, so every iteration pays for it.
        processor.prepareToPlay (DemoSignal::sampleRate, blockSize);
        // Only whole blocks are processed; a remainder shorter than blockSize is skipped, though
        // 363 counts the full length.
        for (int start = 0; start + blockSize <= material.getNumSamples(); start += blockSize)
        {
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, material, ch, start, blockSize);
            processor.processBlock (block, midi);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }
        audio += material.getNumSamples() / DemoSignal::sampleRate;
    }
    state.counters["xRealTime"] = benchmark::Counter (audio, benchmark::Counter::kIsRate);
}
} // namespace

// Three fixed iterations, since each one processes the whole minute of material.
BENCHMARK (chainOnly8x)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (renderFile8x)->Unit (benchmark::kMillisecond)->Iterations (3);
