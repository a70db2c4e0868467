#include "state/UndoHistory.h"

#include "state/UndoSnapshot.h"

/** One step: the whole state before and after an edit, as independent compact snapshots (a full
    history of 30,000 steps stays within a few MB). Always one unit and never merged with a
    neighbour. Message thread. */
class UndoHistory::FullStateUndoAction : public juce::UndoableAction
{
public:
    FullStateUndoAction (UndoHistory& h, const juce::ValueTree& before, const juce::ValueTree& after) :
        history (h), stateBefore (before), stateAfter (after)
    {
    }

    /** The first call comes from the undo manager as the step is recorded, when the state is
        already there; later calls are redos and apply the "after" state. */
    bool perform() override
    {
        if (firstPerform)
        {
            firstPerform = false;

            if (stateAfter.isValid() && history.hooks.captureState().isEquivalentTo (stateAfter.toTree()))
                return true;
        }

        return apply (stateAfter);
    }

    bool undo() override { return apply (stateBefore); }
    int getSizeInUnits() override { return 1; }

private:
    bool apply (const UndoSnapshot& state)
    {
        if (! state.isValid())
            return false;

        bool applied = false;
        history.hooks.withoutModifiedTracking ([this, &state, &applied]
                                               { applied = history.applySnapshot (state.toTree()); });
        return applied;
    }

    UndoHistory& history;
    UndoSnapshot stateBefore;
    UndoSnapshot stateAfter;
    bool firstPerform = true;

    JUCE_DECLARE_NON_COPYABLE (FullStateUndoAction)
};

//==============================================================================
UndoHistory::UndoHistory (const juce::CriticalSection& lock, Hooks h) :
    stateLock (lock), hooks (std::move (h))
{
}

UndoHistory::~UndoHistory() { cancelPendingUpdate(); }

void UndoHistory::beginTransaction (const juce::String& name)
{
    resetIfPending();

    if (stepInProgress.load() || transactionOpen)
        return;

    undoManager.beginNewTransaction (name);
    transactionStartState = hooks.captureState().createCopy();
    transactionOpen = true;
}

void UndoHistory::endTransaction()
{
    resetIfPending();

    if (! transactionOpen)
        return;

    const auto before = transactionStartState.createCopy();
    transactionStartState = {};
    transactionOpen = false;

    if (! before.isValid())
        return;

    stepGeneration = restoreGeneration.load();
    const auto after = hooks.captureState().createCopy();

    if (! before.isEquivalentTo (after))
        undoManager.perform (new FullStateUndoAction (*this, before, after));
}

void UndoHistory::discardTransaction()
{
    transactionStartState = {};
    transactionOpen = false;
}

bool UndoHistory::canUndo() const { return ! historyResetPending.load() && undoManager.canUndo(); }
bool UndoHistory::canRedo() const { return ! historyResetPending.load() && undoManager.canRedo(); }

void UndoHistory::undo() { step (false); }
void UndoHistory::redo() { step (true); }

void UndoHistory::step (bool forward)
{
    resetIfPending();

    if (! (forward ? canRedo() : canUndo()) || stepInProgress.exchange (true))
        return;

    discardTransaction();
    stepGeneration = restoreGeneration.load();

    hooks.withoutModifiedTracking ([this, forward]
                                   {
                                       if (forward)
                                           undoManager.redo();
                                       else
                                           undoManager.undo(); });

    stepInProgress.store (false);
    resetIfPending();
}

void UndoHistory::restoreFromHost (const std::function<void()>& restore)
{
    {
        // Inside the lock that every state change takes, so that an undo step or a preset load
        // that began before this restore notices it before applying anything.
        const juce::ScopedLock lock (stateLock);
        ++restoreGeneration;
        restore();
    }

    // The history belongs to the message thread: an undo step running there must never be freed
    // under it.
    historyResetPending.store (true);

    if (juce::MessageManager::existsAndIsCurrentThread() && ! stepInProgress.load())
        resetIfPending();
    else
        triggerAsyncUpdate();
}

bool UndoHistory::changeStateUnlessRestoredSince (juce::uint32 generation, const std::function<void()>& change)
{
    const juce::ScopedLock lock (stateLock);

    if (restoreGeneration.load() != generation)
        return false;

    change();
    return true;
}

void UndoHistory::handleAsyncUpdate() { resetIfPending(); }

bool UndoHistory::applySnapshot (const juce::ValueTree& state)
{
    return changeStateUnlessRestoredSince (stepGeneration, [this, &state]
                                           { hooks.restoreState (state); });
}

void UndoHistory::resetIfPending()
{
    if (stepInProgress.load() || ! historyResetPending.exchange (false))
        return;

    discardTransaction();
    undoManager.clearUndoHistory();
}
