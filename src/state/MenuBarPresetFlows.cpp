// The presets menu, its dialogs and the name rules behind them: MenuBar's preset flows, kept
// beside the preset library they drive. They reach the processor only through the bar's
// PresettableProcessor pointer, on the message thread.
#include "ui/shell/MenuBar.h"

#include "state/PresetLibrary.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <iterator>

namespace
{
// The second argument of contains() ignores case, so names that differ only in letter case count
// as the same.
bool containsIgnoringCase (const juce::StringArray& names, const juce::String& name)
{
    return names.contains (name, true);
}

enum class PresetAction
{
    loadFactory,
    load,
    rename,
    remove
};

/** The presets menu's item numbering: each range maps to one action on the preset at
    firstPosition + (itemId - firstId) of the factory or user list. */
struct PresetItemRange
{
    // A half-open range of item IDs: firstId is included, endId is not.
    int firstId;
    int endId;
    PresetAction action;
    // The list position of the range's first item; the extended ranges begin after the compact
    // ones.
    int firstPosition;
};

// For each action the compact range comes before its extended one, and presetItemId() relies on
// this order so that the later match wins.
constexpr PresetItemRange presetItemRanges[] = {
    { MenuBar::factoryPresetBaseId, MenuBar::loadUserPresetBaseId, PresetAction::loadFactory, 0 },
    { MenuBar::loadUserPresetBaseId, MenuBar::renameUserPresetBaseId, PresetAction::load, 0 },
    { MenuBar::renameUserPresetBaseId, MenuBar::deleteUserPresetBaseId, PresetAction::rename, 0 },
    { MenuBar::deleteUserPresetBaseId, MenuBar::extendedLoadBaseId, PresetAction::remove, 0 },
    { MenuBar::extendedLoadBaseId, MenuBar::extendedRenameBaseId, PresetAction::load, MenuBar::maxCompactUserPresets },
    { MenuBar::extendedRenameBaseId, MenuBar::extendedDeleteBaseId, PresetAction::rename, MenuBar::maxCompactUserPresets },
    { MenuBar::extendedDeleteBaseId, MenuBar::extendedDeleteBaseId + MenuBar::extendedRangeSize, PresetAction::remove, MenuBar::maxCompactUserPresets },
};

/** The item ID of an action on the preset at a list position; user presets past the compact
    ranges take the extended ones. */
int presetItemId (PresetAction action, int position)
{
    // The last range with the right action whose first position has been reached wins. Example: a
    // load at position maxCompactUserPresets + 2 matches both load ranges, takes the extended one
    // and gets extendedLoadBaseId + 2.
    const PresetItemRange* chosen = nullptr;

    for (const auto& range : presetItemRanges)
        if (range.action == action && position >= range.firstPosition)
            chosen = &range;

    jassert (chosen != nullptr);
    return chosen->firstId + position - chosen->firstPosition;
}
} // namespace

//==============================================================================
juce::PopupMenu MenuBar::createPresetMenu()
{
    juce::PopupMenu menu;

    if (presettableProcessor == nullptr)
        return menu;

    menu.setLookAndFeel (&popupLookAndFeel);

    const auto currentName = presettableProcessor->getCurrentPresetName();
    const auto currentIsUser = presettableProcessor->isCurrentPresetUser();

    menu.addSectionHeader ("Factory Presets");
    const auto factoryNames = presettableProcessor->getFactoryPresetNames();

    // A factory item is ticked only when the current preset is a factory one of that name, so a
    // user preset with the same name leaves it unticked.
    for (int i = 0; i < factoryNames.size(); ++i)
        menu.addItem (presetItemId (PresetAction::loadFactory, i), factoryNames[i], true, ! currentIsUser && currentName == factoryNames[i]);

    const auto userNames = presettableProcessor->getUserPresetNames();

    if (! userNames.isEmpty())
    {
        menu.addSeparator();
        menu.addSectionHeader ("User Presets");

        for (int i = 0; i < userNames.size(); ++i)
        {
            juce::PopupMenu sub;
            sub.setLookAndFeel (&popupLookAndFeel);
            sub.addItem (presetItemId (PresetAction::load, i), "Load");
            sub.addItem (presetItemId (PresetAction::rename, i), "Rename");
            sub.addItem (presetItemId (PresetAction::remove, i), "Delete");
            // Each user preset becomes a submenu with Load, Rename and Delete, whose IDs carry
            // both the action and the list position for handlePresetMenuResult().
            menu.addSubMenu (userNames[i], sub, true, nullptr, false);
        }
    }

    return menu;
}

