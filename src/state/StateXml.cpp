#include "state/StateXml.h"

#include <cmath>

std::unique_ptr<juce::XmlElement> StateXml::parse (const juce::String& text)
{
    int markupCount = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p == '<' && ++markupCount > maxMarkupCount)
            return {};

    if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
        return {};

    return juce::XmlDocument::parse (text);
}

bool StateXml::hasUsableParameterValues (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return false;

    static const juce::Identifier valueId ("value");

    for (const auto& child : tree)
    {
        if (const auto* value = child.getPropertyPointer (valueId))
            if (! std::isfinite (static_cast<double> (*value)))
                return false;
    }

    return true;
}
