/*
 * Builds the presets popup menu and carries out each load, save, rename and delete it offers,
 * asking and reporting through modal AlertWindows. Menu items get their actions from
 * commandWhileListed, and every dialog goes through launchDialog, which styles it, centres it on
 * the editor, records it in openDialogs and makes it modal. Result callbacks capture SafePointers
 * rather than this, and check them before acting. Outcomes are shown by showPresetMessage, and the
 * destructor dismisses dialogs that are still open.
 */
#include "ui/shell/PresetMenu.h"

#include "state/PresetLibrary.h"

#include <juce_audio_processors/juce_audio_processors.h>

PresetMenu::PresetMenu (juce::LookAndFeel& menuLookAndFeelToUse) :
    menuLookAndFeel (menuLookAndFeelToUse)
{
    // Only a place in the editor's hierarchy: nothing to see, click, focus or announce.
    setInterceptsMouseClicks (false, false);
    setAccessible (false);
}

// The destructor body runs before the members are destroyed, so dialogLookAndFeel still exists
// while the open dialogs are detached from it here.
PresetMenu::~PresetMenu()
{
    for (auto& dialog : openDialogs)
    {
        // A null entry is a dialog that has already been dismissed and deleted.
        if (dialog != nullptr)
        {
            dialog->setLookAndFeel (nullptr);

            // Result 0 is what every Cancel button here returns, and each result callback acts
            // only on 1, so nothing is saved, renamed or deleted by this dismissal.
            if (dialog->isCurrentlyModal (false))
                dialog->exitModalState (0);
        }
    }
}

void PresetMenu::setOnCurrentPresetChanged (std::function<void()> callback) { onCurrentPresetChanged = std::move (callback); }

void PresetMenu::currentPresetChanged()
{
    if (onCurrentPresetChanged != nullptr)
        onCurrentPresetChanged();
}

//==============================================================================
juce::PopupMenu PresetMenu::createMenu()
{
    juce::PopupMenu menu;

    if (presettableProcessor == nullptr)
        return menu;

    menu.setLookAndFeel (&menuLookAndFeel);

    // Read once, so the tick shows the state at the moment the menu was built.
    const auto currentName = presettableProcessor->getCurrentPresetName();
    const auto currentIsUser = presettableProcessor->isCurrentPresetUser();

    menu.addSectionHeader ("Factory Presets");

    for (const auto& name : presettableProcessor->getFactoryPresetNames())
        menu.addItem (name, true, ! currentIsUser && currentName == name, commandWhileListed (&PresetMenu::loadFactoryPreset, name, true));

    // User items pass isFactory false, so their actions check the user list when chosen.
    const auto userNames = presettableProcessor->getUserPresetNames();

    if (! userNames.isEmpty())
    {
        menu.addSeparator();
        menu.addSectionHeader ("User Presets");

        for (const auto& name : userNames)
        {
            juce::PopupMenu sub;
            sub.setLookAndFeel (&menuLookAndFeel);
            sub.addItem ("Load", commandWhileListed (&PresetMenu::loadUserPreset, name, false));
            sub.addItem ("Rename", commandWhileListed (&PresetMenu::showRenamePresetDialog, name, false));
            sub.addItem ("Delete", commandWhileListed (&PresetMenu::showDeletePresetDialog, name, false));
            // The submenu is added enabled and never ticked, so the user preset in use gets no
            // tick in this menu.
            menu.addSubMenu (name, sub, true, nullptr, false);
        }
    }

    return menu;
}

std::function<void()> PresetMenu::commandWhileListed (PresetCommand command, const juce::String& name, bool isFactory)
{
    // JUCE runs an item's action from the message queue after the menu has closed, by when the
    // editor may be gone or the presets folder changed under the open menu.
    return [safeThis = juce::Component::SafePointer<PresetMenu> (this), command, name, isFactory]
    {
        if (safeThis == nullptr || safeThis->presettableProcessor == nullptr)
            return;

        auto& processor = *safeThis->presettableProcessor;
        // The list is fetched again when the item is chosen, not when the menu was built.
        const auto listed = isFactory ? processor.getFactoryPresetNames() : processor.getUserPresetNames();

        // This is an exact-case match, so a preset deleted or renamed while the menu was open is
        // skipped silently.
        if (listed.contains (name))
            ((*safeThis).*command) (name);
    };
}

void PresetMenu::loadFactoryPreset (const juce::String& name)
{
    // Runs only through commandWhileListed, which has already checked that the processor is set.
    presettableProcessor->loadFactoryPreset (name);
    currentPresetChanged();
}

