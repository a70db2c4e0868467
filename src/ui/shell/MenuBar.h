#pragma once

#include "common/ProductInfo.h"
#include "state/PresettableProcessor.h"
#include "ui/shell/GuiScalePreset.h"
#include "ui/shell/IconButton.h"
#include "ui/shell/MenuBarLookAndFeel.h"
#include "ui/shell/PresetMenu.h"
#include "ui/shell/SettingsStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The strip across the top of the editor: undo, redo, the presets button (named after the
    current preset), save and the settings gear, with room on either side of the presets for the
    owner's controls (setSideControls). It owns the presets menu with its dialogs (a PresetMenu,
    which the presets and save buttons open), the Settings menu with the display sizes, and the
    per-user settings store.

    Sees the processor only through PresettableProcessor; every command is a no-op while that is
    null. Message thread only. Every asynchronous menu callback holds a SafePointer to the bar and
    does nothing once the bar is gone; menus still open close with it. */
class MenuBar : public juce::Component,
                private juce::Timer
{
public:
    using GuiScalePreset = ::GuiScalePreset;

    // Settings menu item IDs.
    static constexpr int displaySize50ItemId = 920001; // 75 % ... 150 % follow in order
    static constexpr int makeDefaultItemId = 920007;

    static constexpr int refreshIntervalMs = 125;

    MenuBar();
    ~MenuBar() override;

    //==============================================================================
    /** Not owned; may be null. Also the presets menu's. Refreshes the preset label and the
        undo/redo buttons at once. */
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
    /** Puts up the presets menu under the presets button; nothing without a processor. */
    void showPresetMenu();
    PresetMenu& getPresetMenu() noexcept { return presetMenu; }

    //==============================================================================
    IconButton& getUndoButton() noexcept { return undoButton; }
    IconButton& getRedoButton() noexcept { return redoButton; }
    IconButton& getPresetButton() noexcept { return presetButton; }
    IconButton& getSaveButton() noexcept { return saveButton; }
    IconButton& getSettingsButton() noexcept { return settingsButton; }
    SettingsStore& getSettingsStore() noexcept { return settingsStore; }
    MenuBarLookAndFeel& getPopupLookAndFeel() noexcept { return popupLookAndFeel; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;
    void updateSettingsButtonVisibility();

    /** Sizes the popup look to the bar, puts up the menu that createMenu makes under target, at
        least max (widthInBarHeights x bar height, minimumWidth) wide, and hands the chosen item
        to handleResult unless the bar is gone by then. handleResult is null for a menu whose
        items carry their actions. */
    void showMenu (const std::function<juce::PopupMenu()>& createMenu, juce::Component& target, float widthInBarHeights, float minimumWidth, void (MenuBar::*handleResult) (int));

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
    PresetMenu presetMenu { popupLookAndFeel }; // declared after the look it borrows
    juce::Colour barColour { 0xff0a0b0c };

    // Menus still open, so that closing the editor can dismiss them before their look is
    // destroyed.
    int openMenus = 0;
    int settingsMenuShowCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuBar)
};
