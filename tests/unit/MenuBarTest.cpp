/*
 * Drives the editor's menu bar on its own inside a 1170x780 desktop window. It checks the bar's
 * buttons, layout, preset label, undo and redo state, and the Settings menu with its display sizes
 * and Make Default item. The fixture holds a fake presettable processor, a scoped product identity
 * whose settings file the tests read back as XML, and a list of the presets the bar reported
 * through its callback. Menu results are fed straight into handleSettingsMenuResult instead of
 * clicking menu items. The tests then pump the message loop for the timer refresh and for the
 * message that reopens the menu after Make Default.
 */
#include "support/ShellMenuDump.h"
#include "support/ShellTestSupport.h"

#include "ui/shell/MenuBar.h"

#include <gtest/gtest.h>

namespace
{
using namespace ShellTest;

// The suffix drawn after the preset label, two spaces after the name; it is built once from its
// code point.
const juce::String triangle = juce::String::charToString (static_cast<juce::juce_wchar> (0x25be));

class MenuBarFixture : public ::testing::Test
{
protected:
    // Sizes the window and the bar to the editor's default 1170x70 bar area, so the layout numbers
    // here match the editor tests.
    MenuBarFixture()
    {
        window.setSize (1170, 780);
        window.addAndMakeVisible (*bar);
        bar->setBounds (0, 0, 1170, 70);

        // On screen and in front, as in a host: JUCE closes menus of a process in the background.
        window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window.setVisible (true);
        window.toFront (true);
        pumpFor (50);
    }

    // The bar goes first so any menu it still has open closes with it; then leftover dialogs are
    // closed and the window leaves the desktop.
    ~MenuBarFixture() override
    {
        bar.reset();
        closeAllDialogs();
        window.removeFromDesktop();
    }

    // Gives the bar the scoped product identity, which decides its settings file, and records each
    // preset the bar reports as an int. Setting the callback also makes the Settings button
    // visible.
    void configure()
    {
        bar->setProductInfo (identity.info);
        bar->setOnGuiScalePresetChanged ([this] (GuiScalePreset p)
                                         { chosen.add (static_cast<int> (p)); });
    }

    juce::File settingsFile() const { return SettingsStore::getSettingsFile (identity.info); }

    // Reads one setting back from disk: it finds the child element whose name attribute equals key
    // and returns its val attribute. A missing file, unparseable XML or an absent key all give
    // "<absent>".
    juce::String storedValue (const juce::String& key) const
    {
        if (auto xml = juce::parseXML (settingsFile()))
            if (auto* e = xml->getChildByAttribute ("name", key))
                return e->getStringAttribute ("val");

        return "<absent>";
    }

    // Declared before the bar, so the identity and the fake processor are destroyed after it.
    ScopedIdentity identity;
    FakePresettableProcessor fake;
    juce::Component window;
    // Held by pointer so a test can destroy the bar partway through and check what happens after.
    std::unique_ptr<MenuBar> bar = std::make_unique<MenuBar>();
    // Presets reported through the callback, in the order they arrived.
    juce::Array<int> chosen;
};
} // namespace

