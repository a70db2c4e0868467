#include "core/BrevalonAudioProcessor.h"

#include "common/Parameters.h"
#include "state/FactoryPresets.h"
#include "state/StateBlob.h"
#include "state/StateKeys.h"
#include "state/UndoSnapshot.h"
#include "ui/shell/BrevalonAudioProcessorEditor.h"

#include <cmath>

namespace
{
/** One undo step: the whole state before and after an edit, as independent compact snapshots
    (a full history of 30,000 steps stays within a few MB). Always one unit and never merged with
    a neighbour. Message thread. */
class FullStateUndoAction : public juce::UndoableAction
{
public:
    FullStateUndoAction (BrevalonAudioProcessor& p, const juce::ValueTree& before, const juce::ValueTree& after) :
        processor (p), stateBefore (before), stateAfter (after)
    {
    }

    /** The first call comes from the undo manager as the step is recorded, when the state is
        already there; later calls are redos and apply the "after" state. */
    bool perform() override
    {
        if (firstPerform)
        {
            firstPerform = false;

            if (stateAfter.isValid() && processor.createStateTree().isEquivalentTo (stateAfter.toTree()))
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

        const BrevalonAudioProcessor::ScopedModifiedTrackingSuppression suppression (processor);
        return processor.applyUndoSnapshot (state.toTree());
    }

    BrevalonAudioProcessor& processor;
    UndoSnapshot stateBefore;
    UndoSnapshot stateAfter;
    bool firstPerform = true;

    JUCE_DECLARE_NON_COPYABLE (FullStateUndoAction)
};
} // namespace

//==============================================================================
BrevalonAudioProcessor::BrevalonAudioProcessor() :
    juce::AudioProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
    parameters (*this, nullptr, "PARAMETERS", createParameterLayout()),
    productInfo (makeProductInfo())
{
    for (auto* id : ParameterIds::all)
    {
        // addParameterListener ignores a listener that is already registered.
        if (parameters.getParameter (id) != nullptr)
            parameters.addParameterListener (id, this);
    }

    userDataLibrary.configure (productInfo);
}

BrevalonAudioProcessor::~BrevalonAudioProcessor()
{
    cancelPendingUpdate();

    for (auto* id : ParameterIds::all)
        parameters.removeParameterListener (id, this);
}

juce::AudioProcessorValueTreeState::ParameterLayout BrevalonAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& spec : parameterTable)
    {
        const juce::ParameterID id { spec.id, 1 };

        switch (spec.kind)
        {
            case ParameterKind::toggle:
                layout.add (std::make_unique<juce::AudioParameterBool> (id, spec.name, spec.defaultValue >= 0.5f));
                break;

            case ParameterKind::choice:
            {
                juce::StringArray choices;

                for (const auto* choice : spec.choices)
                    if (choice != nullptr)
                        choices.add (choice);

                layout.add (std::make_unique<juce::AudioParameterChoice> (id, spec.name, choices, juce::roundToInt (spec.defaultValue)));
                break;
            }

            case ParameterKind::continuous:
                layout.add (std::make_unique<juce::AudioParameterFloat> (id, spec.name, juce::NormalisableRange<float> { spec.minimum, spec.maximum, spec.step, 1.0f }, spec.defaultValue));
                break;
        }
    }

    return layout;
}

//==============================================================================
const juce::String BrevalonAudioProcessor::getName() const { return productInfo.productName; }

void BrevalonAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    lastControls = chainParameters.read();
    clipperChain.prepare (sampleRate, maximumExpectedSamplesPerBlock, getTotalNumInputChannels(), lastControls);
    loudnessMonitor.prepare (sampleRate, maximumExpectedSamplesPerBlock);

    // A change reported from the audio thread before this preparation is stale now.
    cancelPendingUpdate();
    pendingLatency.store (-1);
    setLatencySamples (clipperChain.getCurrentLatency());
}

void BrevalonAudioProcessor::releaseResources() {}

void BrevalonAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processChain (buffer, false);
}

void BrevalonAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processChain (buffer, true);
}

void BrevalonAudioProcessor::processChain (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
{
    auto controls = chainParameters.read();
    if (bypassed)
        controls[Parameter::power] = 0.0f;

    const bool changed = controls.values != lastControls.values;
    lastControls = controls;

    // Host bypass passes the input as it is: the level-matching gain returns to unity.
    const int numChannels = std::min (getTotalNumInputChannels(), buffer.getNumChannels());
    const bool levelMatch = ! bypassed && controls[Parameter::levelMatch] >= 0.5f;
    loudnessMonitor.measureInput (buffer.getArrayOfReadPointers(), numChannels, buffer.getNumSamples(), levelMatch, changed, loudnessReadouts);

    const auto report = clipperChain.process (buffer, getTotalNumInputChannels(), controls);

    if (report.processed)
        loudnessMonitor.processOutput (buffer.getArrayOfWritePointers(), numChannels, buffer.getNumSamples(), loudnessReadouts);

    if (report.latencyChanged)
    {
        pendingLatency.exchange (std::max (clipperChain.getCurrentLatency(), 0));
        triggerAsyncUpdate();
    }

    if (report.processed)
        meterValues.publish (report.measurements);
}

double BrevalonAudioProcessor::getTailLengthSeconds() const { return ClipperChain::tailSeconds; }
bool BrevalonAudioProcessor::acceptsMidi() const { return false; }
bool BrevalonAudioProcessor::producesMidi() const { return false; }
bool BrevalonAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* BrevalonAudioProcessor::createEditor()
{
    return new BrevalonAudioProcessorEditor (*this);
}

bool BrevalonAudioProcessor::hasEditor() const { return true; }

int BrevalonAudioProcessor::getNumPrograms() { return 1; }
int BrevalonAudioProcessor::getCurrentProgram() { return 0; }
void BrevalonAudioProcessor::setCurrentProgram (int) {}
// The single program carries the product's name: hosts and validators list programs by name, and
// an empty one shows up as a blank preset entry.
const juce::String BrevalonAudioProcessor::getProgramName (int index) { return index == 0 ? productInfo.productName : juce::String(); }
void BrevalonAudioProcessor::changeProgramName (int, const juce::String&) {}

void BrevalonAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    StateBlob::write (createStateTree(), destData);
}

void BrevalonAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto tree = StateBlob::read (data, sizeInBytes);

    if (! tree.isValid())
        return;

    {
        // Inside the lock that every state change takes, so that an undo step or a preset load
        // that began before this restore notices it before applying anything.
        const juce::ScopedLock lock (getCallbackLock());
        ++restoreGeneration;
        applyStateTree (tree, true);
    }

    // A host may restore from any thread, but the history belongs to the message thread: an undo
    // step running there must never be freed under it.
    historyResetPending.store (true);

    if (juce::MessageManager::existsAndIsCurrentThread() && ! undoRedoInProgress.load())
        resetHistoryIfPending();
    else
        historyReset.triggerAsyncUpdate();
}

bool BrevalonAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == out;
}

//==============================================================================
void BrevalonAudioProcessor::parameterChanged (const juce::String& parameterID, float)
{
    for (const auto& spec : parameterTable)
        if (spec.monitoring && parameterID == spec.id)
            return; // a listening choice leaves the preset as it was

    if (! suppressModifiedTracking.load())
        currentPresetModified.exchange (true);
}

void BrevalonAudioProcessor::handleAsyncUpdate()
{
    const int latency = pendingLatency.exchange (-1);

    if (latency < 0 || latency == getLatencySamples())
        return;

    setLatencySamples (latency);
}

//==============================================================================
float BrevalonAudioProcessor::getPlainParameterValue (const juce::String& parameterID) const
{
    if (auto* value = parameters.getRawParameterValue (parameterID))
        return value->load();

    return 0.0f;
}