void PresetMenu::loadUserPreset (const juce::String& name)
{
    // On failure, showPresetFailure takes the reason from the processor's last preset error.
    if (presettableProcessor->loadUserPreset (name))
        currentPresetChanged();
    else
        showPresetFailure ("Preset \"" + name + "\" could not be loaded");
}

//==============================================================================
void PresetMenu::launchDialog (juce::AlertWindow& dialog, std::function<void (int)> onResult)
{
    if (&dialog.getLookAndFeel() != &dialogLookAndFeel)
        dialog.setLookAndFeel (&dialogLookAndFeel);

    centreDialogOnEditor (dialog);

    // Entries for dialogs that have already been deleted are pruned first, so the list holds only
    // live dialogs.
    openDialogs.removeIf ([] (const auto& d)
                          { return d == nullptr; });
    openDialogs.add (&dialog);

    DialogKeyboardFocus::orderTextFieldsFirst (dialog);
    // With no callback, nothing runs on dismissal. The last argument makes JUCE delete the dialog
    // when it is dismissed, which is why the dialogs here are created with a bare new.
    dialog.enterModalState (true, onResult != nullptr ? juce::ModalCallbackFunction::create (std::move (onResult)) : nullptr, true);
    // Focus is given after the dialog has gone modal, so the first text field receives it.
    dialogKeyboardFocus.focusFirstTextField (dialog);
}

void PresetMenu::showSavePresetDialog()
{
    if (presettableProcessor == nullptr)
        return;

    // The default name is based on the current preset's name only when that is a user preset. For
    // a factory preset, an empty name is passed.
    const auto defaultName = PresetLibrary::getDefaultSaveName (presettableProcessor->getUserPresetNames(),
                                                                presettableProcessor->isCurrentPresetUser() ? presettableProcessor->getCurrentPresetName() : juce::String());

    auto* dialog = new juce::AlertWindow ("Save Preset", "Enter a name:", juce::MessageBoxIconType::NoIcon);
    dialog->addTextEditor ("presetName", defaultName, "Preset Name:");
    dialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    launchDialog (*dialog,
                  [safeThis = juce::Component::SafePointer<PresetMenu> (this),
                   safeDialog = juce::Component::SafePointer<juce::AlertWindow> (dialog)] (int result)
                  {
                      // Only the Save button returns 1. Cancel, Escape and a dismissal from the
                      // destructor all return 0.
                      if (result != 1 || safeThis == nullptr || safeDialog == nullptr)
                          return;

                      safeThis->savePresetWithName (safeDialog->getTextEditorContents ("presetName").trim());
                  });
}

// Returns true only when the save happened straight away. It returns false without a processor,
// for an empty or refused name, when the save fails, and while an overwrite question is pending,
// even if that question is later confirmed.
bool PresetMenu::savePresetWithName (const juce::String& nameToSave)
{
    if (presettableProcessor == nullptr)
        return false;

    const auto name = nameToSave.trim();

    if (name.isEmpty() || ! acceptsAsFileName (name))
        return false;

    // Takes the component as a parameter so that it can also run later from the overwrite dialog's
    // callback, which passes in the still-live component. It therefore re-checks the processor
    // itself.
    auto saveAndReport = [name] (PresetMenu& presets)
    {
        if (presets.presettableProcessor == nullptr)
            return false;

        if (! presets.presettableProcessor->saveUserPreset (name))
        {
            presets.showPresetFailure ("Preset \"" + name + "\" could not be saved");
            return false;
        }

        presets.currentPresetChanged();
        presets.showPresetMessage ("Success", "Preset \"" + name + "\" has been saved.");
        return true;
    };

    // Asked whenever the file the name is saved under exists, whatever the typed name was.
    if (const auto existing = PresetLibrary::findExistingPreset (presettableProcessor->getUserPresetNames(), name); existing.isNotEmpty())
    {
        // The question shows the typed name when the listed one differs only in case, and the
        // listed name otherwise.
        showOverwriteDialog (existing.equalsIgnoreCase (name) ? name : existing, [saveAndReport] (PresetMenu& presets)
                             { saveAndReport (presets); });
        return false;
    }

    return saveAndReport (*this);
}