TEST_F (MenuBarFixture, ButtonsAndInitialState)
{
    EXPECT_EQ (bar->getUndoButton().getName(), "Undo");
    EXPECT_EQ (bar->getRedoButton().getName(), "Redo");
    EXPECT_EQ (bar->getPresetButton().getName(), "Preset");
    EXPECT_EQ (bar->getSaveButton().getName(), "Save");
    EXPECT_EQ (bar->getSettingsButton().getName(), "Settings");

    EXPECT_EQ (bar->getUndoButton().getIconKind(), IconButton::IconKind::undoArrow);
    EXPECT_EQ (bar->getRedoButton().getIconKind(), IconButton::IconKind::redoArrow);
    EXPECT_FALSE (bar->getUndoButton().getDrawsHoverBackground());
    EXPECT_TRUE (bar->getSettingsButton().getDrawsHoverBackground());
    EXPECT_NE (bar->getSettingsButton().getIconDrawable(), nullptr) << "the embedded gear must parse";
    EXPECT_EQ (bar->getPresetButton().getText(), "Presets  " + triangle);
    EXPECT_EQ (bar->getSaveButton().getText(), "Save");

    // Without a processor: nothing to undo, and clicks are harmless.
    EXPECT_FALSE (bar->getUndoButton().isEnabled());
    EXPECT_FALSE (bar->getRedoButton().isEnabled());
    bar->getUndoButton().onClick();
    bar->getRedoButton().onClick();
    bar->getPresetButton().onClick();
    bar->getSaveButton().onClick();
    // None of these clicks opened a menu or dialog, since no modal component exists afterwards.
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);

    // The Settings button is visible only while a scale callback is set, or after
    // showSettingsButton is called directly.
    EXPECT_FALSE (bar->getSettingsButton().isVisible());
    bar->setOnGuiScalePresetChanged ([] (GuiScalePreset) {});
    EXPECT_TRUE (bar->getSettingsButton().isVisible());
    bar->setOnGuiScalePresetChanged (nullptr);
    EXPECT_FALSE (bar->getSettingsButton().isVisible());
    bar->showSettingsButton();
    EXPECT_TRUE (bar->getSettingsButton().isVisible());
}

TEST_F (MenuBarFixture, LayoutAt1170By70)
{
    EXPECT_EQ (bar->getUndoButton().getBounds(), juce::Rectangle<int> (20, 12, 46, 46));
    EXPECT_EQ (bar->getRedoButton().getBounds(), juce::Rectangle<int> (63, 12, 46, 46));
    EXPECT_EQ (bar->getPresetButton().getBounds(), juce::Rectangle<int> (360, 8, 281, 46));
    EXPECT_EQ (bar->getSaveButton().getBounds(), juce::Rectangle<int> (653, 8, 126, 46));
    EXPECT_EQ (bar->getSettingsButton().getBounds(), juce::Rectangle<int> (1053, 7, 56, 56));

    // Both icon sizes are fractions of 56 pixels, the side of the settings button: 0.56 x 56 for
    // the undo arrow and 0.5 x 56 for the gear.
    EXPECT_FLOAT_EQ (bar->getUndoButton().getIconWidth(), 0.56f * 56.0f);
    EXPECT_FLOAT_EQ (bar->getSettingsButton().getIconHeight(), 0.5f * 56.0f);

    // Popup fonts scale with the 70-pixel bar height: items get 0.28 x 70 = 19.6 and headers 0.32
    // x 70 = 22.4.
    EXPECT_FLOAT_EQ (bar->getPopupLookAndFeel().getItemFontHeight(), 0.28f * 70.0f);
    EXPECT_FLOAT_EQ (bar->getPopupLookAndFeel().getHeaderFontHeight(), 0.32f * 70.0f);
    EXPECT_EQ (bar->getPopupLookAndFeel().getItemHeight(), 23);
}

TEST_F (MenuBarFixture, PresetLabelFollowsTheProcessor)
{
    // With a processor attached, refreshPresetLabel reads that processor's current preset name.
    bar->setPresettableProcessor (&fake);

    // Names are trimmed. A name that trims to nothing, and the bare name "Preset", both show as
    // "Presets".
    const std::pair<const char*, const char*> cases[] = {
        { "Punchy Drums", "Punchy Drums" }, { "Preset", "Presets" }, { "  ", "Presets" }, { " Spaced ", "Spaced" }, { "Presets", "Presets" }
    };

    for (const auto& [current, shown] : cases)
    {
        fake.setCurrent (current, false);
        bar->refreshPresetLabel();
        EXPECT_EQ (bar->getPresetButton().getText(), juce::String (shown) + "  " + triangle) << current;
    }

    // A modified preset gets " *" after its name, before the triangle suffix.
    fake.setCurrent ("Warm Masters", false);
    fake.modified = true;
    bar->refreshPresetLabel();
    EXPECT_EQ (bar->getPresetButton().getText(), "Warm Masters *  " + triangle);
}

