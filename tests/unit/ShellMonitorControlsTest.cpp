// The editor's True Peak, Delta and Level Match switches and its loudness read-outs, which share the
// menu bar with the preset controls: where they sit at every display size, that their texts are
// drawn whole, that a switch click is one undo step and one host gesture, and what the read-outs
// show and do.

#include "support/ImageTestSupport.h"
#include "support/PanelTestSupport.h"
#include "support/ShellTestSupport.h"

#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"
#include "ui/shell/BrevalonAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace ShellTest;
using Editor = BrevalonAudioProcessorEditor;

const juce::Rectangle<int> usableArea1920 { 0, 0, 1920, 1040 };

/** Return as the focused component gets it. */
bool pressReturn (juce::Component& focused) { return focused.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); }

juce::Rectangle<int> boundsInEditor (Editor& editor, juce::Component& c) { return editor.getLocalArea (&c, c.getLocalBounds()); }

/** An editor on a 1920 x 1040 screen at one of the display sizes. */
class EditorAtSize : public ::testing::TestWithParam<DisplaySize>
{
protected:
    void SetUp() override { editor->handleGuiScalePresetChanged (GetParam().preset); }

    std::vector<juce::Component*> newControls()
    {
        auto& switches = editor->getSwitchRow();
        auto& readouts = editor->getReadoutRow();
        return { &switches.getSwitch (0), &switches.getSwitch (1), &switches.getSwitch (2), &readouts.getInputReadout(), &readouts.getOutputReadout(), &readouts.getTruePeakReadout() };
    }

    std::vector<juce::Component*> barButtons()
    {
        auto& bar = editor->getMenuBar();
        return { &bar.getUndoButton(), &bar.getRedoButton(), &bar.getPresetButton(), &bar.getSaveButton(), &bar.getSettingsButton() };
    }

    BrevalonAudioProcessor processor;
    std::unique_ptr<Editor> editor = std::make_unique<Editor> (processor, []
                                                               { return usableArea1920; });
};

std::string sizeName (const ::testing::TestParamInfo<DisplaySize>& info) { return std::string ("At") + info.param.percentText; }

TEST_P (EditorAtSize, BarButtonsAndPanelStayWhereABarWithoutTheControlsPutsThem)
{
    auto& bar = editor->getMenuBar();
    MenuBar bare;
    bare.showSettingsButton();
    bare.setBounds (bar.getBounds());

    EXPECT_EQ (bar.getUndoButton().getBounds(), bare.getUndoButton().getBounds());
    EXPECT_EQ (bar.getRedoButton().getBounds(), bare.getRedoButton().getBounds());
    EXPECT_EQ (bar.getPresetButton().getBounds(), bare.getPresetButton().getBounds());
    EXPECT_EQ (bar.getSaveButton().getBounds(), bare.getSaveButton().getBounds());
    EXPECT_EQ (bar.getSettingsButton().getBounds(), bare.getSettingsButton().getBounds());

    // The panel keeps everything below the bar: no strip took any of its height.
    EXPECT_EQ (editor->getControlPanel().getBounds(), editor->getLocalBounds().withTrimmedTop (bar.getBottom()));
}

TEST_P (EditorAtSize, ControlsSitInTheBarClearOfItsButtonsAndOfEachOther)
{
    const auto barBounds = editor->getMenuBar().getBounds();
    const auto controls = newControls();

    for (size_t i = 0; i < controls.size(); ++i)
    {
        auto* control = controls[i];
        const auto bounds = boundsInEditor (*editor, *control);
        SCOPED_TRACE (control->getName() + " at " + bounds.toString());

        EXPECT_TRUE (control->isVisible() && control->getParentComponent()->isVisible());
        EXPECT_GE (bounds.getWidth(), 8);
        EXPECT_GE (bounds.getHeight(), 8);
        EXPECT_TRUE (barBounds.contains (bounds));

        for (auto* button : barButtons())
            EXPECT_FALSE (bounds.intersects (boundsInEditor (*editor, *button))) << button->getName();

        for (size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE (bounds.intersects (boundsInEditor (*editor, *controls[j]))) << controls[j]->getName();

        auto* tooltipClient = dynamic_cast<juce::TooltipClient*> (control);
        ASSERT_NE (tooltipClient, nullptr);
        EXPECT_TRUE (tooltipClient->getTooltip().isNotEmpty());
    }
}

//==============================================================================
// Text is the light ink on the plates: above 0x40 of green on the dark plates (whose outline stays
// below 0x30), above 0x70 on a lit switch (whose orange fill reaches 0x66).
constexpr int inkOnDark = 0x40;
constexpr int inkOnLit = 0x70;

/** The control alone at the given size on the menu bar's colour, as it paints on screen. */
juce::Image renderAlone (juce::Component& control, int width, int height)
{
    const auto original = control.getBounds();
    control.setSize (width, height);
    juce::Image image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff0a0b0c));
        control.paintEntireComponent (g, true);
    }
    control.setBounds (original);
    return image;
}

