/*
 * Carries input and output blocks from the render thread to a worker thread that feeds the two
 * loudness meters. push gathers each stream's frames in its own pending buffer. A full buffer is
 * copied into a Chunk and queued under the mutex, and push waits while maxQueuedChunks are already
 * queued. run pops chunks and adds each to the matching meter. finish flushes partial buffers,
 * sets finished and joins the worker, so the figures are complete only after it returns; the
 * destructor calls it too.
 */
#include "render/BackgroundMeters.h"

BackgroundMeters::BackgroundMeters (int numChannels, double sampleRate) :
    inputMeter (numChannels, sampleRate),
    outputMeter (numChannels, sampleRate)
{
    for (auto& p : pending)
        p.setSize (numChannels, chunkFrames);
    // The worker starts last, after both pending buffers are sized.
    worker = std::thread ([this]
                          { run(); });
}

BackgroundMeters::~BackgroundMeters() { finish(); }

void BackgroundMeters::push (bool isOutput, const juce::AudioBuffer<float>& block, int numSamples)
{
    const int index = isOutput ? 1 : 0;
    auto& target = pending[index];
    int done = 0;
    while (done < numSamples)
    {
        const int n = std::min (numSamples - done, chunkFrames - pendingFrames[index]);
        for (int ch = 0; ch < target.getNumChannels(); ++ch)
            target.copyFrom (ch, pendingFrames[index], block, std::min (ch, block.getNumChannels() - 1), done, n);
        pendingFrames[index] += n;
        done += n;
        if (pendingFrames[index] == chunkFrames)
            flushPending (isOutput);
    }
}

void BackgroundMeters::flushPending (bool isOutput)
{
    const int index = isOutput ? 1 : 0;
    if (pendingFrames[index] == 0)
        return;

    Chunk chunk { isOutput, juce::AudioBuffer<float> (pending[index].getNumChannels(), pendingFrames[index]) };
    for (int ch = 0; ch < chunk.audio.getNumChannels(); ++ch)
        chunk.audio.copyFrom (ch, 0, pending[index], ch, 0, pendingFrames[index]);
    pendingFrames[index] = 0;

    std::unique_lock<std::mutex> guard (lock);
    // This wait is the back-pressure: with 64 chunks of 16384 frames waiting, the render thread
    // stalls until the worker catches up.
    changed.wait (guard, [this]
                  { return queue.size() < maxQueuedChunks; });
    queue.push_back (std::move (chunk));
    changed.notify_all();
}

void BackgroundMeters::finish()
{
    // After the first call the joined thread is no longer joinable, so later calls, including the
    // destructor's, return here.
    if (! worker.joinable())
        return;

    flushPending (false);
    flushPending (true);
    {
        const std::lock_guard<std::mutex> guard (lock);
        finished = true;
    }
    changed.notify_all();
    worker.join();
}

void BackgroundMeters::run()
{
    for (;;)
    {
        Chunk chunk;
        {
            std::unique_lock<std::mutex> guard (lock);
            changed.wait (guard, [this]
                          { return finished || ! queue.empty(); });
            // The queue is checked before finished, so the worker drains every queued chunk before
            // it exits.
            if (queue.empty())
                return;
            chunk = std::move (queue.front());
            queue.pop_front();
        }
        // Wakes a push that is waiting for room in the queue.
        changed.notify_all();
        (chunk.isOutput ? outputMeter : inputMeter).add (chunk.audio, chunk.audio.getNumSamples());
    }
}
