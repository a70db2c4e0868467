#pragma once

#include <juce_graphics/juce_graphics.h>

/** How many pixels of the area (clipped to the image) the predicate accepts. */
template <typename Predicate>
int countPixels (const juce::Image& image, juce::Rectangle<int> area, Predicate&& accepts)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    area = area.getIntersection (image.getBounds());
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += accepts (pixels.getPixelColour (x, y)) ? 1 : 0;

    return count;
}
