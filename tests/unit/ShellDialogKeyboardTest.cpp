// The preset dialogs driven from the keyboard as a user drives them: the window manager activates
// the dialog, the user types a name and presses Return. Needs a display with a window manager
// (scripts/test.sh runs the tests under Xvfb with openbox).

#include "support/ShellTestSupport.h"
#include "support/XFocusClient.h"

#include "ui/shell/MenuBar.h"

#include <gtest/gtest.h>

namespace
{
using namespace ShellTest;

class DialogKeyboard : public MenuBarOnFake
{
protected:
    /** Waits until the window system has given the dialog the keyboard, as it does when a
        dialog window opens. */
    static juce::ComponentPeer* waitForActivation (juce::AlertWindow& dialog)
    {
        auto* peer = dialog.getPeer();

        if (peer == nullptr)
            return nullptr;

        pumpUntil ([peer]
                   { return peer->isFocused(); },
                   5000);
        pumpFor (100);
        return peer->isFocused() ? peer : nullptr;
    }

    /** Key presses as the window delivers them: to whatever has the keyboard focus. */
    static void type (juce::ComponentPeer& peer, const juce::String& text)
    {
        for (auto character : text)
        {
            peer.handleKeyPress (juce::KeyPress (static_cast<int> (character), juce::ModifierKeys(), character));
            pumpFor (5);
        }
    }

    static void pressReturn (juce::ComponentPeer& peer)
    {
        peer.handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    }
};

struct Opened
{
    juce::AlertWindow* dialog;
    juce::TextEditor* field;
};

Opened requireNameDialog (const juce::String& title)
{
    auto* dialog = topDialog();

    if (dialog == nullptr || dialog->getName() != title)
        return { nullptr, nullptr };

    return { dialog, dialog->getTextEditor ("presetName") };
}
} // namespace

TEST_F (DialogKeyboard, SaveDialogOpensWithTheNameSelectedAndTakesATypedName)
{
    presets().showSavePresetDialog();
    const auto opened = requireNameDialog ("Save Preset");
    ASSERT_NE (opened.dialog, nullptr);
    ASSERT_NE (opened.field, nullptr);

    auto* peer = waitForActivation (*opened.dialog);
    ASSERT_NE (peer, nullptr) << "the dialog window never got the keyboard (no window manager?)";

    EXPECT_TRUE (opened.field->hasKeyboardFocus (false));
    EXPECT_EQ (opened.field->getHighlightedRegion(), juce::Range<int> (0, juce::String ("MyPreset").length()));

    type (*peer, "My Bus Glue");
    pressReturn (*peer);
    pumpUntil ([this]
               { return ! fake.calls.isEmpty(); });

    EXPECT_EQ (fake.calls, juce::StringArray ({ "save My Bus Glue" }));
    EXPECT_TRUE (fake.fileFor ("My Bus Glue").existsAsFile());
    EXPECT_FALSE (fake.fileFor ("MyPreset").existsAsFile());
}

TEST_F (DialogKeyboard, RenameDialogOpensWithTheNameSelectedAndTakesATypedName)
{
    fake.addUserPreset ("Drums", "drums");
    presets().showRenamePresetDialog ("Drums");
    const auto opened = requireNameDialog ("Rename Preset");
    ASSERT_NE (opened.dialog, nullptr);
    ASSERT_NE (opened.field, nullptr);

    auto* peer = waitForActivation (*opened.dialog);
    ASSERT_NE (peer, nullptr) << "the dialog window never got the keyboard (no window manager?)";

    EXPECT_TRUE (opened.field->hasKeyboardFocus (false));
    EXPECT_EQ (opened.field->getHighlightedRegion(), juce::Range<int> (0, 5));

    type (*peer, "Bus Glue");
    pressReturn (*peer);
    pumpUntil ([this]
               { return ! fake.calls.isEmpty(); });

    EXPECT_EQ (fake.calls, juce::StringArray ({ "rename Drums -> Bus Glue" }));
    EXPECT_TRUE (fake.fileFor ("Bus Glue").existsAsFile());
}

TEST_F (DialogKeyboard, TabMovesFromTheNameToTheButtons)
{
    presets().showSavePresetDialog();
    const auto opened = requireNameDialog ("Save Preset");
    ASSERT_NE (opened.field, nullptr);
    auto* peer = waitForActivation (*opened.dialog);
    ASSERT_NE (peer, nullptr);

    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey));
    pumpFor (20);

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    ASSERT_NE (focused, nullptr);
    EXPECT_EQ (focused, opened.dialog->getButton (0));
}

// The window manager takes the keyboard away and gives it back, and the application makes X round
// trips (as JUCE's isShowing() does) before its event loop looks at the display again: the focus
// event waits in Xlib's queue, unseen. The field must have the keyboard all the same.
TEST_F (DialogKeyboard, ReactivationSeenOnlyByARoundTripStillGivesTheFieldTheKeyboard)
{
    XFocusClient otherApplication;
    ASSERT_TRUE (otherApplication.isOpen());

    presets().showSavePresetDialog();
    const auto opened = requireNameDialog ("Save Preset");
    ASSERT_NE (opened.field, nullptr);
    auto* peer = waitForActivation (*opened.dialog);
    ASSERT_NE (peer, nullptr);

    // The keyboard goes away, seen by the application (the pokes make it read the display even if
    // a round trip pulled the focus events off the socket). It ignores a loss while it does not
    // count its window as focused, and the window manager may hand the keyboard straight back:
    // then the window gets it back, seen, and the step is tried again.
    bool sawTheKeyboardGo = false;

    for (int attempt = 0; attempt < 5 && ! sawTheKeyboardGo; ++attempt)
    {
        otherApplication.focusOwnWindow();
        otherApplication.poke (peer->getNativeHandle());
        sawTheKeyboardGo = pumpUntil ([&opened]
                                      { return ! opened.field->hasKeyboardFocus (false); },
                                      500);

        if (! sawTheKeyboardGo)
        {
            otherApplication.focusWindow (peer->getNativeHandle());
            otherApplication.poke (peer->getNativeHandle());
            pumpUntil ([&opened]
                       { return opened.field->hasKeyboardFocus (false); },
                       500);
        }
    }

    // Staging depends on the window manager letting a second client move the keyboard; where it
    // never lets go, the case cannot be set up (up to one run in three under openbox on a busy
    // machine) and says so instead of failing.
    if (! sawTheKeyboardGo)
        GTEST_SKIP() << "the window manager kept the keyboard on the dialog; reactivation not staged";
    pumpFor (200);

    otherApplication.focusWindow (peer->getNativeHandle());

    for (int i = 0; i < 20; ++i)
    {
        peer->isFocused();
        juce::Thread::sleep (5);
    }

    ASSERT_TRUE (peer->isFocused());
    pumpFor (300);
    EXPECT_TRUE (opened.field->hasKeyboardFocus (false));

    type (*peer, "My Bus Glue");
    pressReturn (*peer);
    pumpUntil ([this]
               { return ! fake.calls.isEmpty(); });
    EXPECT_EQ (fake.calls, juce::StringArray ({ "save My Bus Glue" }));
}
