#pragma once

#include "state/PresettableProcessor.h"
#include "ui/shell/DialogKeyboardFocus.h"
#include "ui/shell/DialogLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The presets menu and the dialogs behind it: loading a factory or user preset, saving (asking
    before a listed preset is replaced), renaming and deleting, and the messages that report how
    each went. The name rules come from PresetLibrary.

    An invisible child of the menu bar, which puts the menu up under its presets button: being in
    the editor's hierarchy lets the dialogs find the editor to centre on. Sees the processor only
    through PresettableProcessor; every command is a no-op while that is null. Message thread
    only. Every menu action and every dialog and message callback holds a SafePointer to this
    component and does nothing once it is gone; dialogs still open are closed with it. */
class PresetMenu : public juce::Component
{
public:
    static constexpr int presetMessageTimeoutMs = 3000;

    /** The look of the menu and its submenus; not owned, and must outlive this component and any
        menu it made. */
    explicit PresetMenu (juce::LookAndFeel& menuLookAndFeel);
    ~PresetMenu() override;

    /** Not owned; may be null. */
    void setPresettableProcessor (PresettableProcessor* processorToUse) noexcept { presettableProcessor = processorToUse; }
    PresettableProcessor* getPresettableProcessor() const noexcept { return presettableProcessor; }

    /** Called whenever a load, save, rename or delete may have changed the current preset's name,
        before any message about it shows. */
    void setOnCurrentPresetChanged (std::function<void()> callback);

    /** The factory presets with the current one ticked, then, if there are any, the user presets,
        each a submenu with Load, Rename and Delete; empty without a processor. Each item acts on
        the preset it shows, and does nothing when that is no longer listed by the time it is
        chosen. */
    juce::PopupMenu createMenu();

    void showSavePresetDialog();
    /** Saves under the trimmed name and reports it; when that would replace a listed preset, asks
        first and returns false. */
    bool savePresetWithName (const juce::String& name);
    void showRenamePresetDialog (const juce::String& name);
    /** oldName is a listed name and is used exactly as listed; the new one is trimmed. Asks before
        replacing a listed preset, and reports the outcome. */
    void renamePresetTo (const juce::String& oldName, const juce::String& newName);
    void showDeletePresetDialog (const juce::String& name);
    /** A single-button message that closes itself after presetMessageTimeoutMs. */
    void showPresetMessage (const juce::String& title, const juce::String& text);
    /** Sizes the dialog to fit the editor as it is shown on screen and centres it over it. */
    void centreDialogOnEditor (juce::Component& dialog);

    DialogLookAndFeel& getDialogLookAndFeel() noexcept { return dialogLookAndFeel; }

private:
    using PresetCommand = void (PresetMenu::*) (const juce::String&);

    /** A menu item's action: runs the command on the named preset if this component and its
        processor are still there and the preset is still in the factory or user list. */
    std::function<void()> commandWhileListed (PresetCommand command, const juce::String& name, bool isFactory);
    void loadFactoryPreset (const juce::String& name);
    void loadUserPreset (const juce::String& name);
    void currentPresetChanged();

    /** Gives the dialog our look, centres it and shows it modally; JUCE deletes it once the
        callback (if any) has run. */
    void launchDialog (juce::AlertWindow& dialog, std::function<void (int)> onResult);
    /** A warning-icon question with confirmText and "Cancel"; onConfirm runs on confirmText while
        this component and its processor are still there. */
    void askToConfirm (const juce::String& title, const juce::String& question, const juce::String& confirmText, std::function<void (PresetMenu&)> onConfirm);
    void showOverwriteDialog (const juce::String& name, std::function<void (PresetMenu&)> onOverwrite);
    void overwriteByRename (const juce::String& oldName, const juce::String& newName);
    void showRenameSuccess (const juce::String& oldName, const juce::String& newName);
    /** True when `name` (trimmed) is stored exactly as typed; otherwise tells the user why not and
        which name the file would get. */
    bool acceptsAsFileName (const juce::String& name);

    void showRenameFailure (const juce::String& oldName, const juce::String& newName);
    /** "Error" with what failed and the reason (the processor's last one when none is given). */
    void showPresetFailure (const juce::String& what, juce::String reason = {});

    PresettableProcessor* presettableProcessor = nullptr;
    juce::LookAndFeel& menuLookAndFeel;
    DialogLookAndFeel dialogLookAndFeel;
    std::function<void()> onCurrentPresetChanged;

    // Dialogs still open, so that closing the editor can take our look-and-feel away from them
    // before it is destroyed.
    juce::Array<juce::Component::SafePointer<juce::AlertWindow>> openDialogs;
    DialogKeyboardFocus dialogKeyboardFocus;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetMenu)
};
