/*
 * Keeps the current preset's identity (its name, whether it is a user preset, and whether it has
 * been modified) and carries out preset loads, saves, deletes and renames through PresetLibrary,
 * the processor hooks and UndoHistory. Loads run inside an undo transaction and take effect only
 * if the history reports no restore since the generation read before the load began. The name and
 * the user flag sit under presetInfoLock, while the modified flag is an atomic so that
 * noteSoundParameterMoved can set it without taking the lock. A failure stores its message in
 * lastPresetError and returns false. writeInto and readFrom carry the preset identity in the saved
 * state.
 */
#include "state/PresetSession.h"

#include "common/Parameters.h"
#include "state/FactoryPresets.h"
#include "state/PresettableProcessor.h"
#include "state/StateKeys.h"

PresetSession::PresetSession (const PresetLibrary& presetLibrary, UndoHistory& undoHistory, Hooks h) :
    library (presetLibrary),
    history (undoHistory),
    hooks (std::move (h)),
    currentPresetName (PresettableProcessor::placeholderPresetName)
{
}

juce::StringArray PresetSession::getFactoryPresetNames() const { return FactoryPresets::getNames(); }

juce::StringArray PresetSession::getUserPresetNames() const { return library.listPresetNames(); }

void PresetSession::applyKeepingMaster (const std::function<void()>& setParameters)
{
    // The suppression stops the parameter changes made here from marking the preset modified.
    const ScopedModifiedTrackingSuppression suppression (*this);
    // The master level is read before the preset is applied and written back afterwards, so
    // loading a preset never changes it.
    const auto master = hooks.getPlainValue (ParameterIds::master);
    setParameters();
    hooks.setPlainValue (ParameterIds::master, master);
}

void PresetSession::loadFactoryPreset (const juce::String& name)
{
    // The generation is read before the transaction starts, so a project restore that happens
    // meanwhile cancels the load.
    const auto generation = history.getRestoreGeneration();
    history.beginTransaction ("Factory Preset");

    history.changeStateUnlessRestoredSince (generation, [this, &name]
                                            {
                                                applyKeepingMaster ([this, &name]
                                                                    {
                                                                        for (const auto& [id, value] : FactoryPresets::getSettings (FactoryPresets::find (name)))
                                                                            hooks.setPlainValue (id, value); });
                                                // Setting the current preset after the parameters
                                                // clears the modified flag.
                                                setCurrentPreset (name, false, false); });

    history.endTransaction();
}

bool PresetSession::saveUserPreset (const juce::String& name)
{
    // Listening choices belong to the session, not to the sound a preset keeps.
    auto state = hooks.copyParameters();
    // Drops the child whose "id" property names each monitoring parameter, and only from the copy,
    // not from the live parameters.
    for (auto* id : ParameterIds::all)
        if (isMonitoring (id))
            state.removeChild (state.getChildWithProperty ("id", id), nullptr);

    const auto written = library.writePreset (name, state);

    if (written.failed())
    {
        lastPresetError = written.getErrorMessage();
        return false;
    }

    setCurrentPreset (name, true, false);
    return true;
}

bool PresetSession::loadUserPreset (const juce::String& name)
{
    juce::ValueTree tree;
    const auto read = library.readPreset (name, tree);

    if (read.failed())
    {
        lastPresetError = read.getErrorMessage();
        return false;
    }

    const auto generation = history.getRestoreGeneration();
    history.beginTransaction ("Load User Preset");
    // Processing is resumed after the transaction ends, whether or not the preset was applied.
    hooks.suspendProcessing (true);

    const auto applied = history.changeStateUnlessRestoredSince (generation, [this, &name, &tree]
                                                                 {
                                                                     applyKeepingMaster ([this, &tree]
                                                                                         { hooks.applyPresetParameters (tree); });
                                                                     setCurrentPreset (name, true, false); });

    history.endTransaction();
    hooks.suspendProcessing (false);

    if (! applied)
        lastPresetError = "the host restored a project at the same moment";

    return applied;
}

bool PresetSession::deleteUserPreset (const juce::String& name)
{
    const auto deleted = library.deletePreset (name);

    if (deleted.failed())
    {
        lastPresetError = deleted.getErrorMessage();
        return false;
    }

    // Only a user preset with the same name, compared ignoring case, falls back to the
    // placeholder.
    if (isCurrentPresetUser() && getCurrentPresetName().equalsIgnoreCase (name))
        setCurrentPreset (PresettableProcessor::placeholderPresetName, false, false);

    return true;
}

bool PresetSession::renameUserPreset (const juce::String& oldName, const juce::String& newName)
{
    const auto renamed = library.renamePreset (oldName, newName);

    if (renamed.failed())
    {
        lastPresetError = renamed.getErrorMessage();
        return false;
    }

    // The current name becomes newName as typed, not its sanitised file name.
    if (isCurrentPresetUser() && getCurrentPresetName().equalsIgnoreCase (oldName))
        setCurrentPreset (newName, true, false);

    return true;
}

juce::String PresetSession::getCurrentPresetName() const
{
    const juce::ScopedLock lock (presetInfoLock);
    return currentPresetName;
}

juce::String PresetSession::getCurrentPresetDisplayName() const
{
    // The flag is read apart from the name, so the two are not taken as one consistent snapshot.
    const auto modified = currentPresetModified.load();
    auto name = getCurrentPresetName();

    if (name.isEmpty())
        name = PresettableProcessor::placeholderPresetName;

    return modified ? name + " *" : name;
}

bool PresetSession::isCurrentPresetUser() const
{
    const juce::ScopedLock lock (presetInfoLock);
    return currentPresetIsUser;
}

void PresetSession::setCurrentPreset (const juce::String& name, bool isUser, bool modified)
{
    {
        const juce::ScopedLock lock (presetInfoLock);
        // An empty name is stored as the placeholder, so the current name is never empty.
        currentPresetName = name.isEmpty() ? juce::String (PresettableProcessor::placeholderPresetName) : name;
        currentPresetIsUser = isUser;
    }

    // Stored outside the lock; readers of the flag never take presetInfoLock.
    currentPresetModified.store (modified);
}

void PresetSession::noteSoundParameterMoved() noexcept
{
    // While a load applies parameters the suppression flag is set, so those moves are ignored.
    if (! suppressModifiedTracking.load())
        currentPresetModified.exchange (true);
}

void PresetSession::writeInto (juce::ValueTree& state) const
{
    {
        const juce::ScopedLock lock (presetInfoLock);
        state.setProperty (StateKeys::presetName, currentPresetName, nullptr);
        state.setProperty (StateKeys::presetIsUser, currentPresetIsUser, nullptr);
    }

    state.setProperty (StateKeys::presetModified, currentPresetModified.load(), nullptr);
}

void PresetSession::readFrom (const juce::ValueTree& state)
{
    // A missing property gives the placeholder name, a factory preset and an unmodified state.
    setCurrentPreset (state.getProperty (StateKeys::presetName, PresettableProcessor::placeholderPresetName).toString(),
                      state.getProperty (StateKeys::presetIsUser, false),
                      state.getProperty (StateKeys::presetModified, false));
}
