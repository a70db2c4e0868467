/*
 * Tests the control panel's knob readouts and typed entry. A slider's name picks how its value is
 * written: signed decibels with one decimal, or whole percent. Typed text is stripped of blanks
 * and units, read as a number, limited to the parameter's range and written through the knob's
 * slider. Each case then checks the parameter, the reformatted label, the host notifications and
 * the undo history. The label tests open and close each value label's text editor and check that
 * timer refreshes keep the readouts current without overwriting text being typed.
 */
#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"
#include "support/PanelTestSupport.h"
#include "ui/panel/ControlPanel.h"

#include <gtest/gtest.h>

namespace
{
// The component name alone selects the unit; the value goes on a bare slider, not a panel knob.
struct FormatCase
{
    const char* componentName;
    double value;
    const char* expected;
};

using PanelReadoutFormat = PanelCaseTest<FormatCase>;

TEST_P (PanelReadoutFormat, FormatFollowsTheKnobName)
{
    const auto& c = GetParam();

    // A free slider without a step, so that values finer than the parameters' 0.01 reach the format.
    juce::Slider knob;
    knob.setName (c.componentName);
    // An interval of 0.0 turns off snapping, so values such as 0.0004 or 23.96 reach the formatter
    // unrounded.
    knob.setRange (-1000.0, 1000.0, 0.0);
    knob.setValue (c.value, juce::dontSendNotification);

    // The result depends only on the slider's name and value, so any slider can stand in for a
    // knob.
    EXPECT_EQ (panel.formatValueText (knob), juce::String (c.expected)) << c.componentName << " " << c.value;
}

// The sign comes from the value, not the rounded text. 0.0004 gives "0.0 dB" without a sign, while
// 0.04 gives "+0.0 dB" and -0.04 gives "-0.0 dB". Percent rounds halves away from zero (44.5 to
// 45%, -45.5 to -46%), and -0.4 gives "0%" with no minus. "OUTPUT" in capitals and "Drive" both
// read in decibels.
INSTANTIATE_TEST_SUITE_P (DecibelsAndPercent,
                          PanelReadoutFormat,
                          ::testing::Values (FormatCase { "Input", 3.0, "+3.0 dB" },
                                             FormatCase { "Input", -6.5, "-6.5 dB" },
                                             FormatCase { "Input", 0.0, "0.0 dB" },
                                             FormatCase { "Input", 0.0004, "0.0 dB" },
                                             FormatCase { "Input", -0.0004, "0.0 dB" },
                                             FormatCase { "Input", 0.04, "+0.0 dB" },
                                             FormatCase { "Input", -0.04, "-0.0 dB" },
                                             FormatCase { "Input", 23.96, "+24.0 dB" },
                                             FormatCase { "Ceiling", -12.0, "-12.0 dB" },
                                             FormatCase { "Drive", 3.0, "+3.0 dB" },
                                             FormatCase { "Master", -24.0, "-24.0 dB" },
                                             FormatCase { "OUTPUT", 1.26, "+1.3 dB" },
                                             FormatCase { "Shape", 45.5, "46%" },
                                             FormatCase { "Shape", 44.5, "45%" },
                                             FormatCase { "Edge", -100.0, "-100%" },
                                             FormatCase { "Edge", -45.5, "-46%" },
                                             FormatCase { "Edge", -0.4, "0%" },
                                             FormatCase { "Mix", 0.4, "0%" },
                                             FormatCase { "Mix", 100.0, "100%" },
                                             FormatCase { "Low Protect", 50.0, "50%" }));

//==============================================================================
struct CleanCase
{
    const char* typed;
    const char* cleaned;
};

class PanelCleanTypedText : public ::testing::TestWithParam<CleanCase>
{
};

TEST_P (PanelCleanTypedText, StripsUnitsAndBlanks)
{
    const auto& c = GetParam();
    // The brackets in the message make leading or trailing blanks in a failing input visible.
    EXPECT_EQ (ControlPanel::cleanTypedText (c.typed), juce::String (c.cleaned)) << "[" << c.typed << "]";
}

// Blanks and tabs are removed anywhere. "%" and "dB" are removed only in that exact case, so "3
// db" keeps "db". Everything from the first unit onward is dropped: "6 dB % 7" leaves "6". An
// input that is only a unit cleans to an empty string.
INSTANTIATE_TEST_SUITE_P (Texts,
                          PanelCleanTypedText,
                          ::testing::Values (CleanCase { "+3 dB", "+3" },
                                             CleanCase { "3dB", "3" },
                                             CleanCase { " \t3 \t", "3" },
                                             CleanCase { "3 db", "3db" },
                                             CleanCase { "120%", "120" },
                                             CleanCase { "- 4 5 %", "-45" },
                                             CleanCase { "6 dB % 7", "6" },
                                             CleanCase { "dB", "" },
                                             CleanCase { "", "" }));

//==============================================================================
struct TypedCase
{
    const char* label;
    int knob;
    const char* parameterId;
    // Plain value set before typing, used to judge whether the entry is a real change.
    float start;
    const char* typed;
    // Plain parameter value expected after the typed text is applied.
    float expected;
};

using PanelTypedValue = PanelCaseTest<TypedCase>;

TEST_P (PanelTypedValue, SetsTheParameterThroughTheKnob)
{
    const auto& c = GetParam();
    // The starting value is set before the host counter is made, so this setup is kept out of the
    // count.
    setPlainValue (processor, c.parameterId, c.start);
    HostMessageCounter host (processor);

    // The entry goes through the knob's slider, so its range limits apply before the parameter is
    // written.
    panel.applyTypedValue (panel.getKnob (c.knob).getSlider(), c.typed);

    EXPECT_NEAR (processor.getPlainParameterValue (c.parameterId), c.expected, 1e-4f);
    // After applying, the label shows the formatter's text for the slider's new value, not the raw
    // typed text.
    EXPECT_EQ (panel.getKnob (c.knob).getValueLabel().getText(), panel.formatValueText (panel.getKnob (c.knob).getSlider()));
    // Host messages are expected exactly when the value moves by more than 1e-6. Typing "45%" over
    // 45 must stay silent.
    EXPECT_EQ (host.totalValueChanges() > 0, std::abs (c.expected - c.start) > 1e-6f) << "the host hears only real changes";
}

// "3 db" still sets 3, although cleaning keeps "3db", so reading stops at the trailing letters.
// Out-of-range entries clamp: 120% becomes 100, -30 dB and "-inf" become -24. Letters and "nan"
// give 0, not the starting value, while an empty entry or a bare unit leaves the start untouched.
// The drive knob writes the output parameter.
INSTANTIATE_TEST_SUITE_P (
    Inputs,
    PanelTypedValue,
    ::testing::Values (TypedCase { "PlusWithUnit", ControlPanel::inputKnob, ParameterIds::input, 0.0f, "+3 dB", 3.0f },
                       TypedCase { "UnitWithoutBlank", ControlPanel::inputKnob, ParameterIds::input, 0.0f, "3dB", 3.0f },
                       TypedCase { "Blanks", ControlPanel::inputKnob, ParameterIds::input, 0.0f, "  3 \t", 3.0f },
                       TypedCase { "Plain", ControlPanel::inputKnob, ParameterIds::input, 0.0f, "3", 3.0f },
                       TypedCase { "LowerCaseUnit", ControlPanel::inputKnob, ParameterIds::input, 0.0f, "3 db", 3.0f },
                       TypedCase { "PercentAboveRange", ControlPanel::mixKnob, ParameterIds::mix, 50.0f, "120%", 100.0f },
                       TypedCase { "BelowRange", ControlPanel::inputKnob, ParameterIds::input, 0.0f, "-30", -24.0f },
                       TypedCase { "DriveIsOutput", ControlPanel::driveKnob, ParameterIds::output, -4.0f, "-7.5 dB", -7.5f },
                       TypedCase { "NegativePercent", ControlPanel::edgeKnob, ParameterIds::edge, 0.0f, "-45 %", -45.0f },
                       TypedCase { "LettersIntoInput", ControlPanel::inputKnob, ParameterIds::input, 5.0f, "loud", 0.0f },
                       TypedCase { "LettersIntoCeiling", ControlPanel::ceilingKnob, ParameterIds::ceiling, -6.0f, "abc", 0.0f },
                       TypedCase { "LettersIntoShape", ControlPanel::shapeKnob, ParameterIds::shape, 30.0f, "x", 0.0f },
                       TypedCase { "NotANumberIsNoMaximum", ControlPanel::inputKnob, ParameterIds::input, 5.0f, "nan", 0.0f },
                       TypedCase { "InfinityClamps", ControlPanel::masterKnob, ParameterIds::master, 0.0f, "-inf", -24.0f },
                       TypedCase { "EmptyChangesNothing", ControlPanel::inputKnob, ParameterIds::input, 5.0f, "", 5.0f },
                       TypedCase { "OnlyAUnitChangesNothing", ControlPanel::inputKnob, ParameterIds::input, 5.0f, " dB", 5.0f },
                       TypedCase { "SameValueChangesNothing", ControlPanel::shapeKnob, ParameterIds::shape, 45.0f, "45%", 45.0f }),
    [] (const auto& info)
    { return std::string (info.param.label); });

// Typing the value a parameter already has adds no undo step; a real change adds exactly one.
TEST (PanelTypedValueUndo, ChangedValueIsOneStepAndSameValueNone)
{
    BrevalonAudioProcessor processor;
    ControlPanel panel { processor };

    panel.applyTypedValue (panel.getKnob (ControlPanel::mixKnob).getSlider(), "100");
    // Mix starts at 100, so typing "100" is no change and leaves the history empty.
    EXPECT_FALSE (processor.canUndo());

    panel.applyTypedValue (panel.getKnob (ControlPanel::mixKnob).getSlider(), "25%");
    ASSERT_TRUE (processor.canUndo());
    processor.undo();
    EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::mix), 100.0f, 1e-4f);
    // One undo returns mix to 100 and empties the history, so the typed change was a single step.
    EXPECT_FALSE (processor.canUndo());
}

