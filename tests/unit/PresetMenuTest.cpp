/*
 * Drives MenuBar's preset menu and its dialogs against a fake presettable processor, checking the
 * menu contents, what each dialog shows and which calls reach the fake. Menus are flattened to
 * text lines by dumpMenu, and items are triggered by their path of labels. Dialogs are read
 * through describe and answered with answerTopDialog, where 1 confirms and 0 cancels. fake.calls
 * records each load, save, rename and delete in order, so an empty list proves that a flow touched
 * nothing. Later tests reset the bar while a menu item or an answer is still pending, to show that
 * late callbacks have no effect.
 */
#include "support/ShellMenuDump.h"
#include "support/ShellTestSupport.h"

#include "ui/shell/MenuBar.h"

#include <gtest/gtest.h>

namespace
{
using namespace ShellTest;

// The character the preset button shows after the preset name, separated from it by two spaces.
const juce::String triangle = juce::String::charToString (static_cast<juce::juce_wchar> (0x25be));

// Expected dump of the factory section: a header line, then each factory name in the fake's order,
// with " [ticked]" on the one equal to ticked; the default empty name ticks none.
juce::StringArray factoryLines (const juce::String& ticked = {})
{
    juce::StringArray lines { "header Factory Presets" };
    const auto names = FakePresettableProcessor().getFactoryPresetNames();

    for (const auto& name : names)
        lines.add (name + (name == ticked ? " [ticked]" : ""));

    return lines;
}

// A user preset appears as a submenu line listing its three commands in this order.
juce::String userLine (const juce::String& name) { return "sub " + name + ": Load, Rename, Delete"; }

// A plain copy of what a dialog shows, so tests can compare it with a single EXPECT_EQ.
struct DialogView
{
    juce::String title, message;
    juce::StringArray buttons; // "Text=value/key"
    juce::String field;
};

DialogView describe (juce::AlertWindow& dialog)
{
    DialogView view;
    view.title = dialog.getName();
    view.message = messageOf (dialog);

    for (int i = 0; i < dialog.getNumButtons(); ++i)
    {
        auto* button = dialog.getButton (i);
        // Each button is tagged with the key that triggers it, Return being checked before Escape;
        // a button bound to neither reads "none".
        juce::String key = button->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey))   ? "Return"
                           : button->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)) ? "Escape"
                                                                                                          : "none";
        view.buttons.add (button->getButtonText() + "/" + key);
    }

    // Only the save and rename dialogs have the presetName editor; for confirmations and messages,
    // field stays empty.
    if (auto* editor = dialog.getTextEditor ("presetName"))
        view.field = editor->getText();

    return view;
}

class PresetFlows : public MenuBarOnFake
{
protected:
    // Throws instead of using an ASSERT so that it can return a reference; gtest reports the
    // uncaught exception as a failure of the running test.
    juce::AlertWindow& requireDialog (const juce::String& title)
    {
        auto* dialog = topDialog();

        if (dialog == nullptr || dialog->getName() != title)
            throw std::runtime_error (("expected the dialog " + title).toStdString());

        return *dialog;
    }

    // Counts any modal component, so any dialog left open makes this true.
    bool dialogOpen() const { return juce::Component::getNumCurrentlyModalComponents() > 0; }

    // A success message has exactly one OK button bound to Return; it is dismissed here so the
    // next step starts with no dialog open.
    void expectSuccess (const juce::String& text)
    {
        auto* dialog = topDialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), "Success");
        EXPECT_EQ (messageOf (*dialog), text);
        EXPECT_EQ (describe (*dialog).buttons, juce::StringArray ({ "OK/Return" }));
        answerTopDialog (1);
    }
};
} // namespace

TEST_F (PresetFlows, MenuWithoutUserPresetsHasOnlyTheFactorySection)
{
    EXPECT_EQ (dumpMenu (presets().createMenu()), factoryLines());
}

TEST_F (PresetFlows, MenuWithoutAProcessorIsEmpty)
{
    bar->setPresettableProcessor (nullptr);
    EXPECT_TRUE (dumpMenu (presets().createMenu()).isEmpty());
}

