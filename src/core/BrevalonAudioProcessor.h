#pragma once

#include "common/ProductInfo.h"
#include "dsp/ChainParameterReader.h"
#include "dsp/ClipperChain.h"
#include "dsp/LoudnessMonitor.h"
#include "dsp/MeterValues.h"
#include "state/PresettableProcessor.h"
#include "state/UserDataLibrary.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

/** One instance of the effect, created by the host through createPluginFilter().
    Owns the parameter tree, the signal-processing state, the meter values, the preset and undo
    state and the product identity; every editor only borrows it. */
class BrevalonAudioProcessor : public juce::AudioProcessor,
                               public PresettableProcessor,
                               public juce::AudioProcessorValueTreeState::Listener,
                               public juce::AsyncUpdater
{
public:
    BrevalonAudioProcessor();
    ~BrevalonAudioProcessor() override;

    /** The parameters, in the order hosts see them. */
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    /** The host's bypass: sounds as "power" off does, the input delayed by the latency the host
        was told, reached through the same smooth crossfade. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** Runs on whichever thread moved the parameter; touches only two atomic flags. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Message thread: tells the host about a latency change made on the audio thread. */
    void handleAsyncUpdate() override;

    //==============================================================================
    bool isPowerOn() const;
    int getModeIndex() const;
    int getOversamplingIndex() const;

    /** Plain (denormalised) value of a parameter; a missing ID reads as 0. Lock-free. */
    float getPlainParameterValue (const juce::String& parameterID) const;

    /** Sets a parameter from a value in its own units, snapped and clamped to its range, and
        tells the host. Does nothing for an unknown ID. Message thread (or a tool's only thread). */
    void setPlainParameterValue (const juce::String& parameterID, float value);

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }
    const ProductInfo& getProductInfo() const noexcept { return productInfo; }

    //==============================================================================
    juce::StringArray getFactoryPresetNames() const override;
    juce::StringArray getUserPresetNames() const override;
    void loadFactoryPreset (const juce::String& name) override;
    bool saveUserPreset (const juce::String& name) override;
    bool loadUserPreset (const juce::String& name) override;
    bool deleteUserPreset (const juce::String& name) override;
    bool renameUserPreset (const juce::String& oldName, const juce::String& newName) override;
    juce::String getCurrentPresetName() const override;
    juce::String getCurrentPresetDisplayName() const override;
    bool isCurrentPresetUser() const override;
    bool canUndo() const override;
    bool canRedo() const override;
    void undo() override;
    void redo() override;
    juce::String getLastPresetError() const override { return lastPresetError; }

    bool isCurrentPresetModified() const noexcept { return currentPresetModified.load(); }

    //==============================================================================
    // Meter values, 0 ... 1, written only by the audio thread; plain loads from any thread.
    // A negative channel reads channel 0, a channel above 1 reads channel 1.
    float getInputLevel (int channel) const noexcept;
    float getOutputLevel (int channel) const noexcept;
    float getClipAmount() const noexcept;

    /** Loudness and true-peak figures for the editor; it counts itself in as a viewer. */
    LoudnessReadouts& getLoudnessReadouts() noexcept { return loudnessReadouts; }

    //==============================================================================
    // Whole-state snapshot used by the host blob and the undo history.

    /** Largest saved editor width or height, in pixels, that a restored state may set; beyond
        any display, yet far from the range where rounding to int overflows. */
    static constexpr float maxSavedWindowDimension = 65536.0f;

    juce::ValueTree createStateTree() const;
    /** A whole state (restorePresetInfo true: a host project or an undo step, preset name and
        window size included) or a preset's parameters (false: the listening choices stay). */
    void applyStateTree (const juce::ValueTree& tree, bool restorePresetInfo);
    void setCurrentPreset (const juce::String& name, bool isUser, bool modified);

    // Undo transactions; message thread only.
    void beginUndoTransaction (const juce::String& name);
    void endUndoTransaction();
    void discardUndoTransaction();

    /** Applies an undo snapshot for the running undo, redo or recording step, unless a host
        restored a project since that step began (the project then wins and the history goes).
        False when nothing was applied. Message thread, from the undo steps. */
    bool applyUndoSnapshot (const juce::ValueTree& state);

    /** The user preset files and the settings-file options; message thread. */
    const UserDataLibrary& getUserDataLibrary() const noexcept { return userDataLibrary; }

    //==============================================================================
    // Saved editor size: the editor writes it (message thread), the state stores it.
    bool isSavedWindowSizeSet() const noexcept { return savedWindowSizeSet.load(); }
    float getSavedWindowWidth() const noexcept { return savedWindowWidth.load(); }
    float getSavedWindowHeight() const noexcept { return savedWindowHeight.load(); }
    void setSavedWindowSize (float width, float height) noexcept
    {
        savedWindowWidth.store (width);
        savedWindowHeight.store (height);
        savedWindowSizeSet.store (true);
    }
    void clearSavedWindowSizeSet() noexcept { savedWindowSizeSet.store (false); }

    /** Keeps the processor's own parameter moves (state restore, undo, preset loads) from
        marking the current preset as modified while it is alive. Not re-entrant: the previous
        value is put back on destruction. */
    class ScopedModifiedTrackingSuppression
    {
    public:
        explicit ScopedModifiedTrackingSuppression (BrevalonAudioProcessor& p) :
            processor (p), previous (p.suppressModifiedTracking.exchange (true))
        {
        }

        ~ScopedModifiedTrackingSuppression() { processor.suppressModifiedTracking.store (previous); }

    private:
        BrevalonAudioProcessor& processor;
        bool previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedModifiedTrackingSuppression)
    };

