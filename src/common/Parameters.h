#pragma once

#include <array>
#include <cstddef>

/** The parameters, declared once: the layout hosts see, the chain's reader, the factory
    presets, the panel's read-outs and the tools all derive from this table. */
enum class Parameter
{
    power,
    mode,
    input,
    shape,
    ceiling,
    output,
    master,
    mix,
    edge,
    lowProtect,
    oversampling,
    truePeak,
    delta,
    levelMatch
};

enum class ParameterKind
{
    toggle, // off 0, on 1
    choice, // an index into the choice names
    continuous
};

struct ParameterSpec
{
    Parameter parameter;
    const char* id; // stored in states and presets; never renamed
    const char* name; // what hosts show
    ParameterKind kind;
    float minimum;
    float maximum;
    float step; // 0 for toggles and choices, whose steps are whole numbers
    float defaultValue; // plain value; the default index for a choice
    const char* unit; // "dB", "%" or empty
    std::array<const char*, 4> choices; // for a choice: the names, unused ones null
    // A listening choice rather than a sound setting: saved with the host's project, but presets
    // neither store nor change it, and moving it does not mark the preset as modified.
    bool monitoring = false;
};

// clang-format off
/** In creation order, which is also the order hosts list them in. New parameters go at the end:
    hosts address automation by position as well as by id. */
inline constexpr ParameterSpec parameterTable[] = {
    //  parameter                 id              name            kind                         min      max     step   default  unit  choices
    { Parameter::power,        "power",        "Power",        ParameterKind::toggle,       0.0f,    1.0f,   0.0f,   1.0f,    "",   {} },
    { Parameter::mode,         "mode",         "Mode",         ParameterKind::choice,       0.0f,    2.0f,   0.0f,   2.0f,    "",   { "Soft", "Hard", "Punch" } },
    { Parameter::input,        "input",        "Input",        ParameterKind::continuous, -24.0f,   24.0f,   0.01f,  0.0f,    "dB", {} },
    { Parameter::shape,        "shape",        "Shape",        ParameterKind::continuous,   0.0f,  100.0f,   0.01f, 10.0f,    "%",  {} },
    { Parameter::ceiling,      "ceiling",      "Ceiling",      ParameterKind::continuous, -12.0f,    0.0f,   0.01f, -1.0f,    "dB", {} },
    { Parameter::output,       "output",       "Output",       ParameterKind::continuous, -24.0f,   24.0f,   0.01f, -4.0f,    "dB", {} },
    { Parameter::master,       "master",       "Master",       ParameterKind::continuous, -24.0f,   24.0f,   0.01f,  0.0f,    "dB", {} },
    { Parameter::mix,          "mix",          "Mix",          ParameterKind::continuous,   0.0f,  100.0f,   0.01f, 100.0f,   "%",  {} },
    { Parameter::edge,         "edge",         "Edge",         ParameterKind::continuous, -100.0f, 100.0f,   0.01f,  0.0f,    "%",  {} },
    { Parameter::lowProtect,   "lowProtect",   "Low Protect",  ParameterKind::continuous,   0.0f,  100.0f,   0.01f, 50.0f,    "%",  {} },
    { Parameter::oversampling, "oversampling", "Oversampling", ParameterKind::choice,       0.0f,    3.0f,   0.0f,   2.0f,    "",   { "Off", "2x", "4x", "8x" } },
    { Parameter::truePeak,     "truePeak",     "True Peak",    ParameterKind::choice,       0.0f,    1.0f,   0.0f,   0.0f,    "",   { "Off", "On" } },
    { Parameter::delta,        "delta",        "Delta",        ParameterKind::choice,       0.0f,    1.0f,   0.0f,   0.0f,    "",   { "Off", "On" }, true },
    { Parameter::levelMatch,   "levelMatch",   "Level Match",  ParameterKind::choice,       0.0f,    1.0f,   0.0f,   0.0f,    "",   { "Off", "On" }, true },
};
// clang-format on

inline constexpr int parameterCount = static_cast<int> (std::size (parameterTable));

constexpr std::size_t indexOf (Parameter parameter) noexcept { return static_cast<std::size_t> (parameter); }

constexpr const ParameterSpec& specOf (Parameter parameter) noexcept { return parameterTable[indexOf (parameter)]; }

constexpr bool rowsFollowTheEnum() noexcept
{
    for (std::size_t i = 0; i < std::size (parameterTable); ++i)
        if (indexOf (parameterTable[i].parameter) != i)
            return false;

    return true;
}

static_assert (rowsFollowTheEnum(), "every row sits at its Parameter's index");

constexpr bool isMonitoring (Parameter parameter) noexcept { return specOf (parameter).monitoring; }

/** How many parameters are listening choices. */
inline constexpr int monitoringParameterCount = []
{
    int n = 0;
    for (const auto& spec : parameterTable)
        n += spec.monitoring ? 1 : 0;
    return n;
}();

/** The IDs by name, for code that looks a parameter up in a JUCE parameter tree. */
namespace ParameterIds
{
inline constexpr const char* power = specOf (Parameter::power).id;
inline constexpr const char* mode = specOf (Parameter::mode).id;
inline constexpr const char* input = specOf (Parameter::input).id;
inline constexpr const char* shape = specOf (Parameter::shape).id;
inline constexpr const char* ceiling = specOf (Parameter::ceiling).id;
inline constexpr const char* output = specOf (Parameter::output).id;
inline constexpr const char* master = specOf (Parameter::master).id;
inline constexpr const char* mix = specOf (Parameter::mix).id;
inline constexpr const char* edge = specOf (Parameter::edge).id;
inline constexpr const char* lowProtect = specOf (Parameter::lowProtect).id;
inline constexpr const char* oversampling = specOf (Parameter::oversampling).id;
inline constexpr const char* truePeak = specOf (Parameter::truePeak).id;
inline constexpr const char* delta = specOf (Parameter::delta).id;
inline constexpr const char* levelMatch = specOf (Parameter::levelMatch).id;

/** Every ID in table order. */
inline constexpr auto all = []
{
    std::array<const char*, parameterCount> ids {};

    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = parameterTable[i].id;

    return ids;
}();

inline constexpr int count = parameterCount;
} // namespace ParameterIds
