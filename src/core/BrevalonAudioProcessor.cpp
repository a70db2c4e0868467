/*
 * Implements the plugin instance. The constructor builds the parameter tree from parameterTable,
 * connects the undo history and preset session back to this object through hook lambdas, and
 * listens to each parameter. The audio thread reads all controls once per host block, cuts longer
 * blocks into prepared-size slices, and runs each slice through the loudness monitor, the clipper
 * chain and the meters. A latency change found on the audio thread goes through pendingLatency to
 * handleAsyncUpdate on the message thread. The state is a ValueTree of parameters plus preset and
 * window-size properties: createStateTree writes it, and applyStateTree applies it for host blobs,
 * undo steps and presets.
 */
#include "core/BrevalonAudioProcessor.h"

#include "common/Parameters.h"
#include "state/StateBlob.h"
#include "ui/shell/BrevalonAudioProcessorEditor.h"

#include <cmath>

//==============================================================================
BrevalonAudioProcessor::BrevalonAudioProcessor() :
    juce::AudioProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
    parameters (*this, nullptr, "PARAMETERS", createParameterLayout()),
    undoHistory (getCallbackLock(), makeUndoHooks()),
    presetSession (userDataLibrary.getPresetLibrary(), undoHistory, makePresetHooks()),
    productInfo (makeProductInfo())
{
    // Only IDs that the layout created get a listener, so an entry of ParameterIds::all that
    // parameterTable lacks is skipped.
    for (auto* id : ParameterIds::all)
    {
        // addParameterListener ignores a listener that is already registered.
        if (parameters.getParameter (id) != nullptr)
            parameters.addParameterListener (id, this);
    }

    // productInfo is the last member built, so the library can only be configured here in the
    // body, not in the initialiser list.
    userDataLibrary.configure (productInfo);
}

BrevalonAudioProcessor::~BrevalonAudioProcessor()
{
    // Drops a latency update still queued, so handleAsyncUpdate is not called once destruction has
    // begun.
    cancelPendingUpdate();

    for (auto* id : ParameterIds::all)
        parameters.removeParameterListener (id, this);
}

UndoHistory::Hooks BrevalonAudioProcessor::makeUndoHooks()
{
    UndoHistory::Hooks hooks;
    hooks.captureState = [this]
    { return createStateTree(); };
    // Restoring passes true, so an undo step brings back the preset record and window size along
    // with the parameters.
    hooks.restoreState = [this] (const juce::ValueTree& state)
    { applyStateTree (state, true); };
    // Runs the change while the suppression is alive, so the parameter moves it makes do not mark
    // the current preset as modified.
    hooks.withoutModifiedTracking = [this] (const std::function<void()>& change)
    {
        const ScopedModifiedTrackingSuppression suppression (*this);
        change();
    };
    return hooks;
}

PresetSession::Hooks BrevalonAudioProcessor::makePresetHooks()
{
    PresetSession::Hooks hooks;
    hooks.copyParameters = [this]
    { return parameters.copyState(); };
    hooks.getPlainValue = [this] (const juce::String& id)
    { return getPlainParameterValue (id); };
    hooks.setPlainValue = [this] (const juce::String& id, float value)
    { setPlainParameterValue (id, value); };
    // Passes false: the monitoring parameters keep their current values and presetSession.readFrom
    // is skipped.
    hooks.applyPresetParameters = [this] (const juce::ValueTree& preset)
    { applyStateTree (preset, false); };
    hooks.suspendProcessing = [this] (bool suspend)
    { suspendProcessing (suspend); };
    return hooks;
}

