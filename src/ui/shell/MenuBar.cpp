/*
 * Builds the editor's top strip and keeps it current. The constructor wires each button's click to
 * the processor, the presets menu or the settings menu. A refreshIntervalMs timer re-reads the
 * preset name and undo/redo state, then runs the owner's refresh callback. resized lays out every
 * button from the bar's height and width and derives the two free areas that the side controls
 * fill. Menus go through showMenu, which counts open menus so the destructor can dismiss them.
 */
#include "ui/shell/MenuBar.h"

#include "ui/shell/GearIcon.h"

#include <cmath>

namespace
{
// Appended to every preset label, both at construction and in refreshPresetLabel, so the button
// text always ends with two spaces and this one character.
const juce::String triangleSuffix = juce::String ("  ") + juce::String::charToString (static_cast<juce::juce_wchar> (0x25be));

// Rounds to nearest with halves away from zero, unlike a static_cast, which truncates; 2.5f gives
// 3. Used for the layout figures in resized and for the menu sizes.
int roundAway (float value) { return static_cast<int> (std::lround (value)); }
} // namespace

//==============================================================================
MenuBar::MenuBar()
{
    undoButton.setIconKind (IconButton::IconKind::undoArrow);
    undoButton.setDrawsHoverBackground (false);
    redoButton.setIconKind (IconButton::IconKind::redoArrow);
    redoButton.setDrawsHoverBackground (false);
    presetButton.setText (PresettableProcessor::placeholderPresetName + triangleSuffix);
    saveButton.setText ("Save");

    if (auto gear = GearIcon::createDrawable())
        settingsButton.setIconDrawable (std::move (gear));
    else
        settingsButton.setIconKind (IconButton::IconKind::gear);

    settingsButton.setDrawsHoverBackground (true);

    // The processor pointer is checked at click time because setPresettableProcessor may set it to
    // null later; with null, a click does nothing.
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
    { presetMenu.showSavePresetDialog(); };
    settingsButton.onClick = [this]
    { showSettingsMenu(); };

    addAndMakeVisible (undoButton);
    addAndMakeVisible (redoButton);
    addAndMakeVisible (presetButton);
    addAndMakeVisible (saveButton);
    // The gear starts hidden; updateSettingsButtonVisibility or showSettingsButton shows it.
    addChildComponent (settingsButton);

    presetMenu.setOnCurrentPresetChanged ([this]
                                          { refreshPresetLabel(); });
    addChildComponent (presetMenu);

    updateUndoRedoButtons();
    startTimer (refreshIntervalMs);
}

MenuBar::~MenuBar()
{
    stopTimer();

    // openMenus counts menus shown through showMenu whose callback has not yet run. Dismissing
    // them here keeps them from drawing with popupLookAndFeel after it is destroyed.
    if (openMenus > 0)
        juce::PopupMenu::dismissAllActiveMenus();
}

