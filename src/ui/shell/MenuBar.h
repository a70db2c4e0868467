#pragma once

#include "common/ProductInfo.h"
#include "state/PresettableProcessor.h"
#include "ui/shell/DialogKeyboardFocus.h"
#include "ui/shell/DialogLookAndFeel.h"
#include "ui/shell/GuiScalePreset.h"
#include "ui/shell/IconButton.h"
#include "ui/shell/MenuBarLookAndFeel.h"
#include "ui/shell/SettingsStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The strip across the top of the editor: undo, redo, the presets button (named after the
    current preset), save and the settings gear, with room on either side of the presets for the
    owner's controls (setSideControls). It owns the presets menu and its dialogs (their
    flows live beside the preset library, in state/MenuBarPresetFlows.cpp), the Settings menu with
    the display sizes, and the per-user settings store.

    Sees the processor only through PresettableProcessor; every command is a no-op while that is
    null. Message thread only. Every asynchronous menu, dialog and message callback holds a
    SafePointer to the bar and does nothing once the bar is gone. */
class MenuBar : public juce::Component,
                private juce::Timer
{
public:
    using GuiScalePreset = ::GuiScalePreset;

    // Settings menu item IDs.
    static constexpr int displaySize50ItemId = 920001; // 75 % ... 150 % follow in order
    static constexpr int makeDefaultItemId = 920007;

    // Presets menu item IDs: base + position of the preset in its name list.
    static constexpr int factoryPresetBaseId = 1000;
    static constexpr int loadUserPresetBaseId = 2000;
    static constexpr int renameUserPresetBaseId = 5000;
    static constexpr int deleteUserPresetBaseId = 8000;
    /** User presets from this position on get IDs in the ranges below, so that their items can
        never act on another preset. */
    static constexpr int maxCompactUserPresets = 3000;
    static constexpr int extendedLoadBaseId = 1000000;
    static constexpr int extendedRenameBaseId = 2000000;
    static constexpr int extendedDeleteBaseId = 3000000;
    static constexpr int extendedRangeSize = 1000000;

    static constexpr int refreshIntervalMs = 125;
    static constexpr int presetMessageTimeoutMs = 3000;

    MenuBar();
    ~MenuBar() override;

    //==============================================================================
    /** Not owned; may be null. Refreshes the preset label and the undo/redo buttons at once. */
    void setPresettableProcessor (PresettableProcessor* processorToUse);
    PresettableProcessor* getPresettableProcessor() const noexcept { return presettableProcessor; }

    /** Configures the settings store and takes its default display size as the current one. */
    void setProductInfo (const ProductInfo& info);
    void showSettingsButton();
    void setGuiScalePreset (GuiScalePreset preset) noexcept { currentGuiScalePreset = preset; }
    GuiScalePreset getCurrentGuiScalePreset() const noexcept { return currentGuiScalePreset; }

    /** Called when the user picks a display size, after the choice has been stored. */
    void setOnGuiScalePresetChanged (std::function<void (GuiScalePreset)> callback);

    //==============================================================================
    /** Shows the components (not owned; either may be null) in the free room between the redo
        button and the presets button, and between the save button and the settings gear. They
        get the height of the presets button and leave every button of the bar where it was. The
        bar forgets a component that is deleted before it. */
    void setSideControls (juce::Component* left, juce::Component* right);
    juce::Rectangle<int> getLeftFreeArea() const noexcept { return leftFreeArea; }
    juce::Rectangle<int> getRightFreeArea() const noexcept { return rightFreeArea; }

    /** Called on every tick of the bar's refresh timer (refreshIntervalMs), after the preset label
        and the undo buttons; lets the owner refresh what it showed with setSideControls. */
    void setOnRefresh (std::function<void()> callback);

    //==============================================================================
    void refreshPresetLabel();
    void updateUndoRedoButtons();

    juce::PopupMenu createSettingsMenu();
    void showSettingsMenu();
    /** How often the Settings menu has been put up, by a click or by the reopening message. */
    int getSettingsMenuShowCount() const noexcept { return settingsMenuShowCount; }
    void handleSettingsMenuResult (int itemId);

    //==============================================================================
    // Presets menu and dialogs.
    juce::PopupMenu createPresetMenu();
    void showPresetMenu();
    void handlePresetMenuResult (int itemId);
    void showSavePresetDialog();
    bool savePresetWithName (const juce::String& name);
    void showRenamePresetDialog (const juce::String& name);
    void renamePresetTo (const juce::String& oldName, const juce::String& newName);
    void showDeletePresetDialog (const juce::String& name);
    /** True when saving under this name would replace a listed preset: one listed under the
        name (ignoring case) or under the file name the name is saved as. */
    bool userPresetExists (const juce::String& name) const;
    /** The listed preset that saving under this name would replace, or empty. */
    juce::String findExistingPreset (const juce::String& name) const;
    juce::String getDefaultSaveName() const;
    juce::String makeUniquePresetName (const juce::String& base) const;
    /** A single-button message that closes itself after presetMessageTimeoutMs. */
    void showPresetMessage (const juce::String& title, const juce::String& text);
    /** Sizes the dialog to fit the editor as it is shown on screen and centres it over it. */
    void centreDialogOnEditor (juce::Component& dialog);

    //==============================================================================
    IconButton& getUndoButton() noexcept { return undoButton; }
    IconButton& getRedoButton() noexcept { return redoButton; }
    IconButton& getPresetButton() noexcept { return presetButton; }
    IconButton& getSaveButton() noexcept { return saveButton; }
    IconButton& getSettingsButton() noexcept { return settingsButton; }
    SettingsStore& getSettingsStore() noexcept { return settingsStore; }
    MenuBarLookAndFeel& getPopupLookAndFeel() noexcept { return popupLookAndFeel; }
    DialogLookAndFeel& getDialogLookAndFeel() noexcept { return dialogLookAndFeel; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;
    void updateSettingsButtonVisibility();

    /** Sizes the popup look to the bar, puts up the menu that createMenu makes under target, at
        least max (widthInBarHeights x bar height, minimumWidth) wide, and hands the chosen item
        to handleResult unless the bar is gone by then. */
    void showMenu (const std::function<juce::PopupMenu()>& createMenu, juce::Component& target, float widthInBarHeights, float minimumWidth, void (MenuBar::*handleResult) (int));

    /** Gives the dialog our look, centres it and shows it modally; JUCE deletes it once the
        callback (if any) has run. */
    void launchDialog (juce::AlertWindow& dialog, std::function<void (int)> onResult);
    /** A warning-icon question with confirmText and "Cancel"; onConfirm runs on confirmText while
        the bar and its processor are still there. */
    void askToConfirm (const juce::String& title, const juce::String& question, const juce::String& confirmText, std::function<void (MenuBar&)> onConfirm);
    void showOverwriteDialog (const juce::String& name, std::function<void (MenuBar&)> onOverwrite);
    void overwriteByRename (const juce::String& oldName, const juce::String& newName);
    void showRenameSuccess (const juce::String& oldName, const juce::String& newName);
    void showRenameFailure (const juce::String& oldName, const juce::String& newName);
    /** "Error" with what failed and the reason (the processor's last one when none is given). */
    void showPresetFailure (const juce::String& what, juce::String reason = {});

    PresettableProcessor* presettableProcessor = nullptr;
    SettingsStore settingsStore;
    IconButton undoButton { "Undo" };
    IconButton redoButton { "Redo" };
    IconButton presetButton { "Preset" };
    IconButton saveButton { "Save" };
    IconButton settingsButton { "Settings" };
    GuiScalePreset currentGuiScalePreset = defaultGuiScalePreset;
    bool settingsEnabled = false;
    std::function<void (GuiScalePreset)> onGuiScalePresetChanged;
    std::function<void()> onRefresh;
    juce::Component::SafePointer<juce::Component> leftControls, rightControls;
    juce::Rectangle<int> leftFreeArea, rightFreeArea; // written by resized
    MenuBarLookAndFeel popupLookAndFeel;
    DialogLookAndFeel dialogLookAndFeel;
    juce::Colour barColour { 0xff0a0b0c };

    // Dialogs and menus still open, so that closing the editor can take our look-and-feels
    // away from them before those are destroyed.
    juce::Array<juce::Component::SafePointer<juce::AlertWindow>> openDialogs;
    DialogKeyboardFocus dialogKeyboardFocus;
    int openMenus = 0;
    int settingsMenuShowCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuBar)
};
