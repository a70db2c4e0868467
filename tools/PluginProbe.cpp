// brevalon-probe: loads a VST3 bundle through JUCE's VST3 hosting, prints its identity, parameters
// and latency, and passes a built-in test signal through it.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <iostream>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "brevalon-probe: " << message << std::endl;
    return 1;
}

float peakDb (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));
    return juce::Decibels::gainToDecibels (peak, -150.0f);
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
        return fail ("usage: brevalon-probe PATH/TO/Brevalon.vst3");

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));

    if (! bundle.exists())
        return fail ("no plug-in bundle at " + bundle.getFullPathName());

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, bundle.getFullPathName());

    if (descriptions.isEmpty())
        return fail ("the VST3 host found no plug-in class in " + bundle.getFullPathName());

    const auto& desc = *descriptions.getFirst();
    std::cout << "Plug-in:      " << desc.name << "\n"
              << "Vendor:       " << desc.manufacturerName << "\n"
              << "Version:      " << desc.version << "\n"
              << "Category:     " << desc.category << "\n"
              << "Format:       " << desc.pluginFormatName << "\n"
              << "Bundle:       " << bundle.getFullPathName() << "\n";

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    juce::String error;
    auto instance = format.createInstanceFromDescription (desc, sampleRate, blockSize, error);

    if (instance == nullptr)
        return fail ("could not create an instance: " + error);

    std::cout << "Parameters:   " << instance->getParameters().size() << "\n";
    for (auto* param : instance->getParameters())
        std::cout << "  " << param->getName (64).paddedRight (' ', 14) << " default "
                  << param->getText (param->getDefaultValue(), 32) << "\n";

    instance->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);

    // Two seconds of a 100 Hz tone with a 3 kHz burst, loud enough to reach the clipper.
    const int totalSamples = static_cast<int> (sampleRate * 2.0);
    juce::AudioBuffer<float> input (2, totalSamples), output (2, totalSamples);
    for (int i = 0; i < totalSamples; ++i)
    {
        const auto t = static_cast<double> (i) / sampleRate;
        const auto burst = (i / 4800) % 2 == 0 ? 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 3000.0 * t) : 0.0;
        const auto value = static_cast<float> (0.8 * std::sin (2.0 * juce::MathConstants<double>::pi * 100.0 * t) + burst);
        input.setSample (0, i, value);
        input.setSample (1, i, value * 0.9f);
    }

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, blockSize);
    for (int start = 0; start < totalSamples; start += blockSize)
    {
        const int n = std::min (blockSize, totalSamples - start);
        block.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, start, n);
        instance->processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);
    }

    std::cout << "Latency:      " << instance->getLatencySamples() << " samples\n"
              << "Test signal:  2 s stereo at 48 kHz, peak in " << juce::String (peakDb (input), 2)
              << " dBFS, peak out " << juce::String (peakDb (output), 2) << " dBFS\n";

    instance->releaseResources();
    return 0;
}