bool BrevalonAudioProcessor::isPowerOn() const { return getPlainParameterValue (ParameterIds::power) >= 0.5f; }

int BrevalonAudioProcessor::getModeIndex() const
{
    return static_cast<int> (std::lround (getPlainParameterValue (ParameterIds::mode)));
}

int BrevalonAudioProcessor::getOversamplingIndex() const
{
    return static_cast<int> (std::lround (getPlainParameterValue (ParameterIds::oversampling)));
}

//==============================================================================
juce::StringArray BrevalonAudioProcessor::getFactoryPresetNames() const { return FactoryPresets::getNames(); }

juce::StringArray BrevalonAudioProcessor::getUserPresetNames() const
{
    return userDataLibrary.getPresetLibrary().listPresetNames();
}

void BrevalonAudioProcessor::loadFactoryPreset (const juce::String& name)
{
    const auto generation = restoreGeneration.load();
    beginUndoTransaction ("Factory Preset");

    changeStateUnlessRestoredSince (generation, [this, &name]
                                    {
                                        {
                                            const ScopedModifiedTrackingSuppression suppression (*this);
                                            const auto master = getPlainParameterValue (ParameterIds::master);

                                            for (const auto& [id, value] : FactoryPresets::getSettings (FactoryPresets::find (name)))
                                                setPlainParameterValue (id, value);

                                            setPlainParameterValue (ParameterIds::master, master);
                                        }

                                        setCurrentPreset (name, false, false); });

    endUndoTransaction();
}

bool BrevalonAudioProcessor::saveUserPreset (const juce::String& name)
{
    // Listening choices belong to the session, not to the sound a preset keeps.
    auto state = parameters.copyState();
    for (const auto& spec : parameterTable)
        if (spec.monitoring)
            state.removeChild (state.getChildWithProperty ("id", spec.id), nullptr);

    const auto written = userDataLibrary.getPresetLibrary().writePreset (name, state);

    if (written.failed())
    {
        lastPresetError = written.getErrorMessage();
        return false;
    }

    setCurrentPreset (name, true, false);
    return true;
}

bool BrevalonAudioProcessor::loadUserPreset (const juce::String& name)
{
    juce::ValueTree tree;
    const auto read = userDataLibrary.getPresetLibrary().readPreset (name, tree);

    if (read.failed())
    {
        lastPresetError = read.getErrorMessage();
        return false;
    }

    const auto generation = restoreGeneration.load();
    beginUndoTransaction ("Load User Preset");
    suspendProcessing (true);

    const auto applied = changeStateUnlessRestoredSince (generation, [this, &name, &tree]
                                                         {
                                                             {
                                                                 const ScopedModifiedTrackingSuppression suppression (*this);
                                                                 const auto master = getPlainParameterValue (ParameterIds::master);
                                                                 applyStateTree (tree, false);
                                                                 setPlainParameterValue (ParameterIds::master, master);
                                                             }

                                                             setCurrentPreset (name, true, false); });

    endUndoTransaction();
    suspendProcessing (false);

    if (! applied)
        lastPresetError = "the host restored a project at the same moment";

    return applied;
}

bool BrevalonAudioProcessor::deleteUserPreset (const juce::String& name)
{
    const auto deleted = userDataLibrary.getPresetLibrary().deletePreset (name);

    if (deleted.failed())
    {
        lastPresetError = deleted.getErrorMessage();
        return false;
    }

    if (isCurrentPresetUser() && getCurrentPresetName().equalsIgnoreCase (name))
        setCurrentPreset ("Presets", false, false);

    return true;
}

bool BrevalonAudioProcessor::renameUserPreset (const juce::String& oldName, const juce::String& newName)
{
    const auto renamed = userDataLibrary.getPresetLibrary().renamePreset (oldName, newName);

    if (renamed.failed())
    {
        lastPresetError = renamed.getErrorMessage();
        return false;
    }

    if (isCurrentPresetUser() && getCurrentPresetName().equalsIgnoreCase (oldName))
        setCurrentPreset (newName, true, false);

    return true;
}

