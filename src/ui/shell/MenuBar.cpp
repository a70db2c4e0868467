#include "ui/shell/MenuBar.h"

#include "state/PresetLibrary.h"
#include "ui/shell/GearIcon.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace
{
const juce::String triangleSuffix = juce::String ("  ") + juce::String::charToString (static_cast<juce::juce_wchar> (0x25be));

int roundAway (float value) { return static_cast<int> (std::lround (value)); }

bool containsIgnoringCase (const juce::StringArray& names, const juce::String& name)
{
    return names.contains (name, true);
}
} // namespace

//==============================================================================
MenuBar::MenuBar()
{
    undoButton.setIconKind (IconButton::IconKind::undoArrow);
    undoButton.setDrawsHoverBackground (false);
    redoButton.setIconKind (IconButton::IconKind::redoArrow);
    redoButton.setDrawsHoverBackground (false);
    presetButton.setText ("Presets" + triangleSuffix);
    saveButton.setText ("Save");

    if (auto gear = GearIcon::createDrawable())
        settingsButton.setIconDrawable (std::move (gear));
    else
        settingsButton.setIconKind (IconButton::IconKind::gear);

    settingsButton.setDrawsHoverBackground (true);

    undoButton.onClick = [this]
    {
        if (presettableProcessor != nullptr)
            presettableProcessor->undo();
    };
    redoButton.onClick = [this]
    {
        if (presettableProcessor != nullptr)
            presettableProcessor->redo();
    };
    presetButton.onClick = [this]
    { showPresetMenu(); };
    saveButton.onClick = [this]
    { showSavePresetDialog(); };
    settingsButton.onClick = [this]
    { showSettingsMenu(); };

    addAndMakeVisible (undoButton);
    addAndMakeVisible (redoButton);
    addAndMakeVisible (presetButton);
    addAndMakeVisible (saveButton);
    addChildComponent (settingsButton);

    updateUndoRedoButtons();
    startTimer (refreshIntervalMs);
}

MenuBar::~MenuBar()
{
    stopTimer();

    for (auto& dialog : openDialogs)
    {
        if (dialog != nullptr)
        {
            dialog->setLookAndFeel (nullptr);

            if (dialog->isCurrentlyModal (false))
                dialog->exitModalState (0);
        }
    }

    if (openMenus > 0)
        juce::PopupMenu::dismissAllActiveMenus();
}

//==============================================================================
void MenuBar::setPresettableProcessor (PresettableProcessor* processorToUse)
{
    presettableProcessor = processorToUse;
    refreshPresetLabel();
    updateUndoRedoButtons();
}

void MenuBar::setProductInfo (const ProductInfo& info)
{
    settingsStore.configure (info);
    currentGuiScalePreset = settingsStore.getDefaultGuiScalePreset();
    updateSettingsButtonVisibility();
}

void MenuBar::showSettingsButton()
{
    settingsEnabled = true;
    settingsButton.setVisible (true);
    resized();
    repaint();
}

void MenuBar::setOnGuiScalePresetChanged (std::function<void (GuiScalePreset)> callback)
{
    onGuiScalePresetChanged = std::move (callback);
    updateSettingsButtonVisibility();
}

void MenuBar::updateSettingsButtonVisibility()
{
    settingsButton.setVisible (settingsEnabled || onGuiScalePresetChanged != nullptr);
}

void MenuBar::timerCallback()
{
    refreshPresetLabel();
    updateUndoRedoButtons();
}

void MenuBar::refreshPresetLabel()
{
    juce::String text ("Presets");

    if (presettableProcessor != nullptr)
        text = presettableProcessor->getCurrentPresetDisplayName().trim();

    if (text.isEmpty() || text == "Preset")
        text = "Presets";

    presetButton.setText (text + triangleSuffix);
}

void MenuBar::updateUndoRedoButtons()
{
    undoButton.setVisible (true);
    redoButton.setVisible (true);
    undoButton.setEnabled (presettableProcessor != nullptr && presettableProcessor->canUndo());
    redoButton.setEnabled (presettableProcessor != nullptr && presettableProcessor->canRedo());
}

//==============================================================================
void MenuBar::paint (juce::Graphics& g) { g.fillAll (barColour); }

