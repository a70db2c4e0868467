#pragma once

#include "state/UndoSnapshot.h"

#include <juce_data_structures/juce_data_structures.h>

class BrevalonAudioProcessor;

/** One undo step: the whole state before and after an edit, as independent compact snapshots
    (a full history of 30,000 steps stays within a few MB). Always one unit and never merged with
    a neighbour. Message thread. */
class FullStateUndoAction : public juce::UndoableAction
{
public:
    FullStateUndoAction (BrevalonAudioProcessor& processor, const juce::ValueTree& before, const juce::ValueTree& after);

    /** The first call comes from the undo manager as the step is recorded, when the state is
        already there; later calls are redos and apply the "after" state. */
    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 1; }

private:
    bool apply (const UndoSnapshot& state);

    BrevalonAudioProcessor& processor;
    UndoSnapshot stateBefore;
    UndoSnapshot stateAfter;
    bool firstPerform = true;

    JUCE_DECLARE_NON_COPYABLE (FullStateUndoAction)
};
