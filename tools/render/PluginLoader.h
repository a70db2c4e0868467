#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Loads a plug-in bundle through JUCE's hosting, the way a host would: a .vst3 bundle with the
    VST3 format, a .lv2 bundle with the LV2 format. Always the bundle named, whatever copies of the
    same plug-in are installed. Keeps the format objects alive, so it must outlive every instance
    it creates. Message thread. */
class PluginLoader
{
public:
    PluginLoader();
    ~PluginLoader();

    /** Describes the first plug-in class in the bundle; fills error and returns nothing on failure. */
    std::unique_ptr<juce::PluginDescription> describe (const juce::File& bundle, juce::String& error);

    std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error);

    /** The plug-in URIs an LV2 bundle's manifest declares. */
    static juce::StringArray lv2PluginUris (const juce::File& bundle);

private:
    juce::AudioPluginFormat* formatFor (const juce::File& bundle);
    juce::String whyLv2BundleIsHidden (const juce::File& bundle);

    std::unique_ptr<juce::VST3PluginFormat> vst3;
    std::unique_ptr<juce::LV2PluginFormat> lv2;
};