private:
    /** Audio thread: one host block through the chain, with "power" forced off when bypassed. */
    void processChain (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept;

    /** Empties the history on the message thread once a host restored a project from another
        thread. */
    class HistoryReset : public juce::AsyncUpdater
    {
    public:
        explicit HistoryReset (BrevalonAudioProcessor& p) :
            processor (p) {}
        ~HistoryReset() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { processor.resetHistoryIfPending(); }

    private:
        BrevalonAudioProcessor& processor;
    };

    /** One step back (forward = false) or forward through the history, with the re-entrancy guard;
        message thread. */
    void stepUndoHistory (bool forward);

    /** Drops the open transaction and the whole history if a host restore asked for it, unless an
        undo step is running (it is done once that step has returned). Message thread. */
    void resetHistoryIfPending();

    /** Runs the change under the callback lock unless a host restore came in after generation was
        read, so that a restore on a host thread is never overwritten by a change that began before
        it. True when the change ran. */
    bool changeStateUnlessRestoredSince (juce::uint32 generation, const std::function<void()>& change);

    juce::AudioProcessorValueTreeState parameters;

    // Meter values: peak-held levels of channels 0 and 1 and the clip amount, all 0 ... 1.
    MeterValues meterValues;

    // Signal processing, owned by the audio thread between preparations.
    ChainParameterReader chainParameters { parameters };
    ClipperChain clipperChain;
    LoudnessMonitor loudnessMonitor; // around the chain: loudness, true peak, level matching
    ChainControls lastControls; // the last block's, to notice any change of setting
    LoudnessReadouts loudnessReadouts;
    // Latency in samples waiting for the message thread to report it; -1 means nothing pending.
    std::atomic<int> pendingLatency { -1 };

    // Saved editor size: written by the editor on the message thread, stored with the project.
    std::atomic<bool> savedWindowSizeSet { false };
    std::atomic<float> savedWindowWidth { 1200.0f };
    std::atomic<float> savedWindowHeight { 800.0f };

    // User preset files and settings-file options; configured with productInfo at the end of
    // construction.
    UserDataLibrary userDataLibrary;

    // Current preset information; the name is guarded by presetInfoLock, the flags are atomic.
    juce::UndoManager undoManager;
    juce::CriticalSection presetInfoLock;
    juce::String currentPresetName { "Presets" };
    bool currentPresetIsUser = false;
    std::atomic<bool> currentPresetModified { false };
    std::atomic<bool> suppressModifiedTracking { false };

    // The open undo transaction (message thread only) and the guard against re-entrant
    // undo or redo.
    bool transactionOpen = false;
    juce::ValueTree transactionStartState;
    std::atomic<bool> undoRedoInProgress { false };

    // Host restores may come from any thread, while the history belongs to the message thread.
    // Every restore bumps the generation under the callback lock and asks the message thread to
    // empty the history; history steps and preset loads note the generation when they begin.
    std::atomic<juce::uint32> restoreGeneration { 0 };
    std::atomic<bool> historyResetPending { false };
    juce::uint32 historyStepGeneration = 0; // message thread
    HistoryReset historyReset { *this };

    // Why the last failed preset operation failed, in plain words; message thread.
    juce::String lastPresetError;

    ProductInfo productInfo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevalonAudioProcessor)
};
