#pragma once

#include "dsp/ChainControls.h"
#include "dsp/CurveParams.h"
#include "ui/panel/PanelGraphics.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The centre section's graph of output against input level, modelled from the knob values with
    the signal chain's own code: its mapping of the controls and its transfer curves. It ignores
    edge, low protect, mix and master, and stays empty while the panel shows power off. Stateless;
    message thread, inside the panel's paint. */
class TransferDisplay
{
public:
    /** What the curve depends on, as the chain computes with it: linear gains and the curve
        coefficients for the shape and the mode. */
    struct CurveInputs
    {
        float inputGain = 1.0f;
        int mode = 0; // 0 Soft, 1 Hard, 2 (or more) Punch
        CurveParams curve; // the chain's coefficients for the shape and the mode
        float driveGain = 1.0f; // "output", the gain after the curve
        float ceilingGain = 1.0f;
    };

    static constexpr int numCurvePoints = 160;

    /** The chain's mapping of plain parameter values; only input, shape, mode, output (drive) and
        ceiling count. */
    static CurveInputs curveInputsFor (const ChainControls& controls);

    /** What the chain's direct path makes of an input sample u (after the input gain) with edge
        and low protect at 0: the curve, the drive gain and the ceiling. */
    static float transferCurveValue (float u, const CurveInputs& inputs);

    /** Vertical position of the curve at x (0 ... 1 across the graph): 0 at the top, 1 at the bottom. */
    static float transferCurveY (float x, const CurveInputs& inputs);

    /** The whole centre section: panel, captions, graph box and, while powered, grid and the
        curve for `inputs`. */
    static void paintTransferDisplay (juce::Graphics& g, const PanelStyle& style, juce::Rectangle<float> area, const CurveInputs& inputs, PanelGraphics::Parts parts = PanelGraphics::Parts::all);
};
