#pragma once

#include "render/LoudnessMeter.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

/** Measures the input and the output of a render on a thread of its own, so that the true-peak
    interpolation (by far the costliest part of the measurement) runs beside the processor rather
    than after it. The render thread only copies blocks into a bounded queue. */
class BackgroundMeters
{
public:
    BackgroundMeters (int numChannels, double sampleRate);
    ~BackgroundMeters();

    void addInput (const juce::AudioBuffer<float>& block, int numSamples) { push (false, block, numSamples); }
    void addOutput (const juce::AudioBuffer<float>& block, int numSamples) { push (true, block, numSamples); }

    /** Waits until everything queued is measured; call once, after the last block. */
    void finish();

    LoudnessMeter::Figures getInputFigures() const { return inputMeter.getFigures(); }
    LoudnessMeter::Figures getOutputFigures() const { return outputMeter.getFigures(); }

private:
    struct Chunk
    {
        bool isOutput;
        juce::AudioBuffer<float> audio;
    };

    void push (bool isOutput, const juce::AudioBuffer<float>& block, int numSamples);
    void flushPending (bool isOutput);
    void run();

    static constexpr int chunkFrames = 16384; // blocks are gathered so the queue is touched rarely
    static constexpr size_t maxQueuedChunks = 64; // bounds the memory a slow meter can hold

    LoudnessMeter inputMeter, outputMeter;
    juce::AudioBuffer<float> pending[2];
    int pendingFrames[2] { 0, 0 };

    std::mutex lock;
    std::condition_variable changed;
    std::deque<Chunk> queue;
    bool finished = false;
    std::thread worker;
};
