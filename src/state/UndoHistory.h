#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

/** The undo history of one processor. Every step holds the whole state before and after an edit
    (UndoSnapshot), so that undo and redo restore exactly what was there; a transaction opened and
    closed around a gesture records one step, unless nothing changed.

    The history belongs to the message thread, while a host may restore a project from any thread.
    Every restore runs under the processor's state lock as a new restore generation and asks the
    message thread to empty the history; undo steps and preset loads note the generation when they
    begin and apply nothing once it has moved on, so that a project the host restored is never
    overwritten by a change that began before it. */
class UndoHistory : private juce::AsyncUpdater
{
public:
    /** What the history needs from the processor whose state it records. */
    struct Hooks
    {
        /** The whole state, as the host blob holds it. Message thread. */
        std::function<juce::ValueTree()> captureState;

        /** Puts a captured state back, preset name and window size included. Message thread,
            with the state lock held. */
        std::function<void (const juce::ValueTree&)> restoreState;

        /** Runs the function with the processor's own parameter moves leaving the current preset
            unmodified. Message thread. */
        std::function<void (const std::function<void()>&)> withoutModifiedTracking;
    };

    /** `stateLock` is the processor's callback lock, which every change of state takes; it and
        whatever the hooks reach must outlive the history. */
    UndoHistory (const juce::CriticalSection& stateLock, Hooks hooks);
    ~UndoHistory() override;

    /** Opens a transaction named for the host's and editor's undo menus; does nothing while one
        is open or an undo step runs. Message thread. */
    void beginTransaction (const juce::String& name);

    /** Closes the open transaction, recording one step when the state changed. Message thread. */
    void endTransaction();

    /** Closes the open transaction without recording it. Message thread. */
    void discardTransaction();

    // The history's ends; a restore that the message thread has not yet caught up with has
    // already emptied it. Message thread.
    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();

    /** A host restoring a project, on any thread: runs `restore` under the state lock as a new
        generation, then empties the history on the message thread (at once when called there
        outside an undo step, otherwise as soon as that thread gets to it). */
    void restoreFromHost (const std::function<void()>& restore);

    /** Noted by a change of state before it begins, for changeStateUnlessRestoredSince. Any
        thread. */
    juce::uint32 getRestoreGeneration() const noexcept { return restoreGeneration.load(); }

    /** Runs the change under the state lock unless a host restore came in after `generation` was
        read. True when the change ran. */
    bool changeStateUnlessRestoredSince (juce::uint32 generation, const std::function<void()>& change);

private:
    class FullStateUndoAction;

    /** Empties the history once a host restored a project from another thread. */
    void handleAsyncUpdate() override;

    /** One step back (forward = false) or forward, with the re-entrancy guard. Message thread. */
    void step (bool forward);

    /** Applies a step's snapshot unless a host restored a project since the step began (the
        project then wins and the history goes). False when nothing was applied. Message
        thread, from the undo steps. */
    bool applySnapshot (const juce::ValueTree& state);

    /** Drops the open transaction and the whole history if a host restore asked for it, unless an
        undo step is running (it is done once that step has returned). Message thread. */
    void resetIfPending();

    const juce::CriticalSection& stateLock;
    const Hooks hooks;
    juce::UndoManager undoManager;

    // The open transaction (message thread only) and the guard against re-entrant undo or redo.
    bool transactionOpen = false;
    juce::ValueTree transactionStartState;
    std::atomic<bool> stepInProgress { false };

    // Bumped under the state lock by every host restore; historyResetPending is set after it and
    // cleared by the message thread once the history is gone.
    std::atomic<juce::uint32> restoreGeneration { 0 };
    std::atomic<bool> historyResetPending { false };
    juce::uint32 stepGeneration = 0; // the generation the running or recording step began in; message thread

    JUCE_DECLARE_NON_COPYABLE (UndoHistory)
};
