/*
 * Builds the plug-in editor and sizes it: the menu bar across the top and the control panel below,
 * with the editor registered as a loudness read-out viewer for its whole life. The static
 * computeTargetSize turns a display's usable area, the product's aspect and width limits and the
 * scale preset into a size, and fitToConstraints shrinks that size to fit the area.
 * applyWindowSize sets the resize limits and fixed aspect, then restores the saved size or applies
 * that target. resized records user sizes in the processor unless applyingWindowSize is set.
 * FirstShowWatcher calls fitToDisplayOnFirstShow once, to redo a display-derived size on the real
 * screen.
 */
#include "ui/shell/BrevalonAudioProcessorEditor.h"

#include "ui/shell/ReadingOrderTraverser.h"

#include <cmath>

namespace
{
// std::lround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
int roundAway (double value) { return static_cast<int> (std::lround (value)); }

// The aspect is held at 0.1 or more, so every later division by it has a positive divisor.
double aspectOf (const ProductInfo& info) { return juce::jmax (static_cast<double> (info.editorAspectRatio), 0.1); }

struct WidthLimits
{
    int minWidth;
    int maxWidth;
};

// Both limits stay at least 1, and min never exceeds max. With product limits of 500 to 1600 on a
// 1280-wide area, this gives 500..1280; on a 400-wide area it gives 400..400.
WidthLimits widthLimitsFor (const ProductInfo& info, juce::Rectangle<int> area)
{
    const auto maxWidth = juce::jmax (1, juce::jmin (roundAway (info.maxEditorWidth), area.getWidth()));
    const auto minWidth = juce::jmax (1, juce::jmin (maxWidth, roundAway (info.minEditorWidth)));
    return { minWidth, maxWidth };
}

// This relies on minWidth <= maxWidth, which widthLimitsFor guarantees, so the result always lies
// in the range.
int clampWidth (int width, WidthLimits limits) { return width < limits.minWidth ? limits.minWidth : juce::jmin (limits.maxWidth, width); }

// A saved size from the state may be anything a host stored; non-finite values take the lower limit.
int clampSaved (float value, int lower, int upper)
{
    if (! std::isfinite (value))
        return lower;

    // The value is pinned to ±1e6 before rounding so that std::lround of a huge float cannot
    // overflow int.
    return juce::jlimit (lower, upper, roundAway (juce::jlimit (-1.0e6, 1.0e6, static_cast<double> (value))));
}
} // namespace

//==============================================================================
BrevalonAudioProcessorEditor::BrevalonAudioProcessorEditor (BrevalonAudioProcessor& processorToEdit, DisplayAreaProvider provider) :
    juce::AudioProcessorEditor (processorToEdit),
    processor (processorToEdit),
    productInfo (makeProductInfo()),
    controlPanel (processorToEdit),
    switchRow (processorToEdit),
    readoutRow (processorToEdit.getLoudnessReadouts(), [&processorToEdit]
                { return processorToEdit.getPlainParameterValue (ParameterIds::ceiling); }),
    displayAreaProvider (std::move (provider))
{
    // This pairs with removeViewer in the destructor, so the read-outs keep measuring exactly
    // while an editor exists.
    processor.getLoudnessReadouts().addViewer();
    setResizable (true, true);

    menuBar.setPresettableProcessor (&processor);
    menuBar.setProductInfo (productInfo);
    menuBar.showSettingsButton();
    // The preset is read before applyWindowSize below, which sizes by it.
    guiScalePreset = menuBar.getCurrentGuiScalePreset();
    menuBar.setOnGuiScalePresetChanged ([this] (MenuBar::GuiScalePreset preset)
                                        { handleGuiScalePresetChanged (preset); });
    menuBar.setSideControls (&switchRow, &readoutRow);
    menuBar.setOnRefresh ([this]
                          { readoutRow.refresh(); });

    addAndMakeVisible (controlPanel);
    addAndMakeVisible (menuBar);
    // The focus ring is added hidden; globalFocusChanged and Tab show it.
    addChildComponent (focusRing);

    // The editor holds the keyboard itself until Tab moves it to a control, so that its keys work
    // from the moment its window is active; it is no stop of its own.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setWantsKeyboardFocus (true);
    // The editor listens to the mouse events of every descendant, so a press on any control
    // reaches mouseDown and hides the ring.
    addMouseListener (this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);

    // Sizing comes last, after the children are added, so the resized() that setSize triggers lays
    // them out.
    applyWindowSize();
}

