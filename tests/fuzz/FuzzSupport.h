#pragma once

#include "core/BrevalonAudioProcessor.h"
#include "core/ParameterIds.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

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
