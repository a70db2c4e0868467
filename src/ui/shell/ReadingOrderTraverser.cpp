/*
 * Supplies keyboard focus order. stopsOf gathers every visible, enabled descendant that wants
 * focus and orders them by where they appear in the container, and all four traverser overrides
 * answer from that list. The list is rebuilt on every call, so it follows moves and visibility or
 * enabled changes without any cached state. Next and previous look for the current component's
 * focus container, falling back to its top level, and step through its stops with wrap-around.
 */
#include "ui/shell/ReadingOrderTraverser.h"

#include <algorithm>

namespace
{
// Depth-first, with each parent before its children. A hidden or disabled child is skipped
// together with its whole subtree. A child that does not want focus is still searched for stops
// inside it.
void collect (juce::Component& parent, std::vector<juce::Component*>& stops)
{
    for (auto* child : parent.getChildren())
    {
        if (! child->isVisible() || ! child->isEnabled())
            continue;

        if (child->getWantsKeyboardFocus())
            stops.push_back (child);

        collect (*child, stops);
    }
}
} // namespace

std::vector<juce::Component*> ReadingOrderTraverser::stopsOf (juce::Component& container)
{
    std::vector<juce::Component*> stops;
    collect (container, stops);

    // Maps each stop's bounds from its own parent into the container's space, so nested controls
    // are compared on one grid.
    auto boundsOf = [&container] (juce::Component* c)
    { return container.getLocalArea (c->getParentComponent(), c->getBounds()); };

    // Top-down by centre first, then gathered into rows, each read left to right.
    std::stable_sort (stops.begin(), stops.end(), [&] (auto* a, auto* b)
                      { return boundsOf (a).getCentreY() < boundsOf (b).getCentreY(); });

    std::vector<juce::Component*> ordered;
    for (size_t start = 0; start < stops.size();)
    {
        // Each row is anchored on its topmost stop, and later stops are compared to it rather than
        // to their neighbours, so a row cannot drift downward. For example, a first stop with
        // centre 20 and height 20 takes a next stop with centre 29 and height 30 (9 ≤ 10), but not
        // one centred at 31.
        const auto first = boundsOf (stops[start]);
        size_t end = start + 1;
        while (end < stops.size())
        {
            const auto next = boundsOf (stops[end]);
            // The stops are sorted by centre, so every later stop lies further down and the row
            // ends here.
            if (next.getCentreY() - first.getCentreY() > std::min (first.getHeight(), next.getHeight()) / 2)
                break;
            ++end;
        }

        std::vector<juce::Component*> row (stops.begin() + static_cast<std::ptrdiff_t> (start), stops.begin() + static_cast<std::ptrdiff_t> (end));
        // Stops with the same left edge keep their top-down order.
        std::stable_sort (row.begin(), row.end(), [&] (auto* a, auto* b)
                          { return boundsOf (a).getX() < boundsOf (b).getX(); });
        ordered.insert (ordered.end(), row.begin(), row.end());
        start = end;
    }
    return ordered;
}

juce::Component* ReadingOrderTraverser::containerOf (juce::Component* current)
{
    if (current == nullptr)
        return nullptr;

    auto* container = current->findKeyboardFocusContainer();
    return container != nullptr ? container : current->getTopLevelComponent();
}

juce::Component* ReadingOrderTraverser::stopAfter (juce::Component& container, juce::Component* current, bool backwards)
{
    const auto stops = stopsOf (container);
    if (stops.empty())
        return nullptr;

    const auto found = std::find (stops.begin(), stops.end(), current);
    // A current component that is null, hidden or outside the container starts the cycle from the
    // first stop, or from the last when going backwards.
    if (found == stops.end())
        return backwards ? stops.back() : stops.front();

    // Round from the last stop to the first, as tabbing through a window does.
    const auto index = static_cast<int> (found - stops.begin());
    const auto count = static_cast<int> (stops.size());
    // Adding count − 1 steps back one place without going negative. With 3 stops, going back from
    // index 0 gives (0 + 2) % 3 = 2, the last stop.
    return stops[static_cast<size_t> ((index + (backwards ? count - 1 : 1)) % count)];
}

juce::Component* ReadingOrderTraverser::getDefaultComponent (juce::Component* parentComponent)
{
    if (parentComponent == nullptr)
        return nullptr;

    const auto stops = stopsOf (*parentComponent);
    return stops.empty() ? nullptr : stops.front();
}

juce::Component* ReadingOrderTraverser::getNextComponent (juce::Component* current)
{
    auto* container = containerOf (current);
    return container != nullptr ? stopAfter (*container, current, false) : nullptr;
}

juce::Component* ReadingOrderTraverser::getPreviousComponent (juce::Component* current)
{
    auto* container = containerOf (current);
    return container != nullptr ? stopAfter (*container, current, true) : nullptr;
}

std::vector<juce::Component*> ReadingOrderTraverser::getAllComponents (juce::Component* parentComponent)
{
    return parentComponent != nullptr ? stopsOf (*parentComponent) : std::vector<juce::Component*> {};
}
