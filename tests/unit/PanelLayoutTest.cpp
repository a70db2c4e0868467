/*
 * Checks how ControlPanel lays out its children at 1200 x 728. It checks the exact bounds of
 * children found by name and the value labels under each knob, whose sizes follow the panel
 * height. It also checks which component is on top where the shape read-out overlaps its knob, and
 * the order Tab visits components. Other tests shrink the panel to tiny sizes and require
 * non-negative child sizes, square knobs and a paint that returns.
 */
#include "core/BrevalonAudioProcessor.h"
#include "ui/panel/ControlPanel.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct BoundsCase
{
    const char* componentName;
    juce::Rectangle<int> expected;
};

// Searches direct children only and returns the first name match, or nullptr when no child has
// that name.
juce::Component* findChild (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            return child;

    return nullptr;
}

class PanelLayoutAt1200x728 : public ::testing::TestWithParam<BoundsCase>
{
protected:
    void SetUp() override { panel.setSize (1200, 728); }

    BrevalonAudioProcessor processor;
    ControlPanel panel { processor };
};

TEST_P (PanelLayoutAt1200x728, ChildSitsAtItsProportionalPlace)
{
    const auto& c = GetParam();
    auto* child = findChild (panel, c.componentName);
    // ASSERT stops this case when the name is missing, so the bounds check never dereferences a
    // null child.
    ASSERT_NE (child, nullptr) << c.componentName;
    EXPECT_EQ (child->getBounds(), c.expected) << c.componentName;
}

INSTANTIATE_TEST_SUITE_P (Children,
                          PanelLayoutAt1200x728,
                          ::testing::Values (BoundsCase { "Soft", { 222, 181, 85, 26 } },
                                             BoundsCase { "Hard", { 307, 181, 85, 26 } },
                                             BoundsCase { "Punch", { 393, 181, 85, 26 } },
                                             BoundsCase { "Shape", { 620, 133, 55, 55 } },
                                             BoundsCase { "Ceiling", { 886, 140, 90, 90 } },
                                             BoundsCase { "Drive", { 886, 284, 90, 90 } },
                                             BoundsCase { "Mix", { 886, 427, 90, 90 } },
                                             BoundsCase { "Input", { 67, 442, 65, 65 } },
                                             BoundsCase { "Master", { 1067, 442, 65, 65 } },
                                             BoundsCase { "Edge", { 94, 595, 89, 89 } },
                                             BoundsCase { "Low Protect", { 247, 595, 87, 87 } },
                                             BoundsCase { "Off", { 406, 623, 94, 33 } },
                                             BoundsCase { "2x", { 500, 623, 94, 33 } },
                                             BoundsCase { "4x", { 594, 623, 94, 33 } },
                                             BoundsCase { "8x", { 688, 623, 94, 33 } },
                                             BoundsCase { "Power", { 1074, 63, 53, 53 } }),
                          [] (const auto& info)
                          { return juce::String (info.param.componentName).removeCharacters (" ").toStdString(); });

TEST (PanelLayout, ValueLabelsSitUnderTheirKnobs)
{
    BrevalonAudioProcessor processor;
    ControlPanel panel { processor };
    panel.setSize (1200, 728);

    for (int i = 0; i < ControlPanel::numKnobs; ++i)
    {
        const auto knob = panel.getKnob (i).getSlider().getBounds();
        auto& label = panel.getKnob (i).getValueLabel();
        SCOPED_TRACE (panel.getKnob (i).getSlider().getName().toStdString());

        EXPECT_EQ (label.getX(), knob.getX());
        EXPECT_EQ (label.getWidth(), knob.getWidth());
        // Font height is 0.018 × 728 = 13.104 for every knob, including the shape knob.
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), 0.018f * 728.0f);
        EXPECT_TRUE (label.getFont().isBold());

        if (i == ControlPanel::shapeKnob)
        {
            // 0.033 x 728 = 24.02 high, starting 1.02 px up into the knob's square.
            EXPECT_EQ (label.getHeight(), 24);
            // Rounding 24.02 gives 24, and the label's top sits one pixel above the knob's bottom
            // edge, giving the overlap used by the click test below.
            EXPECT_EQ (label.getY(), knob.getBottom() - 1);
        }
        else
        {
            EXPECT_EQ (label.getHeight(), 22); // 0.03 x 728 = 21.84
            EXPECT_EQ (label.getY(), knob.getBottom());
        }
    }
}