void MenuBar::showPresetMenu()
{
    if (presettableProcessor == nullptr)
        return;

    showMenu ([this]
              { return createPresetMenu(); },
              presetButton,
              4.0f,
              180.0f,
              &MenuBar::handlePresetMenuResult);
}

void MenuBar::handlePresetMenuResult (int itemId)
{
    // IDs of zero or below match no item, and without a processor there is nothing to act on.
    if (itemId <= 0 || presettableProcessor == nullptr)
        return;

    // Finds the range that holds the ID and turns it back into a list position, the reverse of
    // presetItemId().
    const auto range = std::find_if (std::begin (presetItemRanges), std::end (presetItemRanges), [itemId] (const auto& r)
                                     { return itemId >= r.firstId && itemId < r.endId; });

    if (range == std::end (presetItemRanges))
        return;

    const auto action = range->action;
    const auto index = range->firstPosition + itemId - range->firstId;

    if (action == PresetAction::loadFactory)
    {
        // The names are read again when the result arrives and the position is checked against
        // them, so a list that shrank while the menu was open drops the choice.
        const auto names = presettableProcessor->getFactoryPresetNames();

        if (index < names.size())
        {
            presettableProcessor->loadFactoryPreset (names[index]);
            refreshPresetLabel();
        }

        return;
    }

    const auto names = presettableProcessor->getUserPresetNames();

    if (index >= names.size())
        return;

    const auto name = names[index];

    switch (action)
    {
        case PresetAction::load:
            // On failure the message falls back to the processor's last preset error through
            // showPresetFailure().
            if (presettableProcessor->loadUserPreset (name))
                refreshPresetLabel();
            else
                showPresetFailure ("Preset \"" + name + "\" could not be loaded");
            break;
        case PresetAction::rename:
            showRenamePresetDialog (name);
            break;
        case PresetAction::remove:
            showDeletePresetDialog (name);
            break;
        // Handled above; listed so that the switch covers every action.
        case PresetAction::loadFactory:
            break;
    }
}

//==============================================================================
void MenuBar::launchDialog (juce::AlertWindow& dialog, std::function<void (int)> onResult)
{
    // The look and feel is set only when it differs, so a dialog that is already styled is left
    // alone.
    if (&dialog.getLookAndFeel() != &dialogLookAndFeel)
        dialog.setLookAndFeel (&dialogLookAndFeel);

    centreDialogOnEditor (dialog);

    // Entries that have become null are pruned before the new dialog is recorded.
    openDialogs.removeIf ([] (const auto& d)
                          { return d == nullptr; });
    openDialogs.add (&dialog);

    DialogKeyboardFocus::orderTextFieldsFirst (dialog);
    // The last argument deletes the dialog once it is dismissed, and this is what frees the
    // AlertWindows created with new in this file; with no handler, a null callback is passed.
    dialog.enterModalState (true, onResult != nullptr ? juce::ModalCallbackFunction::create (std::move (onResult)) : nullptr, true);
    dialogKeyboardFocus.focusFirstTextField (dialog);
}

void MenuBar::showSavePresetDialog()
{
    if (presettableProcessor == nullptr)
        return;

    auto* dialog = new juce::AlertWindow ("Save Preset", "Enter a name:", juce::MessageBoxIconType::NoIcon);
    // Prefilled with getDefaultSaveName(): the current user preset's name, or a free MyPreset
    // name.
    dialog->addTextEditor ("presetName", getDefaultSaveName(), "Preset Name:");
    dialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    launchDialog (*dialog,
                  [safeThis = juce::Component::SafePointer<MenuBar> (this),
                   safeDialog = juce::Component::SafePointer<juce::AlertWindow> (dialog)] (int result)
                  {
                      // Only the Save button (result 1) saves, and only while both the bar and the
                      // dialog still exist.
                      if (result != 1 || safeThis == nullptr || safeDialog == nullptr)
                          return;

                      safeThis->savePresetWithName (safeDialog->getTextEditorContents ("presetName").trim());
                  });
}

