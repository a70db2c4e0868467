/*
 * Checks the processor's undo history. The test brackets each edit with a begin/end transaction,
 * and the history keeps one step per transaction, recorded only when the whole state differs at
 * its end; that state covers parameters, preset name, user flag, modified mark and saved window
 * size. Undo and redo bring back that whole state, and a host restore empties the history along
 * with any open transaction. The fixture helpers wrap single edits in transactions, and a
 * parameterised table lists which edits record a step.
 */
#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"
#include "support/StateTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace StateTestSupport;

class UndoHistory : public ::testing::Test
{
protected:
    // A fresh processor for each test, so it starts with no undo or redo steps, power on and the
    // preset unmodified.
    BrevalonAudioProcessor processor;

    float value (const char* id) const { return processor.getPlainParameterValue (id); }

    void togglePower()
    {
        processor.beginUndoTransaction ("Toggle Brevalon");
        // Flips power relative to its current state, so two calls in a row return it to where it
        // began, each as a separate step.
        setPlainValue (processor, ParameterIds::power, processor.isPowerOn() ? 0.0f : 1.0f);
        processor.endUndoTransaction();
    }

    // Every value is applied inside one transaction, so only the state at the end is compared with
    // the state at begin, however many moves come between.
    void drag (const char* id, std::initializer_list<float> values)
    {
        processor.beginUndoTransaction ("Edit Brevalon");

        for (auto v : values)
            setPlainValue (processor, id, v);

        processor.endUndoTransaction();
    }
};

TEST_F (UndoHistory, TwoPowerTogglesAreTwoStepsAndUndoRestoresPowerAndTheMark)
{
    ASSERT_TRUE (processor.isPowerOn());
    ASSERT_FALSE (processor.isCurrentPresetModified());

    togglePower();
    togglePower();
    EXPECT_TRUE (processor.isPowerOn());
    // Power is back on, yet the state differs from the start because the first toggle set the
    // modified mark.
    EXPECT_TRUE (processor.isCurrentPresetModified());

    processor.undo();
    EXPECT_FALSE (processor.isPowerOn());
    EXPECT_TRUE (processor.isCurrentPresetModified());
    EXPECT_TRUE (processor.canUndo());

    processor.undo();
    EXPECT_TRUE (processor.isPowerOn());
    // The second undo returns to the very first snapshot, so the modified mark is cleared along
    // with the power change.
    EXPECT_FALSE (processor.isCurrentPresetModified());
    EXPECT_FALSE (processor.canUndo());
    EXPECT_TRUE (processor.canRedo());

    processor.redo();
    processor.redo();
    EXPECT_TRUE (processor.isPowerOn());
    EXPECT_TRUE (processor.isCurrentPresetModified());
    EXPECT_FALSE (processor.canRedo());
}

TEST_F (UndoHistory, UndoDuringAnOpenDragDropsTheDragAndUndoesTheStepBefore)
{
    // Shape starts at 10, as the later check shows; this drag records a single step from 10 to 40.
    drag (ParameterIds::shape, { 20.0f, 40.0f });

    processor.beginUndoTransaction ("Edit Brevalon");
    setPlainValue (processor, ParameterIds::mix, 30.0f);
    // Undo while a transaction is open drops that transaction, mix move included, and then undoes
    // the shape step.
    processor.undo();

    EXPECT_NEAR (value (ParameterIds::shape), 10.0f, 1.0e-4f);
    EXPECT_FALSE (processor.canUndo());

    setPlainValue (processor, ParameterIds::mix, 20.0f);
    // No transaction is open any more, so this end records nothing and the redo step survives.
    processor.endUndoTransaction();
    EXPECT_FALSE (processor.canUndo());
    EXPECT_TRUE (processor.canRedo());
}