int countInk (const juce::Image& image, juce::Rectangle<int> area, int threshold)
{
    return countPixels (image, area, [threshold] (juce::Colour pixel)
                        { return pixel.getGreen() > threshold; });
}

/** Where the text lies and which rows hold some of it, found in a picture of the control made
    `extra` pixels wider: its text centred as before, its plate's ends out of the way. */
struct TextPlacement
{
    int left = -1, right = -1, top = -1, bottom = -1; // ink extent in the control's own pixels
    std::vector<bool> rows; // per row of the control, from row 2 to its height - 3
};

constexpr int extra = 200;

TextPlacement placeText (const juce::Image& roomy, int width, int height, int threshold)
{
    TextPlacement placed;
    const auto offset = extra / 2;

    // Rows 0, 1 and the last two hold a lit switch's outline.
    for (int y = 2; y < height - 2; ++y)
    {
        const auto any = countInk (roomy, { offset, y, width, 1 }, threshold) > 0;
        placed.rows.push_back (any);

        if (any)
        {
            placed.top = placed.top < 0 ? y : placed.top;
            placed.bottom = y + 1;
        }
    }

    for (int x = 0; x < width; ++x)
    {
        if (countInk (roomy, { offset + x, 2, 1, height - 4 }, threshold) > 0)
        {
            placed.left = placed.left < 0 ? x : placed.left;
            placed.right = x + 1;
        }
    }

    return placed;
}

/** The text drawn at the control's size is the text drawn with room to spare: no part of it cut,
    squeezed or shortened, and it keeps clear of the outline on every side. */
TextPlacement expectTextDrawnWhole (juce::Component& control, const juce::String& what, int threshold)
{
    const auto w = control.getWidth();
    const auto h = control.getHeight();
    SCOPED_TRACE (what + " in " + juce::String (w) + " x " + juce::String (h));

    const auto asLaidOut = renderAlone (control, w, h);
    const auto roomy = renderAlone (control, w + extra, h);

    // Below the outline's top and above its bottom: the text and the plate's two ends, which
    // are the same in both pictures.
    const auto ink = countInk (asLaidOut, { 0, 2, w, h - 4 }, threshold);
    const auto roomyInk = countInk (roomy, { 0, 2, w + extra, h - 4 }, threshold);
    EXPECT_NEAR (ink, roomyInk, 0.02 * roomyInk) << "the text is cut or squeezed";

    const auto placed = placeText (roomy, w, h, threshold);
    EXPECT_GE (placed.left, 0) << "nothing drawn";
    EXPECT_GE (placed.left, 2) << "text against the left side";
    EXPECT_LE (placed.right, w - 2) << "text against the right side";
    EXPECT_GE (placed.top, 3) << "text against the top";
    EXPECT_LE (placed.bottom, h - 3) << "text against the bottom";
    return placed;
}

void expectSwitchTextsDrawnWhole (ParameterSwitchRow& row, BrevalonAudioProcessor& processor)
{
    for (int i = 0; i < ParameterSwitchRow::numSwitches; ++i)
    {
        auto& s = row.getSwitch (i);

        for (const auto on : { false, true })
        {
            setPlainValue (processor, specOf (s.getSwitchedParameter()).id, on ? 1.0f : 0.0f);
            ASSERT_EQ (s.getToggleState(), on);
            expectTextDrawnWhole (s, s.getName() + (on ? " on" : " off"), on ? inkOnLit : inkOnDark);
        }
    }
}

