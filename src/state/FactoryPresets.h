#pragma once

#include "common/Parameters.h"

#include <juce_core/juce_core.h>

#include <array>
#include <utility>

/** The ten built-in presets. Every preset switches "power" on and never holds "master" or a
    listening choice (delta, level match); its columns are the other parameters in table order, in
    each parameter's own units (the choices as indices). */
class FactoryPresets
{
public:
    /** The parameters a preset row holds, in table order. */
    static constexpr int numColumns = parameterCount - 2 - monitoringParameterCount;

    static constexpr std::array<Parameter, numColumns> columns = []
    {
        std::array<Parameter, numColumns> result {};
        std::size_t n = 0;

        for (const auto& spec : parameterTable)
            if (spec.parameter != Parameter::power && spec.parameter != Parameter::master && ! spec.monitoring)
                result[n++] = spec.parameter;

        return result;
    }();

    struct Preset
    {
        const char* name;
        std::array<float, numColumns> values;
    };

    static constexpr int count = 10;

    /** The names in menu order. */
    static juce::StringArray getNames();

    /** The row whose name matches exactly (case-sensitive); any other name gets the fallback
        row, which holds the parameter defaults. */
    static const Preset& find (const juce::String& name);

    /** The settings a preset applies, in the order they are set: "power" first. */
    static std::array<std::pair<const char*, float>, numColumns + 1> getSettings (const Preset& preset);
};