void PresetMenu::askToConfirm (const juce::String& title, const juce::String& question, const juce::String& confirmText, std::function<void (PresetMenu&)> onConfirm)
{
    auto* dialog = new juce::AlertWindow (title, question, juce::MessageBoxIconType::WarningIcon);
    dialog->addButton (confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    launchDialog (*dialog,
                  [safeThis = juce::Component::SafePointer<PresetMenu> (this), onConfirm = std::move (onConfirm)] (int result)
                  {
                      // onConfirm runs only while a processor is set, so the confirm actions may
                      // use presettableProcessor without checking it.
                      if (result == 1 && safeThis != nullptr && safeThis->presettableProcessor != nullptr)
                          onConfirm (*safeThis);
                  });
}

void PresetMenu::showOverwriteDialog (const juce::String& name, std::function<void (PresetMenu&)> onOverwrite)
{
    askToConfirm ("Overwrite Preset?",
                  "A preset named \"" + name + "\" already exists.\nDo you want to overwrite it?",
                  "Overwrite",
                  std::move (onOverwrite));
}

void PresetMenu::showRenamePresetDialog (const juce::String& name)
{
    auto* dialog = new juce::AlertWindow ("Rename Preset", "Enter a new name:", juce::MessageBoxIconType::NoIcon);
    // The text field starts with the listed name.
    dialog->addTextEditor ("presetName", name, "Preset Name:");
    dialog->addButton ("Rename", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    launchDialog (*dialog,
                  [safeThis = juce::Component::SafePointer<PresetMenu> (this),
                   safeDialog = juce::Component::SafePointer<juce::AlertWindow> (dialog),
                   name] (int result)
                  {
                      if (result != 1 || safeThis == nullptr || safeDialog == nullptr)
                          return;

                      // The old name travels in the capture exactly as listed, because
                      // renamePresetTo needs it untrimmed.
                      safeThis->renamePresetTo (name, safeDialog->getTextEditorContents ("presetName").trim());
                  });
}

void PresetMenu::renamePresetTo (const juce::String& oldNameToUse, const juce::String& newNameToUse)
{
    if (presettableProcessor == nullptr)
        return;

    // The old name is trimmed only for the checks below. The processor receives it as listed.
    const auto& oldName = oldNameToUse;
    const auto newName = newNameToUse.trim();

    // A new name equal to the old one apart from letter case returns without any message. For
    // example, "Bass" to "bass" does nothing.
    if (oldName.trim().isEmpty() || newName.isEmpty() || oldName.trim().equalsIgnoreCase (newName) || ! acceptsAsFileName (newName))
        return;

    if (const auto existing = PresetLibrary::findExistingPreset (presettableProcessor->getUserPresetNames(), newName); existing.isNotEmpty())
    {
        showOverwriteDialog (existing.equalsIgnoreCase (newName) ? newName : existing, [oldName, newName] (PresetMenu& presets)
                             { presets.overwriteByRename (oldName, newName); });
        return;
    }

    // Either outcome is reported. Only a success calls currentPresetChanged.
    if (presettableProcessor->renameUserPreset (oldName, newName))
        showRenameSuccess (oldName, newName);
    else
        showRenameFailure (oldName, newName);
}

void PresetMenu::overwriteByRename (const juce::String& oldName, const juce::String& newName)
{
    auto* processor = presettableProcessor;

    if (processor == nullptr)
        return;

    // The existing preset steps aside under a free backup name first, so that a failed rename
    // can put it back and nothing is lost. It is addressed by its listed name: on a file system
    // that tells letter case apart, the name typed may differ from it in case only.
    auto existing = PresetLibrary::findExistingPreset (processor->getUserPresetNames(), newName);

    // If the preset is no longer found, the typed name is moved aside instead.
    if (existing.isEmpty())
        existing = newName;

    // Named after the file the new name is saved under, so that the backup's own file name is
    // its listed name.
    const auto backupBase = PresetLibrary::sanitisePresetName (newName) + "__backup";
    auto backup = backupBase;

    // The comparison ignores case. Taken names get numbered suffixes, for example "Bass__backup",
    // then "Bass__backup1", then "Bass__backup2".
    for (int k = 1; processor->getUserPresetNames().contains (backup, true); ++k)
        backup = backupBase + juce::String (k);

    // If the preset cannot be moved aside, nothing has changed yet, so only the failure is
    // reported.
    if (! processor->renameUserPreset (existing, backup))
    {
        showRenameFailure (oldName, newName);
        return;
    }

    if (processor->renameUserPreset (oldName, newName))
    {
        // The displaced preset is removed only once the rename has succeeded.
        processor->deleteUserPreset (backup);
        showRenameSuccess (oldName, newName);
    }
    else
    {
        // The reason is read before the restoring rename, which could replace the processor's last
        // error.
        const auto reason = processor->getLastPresetError();
        processor->renameUserPreset (backup, existing);
        showPresetFailure ("Preset \"" + oldName + "\" could not be renamed to \"" + newName + "\"", reason);
    }
}

bool PresetMenu::acceptsAsFileName (const juce::String& name)
{
    // A name the presets folder would store differently would show one name on the presets button
    // and another in the menu, which lists the files: such a name is refused, saying why.
    const auto stored = PresetLibrary::sanitisePresetName (name);

    // The comparison is case-sensitive, so a name that sanitising would change in any way is
    // refused.
    if (stored == name)
        return true;

    showPresetMessage ("Invalid Name",
                       "A preset cannot be named \"" + name + "\": the characters < > : \" / \\ | ? * and names that Windows keeps for "
                                                              "devices (CON, NUL, COM1 ...) cannot be file names. It would be stored as \""
                           + stored + "\". Please choose another name.");
    return false;
}

void PresetMenu::showRenameFailure (const juce::String& oldName, const juce::String& newName)
{
    showPresetFailure ("Preset \"" + oldName + "\" could not be renamed to \"" + newName + "\"");
}

void PresetMenu::showPresetFailure (const juce::String& what, juce::String reason)
{
    if (reason.isEmpty() && presettableProcessor != nullptr)
        reason = presettableProcessor->getLastPresetError();

    // For example, what "Preset "X" could not be saved" with the reason "disk full" becomes
    // "Preset "X" could not be saved: disk full." With no reason, only the full stop is added.
    showPresetMessage ("Error", what + (reason.isNotEmpty() ? ": " + reason : juce::String()) + ".");
}

void PresetMenu::showRenameSuccess (const juce::String& oldName, const juce::String& newName)
{
    // Called before the message is shown, as on every other success path.
    currentPresetChanged();
    showPresetMessage ("Success", "Preset \"" + oldName + "\" was renamed to \"" + newName + "\".");
}

void PresetMenu::showDeletePresetDialog (const juce::String& name)
{
    askToConfirm ("Delete Preset?",
                  "Are you sure you want to delete \"" + name + "\"?",
                  "Delete",
                  [name] (PresetMenu& presets)
                  {
                      // The processor is used unchecked because askToConfirm calls this only while
                      // the processor is non-null.
                      if (presets.presettableProcessor->deleteUserPreset (name))
                      {
                          presets.currentPresetChanged();
                          presets.showPresetMessage ("Success", "Preset \"" + name + "\" has been deleted.");
                      }
                      else
                      {
                          presets.showPresetFailure ("Preset \"" + name + "\" could not be deleted");
                      }
                  });
}

void PresetMenu::showPresetMessage (const juce::String& title, const juce::String& text)
{
    auto* dialog = new juce::AlertWindow (title, text, juce::MessageBoxIconType::NoIcon);
    dialog->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));

    // No callback is given, so whether the user pressed OK or the message timed out makes no
    // difference.
    launchDialog (*dialog, nullptr);

    // The timer holds only a SafePointer to the dialog, not to this component. A message the user
    // has already closed is skipped, and the timeout still works after the menu is gone.
    juce::Timer::callAfterDelay (presetMessageTimeoutMs,
                                 [safeDialog = juce::Component::SafePointer<juce::AlertWindow> (dialog)]
                                 {
                                     if (safeDialog != nullptr && safeDialog->isCurrentlyModal (false))
                                         safeDialog->exitModalState (0);
                                 });
}

