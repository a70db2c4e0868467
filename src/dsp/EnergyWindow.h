#pragma once

#include <array>
#include <cstddef>

/** The last three seconds of hop energies (KWeightedEnergy's 10 ms hops): a sliding window like a
    short-term loudness meter's. Audio thread; never allocates. */
class EnergyWindow
{
public:
    static constexpr int capacity = 300; // hops: 3 s

    void clear() noexcept
    {
        ring.fill (0.0);
        position = 0;
        filled = 0;
        total = 0.0;
    }

    void push (double energy) noexcept
    {
        ring[static_cast<std::size_t> (position)] = energy;
        position = (position + 1) % capacity;
        filled = filled < capacity ? filled + 1 : capacity;

        // Summed afresh each time: 300 additions per hop, and no drift from a running sum.
        double sum = 0.0;
        for (const double e : ring)
            sum += e;
        total = sum;
    }

    /** Sum of the hops since the last clear, at most the last `capacity`. */
    double sum() const noexcept { return total; }

    /** Hops in the sum. */
    int count() const noexcept { return filled; }

    /** Mean square over the whole three seconds, hops before the first counting as silence (as a
        short-term meter reads at the start of a file). */
    double shortTermEnergy() const noexcept { return total / capacity; }

private:
    std::array<double, capacity> ring {};
    int position = 0;
    int filled = 0;
    double total = 0.0;
};
