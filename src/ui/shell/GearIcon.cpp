/*
 * Embeds the settings gear as an SVG string and turns it into a juce::Drawable on request.
 * getSvgText keeps no state, and each createDrawable call parses the text afresh.
 */
#include "ui/shell/GearIcon.h"

namespace GearIcon
{
const char* getSvgText() noexcept
{
    // Teeth: tips on radius 9.8, roots on 7.2 around (12, 12), centred at 30, 90 ... 330 degrees;
    // the hole has radius 3.6.
    return R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="24" height="24">
<path fill="#D1D1D1" fill-rule="evenodd" d="M19.13 13.00L21.32 15.03A9.8 9.8 0 0 1 19.28 18.56L16.43 17.67A7.2 7.2 0 0 1 14.70 18.68L14.04 21.59A9.8 9.8 0 0 1 9.96 21.59L9.30 18.68A7.2 7.2 0 0 1 7.57 17.67L4.72 18.56A9.8 9.8 0 0 1 2.68 15.03L4.87 13.00A7.2 7.2 0 0 1 4.87 11.00L2.68 8.97A9.8 9.8 0 0 1 4.72 5.44L7.57 6.33A7.2 7.2 0 0 1 9.30 5.32L9.96 2.41A9.8 9.8 0 0 1 14.04 2.41L14.70 5.32A7.2 7.2 0 0 1 16.43 6.33L19.28 5.44A9.8 9.8 0 0 1 21.32 8.97L19.13 11.00A7.2 7.2 0 0 1 19.13 13.00ZM15.6 12A3.6 3.6 0 1 0 8.4 12A3.6 3.6 0 1 0 15.6 12Z"/>
</svg>)svg";
}

std::unique_ptr<juce::Drawable> createDrawable()
{
    // parseXML yields null for text it cannot parse, and the function then falls through to null;
    // createFromSVG can itself return null for an SVG it cannot turn into a drawable.
    if (auto xml = juce::parseXML (juce::String::fromUTF8 (getSvgText())))
        return juce::Drawable::createFromSVG (*xml);

    return nullptr;
}
} // namespace GearIcon
