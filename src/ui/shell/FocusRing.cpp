/*
 * Draws a click-through outline just outside one target component, in the coordinates of its own
 * parent. showAround places and shows it, and it hides itself for a null target or while the ring
 * has no parent.
 */
#include "ui/shell/FocusRing.h"

FocusRing::FocusRing()
{
    setInterceptsMouseClicks (false, false);
    setAlwaysOnTop (true);
    setVisible (false);
}

void FocusRing::showAround (juce::Component* newTarget)
{
    // Stored before the checks, so getTarget reads null after a hide.
    target = newTarget;
    auto* parent = getParentComponent();

    if (newTarget == nullptr || parent == nullptr)
    {
        setVisible (false);
        return;
    }

    // A little outside the control, so the ring never covers what it draws.
    const auto area = parent->getLocalArea (newTarget->getParentComponent(), newTarget->getBounds());
    // A target 24 px high gets a 2 px margin; one 60 px high gets 5 px.
    const auto margin = juce::jmax (2, area.getHeight() / 12);
    setBounds (area.expanded (margin));
    setVisible (true);
    toFront (false);
    repaint();
}

void FocusRing::paint (juce::Graphics& g)
{
    const auto thickness = juce::jmax (1.5f, static_cast<float> (getHeight()) / 24.0f);
    // Inset by half the stroke so the line stays inside the ring's bounds.
    const auto area = getLocalBounds().toFloat().reduced (0.5f * thickness);
    g.setColour (juce::Colour (ringArgb));
    g.drawRoundedRectangle (area, juce::jmin (6.0f, 0.2f * area.getHeight()), thickness);
}
