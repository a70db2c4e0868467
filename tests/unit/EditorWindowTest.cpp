/*
 * Checks how the editor picks, limits, records and restores its window size, and how it lays out
 * the menu bar and control panel inside that size. The pure size arithmetic is tested through the
 * static computeTargetSize and fitToConstraints against a fixed 1920x1040 usable area. The
 * EditorWindow fixture opens real editors on one processor, and the processor's saved width and
 * height carry a size from one editor to the next. EditorFirstShow adds a show step that puts the
 * editor on the desktop and waits until it is showing, because sizing done before that point is
 * provisional. Each test builds its own processor, so no saved size leaks between tests.
 */
#include "support/ShellTestSupport.h"

#include "core/BrevalonAudioProcessor.h"
#include "ui/shell/BrevalonAudioProcessorEditor.h"

#include <gtest/gtest.h>

namespace
{
using Editor = BrevalonAudioProcessorEditor;
using Size = Editor::WindowSize;

const juce::Rectangle<int> usableArea1920 { 0, 0, 1920, 1040 };

// One row of the parameterized sizing table: a display-size preset and the window size it must
// give on usableArea1920.
struct TargetSizeCase
{
    GuiScalePreset preset;
    Size expected;
};

class EditorTargetSize : public ::testing::TestWithParam<TargetSizeCase>
{
};

// Each preset scales the 1170x780 base and rounds. For example, 75% gives 877.5x585, rounded to
// 878x585, and 125% gives 1462.5x975, rounded to 1463x975.
TEST_P (EditorTargetSize, ScalesTheBaseSizeAndFitsTheScreen)
{
    EXPECT_EQ (Editor::computeTargetSize (makeProductInfo(), usableArea1920, GetParam().preset), GetParam().expected);
}

// The 150% row ends at 1422x948 rather than the 1755x1170 that scaling alone would give, because
// the result must still fit the usable area; its width-to-height ratio stays 1.5.
INSTANTIATE_TEST_SUITE_P (UsableArea1920x1040,
                          EditorTargetSize,
                          ::testing::Values (TargetSizeCase { GuiScalePreset::percent50, { 585, 390 } },
                                             TargetSizeCase { GuiScalePreset::percent75, { 878, 585 } },
                                             TargetSizeCase { GuiScalePreset::percent100, { 1170, 780 } },
                                             TargetSizeCase { GuiScalePreset::percent125, { 1463, 975 } },
                                             TargetSizeCase { GuiScalePreset::percent150, { 1422, 948 } }));

TEST (EditorSizing, NarrowAndLowScreensLowerTheLimits)
{
    const auto info = makeProductInfo();

    // A screen narrower than 500 pixels lowers both width limits to its width.
    EXPECT_EQ (Editor::computeTargetSize (info, { 0, 0, 400, 1000 }, GuiScalePreset::percent50), (Size { 400, 267 }));
    // On a 400-pixel screen both width limits drop to 400, so the 300x200 request grows to that
    // width and the height follows the ratio: 400 / 1.5 = 266.7, rounded to 267.
    EXPECT_EQ (Editor::fitToConstraints (info, { 0, 0, 400, 1000 }, 300, 200), (Size { 400, 267 }));

    // Too tall for a low screen: the height shrinks to the screen and the width follows.
    EXPECT_EQ (Editor::fitToConstraints (info, { 0, 0, 1920, 600 }, 1200, 800), (Size { 900, 600 }));

    // Never below the 500-pixel minimum on a normal screen, never above 1600.
    EXPECT_EQ (Editor::fitToConstraints (info, usableArea1920, 300, 200), (Size { 500, 333 }));
    // The upper height limit comes from dividing the width limit by the ratio: 1600 / 1.5 =
    // 1066.7, rounded to 1067.
    EXPECT_EQ (Editor::fitToConstraints (info, { 0, 0, 3840, 2100 }, 2400, 1600), (Size { 1600, 1067 }));
}

//==============================================================================
class EditorWindow : public ::testing::Test
{
protected:
    // Opens an editor whose display query always reports usableArea1920, so sizes do not depend on
    // the machine running the tests.
    std::unique_ptr<Editor> openEditor()
    {
        return std::make_unique<Editor> (processor, []
                                         { return usableArea1920; });
    }

    // Checks the size the processor holds for the next editor. Exact float comparison works here
    // because every recorded value in these tests is a whole pixel count.
    void expectSaved (float width, float height)
    {
        EXPECT_TRUE (processor.isSavedWindowSizeSet());
        EXPECT_EQ (processor.getSavedWindowWidth(), width);
        EXPECT_EQ (processor.getSavedWindowHeight(), height);
    }

