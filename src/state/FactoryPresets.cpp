/*
 * Holds the built-in presets as a constant table and turns a row into the ordered settings a load
 * applies; a name that is not in the table resolves to a row of parameter defaults instead of
 * failing.
 */
#include "state/FactoryPresets.h"

namespace
{
using Preset = FactoryPresets::Preset;

// clang-format off
constexpr Preset presets[] = {
    //  name                mode  input  shape  ceiling output  mix    edge   lowProt  oversampling (true peak Off)
    { "Punchy Drums",    { 2.0f, 3.0f,  22.0f, -1.0f,  -4.5f,  85.0f, 12.0f, 58.0f,  2.0f } },
    { "Loud Mix Bus",    { 0.0f, 1.5f,  12.0f, -1.0f,  -4.5f,  70.0f,  4.0f, 72.0f,  2.0f } },
    { "Snare Forward",   { 2.0f, 4.0f,  28.0f, -1.5f,  -5.0f,  80.0f, 22.0f, 42.0f,  1.0f } },
    { "Clipper Glue",    { 1.0f, 0.75f,  8.0f, -0.8f,  -4.5f,  65.0f,  2.0f, 78.0f,  2.0f } },
    { "Warm Masters",    { 0.0f, 1.0f,   8.0f, -1.2f,  -4.5f,  70.0f, -6.0f, 86.0f,  3.0f } },
    { "Parallel Smash",  { 2.0f, 6.0f,  44.0f, -2.2f,  -6.0f,  32.0f, 14.0f, 48.0f,  2.0f } },
    { "Vocal Peak Tame", { 0.0f, 1.0f,   8.0f, -1.4f,  -4.5f,  70.0f,  3.0f, 80.0f,  1.0f } },
    { "808 Grip",        { 1.0f, 1.25f, 12.0f, -1.5f,  -4.5f,  80.0f, -6.0f, 94.0f,  2.0f } },
    { "Aggro Guitars",   { 2.0f, 4.0f,  34.0f, -1.2f,  -5.5f,  75.0f, 16.0f, 48.0f,  2.0f } },
    { "Clean Loudness",  { 0.0f, 0.5f,   6.0f, -0.8f,  -4.5f,  90.0f,  0.0f, 90.0f,  3.0f } },
};
// clang-format on

static_assert (std::size (presets) == FactoryPresets::count);

// Built at compile time from each column's default value; find() returns this row for any name
// missing from the table.
constexpr Preset fallback = []
{
    Preset defaults { "", {} };

    for (std::size_t i = 0; i < FactoryPresets::columns.size(); ++i)
        defaults.values[i] = specOf (FactoryPresets::columns[i]).defaultValue;

    return defaults;
}();
} // namespace

juce::StringArray FactoryPresets::getNames()
{
    juce::StringArray names;

    for (const auto& preset : presets)
        names.add (preset.name);

    return names;
}

const FactoryPresets::Preset& FactoryPresets::find (const juce::String& name)
{
    for (const auto& preset : presets)
        if (name == preset.name)
            return preset;

    return fallback;
}

std::array<std::pair<const char*, float>, FactoryPresets::numColumns + 1> FactoryPresets::getSettings (const Preset& preset)
{
    std::array<std::pair<const char*, float>, numColumns + 1> settings;
    // Slot 0 switches power on, which makes the settings one entry longer than a row; slots 1
    // onward pair each column's parameter ID with the row's value.
    settings[0] = { ParameterIds::power, 1.0f };

    for (std::size_t i = 0; i < columns.size(); ++i)
        settings[i + 1] = { specOf (columns[i]).id, preset.values[i] };

    return settings;
}