juce::AudioProcessorValueTreeState::ParameterLayout BrevalonAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& spec : parameterTable)
    {
        // Every parameter carries version hint 1.
        const juce::ParameterID id { spec.id, 1 };

        switch (spec.kind)
        {
            case ParameterKind::toggle:
                // A default of 0.5 or more starts the toggle on; for example, 1.0 is on and 0.0 is
                // off.
                layout.add (std::make_unique<juce::AudioParameterBool> (id, spec.name, spec.defaultValue >= 0.5f));
                break;

            case ParameterKind::choice:
            {
                juce::StringArray choices;

                // Null entries in spec.choices are skipped and never become empty choices.
                for (const auto* choice : spec.choices)
                    if (choice != nullptr)
                        choices.add (choice);

                // defaultValue holds the choice index, rounded: 2.0 selects the third entry.
                layout.add (std::make_unique<juce::AudioParameterChoice> (id, spec.name, choices, juce::roundToInt (spec.defaultValue)));
                break;
            }

            case ParameterKind::continuous:
                // Skew 1 keeps the range linear. The step snaps stored values: with step 0.1 on
                // -24 to 24, 3.14 is stored as 3.1.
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
    // The chain is prepared with the current controls, and the first block after preparing does
    // not count as a setting change.
    lastControls = chainParameters.read();
    clipperChain.prepare (sampleRate, maximumExpectedSamplesPerBlock, getTotalNumInputChannels(), lastControls);
    loudnessMonitor.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    // At least 1, so the slicing in processChain never advances by zero.
    preparedBlockSize = std::max (maximumExpectedSamplesPerBlock, 1);
    // One channel at minimum, so the buffer exists even without inputs. It is sized here so that
    // the audio thread never allocates it.
    withoutDeltaBuffer.setSize (std::max (getTotalNumInputChannels(), 1), preparedBlockSize);
    withoutDeltaBuffer.clear();
    meterValues.reset();

    // A change reported from the audio thread before this preparation is stale now.
    cancelPendingUpdate();
    // Nothing is pending now; the fresh latency is reported directly instead of through the async
    // update.
    pendingLatency.store (-1);
    setLatencySamples (clipperChain.getCurrentLatency());
}

void BrevalonAudioProcessor::releaseResources() {}

void BrevalonAudioProcessor::reset()
{
    // Hosts call this with processing stopped, but some from another thread than the audio
    // callback's: the callback lock keeps it from landing inside a block.
    const juce::ScopedLock lock (getCallbackLock());
    clipperChain.reset();
    loudnessMonitor.reset();
    meterValues.reset();
}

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
    // Read once per host block; every slice of the block uses these same controls.
    auto controls = chainParameters.read();
    if (bypassed)
        controls[Parameter::power] = 0.0f;

    // Only a sound setting makes level matching measure afresh: a listening choice (the delta,
    // level matching itself) leaves what it measured valid.
    bool changed = false;
    // Compares every non-monitoring parameter with the last block: moving the ceiling sets
    // changed, while toggling level matching does not.
    for (const auto& spec : parameterTable)
        changed = changed || (! spec.monitoring && controls[spec.parameter] != lastControls[spec.parameter]);
    // Stored before slicing, so the next host block compares against this one.
    lastControls = controls;

    // Longer blocks than prepared run in slices of the prepared size, as blocks of that size would.
    const int numSamples = buffer.getNumSamples();
    // preparedBlockSize is 0 only before prepareToPlay; the whole block is then one slice.
    const int sliceLength = preparedBlockSize > 0 ? preparedBlockSize : std::max (numSamples, 1);
    if (numSamples <= sliceLength)
    {
        processSlice (buffer, controls, bypassed, changed);
        return;
    }

    for (int start = 0; start < numSamples; start += sliceLength)
    {
        // A view onto the host's channel pointers, offset by start, with no samples copied. For
        // example, 1100 samples with 512 prepared run as slices of 512, 512 and 76.
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, std::min (sliceLength, numSamples - start));
        // Only the first slice reports the change, so level matching measures afresh once per host
        // block, not once per slice.
        processSlice (slice, controls, bypassed, changed && start == 0);
    }
}

void BrevalonAudioProcessor::processSlice (juce::AudioBuffer<float>& buffer, const ChainControls& controls, bool bypassed, bool changed) noexcept
{
    // Host bypass passes the input as it is: the level-matching gain returns to unity.
    const int numChannels = std::min (getTotalNumInputChannels(), buffer.getNumChannels());
    // Level matching is forced off under host bypass.
    const bool levelMatch = ! bypassed && controls[Parameter::levelMatch] >= 0.5f;
    loudnessMonitor.measureInput (buffer.getArrayOfReadPointers(), numChannels, buffer.getNumSamples(), levelMatch, changed, loudnessReadouts);

    // The reference buffer is offered only when the slice fits what prepareToPlay sized; otherwise
    // the chain receives null.
    const bool reference = numChannels <= withoutDeltaBuffer.getNumChannels() && buffer.getNumSamples() <= withoutDeltaBuffer.getNumSamples();
    float* const* withoutDelta = reference ? withoutDeltaBuffer.getArrayOfWritePointers() : nullptr;
    const auto report = clipperChain.process (buffer, getTotalNumInputChannels(), controls, withoutDelta);

    // The reference is passed on only when the report says the delta is running; otherwise
    // processOutput gets null.
    if (report.processed)
        loudnessMonitor.processOutput (buffer.getArrayOfWritePointers(), numChannels, buffer.getNumSamples(), loudnessReadouts, report.deltaRunning ? withoutDelta : nullptr);

    if (report.latencyChanged)
    {
        // exchange overwrites any older unreported value, so the message thread sees only the
        // latest. The clamp to 0 keeps a negative latency from reading as the -1 nothing-pending
        // mark.
        pendingLatency.exchange (std::max (clipperChain.getCurrentLatency(), 0));
        triggerAsyncUpdate();
    }

    // Meters are published only for slices the chain processed.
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

    // An unreadable blob leaves the state and the undo history untouched.
    if (tree.isValid())
        undoHistory.restoreFromHost ([this, &tree]
                                     { applyStateTree (tree, true); });
}