// Whatever order they are added in, user presets are listed after a separator in case-insensitive
// order: alpha, Beta, gamma.
TEST_F (PresetFlows, MenuListsUserPresetsWithLoadRenameDelete)
{
    fake.addUserPreset ("gamma", "g");
    fake.addUserPreset ("Beta", "b");
    fake.addUserPreset ("alpha", "a");

    auto expected = factoryLines();
    expected.addArray ({ "separator", "header User Presets", userLine ("alpha"), userLine ("Beta"), userLine ("gamma") });
    EXPECT_EQ (dumpMenu (presets().createMenu()), expected);
}

TEST_F (PresetFlows, OnlyTheCurrentFactoryPresetIsTicked)
{
    // triggerMenuItem returns whether the path was found; a factory item makes one call and
    // relabels the button.
    ASSERT_TRUE (triggerMenuItem (presets().createMenu(), { "Warm Masters" }));
    EXPECT_EQ (fake.calls, juce::StringArray ({ "loadFactory Warm Masters" }));
    EXPECT_EQ (bar->getPresetButton().getText(), "Warm Masters  " + triangle);
    EXPECT_EQ (dumpMenu (presets().createMenu()), factoryLines ("Warm Masters"));

    // Saved as a user preset of the same name: a user preset is current, so nothing is ticked.
    EXPECT_TRUE (presets().savePresetWithName ("Warm Masters"));
    // Dismisses the success message before the menu is dumped again.
    answerTopDialog (1);
    auto expected = factoryLines();
    expected.addArray ({ "separator", "header User Presets", userLine ("Warm Masters") });
    EXPECT_EQ (dumpMenu (presets().createMenu()), expected);
}

TEST_F (PresetFlows, SaveDialogOffersTheCurrentUserPresetOrAFreeName)
{
    fake.addUserPreset ("MyPreset", "x");

    struct Case
    {
        const char* current;
        bool isUser;
        const char* offered;
    };

    // MyPreset is taken, so the fallback is MyPreset1; a blank or factory current name is never
    // offered, and a user one is offered trimmed.
    const Case cases[] = {
        { "Warm Masters", false, "MyPreset1" }, // a factory preset's name is never offered
        { " Keeper ", true, "Keeper" },
        { "   ", true, "MyPreset1" },
    };

    for (const auto& c : cases)
    {
        fake.setCurrent (c.current, c.isUser);
        presets().showSavePresetDialog();
        EXPECT_EQ (describe (requireDialog ("Save Preset")).field, c.offered) << c.current;
        answerTopDialog (0);
    }

    // Cancelling each dialog must reach the fake with no call at all.
    EXPECT_TRUE (fake.calls.isEmpty());
}

TEST_F (PresetFlows, SaveDialogSavesTheTrimmedName)
{
    presets().showSavePresetDialog();
    auto& dialog = requireDialog ("Save Preset");
    const auto view = describe (dialog);
    EXPECT_EQ (view.message, "Enter a name:");
    EXPECT_EQ (view.field, "MyPreset");
    EXPECT_EQ (view.buttons, juce::StringArray ({ "Save/Return", "Cancel/Escape" }));
    // The dialog is drawn with the menu's own look and feel, compared by address.
    EXPECT_EQ (&dialog.getLookAndFeel(), static_cast<juce::LookAndFeel*> (&presets().getDialogLookAndFeel()));

    // The text is typed straight into the editor; the name is trimmed before the save call, so
    // "Drums" is saved.
    dialog.getTextEditor ("presetName")->setText ("  Drums  ");
    answerTopDialog (1);

    EXPECT_EQ (fake.calls, juce::StringArray ({ "save Drums" }));
    EXPECT_TRUE (fake.fileFor ("Drums").existsAsFile());
    EXPECT_EQ (bar->getPresetButton().getText(), "Drums  " + triangle);
    expectSuccess ("Preset \"Drums\" has been saved.");
}

