// One full repaint of the control panel, as its 33 ms timer asks for in every open editor, drawn
// into a software image at the editor's default panel size.

#include "core/BrevalonAudioProcessor.h"
#include "ui/panel/ControlPanel.h"

#include <benchmark/benchmark.h>

namespace
{
void paintPanel (benchmark::State& state, bool powerOn)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    BrevalonAudioProcessor processor;
    auto* power = processor.getParameterTree().getParameter ("power");
    power->setValueNotifyingHost (powerOn ? 1.0f : 0.0f);

    ControlPanel panel { processor };
    panel.setSize (1170, 710);
    panel.setMeterSource ([]
                          { return ControlPanel::MeterSnapshot { 0.8f, 0.7f, 0.6f, 0.55f, 0.4f }; });

    for (int i = 0; i < 60; ++i)
        panel.timerCallback();

    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true, juce::SoftwareImageType());

    {
        // The first paint loads the typeface and fills the glyph cache; an open editor has done
        // that long before its steady 30 frames a second.
        juce::Graphics g (image);
        panel.paintEntireComponent (g, true);
    }

    for (auto _ : state)
    {
        juce::Graphics g (image);
        panel.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
}

void BM_PanelPaintPowered (benchmark::State& state) { paintPanel (state, true); }
void BM_PanelPaintSwitchedOff (benchmark::State& state) { paintPanel (state, false); }

} // namespace

BENCHMARK (BM_PanelPaintPowered)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (BM_PanelPaintSwitchedOff)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