void expectReadoutTextsDrawnWhole (LoudnessReadoutRow& row, BrevalonAudioProcessor& processor)
{
    // The widest figures each read-out can show, and nothing measured.
    for (const auto figure : { -88.8f, -18.8f, 18.8f, -75.0f, LoudnessReadouts::nothing })
    {
        processor.getLoudnessReadouts().publish (figure, figure, figure, 0.0f);
        row.refresh();

        for (auto* readout : { &row.getInputReadout(), &row.getOutputReadout(), &row.getTruePeakReadout() })
        {
            const auto what = readout->getCaption() + " " + readout->getValueText();
            const auto placed = expectTextDrawnWhole (*readout, what, inkOnDark);

            // Caption and value are two blocks of rows with a gap between: they never overlap.
            int blocks = 0;

            for (size_t y = 0; y < placed.rows.size(); ++y)
                blocks += placed.rows[y] && (y == 0 || ! placed.rows[y - 1]) ? 1 : 0;

            EXPECT_EQ (blocks, 2) << what;
        }
    }
}

TEST_P (EditorAtSize, SwitchTextsAreDrawnWholeOffAndOn) { expectSwitchTextsDrawnWhole (editor->getSwitchRow(), processor); }

TEST_P (EditorAtSize, ReadoutTextsAreDrawnWholeWithCaptionAboveValue) { expectReadoutTextsDrawnWhole (editor->getReadoutRow(), processor); }

INSTANTIATE_TEST_SUITE_P (DisplaySizes, EditorAtSize, ::testing::ValuesIn (displaySizes), sizeName);

// Dragged down to the smallest window, the bar's free room is narrower than at any display size;
// and other systems' typefaces run wider than this one. Either way the rows shrink their texts to
// fit rather than run them into the sides.
TEST (EditorAtItsSmallest, TextsFitTheNarrowerRoom)
{
    BrevalonAudioProcessor processor;
    Editor editor (processor, []
                   { return usableArea1920; });
    editor.setSize (500, 333);
    ASSERT_EQ (editor.getWidth(), 500);

    expectSwitchTextsDrawnWhole (editor.getSwitchRow(), processor);
    expectReadoutTextsDrawnWhole (editor.getReadoutRow(), processor);
}

TEST (NarrowRows, ShrinkTheirTextsToFit)
{
    BrevalonAudioProcessor processor;
    ParameterSwitchRow switches (processor);
    LoudnessReadoutRow readouts (processor.getLoudnessReadouts(), [&processor]
                                 { return processor.getPlainParameterValue (ParameterIds::ceiling); });

    // Two thirds of the room each row has at 100 %.
    switches.setBounds (0, 0, 150, 46);
    readouts.setBounds (0, 0, 165, 46);

    expectSwitchTextsDrawnWhole (switches, processor);
    expectReadoutTextsDrawnWhole (readouts, processor);
}

//==============================================================================
/** The editor at its default size, for what the controls do. */
class MonitorControls : public ::testing::Test
{
protected:
    /** A click as a mouse, Return or a screen reader delivers it: through the message queue. */
    static void clickAndWait (juce::Button& button, const std::function<bool()>& until)
    {
        button.triggerClick();
        pumpUntil (until, 1000);
    }

    BrevalonAudioProcessor processor;
    LoudnessReadouts& readouts = processor.getLoudnessReadouts();
    std::unique_ptr<Editor> editor = std::make_unique<Editor> (processor, []
                                                               { return usableArea1920; });
};

class SwitchClick : public MonitorControls,
                    public ::testing::WithParamInterface<Parameter>
{
protected:
    ParameterSwitch& theSwitch() { return *editor->getSwitchRow().findSwitch (GetParam()); }
    float valueOf() const { return processor.getPlainParameterValue (specOf (GetParam()).id); }
};

