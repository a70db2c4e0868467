#include "ui/shell/ParameterSwitchRow.h"

#include <algorithm>

namespace
{
struct SwitchEntry
{
    Parameter parameter;
    const char* tooltip;
};

constexpr SwitchEntry switchEntries[ParameterSwitchRow::numSwitches] = {
    { Parameter::truePeak, "Holds the output's true peaks, between the samples as well, under the ceiling. Adds a short look-ahead delay." },
    { Parameter::delta, "Plays only what the curve and the ceiling take away, so you hear what the clipping removes." },
    { Parameter::levelMatch, "Evens out the loudness the plug-in adds, so that you compare settings at equal loudness. Presets leave it as it is." },
};
} // namespace

ParameterSwitchRow::ParameterSwitchRow (BrevalonAudioProcessor& processorToControl)
{
    for (size_t i = 0; i < switches.size(); ++i)
    {
        switches[i] = std::make_unique<ParameterSwitch> (processorToControl, switchEntries[i].parameter);
        switches[i]->setTooltip (switchEntries[i].tooltip);
        addAndMakeVisible (*switches[i]);
    }
}

ParameterSwitch* ParameterSwitchRow::findSwitch (Parameter parameter)
{
    for (auto& s : switches)
        if (s->getSwitchedParameter() == parameter)
            return s.get();

    return nullptr;
}

void ParameterSwitchRow::resized()
{
    const auto h = static_cast<float> (getHeight());
    const auto margin = textMarginFor (h);
    const auto gap = gapFor (h);

    // Text widths grow in proportion to the text height: measured once at a height of 100 pixels,
    // they give the largest height at which every text fits with its margins.
    constexpr float probeHeight = 100.0f;
    float widthAtProbe = 0.0f;

    for (auto& s : switches)
        widthAtProbe += s->getTextWidth (probeHeight);

    const auto roomForText = static_cast<float> (getWidth() - (numSwitches - 1) * gap) - 2.0f * margin * numSwitches;
    const auto fittingHeight = widthAtProbe > 0.0f ? probeHeight * roomForText / widthAtProbe : 0.0f;
    // Glyph widths do not scale quite linearly (hinting, rounding): a few per cent in hand.
    const auto textHeight = juce::jmax (1.0f, juce::jmin (preferredTextProportion * h, 0.96f * fittingHeight));

    std::array<float, numSwitches> widths {};
    float used = 0.0f;

    for (size_t i = 0; i < switches.size(); ++i)
    {
        switches[i]->setTextHeight (textHeight);
        widths[i] = switches[i]->getTextWidth (textHeight) + 2.0f * margin;
        used += widths[i];
    }

    // The row fills its bounds: with equal widths when every text fits in them, otherwise what
    // is left over widens every switch alike.
    const auto widthForSwitches = static_cast<float> (getWidth() - (numSwitches - 1) * gap);
    const auto equalWidth = widthForSwitches / static_cast<float> (numSwitches);

    if (std::all_of (widths.begin(), widths.end(), [equalWidth] (float w)
                     { return w <= equalWidth; }))
    {
        widths.fill (equalWidth);
        used = widthForSwitches;
    }

    const auto spare = juce::jmax (0.0f, widthForSwitches - used) / static_cast<float> (numSwitches);
    auto x = 0.0f;

    for (size_t i = 0; i < switches.size(); ++i)
    {
        const auto left = juce::roundToInt (x);
        const auto right = i + 1 == switches.size() ? getWidth() : juce::roundToInt (x + widths[i] + spare);
        switches[i]->setBounds (left, 0, juce::jmax (0, right - left), getHeight());
        x += widths[i] + spare + static_cast<float> (gap);
    }
}