TEST_F (PresetFlows, CancelledOrEmptySaveDoesNothing)
{
    presets().showSavePresetDialog();
    // Cancelling, and confirming a blank name, must each close the dialog without a call.
    answerTopDialog (0);
    EXPECT_FALSE (dialogOpen());

    presets().showSavePresetDialog();
    requireDialog ("Save Preset").getTextEditor ("presetName")->setText ("   ");
    answerTopDialog (1);

    EXPECT_FALSE (dialogOpen());
    EXPECT_TRUE (fake.calls.isEmpty());
}

TEST_F (PresetFlows, ExistingNameInOtherCaseAsksBeforeOverwriting)
{
    fake.addUserPreset ("Drums", "old");

    // Returns false because the user must be asked first; nothing is saved until the answer comes,
    // and then the typed spelling "drums" is used.
    EXPECT_FALSE (presets().savePresetWithName ("drums"));
    EXPECT_TRUE (fake.calls.isEmpty());

    auto& dialog = requireDialog ("Overwrite Preset?");
    EXPECT_EQ (messageOf (dialog), "A preset named \"drums\" already exists.\nDo you want to overwrite it?");
    EXPECT_EQ (describe (dialog).buttons, juce::StringArray ({ "Overwrite/Return", "Cancel/Escape" }));

    answerTopDialog (1);
    EXPECT_EQ (fake.calls, juce::StringArray ({ "save drums" }));
    expectSuccess ("Preset \"drums\" has been saved.");
}

TEST_F (PresetFlows, SavingTheCurrentUserPresetAgainLeadsToTheOverwriteQuestion)
{
    fake.addUserPreset ("Mine", "old");
    fake.setCurrent ("Mine", true);

    // The offered name is the current preset's own name, so confirming it leads straight to the
    // overwrite question.
    presets().showSavePresetDialog();
    EXPECT_EQ (describe (requireDialog ("Save Preset")).field, "Mine");
    answerTopDialog (1);

    requireDialog ("Overwrite Preset?");
    answerTopDialog (0);
    EXPECT_TRUE (fake.calls.isEmpty());
    EXPECT_FALSE (dialogOpen());
}

TEST_F (PresetFlows, FailedSaveSaysSo)
{
    // A plain file replaces the folder so that the write fails; the fake still records the
    // attempt, and the button keeps the placeholder "Presets".
    fake.folder.deleteRecursively(); // the fake can no longer write
    fake.folder.replaceWithText ("a file where the folder was");

    EXPECT_FALSE (presets().savePresetWithName ("Lost"));
    EXPECT_EQ (fake.calls, juce::StringArray ({ "save Lost" }));
    auto& dialog = requireDialog ("Error");
    EXPECT_EQ (messageOf (dialog), "Preset \"Lost\" could not be saved.");
    EXPECT_EQ (describe (dialog).buttons, juce::StringArray ({ "OK/Return" }));
    EXPECT_EQ (bar->getPresetButton().getText(), "Presets  " + triangle);
    // Removes the blocking file so later tests find the path free.
    fake.folder.deleteFile();
}

TEST_F (PresetFlows, RenameDialogRenamesAndReports)
{
    fake.addUserPreset ("Old", "content");
    ASSERT_TRUE (triggerMenuItem (presets().createMenu(), { "Old", "Rename" }));

    auto& dialog = requireDialog ("Rename Preset");
    const auto view = describe (dialog);
    EXPECT_EQ (view.message, "Enter a new name:");
    EXPECT_EQ (view.field, "Old");
    EXPECT_EQ (view.buttons, juce::StringArray ({ "Rename/Return", "Cancel/Escape" }));

    dialog.getTextEditor ("presetName")->setText (" New ");
    answerTopDialog (1);

    EXPECT_EQ (fake.calls, juce::StringArray ({ "rename Old -> New" }));
    expectSuccess ("Preset \"Old\" was renamed to \"New\".");
}