BrevalonAudioProcessorEditor::~BrevalonAudioProcessorEditor()
{
    // The listener is unregistered before the editor dies, so the Desktop never calls a destroyed
    // editor.
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    processor.getLoudnessReadouts().removeViewer();
}

void BrevalonAudioProcessorEditor::paint (juce::Graphics&) {}

std::unique_ptr<juce::ComponentTraverser> BrevalonAudioProcessorEditor::createKeyboardFocusTraverser() { return std::make_unique<ReadingOrderTraverser>(); }

void BrevalonAudioProcessorEditor::mouseDown (const juce::MouseEvent&) { focusRing.hide(); }

void BrevalonAudioProcessorEditor::globalFocusChanged (juce::Component* focusedComponent)
{
    // Focus on the editor itself counts as outside, because the editor is not a stop and gets no
    // ring.
    const auto inside = focusedComponent != nullptr && focusedComponent != this && isParentOf (focusedComponent);

    // A focus change made while a mouse button is down came from a click, so the ring stays as it
    // is.
    if (! inside)
        focusRing.hide();
    else if (! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        focusRing.showAround (focusedComponent);
}

void BrevalonAudioProcessorEditor::visibilityChanged() { takeKeyboardIfNoneHasIt(); }

void BrevalonAudioProcessorEditor::parentHierarchyChanged() { takeKeyboardIfNoneHasIt(); }

void BrevalonAudioProcessorEditor::takeKeyboardIfNoneHasIt()
{
    // The editor takes the keyboard only when nothing anywhere has it, so it never steals focus
    // from another window's component.
    if (isShowing() && juce::Component::getCurrentlyFocusedComponent() == nullptr)
        grabKeyboardFocus();
}

bool BrevalonAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    using Keys = juce::ModifierKeys;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const auto focusedInside = focused != nullptr && focused != this && isParentOf (focused);

    // Tab with Cmd or Alt is left to the host and system. Plain Tab is always consumed, even when
    // no next stop exists, so it never leaves the editor.
    if (key.getKeyCode() == juce::KeyPress::tabKey && ! key.getModifiers().isCommandDown() && ! key.getModifiers().isAltDown())
    {
        // When focus is on the editor itself or outside it, stopAfter receives null.
        auto* next = ReadingOrderTraverser::stopAfter (*this, focusedInside ? focused : nullptr, key.getModifiers().isShiftDown());

        if (next != nullptr)
        {
            next->grabKeyboardFocus();
            focusRing.showAround (next);
        }
        return true;
    }

    // Space and Return press the focused button or switch, whichever the control handles itself.
    if (focusedInside && (key == juce::KeyPress::spaceKey || key == juce::KeyPress::returnKey))
    {
        // A disabled button, or a focused control that is not a button, falls through to the undo
        // and redo checks below.
        if (auto* button = dynamic_cast<juce::Button*> (focused); button != nullptr && button->isEnabled())
        {
            button->triggerClick();
            return true;
        }
    }

    const auto command = Keys::commandModifier; // Cmd on macOS, Ctrl elsewhere

    // KeyPress equality compares modifiers too, so Cmd+Shift+Z matches only redo, never undo.
    const auto undo = key == juce::KeyPress ('z', command, 0);
    const auto redo = key == juce::KeyPress ('z', command | Keys::shiftModifier, 0) || key == juce::KeyPress ('y', command, 0);

    // Returning false lets any other key pass up to the parent or host.
    if (! undo && ! redo)
        return false;

    // As the buttons do, at once: their clicks would wait for the bar's timer to enable them.
    if (undo && processor.canUndo())
        processor.undo();
    else if (redo && processor.canRedo())
        processor.redo();

    menuBar.updateUndoRedoButtons();
    // The key counts as handled even when there was nothing to undo or redo.
    return true;
}

