/*
 * Checks that the control panel and the processor's parameters stay in step in both directions.
 * Clicks on the mode, oversampling and power segments, and knob moves and drags, become parameter
 * changes that the host sees as begin, value, end triples and that undo in one step. Changes made
 * by the host, presets, undo or redo reach the controls without any gesture. Timer ticks mirror
 * the processor's state into the panel, including power-off dimming and the clip meter.
 * HostMessageCounter records only what the host is told after it is built, so each test creates it
 * after its own setup.
 */
#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"
#include "support/PanelTestSupport.h"
#include "ui/panel/ControlPanel.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace
{
class PanelBinding : public ::testing::Test
{
protected:
    // 1170x710 is the panel's area in a default-sized editor, under the 70-pixel menu bar.
    void SetUp() override { panel.setSize (1170, 710); }

    // The segment for a choice of "mode" or "oversampling".
    juce::TextButton& segment (const char* parameterId, int index)
    {
        // Any id other than mode is taken as oversampling.
        return juce::String (parameterId) == ParameterIds::mode ? panel.getModeButton (index) : panel.getOversamplingButton (index);
    }

    // Calls the segment's onClick directly, running the click handling without any mouse event.
    void click (const char* parameterId, int index) { segment (parameterId, index).onClick(); }

    // Every segment: the mode choices, then the oversampling choices.
    std::vector<juce::TextButton*> allSegments()
    {
        std::vector<juce::TextButton*> buttons;

        for (int i = 0; i < ControlPanel::numModeButtons; ++i)
            buttons.push_back (&panel.getModeButton (i));

        for (int i = 0; i < ControlPanel::numOversamplingButtons; ++i)
            buttons.push_back (&panel.getOversamplingButton (i));

        return buttons;
    }

    // Declared before the panel, so the panel is destroyed first and the processor it binds to
    // outlives it.
    BrevalonAudioProcessor processor;
    ControlPanel panel { processor };
};

//==============================================================================
struct ChoiceCase
{
    // Used only to name each generated test.
    const char* label;
    const char* parameterId;
    int index;
};

class PanelChoiceClick : public PanelBinding,
                         public ::testing::WithParamInterface<ChoiceCase>
{
};

TEST_P (PanelChoiceClick, ClickOnTheSelectedChoiceChangesNothingAndTellsNoOne)
{
    const auto& c = GetParam();
    // The choice is selected before counting starts, so the click lands on the segment that is
    // already chosen.
    setPlainValue (processor, c.parameterId, static_cast<float> (c.index));
    HostMessageCounter host (processor);

    click (c.parameterId, c.index);

    // No value message, no begin/end gesture and no undo step: clicking the selected choice again
    // does nothing.
    EXPECT_EQ (host.totalValueChanges(), 0);
    EXPECT_FALSE (host.anyGesture());
    EXPECT_EQ (processor.getPlainParameterValue (c.parameterId), static_cast<float> (c.index));
    EXPECT_FALSE (processor.canUndo());
}

TEST_P (PanelChoiceClick, ClickOnAnotherChoiceSetsItAsOneStep)
{
    const auto& c = GetParam();
    // Starts from some other choice: 1 when index is 0, otherwise 0.
    const auto other = c.index == 0 ? 1 : 0;
    setPlainValue (processor, c.parameterId, static_cast<float> (other));
    HostMessageCounter host (processor);

    click (c.parameterId, c.index);

    EXPECT_EQ (processor.getPlainParameterValue (c.parameterId), static_cast<float> (c.index));
    // Exactly one value message reaches the host, and only for this parameter.
    EXPECT_EQ (host.valueChangesOf (c.parameterId), 1);
    EXPECT_EQ (host.totalValueChanges(), 1);

    // Hosts recording automation in touch or latch mode take only bracketed changes.
    const juce::String id (c.parameterId);
    EXPECT_EQ (host.events.joinIntoString (", "), "begin " + id + ", value " + id + ", end " + id);

    ASSERT_TRUE (processor.canUndo());
    // A fresh counter sees only what the undo itself sends; undo restores the old value without
    // opening a gesture.
    HostMessageCounter afterClick (processor);
    processor.undo();
    EXPECT_EQ (processor.getPlainParameterValue (c.parameterId), static_cast<float> (other));
    EXPECT_FALSE (afterClick.anyGesture());
}

// Each test runs once per segment, three mode choices and four oversampling choices, and is named
// by its label.
INSTANTIATE_TEST_SUITE_P (ModeAndOversampling,
                          PanelChoiceClick,
                          ::testing::Values (ChoiceCase { "Soft", ParameterIds::mode, 0 },
                                             ChoiceCase { "Hard", ParameterIds::mode, 1 },
                                             ChoiceCase { "Punch", ParameterIds::mode, 2 },
                                             ChoiceCase { "Off", ParameterIds::oversampling, 0 },
                                             ChoiceCase { "TwoX", ParameterIds::oversampling, 1 },
                                             ChoiceCase { "FourX", ParameterIds::oversampling, 2 },
                                             ChoiceCase { "EightX", ParameterIds::oversampling, 3 }),
                          [] (const auto& info)
                          { return std::string (info.param.label); });

//==============================================================================
TEST_F (PanelBinding, PowerClickAlwaysFlipsPowerWhateverItWas)
{
    // Power starts on. internalClickCallback runs the button's click handling with no modifier
    // keys.
    HostMessageCounter host (processor);
    ASSERT_TRUE (processor.isPowerOn());

    panel.getPowerButton().internalClickCallback ({});
    EXPECT_FALSE (processor.isPowerOn());

    panel.getPowerButton().internalClickCallback ({});
    EXPECT_TRUE (processor.isPowerOn());

    EXPECT_EQ (host.valueChangesOf (ParameterIds::power), 2);
    // Each click is its own bracketed gesture, so the two flips become two separate undo steps.
    EXPECT_EQ (host.events.joinIntoString (", "), "begin power, value power, end power, begin power, value power, end power");

    // Undo walks back through both flips in reverse order, with no gesture messages, and leaves
    // nothing further to undo.
    HostMessageCounter afterClicks (processor);
    processor.undo();
    EXPECT_FALSE (processor.isPowerOn());
    processor.undo();
    EXPECT_TRUE (processor.isPowerOn());
    EXPECT_FALSE (processor.canUndo());
    EXPECT_FALSE (afterClicks.anyGesture());
}

TEST_F (PanelBinding, PowerMovedElsewhereIsNotFlippedBackByThePanel)
{
    // The power button's attachment reports every toggle-state change as a click; a panel that
    // treated that as the user's click would flip "power" straight back (recursing without end
    // on the message thread).
    HostMessageCounter host (processor);

    setPlainValue (processor, ParameterIds::power, 0.0f);
    EXPECT_FALSE (processor.isPowerOn());
    EXPECT_FALSE (panel.getPowerButton().getToggleState());

    setPlainValue (processor, ParameterIds::power, 1.0f);
    EXPECT_TRUE (processor.isPowerOn());
    EXPECT_TRUE (panel.getPowerButton().getToggleState());

    // Both host changes stay in place: exactly two value messages arrive, and none is echoed back
    // by the panel.
    EXPECT_EQ (host.valueChangesOf (ParameterIds::power), 2);
    EXPECT_FALSE (host.anyGesture()); // a host's own change is no user gesture
}

TEST_F (PanelBinding, PresetLoadsAndRedoSendNoGestures)
{
    // A panel click first gives the processor an undo history; the counter starts only after that
    // click.
    click (ParameterIds::mode, 1);
    HostMessageCounter host (processor);

    // Loading the first factory preset, then undo and redo, changes values without any begin/end
    // gesture.
    processor.loadFactoryPreset (processor.getFactoryPresetNames()[0]);

    processor.undo();
    processor.redo();

    EXPECT_GT (host.totalValueChanges(), 0);
    EXPECT_FALSE (host.anyGesture());
}

TEST_F (PanelBinding, PowerButtonNeverTogglesItself)
{
    // Clicking does not toggle the button itself; its state comes only from the power parameter,
    // which starts on.
    auto& button = panel.getPowerButton();
    EXPECT_FALSE (button.getClickingTogglesState());
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (button.getName(), juce::String ("Power"));
}

TEST_F (PanelBinding, TickAfterPowerGoesOffDimsHidesReadoutsAndDropsTheClipMeter)
{
    // Every tick reads this snapshot, and its last value, 0.8, is what the clip display settles on
    // while power is on.
    panel.setMeterSource ([]
                          { return ControlPanel::MeterSnapshot { 0.5f, 0.5f, 0.5f, 0.5f, 0.8f }; });

    // Forty ticks let the clip display reach 0.8, within 1e-4, before power goes off.
    for (int i = 0; i < 40; ++i)
        panel.timerCallback();

    ASSERT_NEAR (panel.getClipDisplay(), 0.8f, 1e-4f);

    for (int i = 0; i < ControlPanel::numKnobs; ++i)
        ASSERT_TRUE (panel.getKnob (i).getValueLabel().isVisible());

    setPlainValue (processor, ParameterIds::power, 0.0f); // as host automation would
    EXPECT_TRUE (panel.isPowerOnShown()) << "the panel follows at its next tick";

    // One tick applies the power-off state: the panel shows power off, the button's powerOn flag
    // clears, and every knob hides its value readout.
    panel.timerCallback();

    EXPECT_FALSE (panel.isPowerOnShown());
    EXPECT_FALSE (panel.getPowerButton().powerOn);

    for (int i = 0; i < ControlPanel::numKnobs; ++i)
        EXPECT_FALSE (panel.getKnob (i).getValueLabel().isVisible()) << i;

    // The display falls towards 0 although the processor still reports clipping.
    EXPECT_NEAR (panel.getClipDisplay(), 0.72f, 1e-4f);

    // During the one tick with power off, the display fell from 0.8 to 0.72. With power back on,
    // one tick restores the readouts, and the display starts rising again.
    setPlainValue (processor, ParameterIds::power, 1.0f);
    panel.timerCallback();

    EXPECT_TRUE (panel.isPowerOnShown());

    for (int i = 0; i < ControlPanel::numKnobs; ++i)
        EXPECT_TRUE (panel.getKnob (i).getValueLabel().isVisible()) << i;

    EXPECT_GT (panel.getClipDisplay(), 0.72f);
}

TEST_F (PanelBinding, TickMirrorsModeAndOversamplingIntoTheSegments)
{
    // mode 1 is HARD and oversampling 3 is 8X, so after one tick exactly those two segments are
    // on.
    setPlainValue (processor, ParameterIds::mode, 1.0f);
    setPlainValue (processor, ParameterIds::oversampling, 3.0f);
    panel.timerCallback();

    // The order follows allSegments: SOFT, HARD, PUNCH, then OFF, 2X, 4X, 8X.
    const bool expected[] = { false, true, false, false, false, false, true };
    const auto segments = allSegments();
    ASSERT_EQ (segments.size(), std::size (expected));

    for (size_t i = 0; i < segments.size(); ++i)
    {
        EXPECT_EQ (segments[i]->getToggleState(), expected[i]) << segments[i]->getName();
        // No segment toggles itself when clicked; only the tick sets their state.
        EXPECT_FALSE (segments[i]->getClickingTogglesState());
    }
}

TEST_F (PanelBinding, SegmentsShowTheirChoicesInCapitals)
{
    const char* expected[] = { "SOFT", "HARD", "PUNCH", "OFF", "2X", "4X", "8X" };
    const auto segments = allSegments();
    ASSERT_EQ (segments.size(), std::size (expected));

    for (size_t i = 0; i < segments.size(); ++i)
        EXPECT_EQ (segments[i]->getButtonText(), juce::String (expected[i])) << segments[i]->getName();
}

//==============================================================================
struct KnobBindingCase
{
    // A ControlPanel knob index, such as ControlPanel::inputKnob.
    int knob;
    const char* componentName;
    const char* parameterId;
    // The parameter's range and default, plus a probe value inside the range that differs from the
    // default.
    double minimum, maximum, defaultValue, probe;
};

class PanelKnobBinding : public PanelBinding,
                         public ::testing::WithParamInterface<KnobBindingCase>
{
};

TEST_P (PanelKnobBinding, KnobAndParameterMoveTogether)
{
    const auto& c = GetParam();
    auto& knob = panel.getKnob (c.knob).getSlider();

    EXPECT_EQ (knob.getName(), juce::String (c.componentName));
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_DOUBLE_EQ (knob.getMinimum(), c.minimum);
    EXPECT_DOUBLE_EQ (knob.getMaximum(), c.maximum);
    // The knob uses a 0.01 step, returns to the default on double-click, and starts at the
    // default.
    EXPECT_NEAR (knob.getInterval(), 0.01, 1e-6);
    EXPECT_TRUE (knob.isDoubleClickReturnEnabled());
    EXPECT_NEAR (knob.getDoubleClickReturnValue(), c.defaultValue, 1e-6);
    EXPECT_NEAR (knob.getValue(), c.defaultValue, 1e-6);

    // A parameter change reaches the knob, and a knob change sent synchronously reaches the
    // parameter.
    setPlainValue (processor, c.parameterId, static_cast<float> (c.probe));
    EXPECT_NEAR (knob.getValue(), c.probe, 1e-4);

    knob.setValue (c.defaultValue, juce::sendNotificationSync);
    EXPECT_NEAR (processor.getPlainParameterValue (c.parameterId), c.defaultValue, 1e-4);
}

TEST_P (PanelKnobBinding, DragIsOneUndoStep)
{
    const auto& c = GetParam();
    auto& knob = panel.getKnob (c.knob).getSlider();

    // onDragStart and onDragEnd bracket both value changes, so they form a single undo step back
    // to the default.
    knob.onDragStart();
    knob.setValue (c.probe, juce::sendNotificationSync);
    knob.setValue (c.minimum, juce::sendNotificationSync);
    knob.onDragEnd();

    EXPECT_NEAR (processor.getPlainParameterValue (c.parameterId), c.minimum, 1e-4);

    ASSERT_TRUE (processor.canUndo());
    processor.undo();
    EXPECT_NEAR (processor.getPlainParameterValue (c.parameterId), c.defaultValue, 1e-4);
    EXPECT_FALSE (processor.canUndo());
}

// Knobs are listed in panel order with their ranges. Test names drop spaces, so "Low Protect"
// becomes LowProtect, because gtest names may not contain spaces.
INSTANTIATE_TEST_SUITE_P (KnobOrder,
                          PanelKnobBinding,
                          ::testing::Values (KnobBindingCase { ControlPanel::inputKnob, "Input", ParameterIds::input, -24, 24, 0, 7.5 },
                                             KnobBindingCase { ControlPanel::shapeKnob, "Shape", ParameterIds::shape, 0, 100, 10, 64 },
                                             KnobBindingCase { ControlPanel::ceilingKnob, "Ceiling", ParameterIds::ceiling, -12, 0, -1, -6.25 },
                                             KnobBindingCase { ControlPanel::driveKnob, "Drive", ParameterIds::output, -24, 24, -4, 12 },
                                             KnobBindingCase { ControlPanel::masterKnob, "Master", ParameterIds::master, -24, 24, 0, -3 },
                                             KnobBindingCase { ControlPanel::mixKnob, "Mix", ParameterIds::mix, 0, 100, 100, 40 },
                                             KnobBindingCase { ControlPanel::edgeKnob, "Edge", ParameterIds::edge, -100, 100, 0, -55 },
                                             KnobBindingCase { ControlPanel::lowProtectKnob, "Low Protect", ParameterIds::lowProtect, 0, 100, 50, 80 }),
                          [] (const auto& info)
                          { return juce::String (info.param.componentName).removeCharacters (" ").toStdString(); });

TEST (PanelLifetime, PanelCanComeAndGoWhileTheProcessorStays)
{
    BrevalonAudioProcessor processor;

    // Three panels in turn on one processor, each one sized, ticked once and destroyed.
    for (int i = 0; i < 3; ++i)
    {
        auto panel = std::make_unique<ControlPanel> (processor);
        panel->setSize (600, 364);
        panel->timerCallback();
        panel.reset();
    }

    // With every panel gone, parameter moves reach nothing that was destroyed.
    setPlainValue (processor, ParameterIds::power, 0.0f);
    setPlainValue (processor, ParameterIds::shape, 70.0f);
    // Power still takes its new value once no panel is left.
    EXPECT_FALSE (processor.isPowerOn());
}

TEST (PanelLifetime, EditorShowsThePanel)
{
    BrevalonAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    // The width is at least the 500-pixel minimum.
    EXPECT_GE (editor->getWidth(), 500);

    ControlPanel* panel = nullptr;

    // The panel is a direct child of the editor and is found by type.
    for (auto* child : editor->getChildren())
        if (auto* candidate = dynamic_cast<ControlPanel*> (child))
            panel = candidate;

    ASSERT_NE (panel, nullptr);
    EXPECT_GT (panel->getWidth(), 0);
    EXPECT_GT (panel->getHeight(), 0);
}

} // namespace