//==============================================================================
void MenuBar::setPresettableProcessor (PresettableProcessor* processorToUse)
{
    presettableProcessor = processorToUse;
    presetMenu.setPresettableProcessor (processorToUse);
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

// Removes the old side controls unless they are passed again, so swapping left and right removes
// nothing and both stay children. It then adds the new ones and lays them out.
void MenuBar::setSideControls (juce::Component* left, juce::Component* right)
{
    for (auto* old : { leftControls.getComponent(), rightControls.getComponent() })
        if (old != nullptr && old != left && old != right)
            removeChildComponent (old);

    leftControls = left;
    rightControls = right;

    for (auto* added : { left, right })
        if (added != nullptr)
            addAndMakeVisible (added);

    resized();
}

void MenuBar::setOnRefresh (std::function<void()> callback) { onRefresh = std::move (callback); }

void MenuBar::updateSettingsButtonVisibility()
{
    settingsButton.setVisible (settingsEnabled || onGuiScalePresetChanged != nullptr);
    resized(); // the right free room ends at the gear only while it shows
}

void MenuBar::timerCallback()
{
    refreshPresetLabel();
    updateUndoRedoButtons();

    // Runs last, so the owner sees the label and the buttons already updated on the same tick.
    if (onRefresh != nullptr)
        onRefresh();
}

void MenuBar::refreshPresetLabel()
{
    juce::String text (PresettableProcessor::placeholderPresetName);

    if (presettableProcessor != nullptr)
        text = presettableProcessor->getCurrentPresetDisplayName().trim();

    // The placeholder name is used with no processor, with a blank or whitespace-only name, and
    // for the literal name Preset.
    if (text.isEmpty() || text == "Preset")
        text = PresettableProcessor::placeholderPresetName;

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

    // Worked for h = 50 and w = 800: pad is 6, unroundedSide is 45 - 12 = 33, side is 33 and y =
    // roundAway (8.5) = 9. Undo sits at x = 14 and redo at 6 + int (6.6) + 33 = 45. side never
    // falls below 18 however low the bar.
    const auto pad = juce::jmax (0.12f * h, 6.0f);
    const auto unroundedSide = 0.9f * h - 2.0f * pad;
    const auto side = roundAway (juce::jmax (18.0f, unroundedSide));
    const auto y = roundAway ((h - static_cast<float> (side)) * 0.5f);

    undoButton.setBounds (roundAway (0.01f * w + pad), y, side, side);
    redoButton.setBounds (roundAway (pad) + static_cast<int> (juce::jmax (1.0f, 0.2f * unroundedSide)) + side, y, side, side);

    // With w = 800: presetWidth is 192 and presetX is 400 - 153.6 = 246.4, so presets spans 246 to
    // 438, left of centre. Save starts at roundAway (446.4) = 446. Both sit pad from the top
    // rather than centred like undo and redo.
    const auto presetWidth = roundAway (0.24f * w);
    const auto presetX = 0.5f * w - 0.8f * static_cast<float> (presetWidth);
    presetButton.setBounds (roundAway (presetX), roundAway (pad), presetWidth, side);
    saveButton.setBounds (roundAway (static_cast<float> (presetWidth) + presetX + 0.01f * w), roundAway (pad), roundAway (1.8f * h), side);

    const auto s = 0.8f * h;
    settingsButton.setBounds (roundAway (0.9f * w), static_cast<int> ((h - s) * 0.5f), static_cast<int> (s), static_cast<int> (s));

    undoButton.setCustomIconSize (0.56f * s, 0.56f * s);
    redoButton.setCustomIconSize (0.56f * s, 0.56f * s);
    settingsButton.setCustomIconSize (0.5f * s, 0.5f * s);

    // The free room on either side of the presets, on the presets button's band, kept apart from
    // the buttons by the space between presets and save. Without the gear the right side runs to
    // the bar's end, less the padding the undo button keeps at the start.
    const auto gap = roundAway (0.01f * w);
    const auto top = presetButton.getY();
    const auto bottom = presetButton.getBottom();
    // Reads the gear's visibility, so resized must run after every visibility change;
    // updateSettingsButtonVisibility and showSettingsButton both do this.
    const auto rightEnd = settingsButton.isVisible() ? settingsButton.getX() : roundAway (w - (0.01f * w + pad));
    // The jmax keeps each right edge at or after its left, so a narrow bar gives a zero-width area
    // rather than a negative one. With w = 800 and h = 50, the left area runs from 78 + 8 = 86 to
    // 246 - 8 = 238.
    leftFreeArea = juce::Rectangle<int>::leftTopRightBottom (redoButton.getRight() + gap, top, juce::jmax (redoButton.getRight() + gap, presetButton.getX() - gap), bottom);
    rightFreeArea = juce::Rectangle<int>::leftTopRightBottom (saveButton.getRight() + gap, top, juce::jmax (saveButton.getRight() + gap, rightEnd - gap), bottom);

    if (leftControls != nullptr)
        leftControls->setBounds (leftFreeArea);

    if (rightControls != nullptr)
        rightControls->setBounds (rightFreeArea);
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

void MenuBar::showPresetMenu()
{
    if (presettableProcessor == nullptr)
        return;

    showMenu ([this]
              { return presetMenu.createMenu(); },
              presetButton,
              4.0f,
              180.0f,
              nullptr);
}

void MenuBar::showMenu (const std::function<juce::PopupMenu()>& createMenu, juce::Component& target, float widthInBarHeights, float minimumWidth, void (MenuBar::*handleResult) (int))
{
    const auto h = static_cast<float> (getHeight());
    popupLookAndFeel.updateSizes (h);

    auto menu = createMenu();
    // The width is the larger of widthInBarHeights bar heights and minimumWidth. With h = 50, the
    // settings menu gets max (140, 130) = 140 and the presets menu max (200, 180) = 200; items are
    // roundAway (16.5) = 17 high.
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&target)
                             .withMinimumWidth (roundAway (juce::jmax (widthInBarHeights * h, minimumWidth)))
                             .withStandardItemHeight (roundAway (0.33f * h));

    // Incremented before showing and decremented in the callback, which runs when the menu closes
    // with the picked item ID.
    ++openMenus;
    menu.showMenuAsync (options, [safeThis = juce::Component::SafePointer<MenuBar> (this), handleResult] (int result)
                        {
                            if (safeThis == nullptr)
                                return;

                            --safeThis->openMenus;

                            // result is 0 when the menu was dismissed without a choice, and the
                            // settings handler ignores 0.
                            if (handleResult != nullptr)
                                ((*safeThis).*handleResult) (result); });
}

void MenuBar::handleSettingsMenuResult (int itemId)
{
    // A display size: itemId 920003 gives preset value 2. The size is stored as the default only
    // while auto-save is on, and the owner's callback runs after that.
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

    // Any other ID, including 0 from a dismissed menu, is ignored.
    if (itemId != makeDefaultItemId)
        return;

    // Make Default toggles auto-save. Turning it on also stores the current size as the default;
    // turning it off leaves the stored default alone. With an unconfigured store nothing toggles,
    // but the menu still reopens.
    if (settingsStore.isConfigured())
    {
        const auto wasOn = settingsStore.isGuiScaleAutoSaveEnabled();
        settingsStore.setGuiScaleAutoSaveEnabled (! wasOn);

        if (! wasOn)
            settingsStore.setDefaultGuiScalePreset (guiScalePresetToText (currentGuiScalePreset));
    }

    // Reopens the Settings menu on a later message so the changed tick shows; the SafePointer
    // skips this if the bar is gone by then.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<MenuBar> (this)]
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->showSettingsMenu(); });
}