void BrevalonAudioProcessorEditor::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    // The bar takes a fixed fraction of the height; with a fraction of 0.1 at 800 pixels it is 80
    // high.
    const auto barHeight = static_cast<int> (std::lround (productInfo.menuBarHeightFraction * static_cast<float> (height)));

    menuBar.setBounds (0, 0, width, barHeight);
    controlPanel.setBounds (0, barHeight, width, height - barHeight);

    const auto minRecordWidth = roundAway (productInfo.minEditorWidth);
    const auto minRecordHeight = juce::jmax (1, roundAway (productInfo.minEditorWidth / aspectOf (productInfo)));

    // Sizes set inside applyWindowSize are not recorded, so clamping a restore to a smaller screen
    // leaves the stored size as the user left it. A host that squeezes the editor below the
    // minimum is not recorded either.
    if (! applyingWindowSize && width >= minRecordWidth && height >= minRecordHeight)
        processor.setSavedWindowSize (static_cast<float> (width), static_cast<float> (height));
}

//==============================================================================
BrevalonAudioProcessorEditor::WindowSize BrevalonAudioProcessorEditor::computeTargetSize() const
{
    return computeTargetSize (productInfo, getDisplayUserArea(), guiScalePreset);
}

BrevalonAudioProcessorEditor::WindowSize BrevalonAudioProcessorEditor::fitToConstraints (int scaledWidth, int scaledHeight) const
{
    return fitToConstraints (productInfo, getDisplayUserArea(), scaledWidth, scaledHeight);
}

// Worked example: an area of 1600 by 1067, height fraction 0.75 and aspect 1.5 give a height of
// 800 and a width of 1200, which is within 500..1600. At preset factor 1, fitToConstraints leaves
// 1200 by 800.
BrevalonAudioProcessorEditor::WindowSize BrevalonAudioProcessorEditor::computeTargetSize (const ProductInfo& info,
                                                                                          juce::Rectangle<int> area,
                                                                                          MenuBar::GuiScalePreset preset)
{
    const auto aspect = aspectOf (info);
    const auto heightFraction = juce::jlimit (0.1, 1.0, static_cast<double> (info.defaultEditorHeightFraction));

    const auto baseHeight = roundAway (area.getHeight() * heightFraction);
    const auto baseWidth = juce::jmax (1, roundAway (juce::jmax (1, baseHeight) * aspect));
    const auto limits = widthLimitsFor (info, area);

    auto width = clampWidth (baseWidth, limits);
    auto height = juce::jmax (1, roundAway (width / aspect));

    // Raising the width to the minimum can push the height past the area; the height is then
    // pinned to the area and the width rederived from it.
    if (height > area.getHeight())
    {
        height = area.getHeight();
        width = juce::jmax (1, juce::jmin (area.getWidth(), roundAway (area.getHeight() * aspect)));
    }

    const auto factor = static_cast<double> (guiScalePresetFactor (preset));
    return fitToConstraints (info, area, juce::jmax (1, roundAway (width * factor)), juce::jmax (1, roundAway (height * factor)));
}

BrevalonAudioProcessorEditor::WindowSize BrevalonAudioProcessorEditor::fitToConstraints (const ProductInfo& info,
                                                                                         juce::Rectangle<int> area,
                                                                                         int scaledWidth,
                                                                                         int scaledHeight)
{
    const auto aspect = aspectOf (info);
    const auto limits = widthLimitsFor (info, area);

    const auto clamped = clampWidth (scaledWidth, limits);
    // The clamped width never exceeds maxWidth, so widthScale is at least 1.
    const auto widthScale = clamped > 0 ? static_cast<double> (limits.maxWidth) / clamped : 1.0;
    // Because 1.0 is one of the candidates, the scale only ever shrinks. For 2000 by 1333 in 1600
    // by 1067: clamped is 1600, scale is 1067/1333 ≈ 0.80, which gives 1281 wide and 854 high.
    const auto scale = juce::jmin (static_cast<double> (area.getHeight()) / juce::jmax (1, scaledHeight), widthScale, 1.0);

    auto width = clampWidth (juce::jmax (1, roundAway (scale * clamped)), limits);
    auto height = juce::jmax (1, roundAway (width / aspect));

    // Rounding or the width clamp can still leave the height over the area, so the height is
    // pinned to the area and the width derived from it.
    if (height > area.getHeight())
    {
        height = area.getHeight();
        width = juce::jmax (1, juce::jmin (limits.maxWidth, roundAway (area.getHeight() * aspect)));
    }

    return { width, height };
}

