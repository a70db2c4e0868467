#pragma once

#include "core/BrevalonAudioProcessor.h"

/** The settings of one render, built up on a reference processor from a factory preset, a user
    preset file and "id=value" overrides in each parameter's own units, then copied by parameter
    name onto whatever processor renders (the same processor, or a hosted plug-in).
    Every operation returns an empty string on success or a one-line error that lists what is valid. */
class ParameterSettings
{
public:
    explicit ParameterSettings (BrevalonAudioProcessor& referenceProcessor);

    juce::String loadFactoryPreset (const juce::String& name);

    /** Applies the PARAM values of a user preset file by ID. As in the plug-in, a preset never
        moves "master": it stays where it was. */
    juce::String loadPresetFile (const juce::File& file);

    /** "id=value": a number (optionally followed by its unit, "dB" or "%"), a choice name or on/off. */
    juce::String applyAssignment (const juce::String& assignment);

    /** Copies every parameter's normalised value onto the parameter of the same name in target. */
    juce::String applyTo (juce::AudioProcessor& target) const;

    /** One line per parameter: ID, range or choices with unit, and the current value. */
    juce::String describeParameters() const;

    /** The current value of a parameter as text, e.g. "8x" or "-1.00 dB". */
    juce::String currentValueText (const juce::String& parameterID) const;

    static juce::String unitOf (const juce::String& parameterID);

private:
    juce::String setPlainValue (juce::RangedAudioParameter& parameter, const juce::String& text);
    juce::String validIds() const;

    BrevalonAudioProcessor& reference;
};