bool BrevalonAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();

    // Only mono or stereo is accepted, and the input must match the output, so mono in with stereo
    // out is refused.
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == out;
}

//==============================================================================
void BrevalonAudioProcessor::parameterChanged (const juce::String& parameterID, float)
{
    // A listening choice leaves the preset as it was. The ID's own text: no allocation here.
    if (! isMonitoring (parameterID.toRawUTF8()))
        presetSession.noteSoundParameterMoved();
}

void BrevalonAudioProcessor::handleAsyncUpdate()
{
    // Takes the value and marks nothing pending in one step. A change published after this
    // triggers another update, so it is not lost.
    const int latency = pendingLatency.exchange (-1);

    // Skips the host call when nothing was pending, or when the latency already matches, as after
    // prepareToPlay set it.
    if (latency < 0 || latency == getLatencySamples())
        return;

    setLatencySamples (latency);
}

//==============================================================================
float BrevalonAudioProcessor::getPlainParameterValue (const juce::String& parameterID) const
{
    // An unknown ID gives no raw value and reads as 0.
    if (auto* value = parameters.getRawParameterValue (parameterID))
        return value->load();

    return 0.0f;
}

void BrevalonAudioProcessor::setPlainParameterValue (const juce::String& parameterID, float value)
{
    // convertTo0to1 maps the plain value through the parameter's range. setValueNotifyingHost then
    // informs the host and the listeners, parameterChanged included.
    if (auto* parameter = parameters.getParameter (parameterID))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

bool BrevalonAudioProcessor::isPowerOn() const { return getPlainParameterValue (ParameterIds::power) >= 0.5f; }

int BrevalonAudioProcessor::getModeIndex() const
{
    // lround makes a stored 1.9999 read as index 2.
    return static_cast<int> (std::lround (getPlainParameterValue (ParameterIds::mode)));
}

int BrevalonAudioProcessor::getOversamplingIndex() const
{
    return static_cast<int> (std::lround (getPlainParameterValue (ParameterIds::oversampling)));
}

//==============================================================================
float BrevalonAudioProcessor::getInputLevel (int channel) const noexcept { return meterValues.getInputLevel (channel); }

float BrevalonAudioProcessor::getOutputLevel (int channel) const noexcept { return meterValues.getOutputLevel (channel); }

float BrevalonAudioProcessor::getClipAmount() const noexcept { return meterValues.getClipAmount(); }

//==============================================================================
juce::ValueTree BrevalonAudioProcessor::createStateTree() const
{
    // copyState is not a const member, hence the cast.
    auto tree = const_cast<juce::AudioProcessorValueTreeState&> (parameters).copyState();
    // The preset and window size are written after the copy, so they sit on its root.
    presetSession.writeInto (tree);
    savedWindowSize.writeInto (tree);
    return tree;
}

void BrevalonAudioProcessor::applyStateTree (const juce::ValueTree& tree, bool restorePresetInfo)
{
    // An invalid tree changes nothing, the preset record included.
    if (! tree.isValid())
        return;

    // Held for the whole apply, so no audio block runs with only some of the parameters replaced.
    const juce::ScopedLock lock (getCallbackLock());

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
            // For a preset, each monitoring parameter is removed from the copy and re-added with
            // its current value. A preset holding level matching 1 while it is 0 here leaves it at
            // 0.
            const bool keepCurrent = isMonitoring (spec.parameter) && ! restorePresetInfo;
            if (keepCurrent)
                copy.removeChild (copy.getChildWithProperty (idKey, spec.id), nullptr);

            // Any parameter still missing, from an older state or removed above, gets an entry:
            // its current value if kept, otherwise the spec's default.
            if (! copy.getChildWithProperty (idKey, spec.id).isValid())
                copy.appendChild (juce::ValueTree (paramType, { { idKey, spec.id }, { valueKey, keepCurrent ? getPlainParameterValue (spec.id) : spec.defaultValue } }), nullptr);
        }

        // Runs while the suppression scope is alive, so the parameter moves it causes are not
        // counted as edits to the preset.
        parameters.replaceState (copy);
    }

    // Read from the caller's tree, not the copy; the preset record is restored only for whole
    // states.
    if (restorePresetInfo)
        presetSession.readFrom (tree);

    // The window size is read for presets as well as whole states.
    savedWindowSize.readFrom (tree);
}