TEST_P (SwitchClick, EachClickFlipsTheParameterAsOneUndoStepAndOneGesture)
{
    const juce::String id (specOf (GetParam()).id);
    auto& s = theSwitch();
    ASSERT_EQ (valueOf(), 0.0f);
    ASSERT_FALSE (processor.canUndo());
    EXPECT_TRUE (s.getWantsKeyboardFocus());

    HostMessageCounter host (processor);
    clickAndWait (s, [&]
                  { return valueOf() == 1.0f; });

    EXPECT_EQ (valueOf(), 1.0f);
    EXPECT_TRUE (s.getToggleState());
    // Hosts recording automation in touch or latch mode take only bracketed changes.
    EXPECT_EQ (host.events.joinIntoString (", "), "begin " + id + ", value " + id + ", end " + id);

    // Return on the focused switch is the same click.
    EXPECT_TRUE (pressReturn (s));
    pumpUntil ([&]
               { return valueOf() == 0.0f; },
               1000);
    EXPECT_EQ (valueOf(), 0.0f);
    EXPECT_FALSE (s.getToggleState());
    EXPECT_EQ (host.valueChangesOf (id.toRawUTF8()), 2);
    EXPECT_EQ (host.totalValueChanges(), 2);

    // Two clicks, two steps back, each one click's worth.
    HostMessageCounter afterClicks (processor);
    ASSERT_TRUE (processor.canUndo());
    processor.undo();
    EXPECT_EQ (valueOf(), 1.0f);
    EXPECT_TRUE (s.getToggleState());
    processor.undo();
    EXPECT_EQ (valueOf(), 0.0f);
    EXPECT_FALSE (s.getToggleState());
    EXPECT_FALSE (processor.canUndo());
    processor.redo();
    EXPECT_EQ (valueOf(), 1.0f);
    EXPECT_FALSE (afterClicks.anyGesture());
}

TEST_P (SwitchClick, ChangeFromElsewhereShowsWithoutBeingWrittenBack)
{
    HostMessageCounter host (processor);
    setPlainValue (processor, specOf (GetParam()).id, 1.0f);

    EXPECT_TRUE (theSwitch().getToggleState());
    EXPECT_EQ (valueOf(), 1.0f);
    EXPECT_EQ (host.totalValueChanges(), 1);
    EXPECT_FALSE (host.anyGesture());
    EXPECT_FALSE (processor.canUndo());
}

INSTANTIATE_TEST_SUITE_P (Switches,
                          SwitchClick,
                          ::testing::Values (Parameter::truePeak, Parameter::delta, Parameter::levelMatch),
                          [] (const auto& info)
                          { return std::string (specOf (info.param).id); });

//==============================================================================
TEST_F (MonitorControls, ReadoutsShowThePublishedFiguresWithinARefresh)
{
    auto& row = editor->getReadoutRow();
    EXPECT_EQ (row.getInputReadout().getValueText(), LoudnessReadout::nothingText);

    readouts.publish (-14.23f, -9.87f, -0.3f, 0.0f);
    EXPECT_TRUE (pumpUntil ([&]
                            { return row.getTruePeakReadout().getValueText() != LoudnessReadout::nothingText; },
                            1000))
        << "the bar's refresh timer never showed the figures";
    EXPECT_EQ (row.getInputReadout().getValueText(), "-14.2 LUFS");
    EXPECT_EQ (row.getOutputReadout().getValueText(), "-9.9 LUFS");
    EXPECT_EQ (row.getTruePeakReadout().getValueText(), "-0.3 dBTP");

    readouts.publish (LoudnessReadouts::nothing, LoudnessReadouts::nothing, LoudnessReadouts::nothing, 0.0f);
    EXPECT_TRUE (pumpUntil ([&]
                            { return row.getTruePeakReadout().getValueText() == LoudnessReadout::nothingText; },
                            1000));
    EXPECT_EQ (row.getInputReadout().getValueText(), LoudnessReadout::nothingText);
    EXPECT_EQ (row.getOutputReadout().getValueText(), LoudnessReadout::nothingText);
}

