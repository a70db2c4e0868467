// Memory of the plug-in as a host holds it: the resident memory a process gains from N prepared
// instances (48 kHz, 512-sample blocks, one stereo block processed each), and the heap one
// instance's undo history takes at its full 30,000 steps. One measurement per process run, so no
// memory freed by an earlier measurement hides in the next.
//
// Usage: brevalon_memory_bench instances N
//        brevalon_memory_bench undo STEPS
// Prints one line of "key=value" figures.

#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"

#include <fstream>
#include <iostream>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

long residentKilobytes()
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stol (line.substr (6));
    return -1;
}

// Bytes the allocator has handed out and not had back.
long heapInUse()
{
    const auto info = mallinfo2();
    return static_cast<long> (info.uordblks + info.hblkhd);
}

std::unique_ptr<BrevalonAudioProcessor> makePrepared()
{
    auto processor = std::make_unique<BrevalonAudioProcessor>();
    processor->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, random.nextFloat() - 0.5f);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    return processor;
}

int measureInstances (int count)
{
    // One instance first, so what every instance shares (JUCE's singletons, the message
    // manager, code pages) is resident before the baseline.
    auto first = makePrepared();
    const long before = residentKilobytes();

    std::vector<std::unique_ptr<BrevalonAudioProcessor>> instances;
    for (int i = 0; i < count; ++i)
        instances.push_back (makePrepared());

    const long after = residentKilobytes();
    std::cout << "instances=" << count << " rss_before_kb=" << before << " rss_after_kb=" << after
              << " per_instance_kb=" << static_cast<double> (after - before) / count << std::endl;
    return 0;
}

int measureUndo (int steps)
{
    auto processor = makePrepared();
    auto* mix = processor->getParameterTree().getParameter (ParameterIds::mix);
    const long heapBefore = heapInUse();
    const long rssBefore = residentKilobytes();

    // Each step a knob edit, as a drag records it.
    for (int i = 0; i < steps; ++i)
    {
        processor->beginUndoTransaction ("Edit Brevalon");
        mix->setValueNotifyingHost (static_cast<float> (i % 1000) / 1000.0f);
        processor->endUndoTransaction();
    }

    const long heapAfter = heapInUse();
    const long rssAfter = residentKilobytes();
    std::cout << "undo_steps=" << steps << " heap_kb=" << static_cast<double> (heapAfter - heapBefore) / 1024.0
              << " rss_kb=" << (rssAfter - rssBefore) << " per_step_bytes=" << static_cast<double> (heapAfter - heapBefore) / steps
              << " can_undo=" << processor->canUndo() << std::endl;
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: brevalon_memory_bench instances N | undo STEPS" << std::endl;
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const std::string what = argv[1];
    const int count = std::max (1, std::atoi (argv[2]));

    if (what == "instances")
        return measureInstances (count);
    if (what == "undo")
        return measureUndo (count);

    std::cerr << "brevalon_memory_bench: unknown measurement " << what << std::endl;
    return 2;
}
