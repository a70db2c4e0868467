/*
 * Applies whole-state snapshots through the processor for undo and redo, and skips the first
 * perform when the state already matches.
 */
#include "state/FullStateUndoAction.h"

#include "core/BrevalonAudioProcessor.h"

FullStateUndoAction::FullStateUndoAction (BrevalonAudioProcessor& p, const juce::ValueTree& before, const juce::ValueTree& after) :
    processor (p), stateBefore (before), stateAfter (after)
{
}

bool FullStateUndoAction::perform()
{
    if (firstPerform)
    {
        firstPerform = false;

        // The step is recorded after the edit, so an identical state is not applied again; a state
        // that differs is applied like a redo.
        if (stateAfter.isValid() && processor.createStateTree().isEquivalentTo (stateAfter.toTree()))
            return true;
    }

    return apply (stateAfter);
}

bool FullStateUndoAction::undo() { return apply (stateBefore); }

bool FullStateUndoAction::apply (const UndoSnapshot& state)
{
    if (! state.isValid())
        return false;

    const BrevalonAudioProcessor::ScopedModifiedTrackingSuppression suppression (processor);
    return processor.applyUndoSnapshot (state.toTree());
}