TEST_F (MonitorControls, OnlyTheTruePeakReadoutTakesClicksAndItResetsTheHold)
{
    auto& row = editor->getReadoutRow();
    ASSERT_FALSE (readouts.takeTruePeakReset());

    for (auto* loudness : { &row.getInputReadout(), &row.getOutputReadout() })
    {
        EXPECT_FALSE (loudness->getWantsKeyboardFocus());
        loudness->triggerClick();
        pumpFor (50);
        EXPECT_FALSE (readouts.takeTruePeakReset()) << loudness->getCaption();
    }

    auto& peak = row.getTruePeakReadout();
    EXPECT_TRUE (peak.getWantsKeyboardFocus());
    clickAndWait (peak, [&]
                  { return readouts.takeTruePeakReset(); });
    // pumpUntil took the request; nothing is left over for the next block.
    EXPECT_FALSE (readouts.takeTruePeakReset());

    EXPECT_TRUE (pressReturn (peak));
    EXPECT_TRUE (pumpUntil ([&]
                            { return readouts.takeTruePeakReset(); },
                            1000))
        << "Return on the focused read-out";
}

//==============================================================================
/** The true peak against the ceiling: a peak the meter shows above the ceiling (mix or master after
    it can put it there) is marked, and one above full scale turns to the warning colour. */
struct PeakCase
{
    const char* name;
    float ceilingDb;
    float peakDb;
    bool aboveCeiling;
    bool warning;
};

class PeakWarning : public MonitorControls,
                    public ::testing::WithParamInterface<PeakCase>
{
};

TEST_P (PeakWarning, ShowsPeaksAboveTheCeilingAndAboveFullScale)
{
    const auto& c = GetParam();
    setPlainValue (processor, ParameterIds::ceiling, c.ceilingDb);
    auto& peak = editor->getReadoutRow().getTruePeakReadout();

    readouts.publish (-20.0f, -20.0f, c.peakDb, 0.0f);
    ASSERT_TRUE (pumpUntil ([&]
                            { return peak.getValue() == c.peakDb; },
                            1000));
    EXPECT_EQ (peak.isAboveLimit(), c.aboveCeiling);
    EXPECT_EQ (peak.isWarning(), c.warning);

    // What a screen reader hears says it too.
    const auto handler = peak.createAccessibilityHandler();
    ASSERT_NE (handler->getValueInterface(), nullptr);
    const auto spoken = handler->getValueInterface()->getCurrentValueAsString();
    EXPECT_EQ (spoken.contains ("above the ceiling"), c.aboveCeiling) << spoken;

    // The number is drawn in the warning colour only when warning.
    const auto image = peak.createComponentSnapshot (peak.getLocalBounds());
    bool red = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            red = red || (p.getRed() > 200 && p.getGreen() < 90 && p.getBlue() < 90);
        }
    EXPECT_EQ (red, c.warning || c.aboveCeiling) << "warning colour in the picture";

    // The ceiling moved above the peak takes the mark away at the next refresh.
    setPlainValue (processor, ParameterIds::ceiling, 0.0f);
    EXPECT_TRUE (pumpUntil ([&]
                            { return peak.isAboveLimit() == (c.peakDb >= 0.05f); },
                            1000));
}