TEST_F (MenuBarFixture, TimerRefreshesLabelAndUndoRedoWithinATick)
{
    bar->setPresettableProcessor (&fake);
    EXPECT_FALSE (bar->getUndoButton().isEnabled());

    // Nothing here calls refreshPresetLabel; the bar's own timer must pick up both changes within
    // the two-second pump.
    fake.undoAvailable = true;
    fake.setCurrent ("Snare Forward", false);
    EXPECT_TRUE (pumpUntil ([&]
                            { return bar->getUndoButton().isEnabled(); },
                            2000));
    EXPECT_FALSE (bar->getRedoButton().isEnabled());
    EXPECT_EQ (bar->getPresetButton().getText(), "Snare Forward  " + triangle);

    // With a processor set, the undo and redo buttons forward to it in click order.
    bar->getUndoButton().onClick();
    bar->getRedoButton().onClick();
    EXPECT_EQ (fake.calls, juce::StringArray ({ "undo", "redo" }));
}

TEST_F (MenuBarFixture, SettingsMenuListsSizesAndMakeDefault)
{
    configure();
    // The current preset is ticked in the menu. Item ids run from 920001 to 920005 for 50% to
    // 150%, 920006 is not used, and Make Default is 920007.
    bar->setGuiScalePreset (GuiScalePreset::percent125);

    EXPECT_EQ (dumpMenu (bar->createSettingsMenu()),
               juce::StringArray ({ "header Display Size", "920001 50%", "920002 75%", "920003 100%", "920004 125% [ticked]", "920005 150%", "separator", "920007 Make Default" }));

    // Make Default carries a tick exactly when auto-save is on.
    ASSERT_TRUE (bar->getSettingsStore().setGuiScaleAutoSaveEnabled (true));
    EXPECT_EQ (dumpMenu (bar->createSettingsMenu()).joinIntoString ("|"),
               "header Display Size|920001 50%|920002 75%|920003 100%|920004 125% [ticked]|920005 150%|separator|920007 Make Default [ticked]");
}

TEST_F (MenuBarFixture, DisplaySizeWithAutoSaveOffLeavesTheFileUntouched)
{
    configure();
    // displaySize50ItemId + 3 is the fourth size item, 125%. It is reported and becomes current,
    // but with auto-save off nothing is written, and a new bar still starts at 100%.
    bar->handleSettingsMenuResult (MenuBar::displaySize50ItemId + 3);

    EXPECT_EQ (chosen, juce::Array<int> (static_cast<int> (GuiScalePreset::percent125)));
    EXPECT_EQ (bar->getCurrentGuiScalePreset(), GuiScalePreset::percent125);
    EXPECT_FALSE (settingsFile().exists());

    MenuBar next;
    next.setProductInfo (identity.info);
    EXPECT_EQ (next.getCurrentGuiScalePreset(), GuiScalePreset::percent100);
}

TEST_F (MenuBarFixture, DisplaySizeWithAutoSaveOnBecomesTheDefaultAtOnce)
{
    configure();
    ASSERT_TRUE (bar->getSettingsStore().setGuiScaleAutoSaveEnabled (true));
    // With auto-save on, the same choice writes 125 at once, and a new bar for the same product
    // starts at 125%.
    bar->handleSettingsMenuResult (MenuBar::displaySize50ItemId + 3);

    EXPECT_EQ (storedValue ("defaultGuiScalePreset"), "125");

    MenuBar next;
    next.setProductInfo (identity.info);
    EXPECT_EQ (next.getCurrentGuiScalePreset(), GuiScalePreset::percent125);
}

