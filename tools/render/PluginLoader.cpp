#include "render/PluginLoader.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <regex>

#if JUCE_WINDOWS
#include <io.h>
#else
#include <unistd.h>
#endif

namespace
{
/** Hides stderr while it lives. JUCE's LV2 lookup first tries a bundle path as a plug-in URI,
    and lilv reports that try as an error although the lookup by path then succeeds. */
class ScopedStderrSilence
{
public:
    ScopedStderrSilence() :
        descriptor (fileno (stderr)), saved (dup (descriptor))
    {
#if JUCE_WINDOWS
        const int null = open ("NUL", O_WRONLY);
#else
        const int null = open ("/dev/null", O_WRONLY);
#endif
        std::fflush (stderr);
        if (saved >= 0 && null >= 0)
            dup2 (null, descriptor);
        if (null >= 0)
            close (null);
    }

    ~ScopedStderrSilence()
    {
        if (saved >= 0)
        {
            std::fflush (stderr);
            dup2 (saved, descriptor);
            close (saved);
        }
    }

private:
    int descriptor;
    int saved;
};

/** Sets an environment variable while it lives, then restores it. */
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* variableName, const juce::String& value) :
        name (variableName)
    {
        if (const char* old = std::getenv (name))
            previous = juce::String::fromUTF8 (old);
        set (value.toRawUTF8());
    }

    ~ScopedEnvironmentVariable() { set (previous.has_value() ? previous->toRawUTF8() : nullptr); }

private:
    void set (const char* value)
    {
#if JUCE_WINDOWS
        _putenv_s (name, value != nullptr ? value : "");
#else
        if (value != nullptr)
            setenv (name, value, 1);
        else
            unsetenv (name);
#endif
    }

    const char* name;
    std::optional<juce::String> previous;
};

#if JUCE_WINDOWS
constexpr const char* userFolderVariable = "APPDATA"; // the LV2 world reads %APPDATA%\LV2
#else
constexpr const char* userFolderVariable = "HOME"; // the LV2 world reads ~/.lv2
#endif

/** A folder from the LV2 search path with "~" and "%NAME%" expanded. */
juce::File expandedFolder (juce::String path)
{
    for (int start = path.indexOfChar ('%'); start >= 0; start = path.indexOfChar ('%'))
    {
        const int end = path.indexOfChar (start + 1, '%');
        if (end < 0)
            break;
        path = path.replaceSection (start, end - start + 1, juce::SystemStats::getEnvironmentVariable (path.substring (start + 1, end), {}));
    }
    if (! juce::File::isAbsolutePath (path) && ! path.startsWithChar ('~'))
        return {};
    return juce::File (path);
}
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
        if (lv2 == nullptr)
        {
            // JUCE's LV2 world reads every bundle in the standard folders once, on creation, and
            // lilv keeps only the first bundle it meets for each plug-in URI: a copy installed in
            // the user's folder would hide the bundle named on the command line. The world is
            // therefore made with the user's folder pointing at an empty one; the bundle named is
            // then loaded by its path.
            const auto emptyHome = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brevalon-render-lv2-home", "");
            emptyHome.createDirectory();
            {
                const ScopedEnvironmentVariable hideUserFolder (userFolderVariable, emptyHome.getFullPathName());
                lv2 = std::make_unique<juce::LV2PluginFormat>();
            }
            emptyHome.deleteRecursively();
        }
        return lv2.get();
    }
    return nullptr;
}

juce::StringArray PluginLoader::lv2PluginUris (const juce::File& bundle)
{
    juce::StringArray uris;
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString().toStdString();
    // "<uri> a lv2:Plugin" or the same with the full class URI, the form every manifest uses.
    static const std::regex subject (R"(<([^<>\s]+)>\s+a\s+(?:lv2:Plugin|<http://lv2plug\.in/ns/lv2core#Plugin>)\b)");
    for (std::sregex_iterator it (manifest.begin(), manifest.end(), subject), end; it != end; ++it)
        uris.addIfNotAlreadyThere (juce::String ((*it)[1].str()));
    return uris;
}

juce::String PluginLoader::whyLv2BundleIsHidden (const juce::File& bundle)
{
    const auto uris = lv2PluginUris (bundle);
    if (uris.isEmpty())
        return bundle.getFullPathName() + " is not an LV2 bundle: its manifest.ttl declares no plug-in";

    for (const auto& path : juce::StringArray::fromTokens (lv2->getDefaultLocationsToSearch().toStringWithSeparator ("\n"), "\n", {}))
    {
        const auto folder = expandedFolder (path);
        if (! folder.isDirectory())
            continue;
        for (const auto& other : folder.findChildFiles (juce::File::findDirectories, false, "*.lv2"))
        {
            if (other == bundle)
                continue;
            for (const auto& uri : lv2PluginUris (other))
                if (uris.contains (uri))
                    return "cannot load exactly " + bundle.getFullPathName() + ": " + other.getFullPathName() + " holds the same plug-in (" + uri
                           + ") in a standard LV2 folder, and an LV2 host loads only one bundle per plug-in; render that one, or remove it";
        }
    }
    return "the LV2 host found no plug-in in " + bundle.getFullPathName() + " (its manifest declares " + uris.joinIntoString (", ") + ")";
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
        error = format == lv2.get() ? whyLv2BundleIsHidden (bundle)
                                    : "the " + format->getName() + " host found no plug-in in " + bundle.getFullPathName();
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
