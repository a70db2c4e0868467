#include "core/BrevalonAudioProcessor.h"

#include "core/ParameterIds.h"
#include "ui/shell/BrevalonAudioProcessorEditor.h"

#include <cmath>

namespace
{
juce::ParameterID makeId (const char* id) { return { id, 1 }; }

juce::NormalisableRange<float> linearRange (float start, float end)
{
    return { start, end, 0.01f, 1.0f };
}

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
}

BrevalonAudioProcessor::~BrevalonAudioProcessor()
{
    cancelPendingUpdate();

    for (auto* id : ParameterIds::all)
        parameters.removeParameterListener (id, this);
}

juce::AudioProcessorValueTreeState::ParameterLayout BrevalonAudioProcessor::createParameterLayout()
{
    namespace P = ParameterIds;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterBool> (makeId (P::power), "Power", true));
    layout.add (std::make_unique<juce::AudioParameterChoice> (makeId (P::mode), "Mode", juce::StringArray { "Soft", "Hard", "Punch" }, 2));
    layout.add (std::make_unique<juce::AudioParameterFloat> (makeId (P::input), "Input", linearRange (-24.0f, 24.0f), 0.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (makeId (P::shape), "Shape", linearRange (0.0f, 100.0f), 10.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (makeId (P::ceiling), "Ceiling", linearRange (-12.0f, 0.0f), -1.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (makeId (P::output), "Output", linearRange (-24.0f, 24.0f), -4.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (makeId (P::master), "Master", linearRange (-24.0f, 24.0f), 0.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (makeId (P::mix), "Mix", linearRange (0.0f, 100.0f), 100.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (makeId (P::edge), "Edge", linearRange (-100.0f, 100.0f), 0.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (makeId (P::lowProtect), "Low Protect", linearRange (0.0f, 100.0f), 50.0f));
    layout.add (std::make_unique<juce::AudioParameterChoice> (makeId (P::oversampling), "Oversampling", juce::StringArray { "Off", "2x", "4x", "8x" }, 2));
    return layout;
}

//==============================================================================
const juce::String BrevalonAudioProcessor::getName() const { return "Brevalon"; }

void BrevalonAudioProcessor::prepareToPlay (double, int) {}

void BrevalonAudioProcessor::releaseResources() {}

void BrevalonAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}

double BrevalonAudioProcessor::getTailLengthSeconds() const { return 0.05; }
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
const juce::String BrevalonAudioProcessor::getProgramName (int) { return {}; }
void BrevalonAudioProcessor::changeProgramName (int, const juce::String&) {}

void BrevalonAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void BrevalonAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
    {
        if (xml->hasTagName (parameters.state.getType()))
        {
            ScopedModifiedTrackingSuppression suppression (*this);
            parameters.replaceState (juce::ValueTree::fromXml (*xml));
        }
    }
}

bool BrevalonAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == out;
}

//==============================================================================
void BrevalonAudioProcessor::parameterChanged (const juce::String&, float)
{
    if (! suppressModifiedTracking.load())
        currentPresetModified.exchange (true);
}

void BrevalonAudioProcessor::handleAsyncUpdate() {}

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
juce::StringArray BrevalonAudioProcessor::getFactoryPresetNames() const { return {}; }
juce::StringArray BrevalonAudioProcessor::getUserPresetNames() const { return {}; }
void BrevalonAudioProcessor::loadFactoryPreset (const juce::String&) {}
bool BrevalonAudioProcessor::saveUserPreset (const juce::String&) { return false; }
bool BrevalonAudioProcessor::loadUserPreset (const juce::String&) { return false; }
bool BrevalonAudioProcessor::deleteUserPreset (const juce::String&) { return false; }
bool BrevalonAudioProcessor::renameUserPreset (const juce::String&, const juce::String&) { return false; }

juce::String BrevalonAudioProcessor::getCurrentPresetName() const
{
    const juce::ScopedLock lock (presetInfoLock);
    return currentPresetName;
}

juce::String BrevalonAudioProcessor::getCurrentPresetDisplayName() const
{
    auto name = getCurrentPresetName();
    return currentPresetModified.load() ? name + " *" : name;
}

bool BrevalonAudioProcessor::isCurrentPresetUser() const
{
    const juce::ScopedLock lock (presetInfoLock);
    return currentPresetIsUser;
}

//==============================================================================
float BrevalonAudioProcessor::getInputLevel (int channel) const noexcept
{
    return inputLevels[juce::jlimit (0, 1, channel)].load();
}

float BrevalonAudioProcessor::getOutputLevel (int channel) const noexcept
{
    return outputLevels[juce::jlimit (0, 1, channel)].load();
}

float BrevalonAudioProcessor::getClipAmount() const noexcept { return clipAmount.load(); }

//==============================================================================
juce::ValueTree BrevalonAudioProcessor::createStateTree() const
{
    return const_cast<juce::AudioProcessorValueTreeState&> (parameters).copyState();
}

void BrevalonAudioProcessor::applyStateTree (const juce::ValueTree& tree, bool)
{
    if (! tree.isValid())
        return;

    const juce::ScopedLock lock (getCallbackLock());
    ScopedModifiedTrackingSuppression suppression (*this);
    parameters.replaceState (tree.createCopy());
}

void BrevalonAudioProcessor::setCurrentPreset (const juce::String& name, bool isUser, bool modified)
{
    const juce::ScopedLock lock (presetInfoLock);
    currentPresetName = name;
    currentPresetIsUser = isUser;
    currentPresetModified.store (modified);
}

void BrevalonAudioProcessor::beginUndoTransaction (const juce::String&) {}
void BrevalonAudioProcessor::endUndoTransaction() {}
void BrevalonAudioProcessor::discardUndoTransaction() {}