void PresetMenu::centreDialogOnEditor (juce::Component& dialog)
{
    juce::Component* editor = findParentComponentOfClass<juce::AudioProcessorEditor>();

    // getTopLevelComponent returns this component itself when it has no parent, so editor is never
    // null below.
    if (editor == nullptr)
        editor = getTopLevelComponent();

    // As shown on screen: a host's scale transform on the editor counts.
    const auto shown = editor->localAreaToGlobal (editor->getLocalBounds());

    auto width = dialog.getWidth();
    auto height = dialog.getHeight();

    // An editor with no area yet would squeeze the dialog to nothing; it keeps its own size then.
    if (! shown.isEmpty())
    {
        width = juce::jmin (width, shown.getWidth());
        // The height is raised to at least 175 but never beyond the editor's shown height. For
        // example, a 400×120 dialog over a 300×500 editor becomes 300×175.
        height = juce::jmin (juce::jmax (height, 175), shown.getHeight());
    }

    // Every dialog from launchDialog is an AlertWindow, which is a TopLevelWindow, so those always
    // take this branch. Passing nullptr centres the dialog on the screen.
    if (auto* window = dynamic_cast<juce::TopLevelWindow*> (&dialog))
    {
        window->centreAroundComponent (shown.isEmpty() ? nullptr : editor, width, height);
        return;
    }

    // For other components, the editor's global centre is converted into the parent's coordinates,
    // or used directly for a desktop component.
    dialog.setSize (width, height);
    const auto centre = editor->localPointToGlobal (editor->getLocalBounds().getCentre());

    if (auto* parent = dialog.getParentComponent())
        dialog.setCentrePosition (parent->getLocalPoint (nullptr, centre));
    else
        dialog.setCentrePosition (centre);
}
