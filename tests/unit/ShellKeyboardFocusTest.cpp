// The editor from the keyboard: Tab and Shift+Tab go through every control in reading order (the
// menu bar left to right, then the panel top-down, left to right), each stop shows a ring, and
// Space presses the focused button.

#include "support/ShellTestSupport.h"

#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"
#include "ui/panel/EditableValueLabel.h"
#include "ui/shell/BrevalonAudioProcessorEditor.h"
#include "ui/shell/ReadingOrderTraverser.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using Editor = BrevalonAudioProcessorEditor;
using ShellTest::pumpUntil;

const juce::Rectangle<int> usableArea1920 { 0, 0, 1920, 1040 };

class KeyboardFocus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An edit (Delta on and off again), so that the undo button is enabled and takes its place.
        auto& delta = *editor->getSwitchRow().findSwitch (Parameter::delta);
        for (const auto on : { 1.0f, 0.0f })
        {
            delta.triggerClick();
            ASSERT_TRUE (pumpUntil ([this, on]
                                    { return processor.getPlainParameterValue (ParameterIds::delta) == on; }));
        }
        ASSERT_TRUE (processor.canUndo());
        editor->getMenuBar().updateUndoRedoButtons();
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (pumpUntil ([this]
                                { return editor->isShowing(); }));

        // The window active first: focus given while the window system is still activating it
        // would be taken back by that activation.
        editor->toFront (true);
        ASSERT_TRUE (pumpUntil ([this]
                                { return editor->getPeer() != nullptr && editor->getPeer()->isFocused(); }));
        pumpUntil ([]
                   { return false; },
                   100);
    }

    /** The focus as it stands once the window system has answered. */
    static bool focusSettlesOn (juce::Component* expected)
    {
        return pumpUntil ([expected]
                          { return juce::Component::getCurrentlyFocusedComponent() == expected; },
                          1000);
    }

    /** What a stop is, for the list: a button's name, or what a value read-out shows. */
    static juce::String nameOf (juce::Component* c)
    {
        if (auto* label = dynamic_cast<juce::Label*> (c))
            return "value " + label->getText();
        return c->getName();
    }

    juce::Rectangle<int> boundsInEditor (juce::Component* c) const { return editor->getLocalArea (c->getParentComponent(), c->getBounds()); }

    BrevalonAudioProcessor processor;
    std::unique_ptr<Editor> editor = std::make_unique<Editor> (processor, []
                                                               { return usableArea1920; });
};
} // namespace

TEST_F (KeyboardFocus, StopsComeInReadingOrderWithNoneHidden)
{
    const auto stops = ReadingOrderTraverser::stopsOf (*editor);
    juce::StringArray names;
    for (auto* c : stops)
        names.add (nameOf (c));

    // The menu bar, left to right.
    const juce::StringArray bar { "Undo", "True Peak", "Delta", "Level Match", "Preset", "Save", "PEAK", "Settings" };
    ASSERT_GE (names.size(), bar.size()) << names.joinIntoString (" | ");
    for (int i = 0; i < bar.size(); ++i)
        EXPECT_EQ (names[i], bar[i]) << names.joinIntoString (" | ");

    // Then the panel: every switch and every value, top-down, left to right.
    for (const auto* name : { "Power", "Soft", "Hard", "Punch", "Off", "2x", "4x", "8x" })
        EXPECT_TRUE (names.contains (name)) << name << " in " << names.joinIntoString (" | ");

    int values = 0;
    for (size_t i = 0; i < stops.size(); ++i)
    {
        EXPECT_TRUE (stops[i]->isShowing()) << nameOf (stops[i]);
        EXPECT_FALSE (boundsInEditor (stops[i]).isEmpty()) << nameOf (stops[i]);
        values += dynamic_cast<EditableValueLabel*> (stops[i]) != nullptr ? 1 : 0;
        if (i + 1 < stops.size())
        {
            // Never back up a row: a later stop's centre is at most half a control higher.
            const auto a = boundsInEditor (stops[i]), b = boundsInEditor (stops[i + 1]);
            EXPECT_GE (b.getCentreY() + juce::jmin (a.getHeight(), b.getHeight()) / 2, a.getCentreY()) << nameOf (stops[i]) << " then " << nameOf (stops[i + 1]);
        }
    }
    EXPECT_EQ (values, 8) << names.joinIntoString (" | ");

    // Mode reads left to right, before the oversampling choices lower down.
    EXPECT_LT (names.indexOf ("Soft"), names.indexOf ("Hard"));
    EXPECT_LT (names.indexOf ("Hard"), names.indexOf ("Punch"));
    EXPECT_LT (names.indexOf ("Punch"), names.indexOf ("Off"));
    EXPECT_LT (names.indexOf ("Settings"), names.indexOf ("Power"));
}

TEST_F (KeyboardFocus, AnEditorOpenedWithNothingFocusedTakesTheKeyboard)
{
    editor->removeFromDesktop();
    juce::Component::unfocusAllComponents();
    ASSERT_TRUE (focusSettlesOn (nullptr));

    editor->addToDesktop (0);
    editor->toFront (true);
    EXPECT_TRUE (focusSettlesOn (editor.get())) << "Tab would find nothing to move from";

    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_TRUE (focusSettlesOn (ReadingOrderTraverser::stopsOf (*editor).front()));
}

TEST_F (KeyboardFocus, TabMovesThroughTheStopsWithAVisibleRing)
{
    const auto stops = ReadingOrderTraverser::stopsOf (*editor);
    ASSERT_GT (stops.size(), 3u);
    const juce::KeyPress tab (juce::KeyPress::tabKey);
    const juce::KeyPress backTab (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (editor->keyPressed (tab));
        EXPECT_TRUE (focusSettlesOn (stops[i])) << i;
        EXPECT_TRUE (editor->getFocusRing().isVisible());
        EXPECT_EQ (editor->getFocusRing().getTarget(), stops[i]);
        EXPECT_TRUE (editor->getFocusRing().getBounds().contains (boundsInEditor (stops[i]))) << i;
    }

    EXPECT_TRUE (editor->keyPressed (backTab));
    EXPECT_TRUE (focusSettlesOn (stops[1]));

    // From the last stop Tab comes round to the first.
    stops.back()->grabKeyboardFocus();
    ASSERT_TRUE (focusSettlesOn (stops.back()));
    EXPECT_TRUE (editor->keyPressed (tab));
    EXPECT_TRUE (focusSettlesOn (stops.front()));
}

TEST_F (KeyboardFocus, TheRingFollowsFocusThatCameFromOutsideTheEditor)
{
    // As the window around the editor hands the keyboard on (the Standalone's Tab from its
    // Options button): the ring shows on the control it reached.
    auto& delta = *editor->getSwitchRow().findSwitch (Parameter::delta);
    delta.grabKeyboardFocus();
    ASSERT_TRUE (focusSettlesOn (&delta));
    EXPECT_TRUE (pumpUntil ([this, &delta]
                            { return editor->getFocusRing().isVisible() && editor->getFocusRing().getTarget() == &delta; }));

    juce::Component::unfocusAllComponents();
    EXPECT_TRUE (pumpUntil ([this]
                            { return ! editor->getFocusRing().isVisible(); }));
}

TEST_F (KeyboardFocus, SpacePressesTheFocusedSwitch)
{
    auto& truePeak = *editor->getSwitchRow().findSwitch (Parameter::truePeak);
    truePeak.grabKeyboardFocus();
    ASSERT_TRUE (focusSettlesOn (&truePeak));

    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (pumpUntil ([this]
                            { return processor.getPlainParameterValue (ParameterIds::truePeak) == 1.0f; }));
}
