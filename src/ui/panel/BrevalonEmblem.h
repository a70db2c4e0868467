#pragma once

/** The maker's emblem: a round badge with a clipped wave, one filled path on a 100 x 100 view
    box, kept as SVG text so that it scales with the panel. */
namespace BrevalonEmblem
{
extern const char* const svgText;
} // namespace BrevalonEmblem
