/*
 * Stress-tests undo, redo, preset loading and state restore under concurrency. One host thread
 * saves and restores project blobs while another feeds automated audio blocks under the callback
 * lock, and meanwhile the test body, acting as the message thread, edits, undoes, redoes and loads
 * presets until a deadline. Both host loops watch one shared atomic flag, and stop() must clear it
 * and join them before the processor is checked or the fixture is torn down. The checks then
 * require that a restore leaves no undo or redo, leaves the processor unsuspended and keeps every
 * parameter in range, and that a restore inside an open transaction records nothing.
 */
#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"
#include "support/StateTestSupport.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace juce::detail
{
// Declared so the test can drain the message queue by hand without running a message loop;
// pumpMessages keeps calling it only while it reports that it dispatched something.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace
{
using namespace StateTestSupport;

/** How long each race runs; the ThreadSanitizer build sets it longer through the environment. */
double raceSeconds()
{
    // The parsed value is clamped to 0.1..120 seconds, so text that parses as 0 still races for
    // 0.1 seconds and "500" races for 120.
    if (const auto* text = std::getenv ("BREVALON_RACE_SECONDS"))
        return juce::jlimit (0.1, 120.0, juce::String (text).getDoubleValue());

    return 2.0;
}

void pumpMessages()
{
    // At most 20 messages per call, so a steady stream of posted messages cannot stall one step of
    // the race loop.
    for (int i = 0; i < 20 && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

/** A host at work around the message thread: project saves and restores on one host thread,
    audio blocks with automation on another, for a bounded time. The message thread (the test's
    own) meanwhile edits, undoes, redoes and loads presets as a user would. */
class HostRace : public StateTestSupport::PresetsFolderTest
{
protected:
    // Read by both host loops on every iteration, so each ends within one restore or one block
    // after stop() clears it.
    std::atomic<bool> running { true };
    // Incremented by the host threads and read only after they are joined, to prove each thread
    // really ran during the race.
    std::atomic<int> restores { 0 }, blocks { 0 };
    std::vector<std::thread> threads;

    void SetUp() override
    {
        PresetsFolderTest::SetUp();
        // The 256-sample block size matches the buffer the audio thread processes.
        processor.prepareToPlay (48000.0, 256);
    }

    void TearDown() override
    {
        // Joins the host threads before the base fixture tears down, so no thread still uses the
        // processor during cleanup.
        stop();
        PresetsFolderTest::TearDown();
    }

    void stop()
    {
        running = false;

        for (auto& t : threads)
            if (t.joinable())
                t.join();

        // Clearing the vector makes a second call harmless: the test calls stop() itself and
        // TearDown calls it again.
        threads.clear();
    }

    void startHostThreads (std::vector<juce::MemoryBlock> projects)
    {
        threads.emplace_back ([this, projects]
                              {
                                  for (size_t i = 0; running; ++i)
                                  {
                                      juce::MemoryBlock saved;
                                      processor.getStateInformation (saved);
                                      // Every third iteration (i = 2, 5, 8, ...) restores the
                                      // state it has just saved; the others walk through the
                                      // projects, so with two of them i = 0 and 4 pick the first
                                      // and i = 1 and 3 pick the second.
                                      const auto& project = i % 3 == 2 ? saved : projects[i % projects.size()];
                                      processor.setStateInformation (project.getData(), static_cast<int> (project.getSize()));
                                      ++restores;
                                  } });

        threads.emplace_back ([this]
                              {
                                  juce::AudioBuffer<float> buffer (2, 256);
                                  juce::MidiBuffer midi;
                                  auto* mix = processor.getParameterTree().getParameter (ParameterIds::mix);
                                  // A fixed seed gives this thread the same sequence of automation
                                  // values and samples on each run.
                                  juce::Random random (7);

                                  while (running)
                                  {
                                      // Host automation arrives with the audio block.
                                      mix->setValueNotifyingHost (random.nextFloat());

                                      for (int ch = 0; ch < 2; ++ch)
                                          for (int s = 0; s < buffer.getNumSamples(); ++s)
                                              buffer.setSample (ch, s, random.nextFloat() - 0.5f);

                                      {
                                          // Taking the callback lock and skipping the block while
                                          // suspended, as a host's audio callback does, lets a
                                          // restore that suspends processing exclude this thread.
                                          const juce::ScopedLock lock (processor.getCallbackLock());

                                          if (! processor.isSuspended())
                                              processor.processBlock (buffer, midi);
                                      }

                                      ++blocks;
                                  } });
    }
};

TEST_F (HostRace, RestoresOnAHostThreadNeverBreakUndoRedoOrPresetLoads)
{
    std::vector<juce::MemoryBlock> projects;

    // Each project differs in its shape value and preset name, so every restore changes both.
    for (auto shape : { 15.0f, 85.0f })
    {
        BrevalonAudioProcessor source;
        setPlainValue (source, ParameterIds::shape, shape);
        source.setCurrentPreset ("Project " + juce::String (shape), false, false);
        projects.push_back (blobOf (source));
    }

    // Saved before the race so that step 5 can load it over and over.
    ASSERT_TRUE (processor.saveUserPreset ("Race"));

    // An open editor reads the processor on its timers while all of this goes on.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    startHostThreads (projects);

    const auto end = juce::Time::getMillisecondCounterHiRes() + raceSeconds() * 1000.0;
    juce::Random random (11);

    // A six-step cycle of two edits, an undo, a redo, a factory preset and the user preset repeats
    // until the deadline.
    for (int step = 0; juce::Time::getMillisecondCounterHiRes() < end; ++step)
    {
        switch (step % 6)
        {
            case 0:
            case 1:
                processor.beginUndoTransaction ("Edit Brevalon");
                setPlainValue (processor, ParameterIds::edge, random.nextFloat() * 100.0f - 50.0f);
                processor.endUndoTransaction();
                break;
            case 2:
                processor.undo();
                break;
            case 3:
                processor.redo();
                break;
            case 4:
                // Since step is 4 more than a multiple of 6, step % 10 runs through 4, 0, 6, 2, 8,
                // so the factory list needs at least nine names.
                processor.loadFactoryPreset (processor.getFactoryPresetNames()[step % 10]);
                break;
            case 5:
                processor.loadUserPreset ("Race");
                break;
        }

        // Polls undo state and the preset name the way an open editor does, while the host threads
        // change that state.
        juce::ignoreUnused (processor.canUndo(), processor.canRedo(), processor.getCurrentPresetDisplayName());
        pumpMessages();
    }

    // The threads are joined before the editor goes away and before any check reads the counters.
    stop();
    editor.reset();
    EXPECT_GT (restores.load(), 0);
    EXPECT_GT (blocks.load(), 0);

    // The last restore decides the state, and nothing of the earlier history can be undone.
    pumpMessages();
    // Saving and restoring on the test's own thread, with messages pumped on both sides, makes
    // this restore the last one and lets pending work from the race settle first.
    const auto last = blobOf (processor);
    restore (processor, last);
    pumpMessages();
    EXPECT_FALSE (processor.canUndo());
    EXPECT_FALSE (processor.canRedo());
    EXPECT_FALSE (processor.isSuspended());

    for (auto* id : ParameterIds::all)
    {
        const auto& range = processor.getParameterTree().getParameterRange (id);
        const auto value = processor.getPlainParameterValue (id);
        EXPECT_TRUE (value >= range.start && value <= range.end) << id;
    }
}

TEST_F (HostRace, RestoreOnAHostThreadDuringADragRecordsNothingOfTheOldProject)
{
    BrevalonAudioProcessor source;
    setPlainValue (source, ParameterIds::shape, 77.0f);
    source.setCurrentPreset ("Restored", false, false);
    const auto project = blobOf (source);

    processor.beginUndoTransaction ("Edit Brevalon");
    setPlainValue (processor, ParameterIds::edge, 40.0f);

    // The host restore is joined before the transaction ends, which fixes the order: begin, edit,
    // restore, end.
    std::thread host ([&]
                      { processor.setStateInformation (project.getData(), static_cast<int> (project.getSize())); });
    host.join();

    processor.endUndoTransaction();
    // A transaction that was open across the restore closes without recording a step.
    EXPECT_FALSE (processor.canUndo());

    // With nothing recorded, undo must leave the restored project as it is: its preset name and
    // shape 77.
    processor.undo();
    EXPECT_EQ (processor.getCurrentPresetName(), juce::String ("Restored"));
    EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::shape), 77.0f, 1.0e-4f);

    // Messages dispatched after the restore must not add an undo step late.
    pumpMessages();
    EXPECT_FALSE (processor.canUndo());
}
} // namespace