//==============================================================================
TEST (PanelValueLabels, CommittedEditReachesTheParameter)
{
    BrevalonAudioProcessor processor;
    ControlPanel panel { processor };
    panel.setSize (1200, 728);
    // The ceiling label starts at "-1.0 dB", the parameter's default as formatted.
    auto& label = panel.getKnob (ControlPanel::ceilingKnob).getValueLabel();

    EXPECT_TRUE (label.isEditableOnSingleClick());
    EXPECT_TRUE (label.isEditableOnDoubleClick());
    // Losing focus commits the typed text instead of throwing it away.
    EXPECT_FALSE (label.doesLossOfFocusDiscardChanges());
    EXPECT_EQ (label.getText(), juce::String ("-1.0 dB"));

    label.showEditor();
    // The text editor exists only while the label is being edited, hence the null check.
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_EQ (editor->findColour (juce::TextEditor::textColourId), juce::Colour (0xffffebd0));
    EXPECT_EQ (editor->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff181a1e));
    EXPECT_EQ (editor->findColour (juce::TextEditor::focusedOutlineColourId), juce::Colour (0xe6ff961e));

    editor->setText ("-6.5 dB");

    // A refresh while editing keeps what the user is typing.
    panel.timerCallback();
    EXPECT_EQ (editor->getText(), juce::String ("-6.5 dB"));

    // Closing with false commits the text. "-6.5 dB" is cleaned, written to the ceiling and then
    // shown again as formatted text.
    label.hideEditor (false);

    EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::ceiling), -6.5f, 1e-4f);
    EXPECT_EQ (label.getText(), juce::String ("-6.5 dB"));
}

