#pragma once

#include "state/PresetLibrary.h"
#include "state/UndoHistory.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>

/** The current preset of one processor: its name, whether it is a user preset and whether a
    parameter has moved since it was loaded or saved, with the loads, saves, renames and deletes
    that change them. A load is one undo step, applied under the state lock only if no host
    restored a project meanwhile; "master" stays where the user has it, and so do the listening
    choices. Preset operations run on the message thread; the name, the flags and the state tree's
    preset properties may be read and written from any thread. */
class PresetSession
{
public:
    /** How the session reaches the processor's parameters. Message thread. */
    struct Hooks
    {
        /** The parameters' tree as it stands, listening choices included. */
        std::function<juce::ValueTree()> copyParameters;

        /** A parameter's value in its own units; 0 for an unknown ID. */
        std::function<float (const juce::String&)> getPlainValue;

        /** Sets a parameter from a value in its own units and tells the host. */
        std::function<void (const juce::String&, float)> setPlainValue;

        /** Puts a preset file's parameters in place, leaving the listening choices; called with
            the state lock held. */
        std::function<void (const juce::ValueTree&)> applyPresetParameters;

        /** Holds the audio callback off (true) or lets it run again (false). */
        std::function<void (bool)> suspendProcessing;
    };

    /** `library` and `history` must outlive the session; `library` may be configured later. */
    PresetSession (const PresetLibrary& library, UndoHistory& history, Hooks hooks);

    juce::StringArray getFactoryPresetNames() const;
    juce::StringArray getUserPresetNames() const;
    void loadFactoryPreset (const juce::String& name);

    // False on failure, with the reason in getLastPresetError().
    bool saveUserPreset (const juce::String& name);
    bool loadUserPreset (const juce::String& name);
    bool deleteUserPreset (const juce::String& name);
    bool renameUserPreset (const juce::String& oldName, const juce::String& newName);

    /** Why the last failed preset operation failed, in plain words. Message thread. */
    juce::String getLastPresetError() const { return lastPresetError; }

    // Any thread.
    juce::String getCurrentPresetName() const;
    /** The name, or the placeholder when there is none, followed by " *" once modified. */
    juce::String getCurrentPresetDisplayName() const;
    bool isCurrentPresetUser() const;
    bool isCurrentPresetModified() const noexcept { return currentPresetModified.load(); }

    /** An empty name becomes the placeholder. Any thread. */
    void setCurrentPreset (const juce::String& name, bool isUser, bool modified);

    /** A parameter of the sound moved: marks the preset as modified unless tracking is
        suppressed. Any thread, including the audio thread; touches only two atomic flags. */
    void noteSoundParameterMoved() noexcept;

    /** Writes the name and both flags as properties of a whole-state tree. Any thread. */
    void writeInto (juce::ValueTree& state) const;

    /** Takes the name and both flags from a whole-state tree; what it lacks reads as the
        placeholder, not a user preset, not modified. Any thread. */
    void readFrom (const juce::ValueTree& state);

    /** Keeps the processor's own parameter moves (state restore, undo, preset loads) from
        marking the current preset as modified while it is alive. Not re-entrant: the previous
        value is put back on destruction. */
    class ScopedModifiedTrackingSuppression
    {
    public:
        explicit ScopedModifiedTrackingSuppression (PresetSession& s) :
            session (s), previous (s.suppressModifiedTracking.exchange (true))
        {
        }

        ~ScopedModifiedTrackingSuppression() { session.suppressModifiedTracking.store (previous); }

    private:
        PresetSession& session;
        bool previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedModifiedTrackingSuppression)
    };

private:
    /** Runs `setParameters` with tracking suppressed and "master" put back afterwards. */
    void applyKeepingMaster (const std::function<void()>& setParameters);

    const PresetLibrary& library;
    UndoHistory& history;
    const Hooks hooks;

    // The name is guarded by presetInfoLock together with the user flag; the other flags are
    // atomic.
    juce::CriticalSection presetInfoLock;
    juce::String currentPresetName;
    bool currentPresetIsUser = false;
    std::atomic<bool> currentPresetModified { false };
    std::atomic<bool> suppressModifiedTracking { false };

    juce::String lastPresetError; // message thread

    JUCE_DECLARE_NON_COPYABLE (PresetSession)
};
