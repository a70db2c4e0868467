#include "PluginLoader.h"

#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace
{
/** Hides stderr while it lives. JUCE's LV2 lookup first tries a bundle path as a plug-in URI,
    and lilv reports that try as an error although the lookup by path then succeeds. */
class ScopedStderrSilence
{
public:
    ScopedStderrSilence() :
        saved (dup (STDERR_FILENO))
    {
        const int null = open ("/dev/null", O_WRONLY);
        if (saved >= 0 && null >= 0)
            dup2 (null, STDERR_FILENO);
        if (null >= 0)
            close (null);
    }

    ~ScopedStderrSilence()
    {
        if (saved >= 0)
        {
            dup2 (saved, STDERR_FILENO);
            close (saved);
        }
    }

private:
    int saved;
};
} // namespace

PluginLoader::PluginLoader() = default;
PluginLoader::~PluginLoader() = default;

juce::AudioPluginFormat* PluginLoader::formatFor (const juce::File& bundle)
{
    if (bundle.hasFileExtension ("vst3"))
    {
        if (vst3 == nullptr)
            vst3 = std::make_unique<juce::VST3PluginFormat>();
        return vst3.get();
    }
    if (bundle.hasFileExtension ("lv2"))
    {
        // The LV2 world scans the standard folders once, on creation.
        if (lv2 == nullptr)
            lv2 = std::make_unique<juce::LV2PluginFormat>();
        return lv2.get();
    }
    return nullptr;
}

std::unique_ptr<juce::PluginDescription> PluginLoader::describe (const juce::File& bundle, juce::String& error)
{
    if (! bundle.isDirectory())
    {
        error = "no plug-in bundle at " + bundle.getFullPathName();
        return {};
    }

    auto* format = formatFor (bundle);
    if (format == nullptr)
    {
        error = "cannot host " + bundle.getFullPathName() + ": expected a .vst3 or .lv2 bundle";
        return {};
    }

    juce::OwnedArray<juce::PluginDescription> found;
    {
        std::optional<ScopedStderrSilence> silence;
        if (format == lv2.get())
            silence.emplace();
        format->findAllTypesForFile (found, bundle.getFullPathName());
    }
    if (found.isEmpty())
    {
        error = "the " + format->getName() + " host found no plug-in in " + bundle.getFullPathName();
        return {};
    }
    return std::make_unique<juce::PluginDescription> (*found.getFirst());
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::load (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error)
{
    auto description = describe (bundle, error);
    if (description == nullptr)
        return {};

    if (description->name != "Brevalon")
    {
        error = bundle.getFullPathName() + " holds '" + description->name + "', not Brevalon";
        return {};
    }

    juce::String loadError;
    auto instance = formatFor (bundle)->createInstanceFromDescription (*description, sampleRate, blockSize, loadError);
    if (instance == nullptr)
        error = "could not create an instance of " + bundle.getFullPathName() + (loadError.isNotEmpty() ? ": " + loadError : juce::String());
    return instance;
}