TEST_F (UndoHistory, FactoryPresetLoadUndoesAndRedoesWithItsPresetInformation)
{
    processor.setCurrentPreset ("Earlier", true, true);
    setPlainValue (processor, ParameterIds::master, 6.0f);
    const auto before = processor.createStateTree();

    // A factory preset load records its own step, with no transaction opened by the test.
    processor.loadFactoryPreset ("Parallel Smash");
    const auto loaded = processor.createStateTree();
    ASSERT_FALSE (loaded.isEquivalentTo (before));

    processor.undo();
    EXPECT_TRUE (processor.createStateTree().isEquivalentTo (before));
    EXPECT_EQ (processor.getCurrentPresetName(), juce::String ("Earlier"));
    EXPECT_TRUE (processor.isCurrentPresetUser());
    // Undo restores the preset information as well as the parameters: the user preset name and its
    // modified mark come back.
    EXPECT_TRUE (processor.isCurrentPresetModified());

    processor.redo();
    EXPECT_TRUE (processor.createStateTree().isEquivalentTo (loaded));
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), juce::String ("Parallel Smash"));
    EXPECT_FALSE (processor.canRedo());

    processor.undo();
    // Only the load was recorded, because the edits before it happened outside any transaction.
    EXPECT_FALSE (processor.canUndo());
}

TEST_F (UndoHistory, NewEditAfterUndoClearsRedo)
{
    drag (ParameterIds::shape, { 20.0f });
    processor.undo();
    ASSERT_TRUE (processor.canRedo());

    drag (ParameterIds::edge, { 50.0f });
    // Recording a new step discards the redo step left by the undo.
    EXPECT_FALSE (processor.canRedo());
    EXPECT_TRUE (processor.canUndo());
}

TEST_F (UndoHistory, HostRestoreLeavesNeitherUndoNorRedo)
{
    drag (ParameterIds::shape, { 20.0f });
    drag (ParameterIds::shape, { 30.0f });
    processor.undo();
    ASSERT_TRUE (processor.canUndo());
    ASSERT_TRUE (processor.canRedo());
    // A transaction is deliberately left open across the restore.
    processor.beginUndoTransaction ("Edit Brevalon");

    restore (processor, blobOf (processor));

    EXPECT_FALSE (processor.canUndo());
    EXPECT_FALSE (processor.canRedo());

    // The transaction open before the restore was dropped with it.
    setPlainValue (processor, ParameterIds::mix, 10.0f);
    // The restore dropped the open transaction, so this end finds nothing to close and records no
    // step.
    processor.endUndoTransaction();
    EXPECT_FALSE (processor.canUndo());
}

TEST_F (UndoHistory, UndoAndRedoDoNotCountAsEdits)
{
    processor.loadFactoryPreset ("808 Grip");
    processor.loadFactoryPreset ("Clean Loudness");
    processor.undo();
    // Had undo recorded a step of its own, the redo step would have been discarded and this redo
    // would fail.
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), juce::String ("808 Grip"));
    processor.redo();
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), juce::String ("Clean Loudness"));
}

TEST_F (UndoHistory, NestedBeginKeepsTheFirstNameAndSnapshot)
{
    processor.beginUndoTransaction ("Edit Brevalon");
    setPlainValue (processor, ParameterIds::shape, 20.0f);
    // A nested begin is ignored, so the step keeps the first name and the snapshot taken before
    // the shape move.
    processor.beginUndoTransaction ("Toggle Brevalon");
    setPlainValue (processor, ParameterIds::power, 0.0f);
    // This inner end already closes the outer transaction; undo then reverts shape and power
    // together.
    processor.endUndoTransaction();
    processor.endUndoTransaction(); // nothing open any more

    processor.undo();
    EXPECT_NEAR (value (ParameterIds::shape), 10.0f, 1.0e-4f);
    EXPECT_TRUE (processor.isPowerOn());
    EXPECT_FALSE (processor.canUndo());
}

// Each transaction is its own step even when consecutive drags move the same parameter, so undo
// walks back 40, 30, 20 one at a time.
TEST_F (UndoHistory, StepsAreNeverMerged)
{
    for (float v : { 20.0f, 30.0f, 40.0f })
        drag (ParameterIds::shape, { v });

    processor.undo();
    EXPECT_NEAR (value (ParameterIds::shape), 30.0f, 1.0e-4f);
    processor.undo();
    EXPECT_NEAR (value (ParameterIds::shape), 20.0f, 1.0e-4f);
}