juce::Rectangle<int> BrevalonAudioProcessorEditor::getDisplayUserArea() const
{
    juce::Rectangle<int> area;

    if (displayAreaProvider != nullptr)
    {
        area = displayAreaProvider();
    }
    else
    {
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        const auto centre = getScreenBounds().getCentre();
        const juce::Displays::Display* found = nullptr;

        // The lookup takes the display containing the editor's screen centre, else the primary
        // display, else the union of all displays.
        for (const auto& display : displays.displays)
        {
            if (display.totalArea.contains (centre))
            {
                found = &display;
                break;
            }
        }

        if (found == nullptr)
            found = displays.getPrimaryDisplay();

        area = found != nullptr ? found->userArea : displays.getTotalBounds (true);
    }

    // An empty result falls back to 1600 by 1067.
    return area.isEmpty() ? getFallbackDisplayUserArea() : area;
}

void BrevalonAudioProcessorEditor::applyWindowSize()
{
    // This flag keeps resized() from recording the setSize calls below.
    applyingWindowSize = true;

    const auto target = computeTargetSize();
    const auto aspect = aspectOf (productInfo);
    const auto area = getDisplayUserArea();
    const auto limits = widthLimitsFor (productInfo, area);
    const auto minHeight = juce::jmax (1, roundAway (limits.minWidth / aspect));
    // The height limits come from the width limits through the aspect, so 500..1600 at 1.5 gives
    // 333..1067.
    const auto maxHeight = juce::jmax (minHeight, roundAway (limits.maxWidth / aspect));

    const auto savedWidth = clampSaved (processor.getSavedWindowWidth(), limits.minWidth, limits.maxWidth);
    const auto savedHeight = clampSaved (processor.getSavedWindowHeight(), minHeight, maxHeight);

    setResizable (true, true);
    setResizeLimits (limits.minWidth, minHeight, limits.maxWidth, maxHeight);

    if (auto* boundsConstrainer = getConstrainer())
        boundsConstrainer->setFixedAspectRatio (juce::jmax (aspect, 0.0));

    sizedFromDisplay = ! processor.isSavedWindowSizeSet();

    if (sizedFromDisplay)
    {
        // The target is stored explicitly, because resized() skips recording while the flag is
        // set.
        processor.setSavedWindowSize (static_cast<float> (target.width), static_cast<float> (target.height));
        setSize (target.width, target.height);
    }
    else
    {
        setSize (savedWidth, savedHeight);
    }

    applyingWindowSize = false;
}

void BrevalonAudioProcessorEditor::handleGuiScalePresetChanged (MenuBar::GuiScalePreset preset)
{
    menuBar.setGuiScalePreset (preset);
    guiScalePreset = preset;
    // Clearing the flag makes applyWindowSize take the preset's target instead of the saved size.
    processor.clearSavedWindowSizeSet();
    applyWindowSize();
    // setSize calls resized() only when the size changes, so layout is forced here for a preset
    // that yields the same size.
    resized();
    repaint();
}

void BrevalonAudioProcessorEditor::fitToDisplayOnFirstShow()
{
    // A restored size is kept; only a size computed from an assumed display is redone.
    if (! sizedFromDisplay)
        return;

    // At first show getScreenBounds reflects the real screen, so the target is recomputed there.
    processor.clearSavedWindowSizeSet();
    applyWindowSize();
}

//==============================================================================
BrevalonAudioProcessorEditor::FirstShowWatcher::FirstShowWatcher (juce::Component& watched, std::function<void()> onFirstShow) :
    juce::ComponentMovementWatcher (&watched),
    component (watched),
    callback (std::move (onFirstShow))
{
}

// All three watcher hooks funnel into check().
void BrevalonAudioProcessorEditor::FirstShowWatcher::componentMovedOrResized (bool, bool) { check(); }
void BrevalonAudioProcessorEditor::FirstShowWatcher::componentPeerChanged() { check(); }
void BrevalonAudioProcessorEditor::FirstShowWatcher::componentVisibilityChanged() { check(); }

void BrevalonAudioProcessorEditor::FirstShowWatcher::check()
{
    // The shown flag latches, so the callback runs at most once.
    if (shown || ! component.isShowing())
        return;

    shown = true;

    if (callback != nullptr)
        callback();
}
