#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** The ten built-in presets. Values are in each parameter's own units; the choices are indices
    ("mode": 0 Soft, 1 Hard, 2 Punch; "oversampling": 0 Off, 1 2x, 2 4x, 3 8x). A preset never
    holds "master", and every one of them switches "power" on. */
class FactoryPresets
{
public:
    struct Preset
    {
        const char* name;
        float mode;
        float input; // dB
        float shape; // %
        float ceiling; // dB
        float output; // dB
        float mix; // %
        float edge; // %
        float lowProtect; // %
        float oversampling;
    };

    static constexpr int count = 10;

    /** The names in menu order. */
    static juce::StringArray getNames();

    /** The row whose name matches exactly (case-sensitive); any other name gets the fallback
        row, which holds the parameter defaults. */
    static const Preset& find (const juce::String& name);

    /** The settings a preset applies, in the order they are set: "power" first. */
    static std::array<std::pair<const char*, float>, 10> getSettings (const Preset& preset);
};