TEST_F (PresetFlows, RenameToOwnNameInOtherCaseDoesNothing)
{
    fake.addUserPreset ("Drums", "d");

    // Each of these is dropped silently: the same name in other case after trimming, a blank new
    // name, and an empty old name.
    presets().renamePresetTo ("Drums", " DRUMS ");
    presets().renamePresetTo ("Drums", "  ");
    presets().renamePresetTo ("", "Other");

    EXPECT_TRUE (fake.calls.isEmpty());
    EXPECT_FALSE (dialogOpen());
}

TEST_F (PresetFlows, RenameOntoAnExistingPresetReplacesItWithoutLeftovers)
{
    fake.addUserPreset ("A", "content of A");
    fake.addUserPreset ("B", "content of B");
    fake.addUserPreset ("B__backup", "an unrelated preset");

    presets().renamePresetTo ("A", " B ");
    auto& dialog = requireDialog ("Overwrite Preset?");
    EXPECT_EQ (messageOf (dialog), "A preset named \"B\" already exists.\nDo you want to overwrite it?");
    answerTopDialog (1);

    // The existing preset stepped aside under the first free backup name, then went away.
    EXPECT_EQ (fake.calls, juce::StringArray ({ "rename B -> B__backup1", "rename A -> B", "delete B__backup1" }));
    EXPECT_EQ (fake.fileFor ("B__backup").loadFileAsString(), "an unrelated preset");
    expectSuccess ("Preset \"A\" was renamed to \"B\".");
}

TEST_F (PresetFlows, RenameOntoAnExistingPresetKeepsOneFileWithTheRenamedContent)
{
    fake.addUserPreset ("A", "content of A");
    fake.addUserPreset ("B", "content of B");

    presets().renamePresetTo ("A", "B");
    answerTopDialog (1);

    EXPECT_EQ (fake.getUserPresetNames(), juce::StringArray ({ "B" }));
    EXPECT_EQ (fake.fileFor ("B").loadFileAsString(), "content of A");
    EXPECT_EQ (fake.folder.findChildFiles (juce::File::findFiles, false, "*__backup*").size(), 0);
    // Closes the success message that the rename left open.
    answerTopDialog (1);
}

TEST_F (PresetFlows, RenameOntoAnExistingPresetNamedInOtherLetterCase)
{
    fake.addUserPreset ("A", "content of A");
    fake.addUserPreset ("B", "content of B");

    presets().renamePresetTo ("A", "b");
    requireDialog ("Overwrite Preset?");
    answerTopDialog (1);

    // The backup name is built from the typed name "b", not from the listed "B".
    EXPECT_EQ (fake.calls, juce::StringArray ({ "rename B -> b__backup", "rename A -> b", "delete b__backup" }));
    EXPECT_EQ (fake.getUserPresetNames(), juce::StringArray ({ "b" }));
    EXPECT_EQ (fake.fileFor ("b").loadFileAsString(), "content of A");
    expectSuccess ("Preset \"A\" was renamed to \"b\".");
}

TEST_F (PresetFlows, FailedSecondRenamePutsTheOriginalBack)
{
    fake.addUserPreset ("A", "content of A");
    fake.addUserPreset ("B", "content of B");
    // The fake refuses renames from "A", so the second step fails and the backup is renamed back
    // to "B"; both presets survive and an Error is shown.
    fake.failRenamesFrom = "A";

    presets().renamePresetTo ("A", "B");
    answerTopDialog (1);

    EXPECT_EQ (fake.calls, juce::StringArray ({ "rename B -> B__backup", "rename A -> B", "rename B__backup -> B" }));
    EXPECT_EQ (fake.getUserPresetNames(), juce::StringArray ({ "A", "B" }));
    EXPECT_EQ (fake.fileFor ("B").loadFileAsString(), "content of B");
    EXPECT_EQ (messageOf (requireDialog ("Error")), "Preset \"A\" could not be renamed to \"B\".");
}