bool MenuBar::savePresetWithName (const juce::String& nameToSave)
{
    if (presettableProcessor == nullptr)
        return false;

    // Trimmed here as well, so whoever calls, the name that is checked and saved has no
    // surrounding whitespace.
    const auto name = nameToSave.trim();

    if (name.isEmpty())
        return false;

    // Takes the name by value and checks the processor again, because it may also run later from
    // the overwrite dialog's callback.
    auto saveAndReport = [name] (MenuBar& bar)
    {
        if (bar.presettableProcessor == nullptr)
            return false;

        if (! bar.presettableProcessor->saveUserPreset (name))
        {
            bar.showPresetFailure ("Preset \"" + name + "\" could not be saved");
            return false;
        }

        bar.refreshPresetLabel();
        bar.showPresetMessage ("Success", "Preset \"" + name + "\" has been saved.");
        return true;
    };

    // Asked whenever the file the name is saved under exists, whatever the typed name was.
    if (const auto existing = findExistingPreset (name); existing.isNotEmpty())
    {
        // The dialog shows the typed name when it matches the listed one ignoring case, and
        // otherwise the listed name it would overwrite. False is returned because the save, if
        // confirmed, happens later.
        showOverwriteDialog (existing.equalsIgnoreCase (name) ? name : existing, [saveAndReport] (MenuBar& bar)
                             { saveAndReport (bar); });
        return false;
    }

    return saveAndReport (*this);
}