TEST_F (MenuBarFixture, MakeDefaultStoresTheCurrentSizeAndReopensTheMenu)
{
    configure();
    bar->setGuiScalePreset (GuiScalePreset::percent75);
    // Make Default turns auto-save on, stores the current 75, and reports no preset change through
    // the callback.
    bar->handleSettingsMenuResult (MenuBar::makeDefaultItemId);

    EXPECT_EQ (storedValue ("guiScaleAutoSaveEnabled"), "1");
    EXPECT_EQ (storedValue ("defaultGuiScalePreset"), "75");
    EXPECT_TRUE (chosen.isEmpty());

    // The reopening message shows the Settings menu again. (Whether it stays up depends on the
    // focus, which other windows on the test display may take.)
    EXPECT_EQ (bar->getSettingsMenuShowCount(), 0);
    EXPECT_TRUE (pumpUntil ([this]
                            { return bar->getSettingsMenuShowCount() == 1; },
                            2000));
    juce::PopupMenu::dismissAllActiveMenus();
    pumpFor (50);

    // Unticking keeps the stored default.
    bar->setGuiScalePreset (GuiScalePreset::percent150);
    // A second Make Default turns auto-save off again but leaves 75 stored, so 150 is never
    // written.
    bar->handleSettingsMenuResult (MenuBar::makeDefaultItemId);
    EXPECT_EQ (storedValue ("guiScaleAutoSaveEnabled"), "0");
    EXPECT_EQ (storedValue ("defaultGuiScalePreset"), "75");
}

TEST_F (MenuBarFixture, DismissedOrUnknownResultsChangeNothing)
{
    configure();

    // 0 and -1 are dismissals; 920000, 920006 and 920008 sit just outside or between the known
    // ids, and 1000 is far off.
    for (auto id : { 0, -1, 920000, 920006, 920008, 1000 })
        bar->handleSettingsMenuResult (id);

    pumpFor (50);
    EXPECT_TRUE (chosen.isEmpty());
    EXPECT_EQ (bar->getCurrentGuiScalePreset(), GuiScalePreset::percent100);
    EXPECT_FALSE (settingsFile().exists());
    // dismissAllActiveMenus returns false, so no menu was reopened either.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
}

TEST_F (MenuBarFixture, UnconfiguredStoreStillChangesTheDisplaySize)
{
    // No setProductInfo call is made, so the store has no product to write a file for.
    bar->setOnGuiScalePresetChanged ([this] (GuiScalePreset p)
                                     { chosen.add (static_cast<int> (p)); });

    // Make Default cannot enable auto-save without a product. The menu it reopens is dismissed
    // before the next step.
    bar->handleSettingsMenuResult (MenuBar::makeDefaultItemId);
    EXPECT_FALSE (bar->getSettingsStore().isGuiScaleAutoSaveEnabled());
    pumpFor (100);
    juce::PopupMenu::dismissAllActiveMenus();

    // The size choice still reaches the callback, and still nothing is written.
    bar->handleSettingsMenuResult (MenuBar::displaySize50ItemId);
    EXPECT_EQ (chosen, juce::Array<int> (static_cast<int> (GuiScalePreset::percent50)));
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (MenuBarFixture, ReopeningMessageAfterTheBarIsGoneDoesNothing)
{
    configure();
    // The reopening message is queued, but the bar is destroyed before it runs; pumping for 200 ms
    // must then open nothing.
    bar->handleSettingsMenuResult (MenuBar::makeDefaultItemId);
    bar.reset();

    EXPECT_FALSE (pumpUntil ([]
                             { return juce::Component::getNumCurrentlyModalComponents() > 0; },
                             200));
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
}

TEST_F (MenuBarFixture, OpenMenusCloseWhenTheBarGoes)
{
    configure();
    bar->setPresettableProcessor (&fake);
    // Opens the Settings menu as a modal popup, then destroys the bar while the menu is up. The
    // menu must close without reporting a choice.
    bar->showSettingsMenu();
    ASSERT_GT (juce::Component::getNumCurrentlyModalComponents(), 0);
    bar.reset();

    pumpFor (100);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_TRUE (chosen.isEmpty());
}