    // There is one processor per test, and it outlives every editor the test opens; that is how a
    // size recorded by one editor reaches the next.
    BrevalonAudioProcessor processor;
};

TEST_F (EditorWindow, FreshInstanceOpensAtTheDefaultSizeAndRecordsIt)
{
    ASSERT_FALSE (processor.isSavedWindowSizeSet());
    auto editor = openEditor();

    // With nothing saved, the editor opens at the 100% size for usableArea1920 and records that
    // size straight away.
    EXPECT_EQ (editor->getWidth(), 1170);
    EXPECT_EQ (editor->getHeight(), 780);
    expectSaved (1170.0f, 780.0f);

    auto& bar = editor->getMenuBar();
    // The menu bar takes the top 70 pixels (0.09 x 780 = 70.2, rounded to 70), and the control
    // panel takes the remaining 710.
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (0, 0, 1170, 70));
    EXPECT_EQ (editor->getControlPanel().getBounds(), juce::Rectangle<int> (0, 70, 1170, 710));
    EXPECT_EQ (bar.getUndoButton().getBounds(), juce::Rectangle<int> (20, 12, 46, 46));
    EXPECT_EQ (bar.getRedoButton().getBounds(), juce::Rectangle<int> (63, 12, 46, 46));
    EXPECT_EQ (bar.getPresetButton().getBounds(), juce::Rectangle<int> (360, 8, 281, 46));
    EXPECT_EQ (bar.getSaveButton().getBounds(), juce::Rectangle<int> (653, 8, 126, 46));
    EXPECT_EQ (bar.getSettingsButton().getBounds(), juce::Rectangle<int> (1053, 7, 56, 56));
    EXPECT_TRUE (bar.getSettingsButton().isVisible());
    EXPECT_EQ (bar.getPresettableProcessor(), static_cast<PresettableProcessor*> (&processor));

    // The resize limits match fitToConstraints: width runs from 500 to 1600, and the heights 333
    // and 1067 come from dividing those widths by the fixed 1.5 ratio.
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 500);
    EXPECT_EQ (constrainer->getMinimumHeight(), 333);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1600);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1067);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1.5);
    EXPECT_TRUE (editor->isResizable());
}

TEST_F (EditorWindow, SavedSizeIsClampedPerAxisAndNotRewrittenWhileApplying)
{
    processor.setSavedWindowSize (3000.0f, 2000.0f);
    auto editor = openEditor();

    // 3000x2000 is clamped on each axis to the 1600x1067 maximum.
    EXPECT_EQ (editor->getWidth(), 1600);
    EXPECT_EQ (editor->getHeight(), 1067);
    // No size that applyWindowSize passed through (the resize limits squeeze a new editor first)
    // was recorded: the saved values only change at the next real resize.
    expectSaved (3000.0f, 2000.0f);
}

TEST_F (EditorWindow, ReopenedEditorRestoresTheSizeTheUserLeft)
{
    {
        auto editor = openEditor();
        // A resize inside the limits is recorded at once, before the editor is destroyed.
        editor->setSize (900, 600);
        expectSaved (900.0f, 600.0f);
    }

    auto reopened = openEditor();
    EXPECT_EQ (reopened->getWidth(), 900);
    EXPECT_EQ (reopened->getHeight(), 600);
}

TEST_F (EditorWindow, SizeBelowTheMinimumIsLaidOutButNotRecorded)
{
    auto editor = openEditor();
    editor->setSize (400, 300);

    // 400x300 is below the limits yet is still laid out: the bar gets 0.09 x 300 = 27 pixels and
    // the panel the remaining 273.
    EXPECT_EQ (editor->getMenuBar().getBounds(), juce::Rectangle<int> (0, 0, 400, 27));
    EXPECT_EQ (editor->getControlPanel().getBounds(), juce::Rectangle<int> (0, 27, 400, 273));
    expectSaved (1170.0f, 780.0f);

    editor->setSize (600, 332); // wide enough, one pixel too low
    expectSaved (1170.0f, 780.0f);

    // A size exactly at the 500x333 minimum is recorded, so the lower limit is inclusive.
    editor->setSize (500, 333);
    expectSaved (500.0f, 333.0f);
}