//==============================================================================
// What a transaction records: one step when the whole state differs at its end, else nothing.
struct RecordingCase
{
    const char* label;
    // Whether the preset carries the modified mark before the transaction begins.
    bool startModified;
    std::function<void (BrevalonAudioProcessor&)> edit;
    // Whether the transaction is expected to leave exactly one undo step.
    bool recordsStep;
};

class UndoRecording : public ::testing::TestWithParam<RecordingCase>
{
};

TEST_P (UndoRecording, RecordsOnlyARealChange)
{
    // Starts with a window size saved and, as after some earlier edit, usually with the preset
    // already marked modified. An unmodified preset gains the mark with the first move.
    BrevalonAudioProcessor processor;
    processor.setCurrentPreset ("Presets", false, GetParam().startModified);
    // Gives the window size a known value, so that changing it alone is a visible change of the
    // whole state.
    processor.setSavedWindowSize (900.0f, 600.0f);
    const auto before = processor.createStateTree();

    processor.beginUndoTransaction ("Edit Brevalon");
    GetParam().edit (processor);
    processor.endUndoTransaction();

    // The processor is fresh and the setup ran outside a transaction, so canUndo reports only this
    // transaction's step.
    EXPECT_EQ (processor.canUndo(), GetParam().recordsStep);

    if (GetParam().recordsStep)
    {
        const auto after = processor.createStateTree();
        processor.undo();
        // Undo and redo must each reproduce the whole state tree, not just the parameters.
        EXPECT_TRUE (processor.createStateTree().isEquivalentTo (before));
        processor.redo();
        EXPECT_TRUE (processor.createStateTree().isEquivalentTo (after));
    }
}

INSTANTIATE_TEST_SUITE_P (
    Table,
    UndoRecording,
    ::testing::Values (
        RecordingCase { "NothingMoves", true, [] (BrevalonAudioProcessor&) {}, false },
        RecordingCase { "DragEndsWhereItBegan", true, [] (BrevalonAudioProcessor& p)
                        {
                            setPlainValue (p, ParameterIds::shape, 40.0f);
                            // Shape returns to 10 and the preset was already modified, so the end
                            // state equals the begin state and no step is recorded.
                            setPlainValue (p, ParameterIds::shape, 10.0f);
                        },
                        false },
        RecordingCase { "DragEndsWhereItBeganOnAnUnmodifiedPreset", false, [] (BrevalonAudioProcessor& p)
                        {
                            setPlainValue (p, ParameterIds::shape, 40.0f);
                            // Same moves, but the first one sets the modified mark, which stays
                            // after shape returns, so the state differs and a step is recorded.
                            setPlainValue (p, ParameterIds::shape, 10.0f);
                        },
                        true },
        RecordingCase { "ParameterMoves", true, [] (BrevalonAudioProcessor& p)
                        { setPlainValue (p, ParameterIds::ceiling, -6.0f); },
                        true },
        RecordingCase { "OnlyPresetInformation", true, [] (BrevalonAudioProcessor& p)
                        { p.setCurrentPreset ("Other", true, false); },
                        true },
        RecordingCase { "OnlyModifiedMark", true, [] (BrevalonAudioProcessor& p)
                        { p.setCurrentPreset ("Presets", false, false); },
                        true },
        RecordingCase { "OnlyWindowSize", true, [] (BrevalonAudioProcessor& p)
                        { p.setSavedWindowSize (1000.0f, 666.0f); },
                        true }),
    [] (const auto& info)
    { return std::string (info.param.label); });

TEST (UndoRecordingAfterRestore, DragEndingWhereItBeganStillRecordsNothing)
{
    BrevalonAudioProcessor source;
    setNonDefaults (source);
    BrevalonAudioProcessor processor;
    // After a restore, the begin snapshot must be taken from the restored state, not from any
    // state held before it.
    restore (processor, blobOf (source));

    processor.beginUndoTransaction ("Edit Brevalon");
    setPlainValue (processor, ParameterIds::shape, 90.0f);
    // The drag ends at 33, where the test takes the restored shape value to be, so the end state
    // matches the begin snapshot.
    setPlainValue (processor, ParameterIds::shape, 33.0f);
    processor.endUndoTransaction();

    EXPECT_FALSE (processor.canUndo());
}
} // namespace