void MenuBar::askToConfirm (const juce::String& title, const juce::String& question, const juce::String& confirmText, std::function<void (MenuBar&)> onConfirm)
{
    auto* dialog = new juce::AlertWindow (title, question, juce::MessageBoxIconType::WarningIcon);
    dialog->addButton (confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    launchDialog (*dialog,
                  [safeThis = juce::Component::SafePointer<MenuBar> (this), onConfirm = std::move (onConfirm)] (int result)
                  {
                      // onConfirm can count on a live bar with a processor, since it runs only for
                      // the confirm button and only while both are still there.
                      if (result == 1 && safeThis != nullptr && safeThis->presettableProcessor != nullptr)
                          onConfirm (*safeThis);
                  });
}

void MenuBar::showOverwriteDialog (const juce::String& name, std::function<void (MenuBar&)> onOverwrite)
{
    askToConfirm ("Overwrite Preset?",
                  "A preset named \"" + name + "\" already exists.\nDo you want to overwrite it?",
                  "Overwrite",
                  std::move (onOverwrite));
}

void MenuBar::showRenamePresetDialog (const juce::String& name)
{
    auto* dialog = new juce::AlertWindow ("Rename Preset", "Enter a new name:", juce::MessageBoxIconType::NoIcon);
    dialog->addTextEditor ("presetName", name, "Preset Name:");
    dialog->addButton ("Rename", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    launchDialog (*dialog,
                  [safeThis = juce::Component::SafePointer<MenuBar> (this),
                   safeDialog = juce::Component::SafePointer<juce::AlertWindow> (dialog),
                   name] (int result)
                  {
                      if (result != 1 || safeThis == nullptr || safeDialog == nullptr)
                          return;

                      safeThis->renamePresetTo (name, safeDialog->getTextEditorContents ("presetName").trim());
                  });
}

void MenuBar::renamePresetTo (const juce::String& oldNameToUse, const juce::String& newNameToUse)
{
    if (presettableProcessor == nullptr)
        return;

    // The old name is a listed file name and is passed on exactly as listed.
    const auto& oldName = oldNameToUse;
    const auto newName = newNameToUse.trim();

    // Nothing happens for an empty old or new name, or when the two match ignoring case, so a
    // rename that only changes letter case is refused.
    if (oldName.trim().isEmpty() || newName.isEmpty() || oldName.trim().equalsIgnoreCase (newName))
        return;

    if (const auto existing = findExistingPreset (newName); existing.isNotEmpty())
    {
        // The same naming rule as for saving applies; overwriteByRename() runs only if the user
        // confirms.
        showOverwriteDialog (existing.equalsIgnoreCase (newName) ? newName : existing, [oldName, newName] (MenuBar& bar)
                             { bar.overwriteByRename (oldName, newName); });
        return;
    }

    if (presettableProcessor->renameUserPreset (oldName, newName))
        showRenameSuccess (oldName, newName);
    else
        showRenameFailure (oldName, newName);
}

void MenuBar::overwriteByRename (const juce::String& oldName, const juce::String& newName)
{
    auto* processor = presettableProcessor;

    if (processor == nullptr)
        return;

    // The existing preset steps aside under a free backup name first, so that a failed rename
    // can put it back and nothing is lost. It is addressed by its listed name: on a file system
    // that tells letter case apart, the name typed may differ from it in case only.
    auto existing = findExistingPreset (newName);

    // If no listed preset matches any longer, the new name as typed is the one moved aside.
    if (existing.isEmpty())
        existing = newName;

    // Named after the file the new name is saved under, so that the backup's own file name is
    // its listed name.
    const auto backupBase = PresetLibrary::sanitisePresetName (newName) + "__backup";
    auto backup = backupBase;

    // Appends 1, 2 and so on until no listed preset matches ignoring case. Example: with X__backup
    // and X__backup1 listed, the backup becomes X__backup2.
    for (int k = 1; containsIgnoringCase (processor->getUserPresetNames(), backup); ++k)
        backup = backupBase + juce::String (k);

    // If the existing preset cannot be moved aside, nothing has changed yet and the rename stops
    // here.
    if (! processor->renameUserPreset (existing, backup))
    {
        showRenameFailure (oldName, newName);
        return;
    }

    if (processor->renameUserPreset (oldName, newName))
    {
        // The moved-aside preset is removed only after the rename has succeeded.
        processor->deleteUserPreset (backup);
        showRenameSuccess (oldName, newName);
    }
    else
    {
        // The reason is read before the restoring rename, which goes through the same processor
        // and could change its last error.
        const auto reason = processor->getLastPresetError();
        // Puts the existing preset back under its listed name.
        processor->renameUserPreset (backup, existing);
        showPresetFailure ("Preset \"" + oldName + "\" could not be renamed to \"" + newName + "\"", reason);
    }
}

void MenuBar::showRenameFailure (const juce::String& oldName, const juce::String& newName)
{
    showPresetFailure ("Preset \"" + oldName + "\" could not be renamed to \"" + newName + "\"");
}

void MenuBar::showPresetFailure (const juce::String& what, juce::String reason)
{
    // With no reason given, the processor's last preset error is used; the message reads "what:
    // reason." or just "what.".
    if (reason.isEmpty() && presettableProcessor != nullptr)
        reason = presettableProcessor->getLastPresetError();

    showPresetMessage ("Error", what + (reason.isNotEmpty() ? ": " + reason : juce::String()) + ".");
}

void MenuBar::showRenameSuccess (const juce::String& oldName, const juce::String& newName)
{
    refreshPresetLabel();
    showPresetMessage ("Success", "Preset \"" + oldName + "\" was renamed to \"" + newName + "\".");
}

void MenuBar::showDeletePresetDialog (const juce::String& name)
{
    askToConfirm ("Delete Preset?",
                  "Are you sure you want to delete \"" + name + "\"?",
                  "Delete",
                  [name] (MenuBar& bar)
                  {
                      // No check is needed here, since askToConfirm() calls this only while the
                      // processor pointer is set.
                      if (bar.presettableProcessor->deleteUserPreset (name))
                      {
                          bar.refreshPresetLabel();
                          bar.showPresetMessage ("Success", "Preset \"" + name + "\" has been deleted.");
                      }
                      else
                      {
                          bar.showPresetFailure ("Preset \"" + name + "\" could not be deleted");
                      }
                  });
}

bool MenuBar::userPresetExists (const juce::String& name) const { return findExistingPreset (name).isNotEmpty(); }

juce::String MenuBar::findExistingPreset (const juce::String& name) const
{
    if (presettableProcessor == nullptr)
        return {};

    const auto names = presettableProcessor->getUserPresetNames();
    const auto typed = name.trim();
    // Case-insensitive lookup of the trimmed name; the listed spelling is returned, not the typed
    // one.
    auto index = names.indexOf (typed, true);

    // The typed name may be saved under a file name that another preset is listed by.
    if (index < 0)
        index = names.indexOf (PresetLibrary::sanitisePresetName (typed), true);

    return index >= 0 ? names[index] : juce::String();
}

juce::String MenuBar::getDefaultSaveName() const
{
    if (presettableProcessor == nullptr)
        return "MyPreset";

    // A user preset suggests its own name, so saving it again leads through the overwrite dialog;
    // otherwise a free MyPreset name is offered.
    if (presettableProcessor->isCurrentPresetUser())
    {
        const auto current = presettableProcessor->getCurrentPresetName().trim();

        if (current.isNotEmpty())
            return current;
    }

    return makeUniquePresetName ("MyPreset");
}

juce::String MenuBar::makeUniquePresetName (const juce::String& baseToUse) const
{
    auto base = baseToUse.trim();

    if (base.isEmpty())
        base = "MyPreset";

    const auto names = presettableProcessor != nullptr ? presettableProcessor->getUserPresetNames() : juce::StringArray();

    // The base is returned unchanged when no listed name matches it ignoring case.
    if (! containsIgnoringCase (names, base))
        return base;

    // Otherwise the first free numbered name is used. Example: with MyPreset and mypreset1 listed,
    // MyPreset2 is returned; past 9999 the base with _New is used.
    for (int k = 1; k <= 9999; ++k)
    {
        const auto candidate = base + juce::String (k);

        if (! containsIgnoringCase (names, candidate))
            return candidate;
    }

    return base + "_New";
}

void MenuBar::showPresetMessage (const juce::String& title, const juce::String& text)
{
    auto* dialog = new juce::AlertWindow (title, text, juce::MessageBoxIconType::NoIcon);
    dialog->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));

    launchDialog (*dialog, nullptr);

    // The message closes itself after presetMessageTimeoutMs if it is still open;
    // exitModalState(0) dismisses it, and the delete-on-dismiss set in launchDialog() frees it.
    juce::Timer::callAfterDelay (presetMessageTimeoutMs,
                                 [safeDialog = juce::Component::SafePointer<juce::AlertWindow> (dialog)]
                                 {
                                     // The SafePointer becomes null if the user closed the dialog
                                     // first, since closing deleted it.
                                     if (safeDialog != nullptr && safeDialog->isCurrentlyModal (false))
                                         safeDialog->exitModalState (0);
                                 });
}

