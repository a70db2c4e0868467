#pragma once

#include "core/BrevalonAudioProcessor.h"

#include <stdexcept>

/** Moves a parameter to a plain value the way a host or the editor does: through its normalised
    value (so the range's snapping applies) and the host notification. An unknown id throws, which
    fails the test that used it. */
inline void setPlainValue (BrevalonAudioProcessor& processor, const juce::String& parameterId, float value)
{
    auto* parameter = processor.getParameterTree().getParameter (parameterId);

    if (parameter == nullptr)
        throw std::invalid_argument ("no parameter \"" + parameterId.toStdString() + "\"");

    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