TEST_F (PresetFlows, DeleteAsksAndReports)
{
    fake.addUserPreset ("Keep", "k");
    fake.addUserPreset ("Gone", "g");
    ASSERT_TRUE (triggerMenuItem (presets().createMenu(), { "Gone", "Delete" }));

    auto& dialog = requireDialog ("Delete Preset?");
    EXPECT_EQ (messageOf (dialog), "Are you sure you want to delete \"Gone\"?");
    EXPECT_EQ (describe (dialog).buttons, juce::StringArray ({ "Delete/Return", "Cancel/Escape" }));
    answerTopDialog (1);

    EXPECT_FALSE (fake.fileFor ("Gone").exists());
    EXPECT_TRUE (fake.fileFor ("Keep").exists());
    expectSuccess ("Preset \"Gone\" has been deleted.");
}

TEST_F (PresetFlows, LoadingAUserPresetRefreshesTheLabelOnlyOnSuccess)
{
    fake.addUserPreset ("Bass", "bass state");
    ASSERT_TRUE (triggerMenuItem (presets().createMenu(), { "Bass", "Load" }));
    // Loading is silent: the state arrives and the label changes, with no dialog.
    EXPECT_EQ (fake.state, "bass state");
    EXPECT_EQ (bar->getPresetButton().getText(), "Bass  " + triangle);
    EXPECT_FALSE (dialogOpen());
}

TEST_F (PresetFlows, ItemsOfPresetsNoLongerListedDoNothing)
{
    fake.addUserPreset ("Only", "o");
    fake.addUserPreset ("Moved", "m");
    // The menu is built before the files change; when chosen, each item looks its preset up again,
    // so a stale entry does nothing while triggerMenuItem still finds the item.
    const auto menu = presets().createMenu();

    // Gone from the folder, or renamed, while the menu was open.
    ASSERT_TRUE (fake.fileFor ("Only").deleteFile());
    ASSERT_TRUE (fake.fileFor ("Moved").moveFileTo (fake.fileFor ("moved")));

    for (const auto* name : { "Only", "Moved" })
        for (const auto* command : { "Load", "Rename", "Delete" })
            EXPECT_TRUE (triggerMenuItem (menu, { name, command })) << name << " > " << command;

    EXPECT_TRUE (fake.calls.isEmpty());
    EXPECT_FALSE (dialogOpen());
}

TEST_F (PresetFlows, ItemsChosenOnceTheProcessorIsDetachedDoNothing)
{
    fake.addUserPreset ("Drums", "d");
    const auto menu = presets().createMenu();
    // The menu outlives the link to its processor; every item chosen afterwards must be ignored.
    bar->setPresettableProcessor (nullptr);

    for (const auto& path : { juce::StringArray ("Warm Masters"), juce::StringArray ("Drums", "Load"), juce::StringArray ("Drums", "Rename"), juce::StringArray ("Drums", "Delete") })
        EXPECT_TRUE (triggerMenuItem (menu, path)) << path.joinIntoString (" > ");

    EXPECT_TRUE (fake.calls.isEmpty());
    EXPECT_FALSE (dialogOpen());
}

TEST_F (PresetFlows, EachOfThousandsOfUserPresetsActsOnItself)
{
    // Padding to four digits keeps text order equal to numeric order, so the last two lines are
    // P2999 and P3000.
    for (int i = 0; i < 3001; ++i)
        fake.addUserPreset ("P" + juce::String (i).paddedLeft ('0', 4), "content " + juce::String (i));

    const auto menu = presets().createMenu();
    const auto lines = dumpMenu (menu);
    EXPECT_EQ (lines[lines.size() - 2], userLine ("P2999"));
    EXPECT_EQ (lines[lines.size() - 1], userLine ("P3000"));

    // Load of the 3001st preset loads that preset, not a rename of the first one.
    ASSERT_TRUE (triggerMenuItem (menu, { "P3000", "Load" }));
    EXPECT_EQ (fake.calls, juce::StringArray ({ "load P3000" }));
    EXPECT_FALSE (dialogOpen());

    ASSERT_TRUE (triggerMenuItem (menu, { "P3000", "Delete" }));
    EXPECT_EQ (messageOf (requireDialog ("Delete Preset?")), "Are you sure you want to delete \"P3000\"?");
}