void MenuBar::resized()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    popupLookAndFeel.updateSizes (h);

    const auto pad = juce::jmax (0.12f * h, 6.0f);
    const auto unroundedSide = 0.9f * h - 2.0f * pad;
    const auto side = roundAway (juce::jmax (18.0f, unroundedSide));
    const auto y = roundAway ((h - static_cast<float> (side)) * 0.5f);

    undoButton.setBounds (roundAway (0.01f * w + pad), y, side, side);
    redoButton.setBounds (roundAway (pad) + static_cast<int> (juce::jmax (1.0f, 0.2f * unroundedSide)) + side, y, side, side);

    const auto presetWidth = roundAway (0.24f * w);
    const auto presetX = 0.5f * w - 0.8f * static_cast<float> (presetWidth);
    presetButton.setBounds (roundAway (presetX), roundAway (pad), presetWidth, side);
    saveButton.setBounds (roundAway (static_cast<float> (presetWidth) + presetX + 0.01f * w), roundAway (pad), roundAway (1.8f * h), side);

    const auto s = 0.8f * h;
    settingsButton.setBounds (roundAway (0.9f * w), static_cast<int> ((h - s) * 0.5f), static_cast<int> (s), static_cast<int> (s));

    undoButton.setCustomIconSize (0.56f * s, 0.56f * s);
    redoButton.setCustomIconSize (0.56f * s, 0.56f * s);
    settingsButton.setCustomIconSize (0.5f * s, 0.5f * s);
}

//==============================================================================
juce::PopupMenu MenuBar::createSettingsMenu()
{
    const auto autoSave = settingsStore.isGuiScaleAutoSaveEnabled();

    juce::PopupMenu menu;
    menu.setLookAndFeel (&popupLookAndFeel);
    menu.addSectionHeader ("Display Size");

    for (const auto& size : displaySizes)
        menu.addItem (displaySize50ItemId + static_cast<int> (size.preset), juce::String (size.percentText) + "%", true, size.preset == currentGuiScalePreset);

    menu.addSeparator();
    menu.addItem (makeDefaultItemId, "Make Default", true, autoSave);
    return menu;
}

void MenuBar::showSettingsMenu()
{
    ++settingsMenuShowCount;
    showMenu ([this]
              { return createSettingsMenu(); },
              settingsButton,
              2.8f,
              130.0f,
              &MenuBar::handleSettingsMenuResult);
}

void MenuBar::showMenu (const std::function<juce::PopupMenu()>& createMenu, juce::Component& target, float widthInBarHeights, float minimumWidth, void (MenuBar::*handleResult) (int))
{
    const auto h = static_cast<float> (getHeight());
    popupLookAndFeel.updateSizes (h);

    auto menu = createMenu();
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&target)
                             .withMinimumWidth (roundAway (juce::jmax (widthInBarHeights * h, minimumWidth)))
                             .withStandardItemHeight (roundAway (0.33f * h));

    ++openMenus;
    menu.showMenuAsync (options, [safeThis = juce::Component::SafePointer<MenuBar> (this), handleResult] (int result)
                        {
                            if (safeThis == nullptr)
                                return;

                            --safeThis->openMenus;
                            ((*safeThis).*handleResult) (result); });
}