INSTANTIATE_TEST_SUITE_P (Peaks,
                          PeakWarning,
                          ::testing::Values (PeakCase { "BelowTheCeiling", -1.0f, -1.3f, false, false },
                                             PeakCase { "AtTheCeiling", -1.0f, -1.02f, false, false },
                                             PeakCase { "MixAboveTheCeiling", -1.0f, -0.7f, true, false },
                                             PeakCase { "MasterAboveFullScale", -1.0f, 11.7f, true, true },
                                             PeakCase { "AtFullScale", 0.0f, 0.04f, false, false },
                                             PeakCase { "JustAboveFullScale", 0.0f, 0.06f, true, true }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

TEST_F (MonitorControls, TheTruePeakTooltipSaysMixAndMasterComeAfterTheCeiling)
{
    const auto tip = editor->getReadoutRow().getTruePeakReadout().getTooltip();
    EXPECT_TRUE (tip.contains ("Mix and Master")) << tip;
    EXPECT_TRUE (tip.contains ("after the ceiling")) << tip;
}

/** Undo and redo from the keyboard, as the menu bar's buttons do them; a key press from a focused
    control inside the editor reaches the editor's own handling. */
TEST_F (MonitorControls, UndoAndRedoKeysDoWhatTheButtonsDo)
{
    const juce::String id (ParameterIds::truePeak);
    auto& s = *editor->getSwitchRow().findSwitch (Parameter::truePeak);
    auto value = [&]
    { return processor.getPlainParameterValue (id); };
    clickAndWait (s, [&]
                  { return value() == 1.0f; });
    ASSERT_TRUE (processor.canUndo());

    using Keys = juce::ModifierKeys;
    const auto command = Keys::commandModifier;
    struct Step
    {
        juce::KeyPress key;
        float expected;
    };
    const Step steps[] = { { juce::KeyPress ('z', command, 'z'), 0.0f },
                           { juce::KeyPress ('y', command, 'y'), 1.0f },
                           { juce::KeyPress ('Z', command, 'z'), 0.0f }, // the key code as some systems give it
                           { juce::KeyPress ('z', command | Keys::shiftModifier, 'Z'), 1.0f } };

    for (const auto& step : steps)
    {
        // Sent to the focused switch: it does not take the key, so it goes up to the editor.
        EXPECT_FALSE (static_cast<juce::Component&> (s).keyPressed (step.key)) << step.key.getTextDescription();
        EXPECT_TRUE (editor->keyPressed (step.key)) << step.key.getTextDescription();
        EXPECT_TRUE (pumpUntil ([&]
                                { return value() == step.expected; },
                                1000))
            << step.key.getTextDescription();
    }

    // Keys that are no shortcut are left to others; nothing to redo leaves the state alone.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('z', 0, 'z')));
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('z', Keys::altModifier | command, 'z')));
    EXPECT_FALSE (processor.canRedo());
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('y', command, 'y')));
    pumpFor (50);
    EXPECT_EQ (value(), 1.0f);
}

TEST (MonitorViewers, EachOpenEditorCountsAsOneViewer)
{
    BrevalonAudioProcessor processor;
    const auto& readouts = processor.getLoudnessReadouts();
    EXPECT_FALSE (readouts.isViewed());

    auto first = std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditor());
    EXPECT_TRUE (readouts.isViewed());
    auto second = std::make_unique<Editor> (processor, []
                                            { return usableArea1920; });
    first.reset();
    EXPECT_TRUE (readouts.isViewed()) << "one editor is still open";
    second.reset();
    EXPECT_FALSE (readouts.isViewed());
}

//==============================================================================
struct FigureCase
{
    float value;
    const char* unit;
    const char* expected;
};

class ReadoutFigure : public ::testing::TestWithParam<FigureCase>
{
};

TEST_P (ReadoutFigure, ReadsAsTheUserExpects)
{
    const auto& c = GetParam();
    const juce::String expected = juce::CharPointer_UTF8 (c.expected);
    EXPECT_EQ (LoudnessReadout::formatFigure (c.value, c.unit), expected) << c.value;
}

INSTANTIATE_TEST_SUITE_P (Figures,
                          ReadoutFigure,
                          ::testing::Values (FigureCase { -14.23f, "LUFS", "-14.2 LUFS" },
                                             FigureCase { -0.3f, "dBTP", "-0.3 dBTP" },
                                             FigureCase { 1.26f, "dBTP", "+1.3 dBTP" },
                                             FigureCase { -0.04f, "dBTP", "0.0 dBTP" }, // never "-0.0"
                                             FigureCase { 0.04f, "LUFS", "0.0 LUFS" },
                                             FigureCase { -9.96f, "LUFS", "-10.0 LUFS" },
                                             FigureCase { -69.96f, "LUFS", "-70.0 LUFS" },
                                             FigureCase { -70.5f, "LUFS", "< -70 LUFS" },
                                             FigureCase { -199.0f, "dBTP", "< -70 dBTP" },
                                             FigureCase { LoudnessReadouts::nothing, "LUFS", "\xe2\x80\x93" },
                                             FigureCase { -1000.0f, "dBTP", "\xe2\x80\x93" },
                                             FigureCase { std::numeric_limits<float>::quiet_NaN(), "LUFS", "\xe2\x80\x93" },
                                             FigureCase { -std::numeric_limits<float>::infinity(), "LUFS", "\xe2\x80\x93" }));
} // namespace
