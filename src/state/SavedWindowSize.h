#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

/** The editor size a project keeps, in pixels: the editor writes it on the message thread as it
    opens or is resized, and it travels with the whole state, which any thread may take or
    restore. Lock-free. */
class SavedWindowSize
{
public:
    /** Largest width or height a restored state may set; beyond any display, yet far from the
        range where rounding to int overflows. */
    static constexpr float maxDimension = 65536.0f;

    bool isSet() const noexcept { return sizeSet.load(); }
    float getWidth() const noexcept { return width.load(); }
    float getHeight() const noexcept { return height.load(); }

    void set (float newWidth, float newHeight) noexcept
    {
        width.store (newWidth);
        height.store (newHeight);
        sizeSet.store (true);
    }

    /** The editor sizes itself from the display again; the last size stays stored. */
    void clearSet() noexcept { sizeSet.store (false); }

    /** Writes the size and the flag as properties of a whole-state tree. */
    void writeInto (juce::ValueTree& state) const;

    /** Takes the size from a whole-state tree: what it lacks keeps its current value, and a size
        that is not finite or outside 0 ... maxDimension leaves the size unset. */
    void readFrom (const juce::ValueTree& state);

private:
    std::atomic<bool> sizeSet { false };
    std::atomic<float> width { 1200.0f };
    std::atomic<float> height { 800.0f };
};
