#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

/** What brevalon-picture is asked to draw, parsed from its command line. */
struct PictureRequest
{
    enum class Subject
    {
        panel, // the control panel alone
        editor // whatever the processor's createEditor builds (the panel until the full editor exists)
    };

    juce::File output;
    Subject subject = Subject::panel;
    std::optional<juce::Point<int>> size; // pixels; the subject's own size when absent
    std::optional<bool> powerOn;
    std::vector<std::pair<juce::String, juce::String>> parameterValues; // ID and plain value or choice text
    float inputLeft = 0.0f, inputRight = 0.0f, outputLeft = 0.0f, outputRight = 0.0f, clipAmount = 0.0f;
    std::optional<std::array<float, 3>> loudness; // the menu bar's read-outs: input and output LUFS, true peak dBTP

    /** Reads the arguments after the program name. On failure returns nothing and fills error. */
    static std::optional<PictureRequest> parse (const juce::StringArray& arguments, juce::String& error);

    static juce::String usage();
};
