#pragma once

#include "common/ProductInfo.h"
#include "core/BrevalonAudioProcessor.h"
#include "ui/panel/ControlPanel.h"
#include "ui/shell/FocusRing.h"
#include "ui/shell/LoudnessReadoutRow.h"
#include "ui/shell/MenuBar.h"
#include "ui/shell/ParameterSwitchRow.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** The plug-in's window: the menu bar across the top, with the True Peak, Delta and Level Match
    switches left of the presets and the loudness read-outs right of them, the control panel below.
    While open it counts itself as a viewer of the processor's loudness read-outs, which are
    measured only while someone looks (or level matching needs them). It keeps a
    1.5 : 1 window whose size follows the screen height and the chosen display size, within 500 to
    1600 pixels of width, and records the size in the processor so that a reopened editor or a
    reloaded project comes back at the size the user left. Message thread only. */
class BrevalonAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     private juce::FocusChangeListener
{
public:
    struct WindowSize
    {
        int width = 0; // pixels
        int height = 0; // pixels

        bool operator== (const WindowSize& other) const noexcept { return width == other.width && height == other.height; }
        bool operator!= (const WindowSize& other) const noexcept { return ! operator== (other); }
    };

    /** Returns the usable area of the screen the editor is on; tests use it to stand in for a
        screen of known size. */
    using DisplayAreaProvider = std::function<juce::Rectangle<int>()>;

    explicit BrevalonAudioProcessorEditor (BrevalonAudioProcessor& processorToEdit, DisplayAreaProvider displayAreaProvider = {});
    ~BrevalonAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Undo (Ctrl+Z, Cmd+Z on macOS) and redo (Ctrl+Shift+Z or Ctrl+Y), as the menu bar's buttons,
        for keys that no focused control inside the editor took (a value being typed keeps its own). */
    bool keyPressed (const juce::KeyPress& key) override;

    /** Tab and Shift+Tab go through the controls in reading order (ReadingOrderTraverser): the menu
        bar left to right, then the panel top-down, left to right. */
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    /** Shown on screen with nothing focused, the editor takes the keyboard, so that Tab and the
        shortcuts work as soon as its window is active (a host or the Standalone may not give it). */
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    /** The ring follows the keyboard however it arrived inside the editor (from the window around
        it too); a focus a mouse press gave shows none. */
    void globalFocusChanged (juce::Component* focusedComponent) override;

    /** A mouse press anywhere in the editor hides the focus ring: it is for the keyboard. */
    void mouseDown (const juce::MouseEvent& event) override;

    FocusRing& getFocusRing() noexcept { return focusRing; }

    /** Sets the resize limits and aspect ratio for the current screen and applies either the saved
        size (clamped into the limits) or, when none is saved, the size of the display preset. */
    void applyWindowSize();

    WindowSize computeTargetSize() const;
    WindowSize fitToConstraints (int scaledWidth, int scaledHeight) const;
    /** The usable area (screen minus task bars) of the display the editor is on. */
    juce::Rectangle<int> getDisplayUserArea() const;

    /** The menu bar's display-size callback: the preset replaces any saved size. */
    void handleGuiScalePresetChanged (MenuBar::GuiScalePreset preset);

    MenuBar::GuiScalePreset getGuiScalePreset() const noexcept { return guiScalePreset; }
    MenuBar& getMenuBar() noexcept { return menuBar; }
    ControlPanel& getControlPanel() noexcept { return controlPanel; }
    ParameterSwitchRow& getSwitchRow() noexcept { return switchRow; }
    LoudnessReadoutRow& getReadoutRow() noexcept { return readoutRow; }

    //==============================================================================
    // The sizing rules on their own, given the screen's usable area.
    static WindowSize computeTargetSize (const ProductInfo& info, juce::Rectangle<int> displayUserArea, MenuBar::GuiScalePreset preset);
    static WindowSize fitToConstraints (const ProductInfo& info, juce::Rectangle<int> displayUserArea, int scaledWidth, int scaledHeight);

    /** Used when the system reports no display at all: the area whose 100 % size is the
        processor's initial saved size of 1200 by 800. */
    static juce::Rectangle<int> getFallbackDisplayUserArea() noexcept { return { 0, 0, 1600, 1067 }; }

private:
    void takeKeyboardIfNoneHasIt();

    /** Tells the editor when it first shows on a screen: it and every parent visible, with a
        window of its own somewhere up the hierarchy. */
    class FirstShowWatcher : public juce::ComponentMovementWatcher
    {
    public:
        FirstShowWatcher (juce::Component& watched, std::function<void()> onFirstShow);

        void componentMovedOrResized (bool wasMoved, bool wasResized) override;
        void componentPeerChanged() override;
        void componentVisibilityChanged() override;

    private:
        void check();

        juce::Component& component;
        std::function<void()> callback;
        bool shown = false;
    };

    /** A size computed at construction came from the display the editor was assumed to be on (it
        is on none yet), and a wrapper may squeeze the editor before it shows; on its first
        showing such a size is computed again for the display it is really on. */
    void fitToDisplayOnFirstShow();

    BrevalonAudioProcessor& processor;
    ProductInfo productInfo;
    ControlPanel controlPanel;
    // Shown inside the menu bar, which only borrows them: declared first, they outlive it.
    ParameterSwitchRow switchRow;
    LoudnessReadoutRow readoutRow;
    FocusRing focusRing;
    MenuBar menuBar;
    // A child of the editor, as a plug-in window needs: hosts give it no desktop window of its own.
    juce::TooltipWindow tooltipWindow { this };
    bool applyingWindowSize = false;
    MenuBar::GuiScalePreset guiScalePreset = defaultGuiScalePreset;
    DisplayAreaProvider displayAreaProvider;
    bool sizedFromDisplay = false; // the size in force was computed, not restored from a saved one
    FirstShowWatcher firstShowWatcher { *this, [this]
                                        { fitToDisplayOnFirstShow(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevalonAudioProcessorEditor)
};