void BrevalonAudioProcessor::setPlainParameterValue (const juce::String& parameterID, float value)
{
    if (auto* parameter = parameters.getParameter (parameterID))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

juce::String BrevalonAudioProcessor::getCurrentPresetName() const
{
    const juce::ScopedLock lock (presetInfoLock);
    return currentPresetName;
}

juce::String BrevalonAudioProcessor::getCurrentPresetDisplayName() const
{
    const auto modified = currentPresetModified.load();
    auto name = getCurrentPresetName();

    if (name.isEmpty())
        name = "Presets";

    return modified ? name + " *" : name;
}

bool BrevalonAudioProcessor::isCurrentPresetUser() const
{
    const juce::ScopedLock lock (presetInfoLock);
    return currentPresetIsUser;
}

//==============================================================================
float BrevalonAudioProcessor::getInputLevel (int channel) const noexcept { return meterValues.getInputLevel (channel); }

float BrevalonAudioProcessor::getOutputLevel (int channel) const noexcept { return meterValues.getOutputLevel (channel); }

float BrevalonAudioProcessor::getClipAmount() const noexcept { return meterValues.getClipAmount(); }

//==============================================================================
juce::ValueTree BrevalonAudioProcessor::createStateTree() const
{
    auto tree = const_cast<juce::AudioProcessorValueTreeState&> (parameters).copyState();

    {
        const juce::ScopedLock lock (presetInfoLock);
        tree.setProperty (StateKeys::presetName, currentPresetName, nullptr);
        tree.setProperty (StateKeys::presetIsUser, currentPresetIsUser, nullptr);
    }

    tree.setProperty (StateKeys::presetModified, currentPresetModified.load(), nullptr);
    tree.setProperty (StateKeys::windowWidth, static_cast<double> (savedWindowWidth.load()), nullptr);
    tree.setProperty (StateKeys::windowHeight, static_cast<double> (savedWindowHeight.load()), nullptr);
    tree.setProperty (StateKeys::windowSizeSet, savedWindowSizeSet.load(), nullptr);
    return tree;
}

void BrevalonAudioProcessor::applyStateTree (const juce::ValueTree& tree, bool restorePresetInfo)
{
    if (! tree.isValid())
        return;

    const juce::ScopedLock lock (getCallbackLock());

    const auto name = tree.getProperty (StateKeys::presetName, "Presets").toString();
    const bool isUser = tree.getProperty (StateKeys::presetIsUser, false);
    const bool modified = tree.getProperty (StateKeys::presetModified, false);
    const auto width = static_cast<float> (static_cast<double> (tree.getProperty (StateKeys::windowWidth, static_cast<double> (savedWindowWidth.load()))));
    const auto height = static_cast<float> (static_cast<double> (tree.getProperty (StateKeys::windowHeight, static_cast<double> (savedWindowHeight.load()))));
    const bool sizeSet = tree.getProperty (StateKeys::windowSizeSet, savedWindowSizeSet.load());

    {
        // A copy, so that later parameter moves never write into the caller's tree (an undo
        // snapshot, say).
        const ScopedModifiedTrackingSuppression suppression (*this);
        auto copy = tree.createCopy();

        // A state or preset from before a parameter existed holds nothing for it: the parameter
        // takes its default, written out so that the next save records it. A preset never
        // changes the listening choices, whatever its file holds.
        static const juce::Identifier paramType ("PARAM"), idKey ("id"), valueKey ("value");
        for (const auto& spec : parameterTable)
        {
            const bool keepCurrent = spec.monitoring && ! restorePresetInfo;
            if (keepCurrent)
                copy.removeChild (copy.getChildWithProperty (idKey, spec.id), nullptr);

            if (! copy.getChildWithProperty (idKey, spec.id).isValid())
                copy.appendChild (juce::ValueTree (paramType, { { idKey, spec.id }, { valueKey, keepCurrent ? getPlainParameterValue (spec.id) : spec.defaultValue } }), nullptr);
        }

        parameters.replaceState (copy);
    }

    if (restorePresetInfo)
        setCurrentPreset (name, isUser, modified);

    // The editor rounds these to whole pixels, so only finite sizes of a plausible magnitude
    // may get through.
    const auto usable = [] (float size)
    { return std::isfinite (size) && size > 0.0f && size <= maxSavedWindowDimension; };

    if (sizeSet && usable (width) && usable (height))
    {
        savedWindowWidth.store (width);
        savedWindowHeight.store (height);
        savedWindowSizeSet.store (true);
    }
    else
    {
        savedWindowSizeSet.store (false);
    }
}

void BrevalonAudioProcessor::setCurrentPreset (const juce::String& name, bool isUser, bool modified)
{
    {
        const juce::ScopedLock lock (presetInfoLock);
        currentPresetName = name.isEmpty() ? juce::String ("Presets") : name;
        currentPresetIsUser = isUser;
    }

    currentPresetModified.store (modified);
}

//==============================================================================
void BrevalonAudioProcessor::beginUndoTransaction (const juce::String& name)
{
    resetHistoryIfPending();

    if (undoRedoInProgress.load() || transactionOpen)
        return;

    undoManager.beginNewTransaction (name);
    transactionStartState = createStateTree().createCopy();
    transactionOpen = true;
}

void BrevalonAudioProcessor::endUndoTransaction()
{
    resetHistoryIfPending();

    if (! transactionOpen)
        return;

    const auto before = transactionStartState.createCopy();
    transactionStartState = {};
    transactionOpen = false;

    if (! before.isValid())
        return;

    historyStepGeneration = restoreGeneration.load();
    const auto after = createStateTree().createCopy();

    if (! before.isEquivalentTo (after))
        undoManager.perform (new FullStateUndoAction (*this, before, after));
}

void BrevalonAudioProcessor::discardUndoTransaction()
{
    transactionStartState = {};
    transactionOpen = false;
}

// A restore that the message thread has not yet caught up with has already ended the history.
bool BrevalonAudioProcessor::canUndo() const { return ! historyResetPending.load() && undoManager.canUndo(); }
bool BrevalonAudioProcessor::canRedo() const { return ! historyResetPending.load() && undoManager.canRedo(); }

void BrevalonAudioProcessor::undo() { stepUndoHistory (false); }
void BrevalonAudioProcessor::redo() { stepUndoHistory (true); }

void BrevalonAudioProcessor::stepUndoHistory (bool forward)
{
    resetHistoryIfPending();

    if (! (forward ? canRedo() : canUndo()) || undoRedoInProgress.exchange (true))
        return;

    discardUndoTransaction();
    historyStepGeneration = restoreGeneration.load();

    {
        const ScopedModifiedTrackingSuppression suppression (*this);

        if (forward)
            undoManager.redo();
        else
            undoManager.undo();
    }

    undoRedoInProgress.store (false);
    resetHistoryIfPending();
}

bool BrevalonAudioProcessor::applyUndoSnapshot (const juce::ValueTree& state)
{
    return changeStateUnlessRestoredSince (historyStepGeneration, [this, &state]
                                           { applyStateTree (state, true); });
}

void BrevalonAudioProcessor::resetHistoryIfPending()
{
    if (undoRedoInProgress.load() || ! historyResetPending.exchange (false))
        return;

    discardUndoTransaction();
    undoManager.clearUndoHistory();
}

bool BrevalonAudioProcessor::changeStateUnlessRestoredSince (juce::uint32 generation, const std::function<void()>& change)
{
    const juce::ScopedLock lock (getCallbackLock());

    if (restoreGeneration.load() != generation)
        return false;

    change();
    return true;
}