TEST (PanelValueLabels, EscapeLikeDiscardLeavesTheParameter)
{
    BrevalonAudioProcessor processor;
    ControlPanel panel { processor };
    panel.setSize (1200, 728);
    auto& label = panel.getKnob (ControlPanel::mixKnob).getValueLabel();

    label.showEditor();
    label.getCurrentTextEditor()->setText ("10");
    // Closing with true discards the text, as Escape does, so mix keeps its default of 100.
    label.hideEditor (true);

    EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::mix), 100.0f, 1e-4f);
    EXPECT_EQ (label.getText(), juce::String ("100%"));
}

TEST (PanelValueLabels, ReadoutsFollowTheParametersAtEachTickInAccent)
{
    BrevalonAudioProcessor processor;
    ControlPanel panel { processor };

    // Default readouts in knob index order, running from 0 up to numKnobs.
    const char* expectedDefaults[] = { "0.0 dB", "10%", "-1.0 dB", "-4.0 dB", "0.0 dB", "100%", "0%", "50%" };

    for (int i = 0; i < ControlPanel::numKnobs; ++i)
    {
        EXPECT_EQ (panel.getKnob (i).getValueLabel().getText(), juce::String (expectedDefaults[i])) << i;
        EXPECT_EQ (panel.getKnob (i).getValueLabel().findColour (juce::Label::textColourId), panel.getPalette().accentColour);
    }

    setPlainValue (processor, ParameterIds::output, 2.5f);
    // Labels pick up parameter changes only when the timer ticks, so the tick is driven by hand
    // here.
    panel.timerCallback();
    EXPECT_EQ (panel.getKnob (ControlPanel::driveKnob).getValueLabel().getText(), juce::String ("+2.5 dB"));
}

} // namespace