void MenuBar::centreDialogOnEditor (juce::Component& dialog)
{
    // getTopLevelComponent() returns this component itself when it has no parent, so editor is
    // never null below.
    juce::Component* editor = findParentComponentOfClass<juce::AudioProcessorEditor>();

    if (editor == nullptr)
        editor = getTopLevelComponent();

    // As shown on screen: a host's scale transform on the editor counts.
    const auto shown = editor->localAreaToGlobal (editor->getLocalBounds());

    auto width = dialog.getWidth();
    auto height = dialog.getHeight();

    // An editor with no area yet would squeeze the dialog to nothing; it keeps its own size then.
    if (! shown.isEmpty())
    {
        // The dialog is no wider than the editor, and at least 175 pixels high but no higher than
        // the editor. Example: a 400 x 150 dialog over a 300 x 500 editor becomes 300 x 175.
        width = juce::jmin (width, shown.getWidth());
        height = juce::jmin (juce::jmax (height, 175), shown.getHeight());
    }

    // Top-level windows are centred on the editor, or on the screen when the editor has no area
    // yet.
    if (auto* window = dynamic_cast<juce::TopLevelWindow*> (&dialog))
    {
        window->centreAroundComponent (shown.isEmpty() ? nullptr : editor, width, height);
        return;
    }

    dialog.setSize (width, height);
    // Other components are sized directly and centred on the editor's screen centre, converted
    // from screen space into the parent's coordinates when there is a parent.
    const auto centre = editor->localPointToGlobal (editor->getLocalBounds().getCentre());

    if (auto* parent = dialog.getParentComponent())
        dialog.setCentrePosition (parent->getLocalPoint (nullptr, centre));
    else
        dialog.setCentrePosition (centre);
}
