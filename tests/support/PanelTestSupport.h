#pragma once

#include "core/BrevalonAudioProcessor.h"
#include "support/ParameterTestSupport.h"
#include "ui/panel/ControlPanel.h"

#include <gtest/gtest.h>

#include <map>

/** Counts what a host would hear from the processor: value changes and gestures per parameter. */
class HostMessageCounter : public juce::AudioProcessorListener
{
public:
    explicit HostMessageCounter (juce::AudioProcessor& p) :
        processor (p) { processor.addListener (this); }
    ~HostMessageCounter() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        ++valueChanges[index];
        events.add ("value " + idOf (index));
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        ++gestures[index];
        events.add ("begin " + idOf (index));
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        ++gestureEnds[index];
        events.add ("end " + idOf (index));
    }

    bool anyGesture() const { return ! gestures.empty() || ! gestureEnds.empty(); }

    int totalValueChanges() const
    {
        int total = 0;

        for (const auto& [index, count] : valueChanges)
            total += count;

        return total;
    }

    int valueChangesOf (const char* parameterId) const
    {
        for (auto* parameter : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter); withId != nullptr && withId->paramID == parameterId)
                if (const auto it = valueChanges.find (parameter->getParameterIndex()); it != valueChanges.end())
                    return it->second;

        return 0;
    }

    std::map<int, int> valueChanges;
    std::map<int, int> gestures; // begins
    std::map<int, int> gestureEnds;
    juce::StringArray events; // "begin <id>", "value <id>", "end <id>" in the order the host saw them

private:
    juce::String idOf (int index) const
    {
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
            return withId->paramID;

        return juce::String (index);
    }

    juce::AudioProcessor& processor;
};

/** The panel painted offscreen with its children, as on screen, at the given display scale. */
inline juce::Image renderPanel (ControlPanel& panel, float displayScale = 1.0f)
{
    juce::Image image (juce::Image::ARGB,
                       juce::roundToInt (static_cast<float> (panel.getWidth()) * displayScale),
                       juce::roundToInt (static_cast<float> (panel.getHeight()) * displayScale),
                       true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (displayScale));
    panel.paintEntireComponent (g, true);
    return image;
}

/** A processor and its panel for a table of cases of the given row type. */
template <typename Case>
class PanelCaseTest : public ::testing::TestWithParam<Case>
{
protected:
    BrevalonAudioProcessor processor;
    ControlPanel panel { processor };
};
