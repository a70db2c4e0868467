// Heap allocations inside processBlock, counted by replacing the global allocation functions of
// this test binary. Kept out of the main unit-test binary so no other test runs under the
// replaced allocator.

#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"
#include "support/ParameterTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void __libc_free (void*);

namespace
{
// Only the thread that runs processBlock counts; JUCE's timer thread may allocate meanwhile.
thread_local bool counting = false;
thread_local long allocations = 0;

void noteAllocation() noexcept
{
    if (counting)
        ++allocations;
}

void* allocateOrThrow (size_t size)
{
    noteAllocation();
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

extern "C" void* malloc (size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

extern "C" void* calloc (size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* p, size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}

extern "C" void free (void* p) { __libc_free (p); }

void* operator new (size_t size) { return allocateOrThrow (size); }
void* operator new[] (size_t size) { return allocateOrThrow (size); }
void* operator new (size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new[] (size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, size_t) noexcept { __libc_free (p); }

namespace
{
namespace P = ParameterIds;

// Counts the allocations made while it is alive.
struct AllocationScope
{
    AllocationScope()
    {
        allocations = 0;
        counting = true;
    }
    ~AllocationScope() { counting = false; }
    long count() const { return allocations; }
};

// A message of the test's own that stays queued. JUCE's Linux message queue frees its storage
// whenever it runs empty, so the first post into an empty queue allocates inside JUCE; a host's
// busy message thread never sees that, and the count should show only what the processor does.
struct QueueKeeper : juce::AsyncUpdater
{
    void handleAsyncUpdate() override {}
};

class DspAllocationTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        keeper.triggerAsyncUpdate();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < source.getNumSamples(); ++i)
                source.setSample (ch, i, std::sin (static_cast<float> (i) * 0.05f + static_cast<float> (ch)) * 0.9f);
    }

    void set (const char* id, float plain) { setPlainValue (processor, id, plain); }

    long processCounting (int numSamples = blockSize, bool bypassed = false)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, source, ch, 0, numSamples);
        juce::MidiBuffer midi;
        const AllocationScope scope;
        if (bypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
        return scope.count();
    }

    static constexpr int blockSize = 512;
    QueueKeeper keeper;
    BrevalonAudioProcessor processor;
    juce::AudioBuffer<float> source { 2, 4 * blockSize + 3 };
};

TEST_P (DspAllocationTest, ProcessBlockNeverAllocates)
{
    const int choice = GetParam();
    set (P::oversampling, static_cast<float> (choice));
    processor.prepareToPlay (48000.0, blockSize);
    const int preparedLatency = processor.getLatencySamples();

    // Every mode, ramps in flight, short and full blocks.
    for (int mode = 0; mode < 3; ++mode)
    {
        set (P::mode, static_cast<float> (mode));
        set (P::shape, 20.0f + 30.0f * static_cast<float> (mode));
        set (P::input, 6.0f * static_cast<float> (mode));
        set (P::power, mode == 1 ? 0.0f : 1.0f);
        EXPECT_EQ (processCounting(), 0) << "mode " << mode;
        EXPECT_EQ (processCounting (37), 0) << "mode " << mode << ", short block";
    }

    // Host bypass, in and out, and blocks longer than prepared, processed in slices.
    EXPECT_EQ (processCounting (blockSize, true), 0) << "bypassed";
    EXPECT_EQ (processCounting (4 * blockSize + 3, true), 0) << "bypassed, oversized";
    EXPECT_EQ (processCounting (4 * blockSize + 3), 0) << "oversized";

    // Switching to every other choice and mode, True Peak, delta and level match on and off, each a crossfade and (for
    // the choice and True Peak) a latency change, some requested while the previous crossfade
    // still runs; the first latency change posts the update to the message thread.
    for (int other = 0; other < 4; ++other)
    {
        set (P::oversampling, static_cast<float> ((choice + other + 1) % 4));
        set (P::mode, static_cast<float> (other % 3));
        set (P::truePeak, other % 2 == 0 ? 1.0f : 0.0f);
        set (P::delta, other % 3 == 0 ? 1.0f : 0.0f);
        set (P::levelMatch, other % 2 == 1 ? 1.0f : 0.0f);
        EXPECT_EQ (processCounting(), 0) << "switch to " << (choice + other + 1) % 4;
        EXPECT_EQ (processCounting (100), 0) << "during the crossfade to " << (choice + other + 1) % 4;
        EXPECT_EQ (processCounting (4 * blockSize + 3), 0) << "oversized, after the switch to " << (choice + other + 1) % 4;
    }
    for (int block = 0; block < 8; ++block)
        EXPECT_EQ (processCounting(), 0) << "while the last crossfade ends";
    EXPECT_TRUE (processor.isUpdatePending());

    processor.handleUpdateNowIfNeeded();
    EXPECT_EQ (processor.getLatencySamples(), preparedLatency) << "the last switch came back to the prepared choice";
}

INSTANTIATE_TEST_SUITE_P (EveryChoice, DspAllocationTest, ::testing::Values (0, 1, 2, 3));

TEST (DspAllocationCounter, SeesAllocations)
{
    const AllocationScope scope;
    auto* p = new int (3);
    void* raw = std::malloc (16);
    std::free (raw);
    delete p;
    EXPECT_EQ (scope.count(), 2);
}
} // namespace