TEST_F (PresetFlows, SuccessMessageClosesItselfAfterThreeSeconds)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    presets().showPresetMessage ("Success", "Preset \"X\" has been saved.");
    ASSERT_TRUE (dialogOpen());

    // Waits up to 10000 ms for the message to close itself; at least 2900 ms must pass, which
    // leaves a margin below three seconds for timer jitter.
    EXPECT_TRUE (pumpUntil ([this]
                            { return ! dialogOpen(); },
                            10000));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 2900.0);
}

TEST_F (PresetFlows, DialogsAreFittedToTheEditor)
{
    juce::Component low, tall, wide;
    low.setSize (300, 120);
    tall.setSize (300, 900);
    wide.setSize (1500, 200);

    // Expected fits: a low dialog grows to 175 high, while a tall one is capped at the editor's
    // height of 780 and a wide one at its width of 1170.
    presets().centreDialogOnEditor (low);
    EXPECT_EQ (low.getHeight(), 175);
    presets().centreDialogOnEditor (tall);
    EXPECT_EQ (tall.getHeight(), 780);
    presets().centreDialogOnEditor (wide);
    EXPECT_EQ (wide.getWidth(), 1170);

    // An editor scaled by the host counts at the size it is shown.
    editorArea.setTransform (juce::AffineTransform::scale (0.5f));
    tall.setSize (300, 900);
    presets().centreDialogOnEditor (tall);
    // At scale 0.5 the editor shows 780 * 0.5 = 390 high, which becomes the cap.
    EXPECT_EQ (tall.getHeight(), 390);
}

TEST_F (PresetFlows, AnswerArrivingAfterTheBarIsGoneDoesNothing)
{
    presets().showSavePresetDialog();
    auto* dialog = topDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor ("presetName")->setText ("Late");
    // exitModalState delivers the answer asynchronously, so the bar is gone by the time pumpFor
    // runs the callback, and nothing must be saved.
    dialog->exitModalState (1); // the callback is delivered later...
    bar.reset(); // ...after the editor has closed

    pumpFor (100);
    EXPECT_TRUE (fake.calls.isEmpty());
    EXPECT_FALSE (dialogOpen());
}

TEST_F (PresetFlows, ItemChosenAfterTheBarIsGoneDoesNothing)
{
    fake.addUserPreset ("Drums", "d");
    const auto menu = presets().createMenu();
    // Each chosen action runs after the bar and its menu owner are destroyed.
    bar.reset(); // the editor closed before JUCE ran the chosen item's action

    for (const auto& path : { juce::StringArray ("Warm Masters"), juce::StringArray ("Drums", "Load"), juce::StringArray ("Drums", "Rename"), juce::StringArray ("Drums", "Delete") })
        EXPECT_TRUE (triggerMenuItem (menu, path)) << path.joinIntoString (" > ");

    pumpFor (100);
    EXPECT_TRUE (fake.calls.isEmpty());
    EXPECT_FALSE (dialogOpen());
}

TEST_F (PresetFlows, ClosingTheBarClosesItsOpenDialogs)
{
    fake.addUserPreset ("Drums", "d");
    presets().showDeletePresetDialog ("Drums");
    ASSERT_TRUE (dialogOpen());
    juce::Component::SafePointer<juce::Component> dialog (topDialog());

    bar.reset();
    pumpFor (100);

    // The SafePointer turns null once the dialog is deleted, which shows that resetting the bar
    // closed it.
    EXPECT_EQ (dialog, nullptr);
    EXPECT_TRUE (fake.calls.isEmpty());
    EXPECT_TRUE (fake.fileFor ("Drums").exists());
}

TEST_F (PresetFlows, OverwriteAnswerAfterTheBarIsGoneDoesNothing)
{
    fake.addUserPreset ("A", "a");
    fake.addUserPreset ("B", "b");
    presets().renamePresetTo ("A", "B");
    // The overwrite answer is delivered after the bar is gone, so neither the backup step nor the
    // rename may happen.
    topDialog()->exitModalState (1);
    bar.reset();

    pumpFor (100);
    EXPECT_TRUE (fake.calls.isEmpty());
    EXPECT_EQ (fake.fileFor ("B").loadFileAsString(), "b");
}
