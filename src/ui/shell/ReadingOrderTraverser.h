#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** Tab order in reading order: every control inside the container that takes the keyboard, sorted
    top-down by rows, left to right within a row, by where it shows in the container (whatever
    parent it sits in). Controls whose centres lie within half the lower one's height of each other
    share a row. Hidden and disabled controls are no stops. Message thread only. */
class ReadingOrderTraverser : public juce::ComponentTraverser
{
public:
    juce::Component* getDefaultComponent (juce::Component* parentComponent) override;
    juce::Component* getNextComponent (juce::Component* current) override;
    juce::Component* getPreviousComponent (juce::Component* current) override;
    std::vector<juce::Component*> getAllComponents (juce::Component* parentComponent) override;

    /** The stops of `container` in order. */
    static std::vector<juce::Component*> stopsOf (juce::Component& container);

    /** The stop of `container` after `current` (before it when `backwards`), coming round at either
        end; the first (or last) when `current` is no stop of it; null when it has none. */
    static juce::Component* stopAfter (juce::Component& container, juce::Component* current, bool backwards);

private:
    static juce::Component* containerOf (juce::Component* current);
};