void MenuBar::handleSettingsMenuResult (int itemId)
{
    if (itemId >= displaySize50ItemId && itemId < displaySize50ItemId + static_cast<int> (displaySizes.size()))
    {
        const auto preset = static_cast<GuiScalePreset> (itemId - displaySize50ItemId);
        currentGuiScalePreset = preset;

        if (settingsStore.isGuiScaleAutoSaveEnabled())
            settingsStore.setDefaultGuiScalePreset (guiScalePresetToText (preset));

        if (onGuiScalePresetChanged != nullptr)
            onGuiScalePresetChanged (preset);

        return;
    }

    if (itemId != makeDefaultItemId)
        return;

    if (settingsStore.isConfigured())
    {
        const auto wasOn = settingsStore.isGuiScaleAutoSaveEnabled();
        settingsStore.setGuiScaleAutoSaveEnabled (! wasOn);

        if (! wasOn)
            settingsStore.setDefaultGuiScalePreset (guiScalePresetToText (currentGuiScalePreset));
    }

    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<MenuBar> (this)]
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->showSettingsMenu(); });
}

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

    for (int i = 0; i < factoryNames.size(); ++i)
        menu.addItem (factoryPresetBaseId + i, factoryNames[i], true, ! currentIsUser && currentName == factoryNames[i]);

    const auto userNames = presettableProcessor->getUserPresetNames();

    if (! userNames.isEmpty())
    {
        menu.addSeparator();
        menu.addSectionHeader ("User Presets");

        for (int i = 0; i < userNames.size(); ++i)
        {
            const auto compact = i < maxCompactUserPresets;
            const auto extended = i - maxCompactUserPresets;

            juce::PopupMenu sub;
            sub.setLookAndFeel (&popupLookAndFeel);
            sub.addItem (compact ? loadUserPresetBaseId + i : extendedLoadBaseId + extended, "Load");
            sub.addItem (compact ? renameUserPresetBaseId + i : extendedRenameBaseId + extended, "Rename");
            sub.addItem (compact ? deleteUserPresetBaseId + i : extendedDeleteBaseId + extended, "Delete");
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
    if (itemId <= 0 || presettableProcessor == nullptr)
        return;

    enum class Action
    {
        loadFactory,
        load,
        rename,
        remove
    };

    Action action;
    int index;

    if (itemId < factoryPresetBaseId)
        return;

    if (itemId < loadUserPresetBaseId)
    {
        action = Action::loadFactory;
        index = itemId - factoryPresetBaseId;
    }
    else if (itemId < renameUserPresetBaseId)
    {
        action = Action::load;
        index = itemId - loadUserPresetBaseId;
    }
    else if (itemId < deleteUserPresetBaseId)
    {
        action = Action::rename;
        index = itemId - renameUserPresetBaseId;
    }
    else if (itemId < extendedLoadBaseId)
    {
        action = Action::remove;
        index = itemId - deleteUserPresetBaseId;
    }
    else if (itemId < extendedRenameBaseId)
    {
        action = Action::load;
        index = maxCompactUserPresets + itemId - extendedLoadBaseId;
    }
    else if (itemId < extendedDeleteBaseId)
    {
        action = Action::rename;
        index = maxCompactUserPresets + itemId - extendedRenameBaseId;
    }
    else if (itemId < extendedDeleteBaseId + extendedRangeSize)
    {
        action = Action::remove;
        index = maxCompactUserPresets + itemId - extendedDeleteBaseId;
    }
    else
    {
        return;
    }

    if (action == Action::loadFactory)
    {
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
        case Action::load:
            if (presettableProcessor->loadUserPreset (name))
                refreshPresetLabel();
            else
                showPresetFailure ("Preset \"" + name + "\" could not be loaded");
            break;
        case Action::rename:
            showRenamePresetDialog (name);
            break;
        case Action::remove:
            showDeletePresetDialog (name);
            break;
        case Action::loadFactory:
            break;
    }
}

//==============================================================================
void MenuBar::launchDialog (juce::AlertWindow& dialog, std::function<void (int)> onResult)
{
    if (&dialog.getLookAndFeel() != &dialogLookAndFeel)
        dialog.setLookAndFeel (&dialogLookAndFeel);

    centreDialogOnEditor (dialog);

    openDialogs.removeIf ([] (const auto& d)
                          { return d == nullptr; });
    openDialogs.add (&dialog);

    DialogKeyboardFocus::orderTextFieldsFirst (dialog);
    dialog.enterModalState (true, onResult != nullptr ? juce::ModalCallbackFunction::create (std::move (onResult)) : nullptr, true);
    dialogKeyboardFocus.focusFirstTextField (dialog);
}

void MenuBar::showSavePresetDialog()
{
    if (presettableProcessor == nullptr)
        return;

    auto* dialog = new juce::AlertWindow ("Save Preset", "Enter a name:", juce::MessageBoxIconType::NoIcon);
    dialog->addTextEditor ("presetName", getDefaultSaveName(), "Preset Name:");
    dialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    launchDialog (*dialog,
                  [safeThis = juce::Component::SafePointer<MenuBar> (this),
                   safeDialog = juce::Component::SafePointer<juce::AlertWindow> (dialog)] (int result)
                  {
                      if (result != 1 || safeThis == nullptr || safeDialog == nullptr)
                          return;

                      safeThis->savePresetWithName (safeDialog->getTextEditorContents ("presetName").trim());
                  });
}

bool MenuBar::savePresetWithName (const juce::String& nameToSave)
{
    if (presettableProcessor == nullptr)
        return false;

    const auto name = nameToSave.trim();

    if (name.isEmpty())
        return false;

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
        showOverwriteDialog (existing.equalsIgnoreCase (name) ? name : existing, [saveAndReport] (MenuBar& bar)
                             { saveAndReport (bar); });
        return false;
    }

    return saveAndReport (*this);
}

