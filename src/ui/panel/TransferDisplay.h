#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BrevalonGUI;

/** The centre section's graph of output against input level, modelled from the knob values with
    the signal chain's own transfer curves. It ignores edge, low protect, mix and master, and stays
    empty while the panel shows power off. Stateless; message thread, inside the panel's paint. */
class TransferDisplay
{
public:
    /** What the curve depends on; gains are linear, shape01 is the Shape value / 100. */
    struct CurveInputs
    {
        float inputGain = 1.0f;
        float shape01 = 0.0f;
        int mode = 0; // 0 Soft, 1 Hard, anything else Punch
        float driveGain = 1.0f;
        float ceilingGain = 1.0f;
    };

    static constexpr int numCurvePoints = 160;

    /** 10^(dB / 20) above -100 dB, else 0. */
    static float decibelsToGain (float decibels);

    /** The Input, Shape, Drive and Ceiling knob values and the processor's mode. */
    static CurveInputs curveInputsOf (const BrevalonGUI& panel);

    /** Vertical position of the curve at x (0 ... 1 across the graph): 0 at the top, 1 at the bottom. */
    static float transferCurveY (float x, const CurveInputs& inputs);

    /** The whole centre section: panel, captions, graph box and, while powered, grid and curve. */
    static void paintTransferDisplay (juce::Graphics& g, const BrevalonGUI& panel, juce::Rectangle<float> area);
};
