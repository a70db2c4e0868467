#pragma once

#include "dsp/LoudnessReadouts.h"
#include "ui/shell/LoudnessReadout.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The input and output short-term loudness and the output's highest true peak side by side, for
    the menu bar's free room right of the presets. The true peak turns to the warning colour above
    0 dBTP and is marked above the ceiling: mix and master come after the ceiling and can take the
    output past it. A click on the true peak (or Return while it has
    the keyboard focus) asks the audio thread to start holding afresh.

    refresh() copies the processor's atomics into the read-outs; the editor calls it from the menu
    bar's refresh timer (eight times a second: figures that change faster cannot be read). The row
    fills whatever bounds it is given, with the largest text that fits every read-out's widest
    text. Message thread only; borrows the read-outs, which the processor owns. */
class LoudnessReadoutRow : public juce::Component
{
public:
    static constexpr float preferredCaptionProportion = 0.24f; // of the row's height
    static constexpr float preferredValueProportion = 0.36f; // of the row's height

    /** `ceilingDb` gives the ceiling as set now, in dB: the true peak above it is marked. */
    LoudnessReadoutRow (LoudnessReadouts& readoutsToShow, std::function<float()> ceilingDb);

    void refresh();

    LoudnessReadout& getInputReadout() noexcept { return input; }
    LoudnessReadout& getOutputReadout() noexcept { return output; }
    LoudnessReadout& getTruePeakReadout() noexcept { return truePeak; }

    /** Free space between a read-out's widest text and each of its sides, in pixels. */
    static float textMarginFor (float rowHeight) noexcept { return 0.1f * rowHeight; }
    static int gapFor (float rowHeight) noexcept { return juce::jmax (2, juce::roundToInt (0.14f * rowHeight)); }

    void resized() override;

private:
    LoudnessReadouts& readouts;
    const std::function<float()> ceiling;
    LoudnessReadout input { "IN", "LUFS" };
    LoudnessReadout output { "OUT", "LUFS" };
    LoudnessReadout truePeak { "PEAK", "dBTP", [this]
                               { readouts.requestTruePeakReset(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessReadoutRow)
};