void MenuBar::showOverwriteDialog (const juce::String& name, std::function<void (MenuBar&)> onOverwrite)
{
    auto* dialog = new juce::AlertWindow ("Overwrite Preset?",
                                          "A preset named \"" + name + "\" already exists.\nDo you want to overwrite it?",
                                          juce::MessageBoxIconType::WarningIcon);
    dialog->addButton ("Overwrite", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    launchDialog (*dialog,
                  [safeThis = juce::Component::SafePointer<MenuBar> (this), onOverwrite] (int result)
                  {
                      if (result == 1 && safeThis != nullptr && safeThis->presettableProcessor != nullptr)
                          onOverwrite (*safeThis);
                  });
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

    if (oldName.trim().isEmpty() || newName.isEmpty() || oldName.trim().equalsIgnoreCase (newName))
        return;

    if (const auto existing = findExistingPreset (newName); existing.isNotEmpty())
    {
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

    if (existing.isEmpty())
        existing = newName;

    // Named after the file the new name is saved under, so that the backup's own file name is
    // its listed name.
    const auto backupBase = PresetLibrary::sanitisePresetName (newName) + "__backup";
    auto backup = backupBase;

    for (int k = 1; containsIgnoringCase (processor->getUserPresetNames(), backup); ++k)
        backup = backupBase + juce::String (k);

    if (! processor->renameUserPreset (existing, backup))
    {
        showRenameFailure (oldName, newName);
        return;
    }

    if (processor->renameUserPreset (oldName, newName))
    {
        processor->deleteUserPreset (backup);
        showRenameSuccess (oldName, newName);
    }
    else
    {
        const auto reason = processor->getLastPresetError();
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
    auto* dialog = new juce::AlertWindow ("Delete Preset?",
                                          "Are you sure you want to delete \"" + name + "\"?",
                                          juce::MessageBoxIconType::WarningIcon);
    dialog->addButton ("Delete", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    launchDialog (*dialog,
                  [safeThis = juce::Component::SafePointer<MenuBar> (this), name] (int result)
                  {
                      if (result != 1 || safeThis == nullptr || safeThis->presettableProcessor == nullptr)
                          return;

                      if (safeThis->presettableProcessor->deleteUserPreset (name))
                      {
                          safeThis->refreshPresetLabel();
                          safeThis->showPresetMessage ("Success", "Preset \"" + name + "\" has been deleted.");
                      }
                      else
                      {
                          safeThis->showPresetFailure ("Preset \"" + name + "\" could not be deleted");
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

    if (! containsIgnoringCase (names, base))
        return base;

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

    juce::Timer::callAfterDelay (presetMessageTimeoutMs,
                                 [safeDialog = juce::Component::SafePointer<juce::AlertWindow> (dialog)]
                                 {
                                     if (safeDialog != nullptr && safeDialog->isCurrentlyModal (false))
                                         safeDialog->exitModalState (0);
                                 });
}

void MenuBar::centreDialogOnEditor (juce::Component& dialog)
{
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
        width = juce::jmin (width, shown.getWidth());
        height = juce::jmin (juce::jmax (height, 175), shown.getHeight());
    }

    if (auto* window = dynamic_cast<juce::TopLevelWindow*> (&dialog))
    {
        window->centreAroundComponent (shown.isEmpty() ? nullptr : editor, width, height);
        return;
    }

    dialog.setSize (width, height);
    const auto centre = editor->localPointToGlobal (editor->getLocalBounds().getCentre());

    if (auto* parent = dialog.getParentComponent())
        dialog.setCentrePosition (parent->getLocalPoint (nullptr, centre));
    else
        dialog.setCentrePosition (centre);
}
