#pragma once

#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

/** Shared by the fuzz targets: a broken invariant aborts, which libFuzzer reports as a crash
    together with the input that caused it. */
namespace FuzzSupport
{
[[noreturn]] inline void fail (const char* what)
{
    std::fprintf (stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline void require (bool condition, const char* what)
{
    if (! condition)
        fail (what);
}

/** An oracle independent of the plug-in's reader: whether the text (up to its first zero byte)
    is one complete document, that is, markup that opens and closes one root element with
    nothing but white space, comments and processing instructions around it. Quotes inside tags
    are honoured; nothing else is checked. */
inline bool isCompleteDocument (const void* data, size_t size)
{
    const auto* text = static_cast<const char*> (data);
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, size));
    const std::string_view doc (text, zero != nullptr ? static_cast<size_t> (zero - text) : size);
    size_t i = doc.substr (0, 3) == "\xef\xbb\xbf" ? 3 : 0;
    int depth = 0;
    bool rootDone = false;

    const auto skipPast = [&] (std::string_view end)
    {
        const auto found = doc.find (end, i);
        i = found == std::string_view::npos ? std::string_view::npos : found + end.size();
        return found != std::string_view::npos;
    };

    while (i < doc.size())
    {
        if (doc[i] != '<')
        {
            if (depth == 0 && doc[i] != ' ' && doc[i] != '\t' && doc[i] != '\r' && doc[i] != '\n')
                return false;

            ++i;
            continue;
        }

        const auto rest = doc.substr (i);

        if (rest.substr (0, 2) == "<?")
        {
            if (! skipPast ("?>"))
                return false;
        }
        else if (rest.substr (0, 4) == "<!--")
        {
            if (! skipPast ("-->"))
                return false;
        }
        else if (rest.substr (0, 9) == "<![CDATA[")
        {
            if (depth == 0 || ! skipPast ("]]>"))
                return false;
        }
        else if (rest.substr (0, 2) == "<!" || rest.substr (0, 2) == "</")
        {
            const bool closing = rest[1] == '/';

            if (! skipPast (">"))
                return false;

            if (closing && (--depth < 0 || (depth == 0 && std::exchange (rootDone, true))))
                return false;
        }
        else
        {
            if (depth == 0 && rootDone)
                return false;

            char quote = 0;
            size_t j = i + 1;

            for (; j < doc.size() && (quote != 0 || doc[j] != '>'); ++j)
                if (doc[j] == '"' || doc[j] == '\'')
                    quote = quote == 0 ? doc[j] : (quote == doc[j] ? 0 : quote);

            if (j >= doc.size())
                return false;

            if (doc[j - 1] == '/' && j - 1 > i)
                rootDone = rootDone || depth == 0;
            else
                ++depth;

            i = j + 1;
        }
    }

    return rootDone && depth == 0;
}

inline void initialiseOnce()
{
    // Leaked on purpose: libFuzzer leaves through exit(), and JUCE's shutdown need not run.
    static const bool initialised = []
    {
        juce::initialiseJuce_GUI();
        return true;
    }();
    juce::ignoreUnused (initialised);
}

inline juce::MemoryBlock blobOf (BrevalonAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

/** Gives a fresh processor some history and non-default state, so a rejected input has
    something to leave untouched. */
inline void prepare (BrevalonAudioProcessor& processor)
{
    processor.beginUndoTransaction ("Edit Brevalon");
    auto* shape = processor.getParameterTree().getParameter (ParameterIds::shape);
    shape->setValueNotifyingHost (0.75f);
    processor.endUndoTransaction();
    processor.setCurrentPreset ("Before", true, true);
    processor.setSavedWindowSize (900.0f, 600.0f);
}

/** What the editor and the audio thread rely on after any state change. */
inline void checkSane (BrevalonAudioProcessor& processor)
{
    for (auto* id : ParameterIds::all)
    {
        auto* parameter = processor.getParameterTree().getParameter (id);
        const auto plain = processor.getPlainParameterValue (id);
        const auto& range = processor.getParameterTree().getParameterRange (id);
        require (parameter != nullptr, "parameter missing");
        require (std::isfinite (plain), "parameter value not finite");
        require (plain >= range.start && plain <= range.end, "parameter value out of range");
    }

    if (processor.isSavedWindowSizeSet())
    {
        for (auto size : { processor.getSavedWindowWidth(), processor.getSavedWindowHeight() })
            require (std::isfinite (size) && size > 0.0f && size <= BrevalonAudioProcessor::maxSavedWindowDimension,
                     "saved window size unusable");
    }

    require (processor.getCurrentPresetName().isNotEmpty(), "empty preset name");
}
} // namespace FuzzSupport
