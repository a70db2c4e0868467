#pragma once

#include "common/ProductInfo.h"
#include "dsp/ChainParameterReader.h"
#include "dsp/LoudnessMonitor.h"
#include "dsp/MeterValues.h"
#include "dsp/chain/ClipperChain.h"
#include "state/PresetSession.h"
#include "state/PresettableProcessor.h"
#include "state/SavedWindowSize.h"
#include "state/UndoHistory.h"
#include "state/UserDataLibrary.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** One instance of the effect, created by the host through createPluginFilter().
    Owns the parameter tree, the signal chain and its meters, and the whole state that a project
    keeps: the parameters, the current preset (PresetSession), the undo history (UndoHistory) and
    the saved editor size. Every editor only borrows it. */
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

    /** The host stopped or moved playback: nothing of the audio heard so far comes out again
        (chain, level matching and meters back to their prepared state). Never allocates. */
    void reset() override;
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

    /** Any thread: replaces the whole state and empties the undo history. */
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
    // The preset side, kept by the preset session.
    juce::StringArray getFactoryPresetNames() const override { return presetSession.getFactoryPresetNames(); }
    juce::StringArray getUserPresetNames() const override { return presetSession.getUserPresetNames(); }
    void loadFactoryPreset (const juce::String& name) override { presetSession.loadFactoryPreset (name); }
    bool saveUserPreset (const juce::String& name) override { return presetSession.saveUserPreset (name); }
    bool loadUserPreset (const juce::String& name) override { return presetSession.loadUserPreset (name); }
    bool deleteUserPreset (const juce::String& name) override { return presetSession.deleteUserPreset (name); }
    bool renameUserPreset (const juce::String& oldName, const juce::String& newName) override { return presetSession.renameUserPreset (oldName, newName); }
    juce::String getCurrentPresetName() const override { return presetSession.getCurrentPresetName(); }
    juce::String getCurrentPresetDisplayName() const override { return presetSession.getCurrentPresetDisplayName(); }
    bool isCurrentPresetUser() const override { return presetSession.isCurrentPresetUser(); }
    juce::String getLastPresetError() const override { return presetSession.getLastPresetError(); }
    bool isCurrentPresetModified() const noexcept { return presetSession.isCurrentPresetModified(); }
    void setCurrentPreset (const juce::String& name, bool isUser, bool modified) { presetSession.setCurrentPreset (name, isUser, modified); }

    /** Keeps the processor's own parameter moves (state restore, undo, preset loads) from
        marking the current preset as modified while it is alive. Not re-entrant. */
    class ScopedModifiedTrackingSuppression : private PresetSession::ScopedModifiedTrackingSuppression
    {
    public:
        explicit ScopedModifiedTrackingSuppression (BrevalonAudioProcessor& p) :
            PresetSession::ScopedModifiedTrackingSuppression (p.presetSession) {}
    };

    //==============================================================================
    // The undo history; message thread only.
    void beginUndoTransaction (const juce::String& name) { undoHistory.beginTransaction (name); }
    void endUndoTransaction() { undoHistory.endTransaction(); }
    bool canUndo() const override { return undoHistory.canUndo(); }
    bool canRedo() const override { return undoHistory.canRedo(); }
    void undo() override { undoHistory.undo(); }
    void redo() override { undoHistory.redo(); }

    //==============================================================================
    // Meter values, 0 ... 1, written only by the audio thread; plain loads from any thread.
    // A negative channel reads channel 0, a channel above 1 reads channel 1.
    float getInputLevel (int channel) const noexcept;
    float getOutputLevel (int channel) const noexcept;
    float getClipAmount() const noexcept;

    /** Loudness and true-peak figures for the editor; it counts itself in as a viewer. */
    LoudnessReadouts& getLoudnessReadouts() noexcept { return loudnessReadouts; }

    //==============================================================================
    // The whole state, as the host blob and the undo history keep it.

    /** Largest saved editor width or height, in pixels, that a restored state may set. */
    static constexpr float maxSavedWindowDimension = SavedWindowSize::maxDimension;

    /** The parameters with the current preset and the saved editor size as root properties.
        Any thread. */
    juce::ValueTree createStateTree() const;

    /** A whole state (restorePresetInfo true: a host project or an undo step, preset name and
        window size included) or a preset's parameters (false: the listening choices stay).
        Takes the callback lock; parameters the tree lacks take their defaults. */
    void applyStateTree (const juce::ValueTree& tree, bool restorePresetInfo);

    /** The user preset files and the settings-file options; message thread. */
    const UserDataLibrary& getUserDataLibrary() const noexcept { return userDataLibrary; }

    //==============================================================================
    // Saved editor size: the editor writes it (message thread), the state stores it.
    bool isSavedWindowSizeSet() const noexcept { return savedWindowSize.isSet(); }
    float getSavedWindowWidth() const noexcept { return savedWindowSize.getWidth(); }
    float getSavedWindowHeight() const noexcept { return savedWindowSize.getHeight(); }
    void setSavedWindowSize (float width, float height) noexcept { savedWindowSize.set (width, height); }
    void clearSavedWindowSizeSet() noexcept { savedWindowSize.clearSet(); }

private:
    /** Audio thread: one host block through the chain, with "power" forced off when bypassed. */
    void processChain (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept;

    /** One slice of at most the prepared block size; `changed`: a sound setting moved. */
    void processSlice (juce::AudioBuffer<float>& slice, const ChainControls& controls, bool bypassed, bool changed) noexcept;

    // What the undo history and the preset session reach through; for the constructor.
    UndoHistory::Hooks makeUndoHooks();
    PresetSession::Hooks makePresetHooks();

    juce::AudioProcessorValueTreeState parameters;

    // Meter values: peak-held levels of channels 0 and 1 and the clip amount, all 0 ... 1.
    MeterValues meterValues;

    // Signal processing, owned by the audio thread between preparations.
    ChainParameterReader chainParameters { parameters };
    ClipperChain clipperChain;
    LoudnessMonitor loudnessMonitor; // around the chain: loudness, true peak, level matching
    ChainControls lastControls; // the last block's, to notice any change of setting
    // The chain's output as it would be without the delta, which level matching measures:
    // channels x the prepared block size.
    juce::AudioBuffer<float> withoutDeltaBuffer;
    int preparedBlockSize = 0;
    LoudnessReadouts loudnessReadouts;
    // Latency in samples waiting for the message thread to report it; -1 means nothing pending.
    std::atomic<int> pendingLatency { -1 };

    SavedWindowSize savedWindowSize;

    // User preset files and settings-file options; configured with productInfo at the end of
    // construction.
    UserDataLibrary userDataLibrary;

    // Both reach back into this processor through hooks set up in the constructor. The history
    // comes first: the session records its preset loads in it.
    UndoHistory undoHistory;
    PresetSession presetSession;

    ProductInfo productInfo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevalonAudioProcessor)
};