TEST (PanelLayout, ShapeReadoutTakesClicksWhereItOverlapsItsKnob)
{
    BrevalonAudioProcessor processor;
    ControlPanel panel { processor };
    panel.setSize (1200, 728);
    panel.setVisible (true); // a hidden component finds nothing under a point
    auto& shape = panel.getKnob (ControlPanel::shapeKnob);

    const auto overlap = shape.getSlider().getBounds().getIntersection (shape.getValueLabel().getBounds());
    ASSERT_FALSE (overlap.isEmpty());
    // getComponentAt returns the frontmost child under the point, so the read-out must be in front
    // of the shape slider where they overlap.
    EXPECT_EQ (panel.getComponentAt (overlap.getCentre()), &shape.getValueLabel());
}

TEST (PanelLayout, TabVisitsReadoutsAndButtonsTopToBottomAcrossThePanel)
{
    BrevalonAudioProcessor processor;
    ControlPanel panel { processor };
    panel.setSize (1200, 728);

    const auto readout = [&panel] (int knob) -> juce::Component*
    { return &panel.getKnob (knob).getValueLabel(); };

    // Row by row: a read-out comes after a button row that sits above it, even when its knob
    // starts higher up.
    const std::vector<juce::Component*> expected {
        &panel.getPowerButton(),
        &panel.getModeButton (0),
        &panel.getModeButton (1),
        &panel.getModeButton (2),
        readout (ControlPanel::shapeKnob),
        readout (ControlPanel::ceilingKnob),
        readout (ControlPanel::driveKnob),
        readout (ControlPanel::inputKnob),
        readout (ControlPanel::masterKnob),
        readout (ControlPanel::mixKnob),
        &panel.getOversamplingButton (0),
        &panel.getOversamplingButton (1),
        &panel.getOversamplingButton (2),
        &panel.getOversamplingButton (3),
        readout (ControlPanel::lowProtectKnob),
        readout (ControlPanel::edgeKnob),
    };

    juce::KeyboardFocusTraverser traverser;
    // The whole vector must match, so the sliders themselves must not be reachable by Tab, and no
    // component may be added or reordered.
    EXPECT_EQ (traverser.getAllComponents (&panel), expected);
}

class TinyPanelTest : public ::testing::TestWithParam<juce::Point<int>>
{
};

TEST_P (TinyPanelTest, NoChildGetsANegativeSizeAndPaintingSurvives)
{
    BrevalonAudioProcessor processor;
    ControlPanel panel { processor };
    const auto size = GetParam();
    panel.setSize (size.x, size.y);

    for (auto* child : panel.getChildren())
    {
        // Child names go into failure messages so a negative size points at the component
        // concerned.
        EXPECT_GE (child->getWidth(), 0) << child->getName();
        EXPECT_GE (child->getHeight(), 0) << child->getName();
    }

    // Knobs stay square even when the panel is squeezed to a strip such as 900 x 30.
    for (int i = 0; i < ControlPanel::numKnobs; ++i)
        EXPECT_EQ (panel.getKnob (i).getSlider().getWidth(), panel.getKnob (i).getSlider().getHeight()) << "knobs are squares";

    // The image is at least 1 x 1, so the 0 x 0 case still has something to paint into.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, size.x), juce::jmax (1, size.y), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // There is no assertion after painting; the case passes when painting at these sizes returns.
    panel.paintEntireComponent (g, true);
}

INSTANTIATE_TEST_SUITE_P (Sizes, TinyPanelTest, ::testing::Values (juce::Point<int> { 10, 10 }, juce::Point<int> { 1, 1 }, juce::Point<int> { 0, 0 }, juce::Point<int> { 40, 300 }, juce::Point<int> { 900, 30 }));

} // namespace