TEST_F (EditorWindow, ChoosingADisplaySizeAlwaysResizes)
{
    // Starting from a saved 900x600 makes every preset step below a real change.
    processor.setSavedWindowSize (900.0f, 600.0f);
    auto editor = openEditor();
    ASSERT_EQ (editor->getWidth(), 900);

    const std::pair<GuiScalePreset, Size> steps[] = {
        { GuiScalePreset::percent50, { 585, 390 } },
        { GuiScalePreset::percent150, { 1422, 948 } },
        { GuiScalePreset::percent75, { 878, 585 } },
        { GuiScalePreset::percent100, { 1170, 780 } },
    };

    for (const auto& [preset, size] : steps)
    {
        // Each preset applies its computed size even after a manual resize. It updates both the
        // editor's preset and the menu bar's preset, records the size, and re-lays out the bar at
        // 9% of the new height.
        editor->handleGuiScalePresetChanged (preset);
        EXPECT_EQ (editor->getWidth(), size.width);
        EXPECT_EQ (editor->getHeight(), size.height);
        EXPECT_EQ (editor->getGuiScalePreset(), preset);
        EXPECT_EQ (editor->getMenuBar().getCurrentGuiScalePreset(), preset);
        expectSaved (static_cast<float> (size.width), static_cast<float> (size.height));
        EXPECT_EQ (editor->getMenuBar().getHeight(), static_cast<int> (std::lround (0.09f * static_cast<float> (size.height))));
    }
}

TEST_F (EditorWindow, NonFiniteSavedSizeOpensAtTheLowerLimit)
{
    // A NaN width and an infinite height end at the 500x333 lower limit rather than at the default
    // size.
    processor.setSavedWindowSize (std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity());
    auto editor = openEditor();

    EXPECT_EQ (editor->getWidth(), 500);
    EXPECT_EQ (editor->getHeight(), 333);
}

TEST_F (EditorWindow, ProcessorCreatesThisEditor)
{
    // createEditor returns a new editor that the caller owns; the unique_ptr deletes it at the end
    // of the test.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    EXPECT_NE (dynamic_cast<Editor*> (editor.get()), nullptr);
    EXPECT_GT (editor->getWidth(), 0);
}

//==============================================================================
// Before it shows, an editor is on no display: a wrapper may create it while the screen it will
// open on is not known yet, and may lay it out in a window that is not final. What counts is the
// display it shows on.
class EditorFirstShow : public EditorWindow
{
protected:
    // Puts the editor in its own desktop window and makes it visible, then pumps messages until
    // the editor reports that it is showing.
    static void show (Editor& editor)
    {
        editor.addToDesktop (0);
        editor.setVisible (true);
        ShellTest::pumpUntil ([&editor]
                              { return editor.isShowing(); });
    }
};

TEST_F (EditorFirstShow, SizeComputedBeforeShowingFollowsTheDisplayItShowsOn)
{
    auto display = juce::Rectangle<int> (0, 0, 640, 420); // a small screen gives the minimum size
    Editor editor (processor, [&display]
                   { return display; });
    ASSERT_EQ (editor.getWidth(), 500);
    ASSERT_EQ (editor.getHeight(), 333);

    // The lambda captures display by reference, so this new area is what the editor sees when it
    // asks again on showing. It then resizes to the 100% size for that area and records it.
    display = usableArea1920;
    show (editor);

    EXPECT_EQ (editor.getWidth(), 1170);
    EXPECT_EQ (editor.getHeight(), 780);
    expectSaved (1170.0f, 780.0f);
}

TEST_F (EditorFirstShow, SqueezeBeforeShowingDoesNotStick)
{
    auto editor = openEditor();
    editor->setSize (500, 333); // a wrapper laying out a window that is not final yet
    show (*editor);

    // After showing, the 500x333 set beforehand is gone: the editor is back at 1170x780, and that
    // is also the saved size.
    EXPECT_EQ (editor->getWidth(), 1170);
    EXPECT_EQ (editor->getHeight(), 780);
    expectSaved (1170.0f, 780.0f);
}

TEST_F (EditorFirstShow, SizeTheUserLeftIsKept)
{
    // A size the user saved survives the first show unchanged.
    processor.setSavedWindowSize (900.0f, 600.0f);
    auto editor = openEditor();
    show (*editor);

    EXPECT_EQ (editor->getWidth(), 900);
    EXPECT_EQ (editor->getHeight(), 600);

    // Later resizes by the user are recorded as before.
    editor->setSize (1050, 700);
    expectSaved (1050.0f, 700.0f);
}

TEST (EditorDisplayArea, ReportsAUsableAreaEvenWithoutAProvider)
{
    BrevalonAudioProcessor processor;
    // Built without a display-area function, the editor must still find a non-empty usable area to
    // size itself against.
    Editor editor (processor);
    EXPECT_FALSE (editor.getDisplayUserArea().isEmpty());
}
} // namespace
