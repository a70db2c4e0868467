#pragma once

#include "core/BrevalonAudioProcessor.h"

#include <stdexcept>

/** Moves a parameter to a plain value through the processor's own setter (the range's snapping
    applies and the host is told). An unknown id throws, which fails the test that used it. */
inline void setPlainValue (BrevalonAudioProcessor& processor, const juce::String& parameterId, float value)
{
    if (processor.getParameterTree().getParameter (parameterId) == nullptr)
        throw std::invalid_argument ("no parameter \"" + parameterId.toStdString() + "\"");

    processor.setPlainParameterValue (parameterId, value);
}
