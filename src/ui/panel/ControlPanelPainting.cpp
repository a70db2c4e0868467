// The panel's own painting: the plate, the header, the sections through their painters, the
// captions and the brand block, with the fixed parts kept in a cached image.
#include "ui/panel/ControlPanel.h"

#include "ui/panel/BrevalonEmblem.h"
#include "ui/panel/MeterDisplay.h"
#include "ui/panel/PanelGraphics.h"

#include <cmath>

namespace
{
// Smallest panel whose fixed parts are kept in a cached image, in logical pixels.
constexpr int minimumCachedWidth = 400;
constexpr int minimumCachedHeight = 240;

int toInt (float value) { return juce::roundToInt (value); }

int truncate (float value) { return static_cast<int> (value); }

juce::Font boldFont (float height) { return juce::Font (juce::FontOptions (height, juce::Font::bold)); }

juce::Font plainFont (float height) { return juce::Font (juce::FontOptions (height, juce::Font::plain)); }
} // namespace

//==============================================================================
std::shared_ptr<juce::Drawable> ControlPanel::createLogoDrawable() { return createDrawableFromSvgText (BrevalonEmblem::svgText); }

std::shared_ptr<juce::Drawable> ControlPanel::createDrawableFromSvgText (const juce::String& svgText)
{
    if (auto xml = juce::XmlDocument::parse (svgText))
        if (auto drawable = juce::Drawable::createFromSVG (*xml))
            return std::shared_ptr<juce::Drawable> (drawable.release());

    return {};
}

//==============================================================================
void ControlPanel::paint (juce::Graphics& g)
{
    // The timer repaints the whole panel every 33 ms in every open editor, yet most of the picture
    // (plate, texture, section panels, titles, scales and captions) changes only with the size and
    // the power state. Drawn afresh it costs most of a frame, text above all: the panel shows more
    // glyph and size pairs than the renderer's glyph cache keeps, so every frame missed it. Those
    // fixed parts are therefore drawn once into an image that each frame copies in, and only the
    // live parts are drawn over it. The live parts never touch a pixel that a fixed part drawn after
    // them would cover, so the picture is the same as that of the direct paint below.
    if (canUseFixedLayer (g))
    {
        updateFixedLayer();
        g.drawImageAt (fixedLayer, 0, 0);
        paintContents (g, PanelGraphics::Parts::liveOnly);
        return;
    }

    paintBackdrop (g);
    paintHeader (g);
    paintContents (g);
}

void ControlPanel::setFixedLayerCaching (bool shouldCache)
{
    fixedLayerCaching = shouldCache;
    fixedLayer = {};
}

bool ControlPanel::canUseFixedLayer (const juce::Graphics& g) const
{
    // A copied pixel equals a drawn one only where a logical pixel is a device pixel; on a scaled
    // display the panel draws directly. Below the minimum size the proportional layout squeezes the
    // pixel-sized insets of the meters until live and fixed parts overlap.
    return fixedLayerCaching
           && getWidth() >= minimumCachedWidth && getHeight() >= minimumCachedHeight
           && std::abs (g.getInternalContext().getPhysicalPixelScaleFactor() - 1.0f) < 1.0e-6f;
}

void ControlPanel::updateFixedLayer()
{
    if (fixedLayer.isValid() && fixedLayer.getWidth() == getWidth() && fixedLayer.getHeight() == getHeight() && fixedLayerPowerOn == powerOn)
        return;

    // Software pixels, as the renderer that draws the panel itself uses on every desktop here. The
    // backdrop covers every pixel opaquely, so the layer needs no alpha channel: an opaque image is
    // copied in pixel by pixel, where one with alpha would be blended.
    fixedLayer = juce::Image (juce::Image::RGB, getWidth(), getHeight(), false, juce::SoftwareImageType());
    fixedLayerPowerOn = powerOn;

    juce::Graphics layer (fixedLayer);
    paintBackdrop (layer);
    paintHeader (layer);
    paintContents (layer, PanelGraphics::Parts::fixedOnly);
}

void ControlPanel::paintBackdrop (juce::Graphics& g)
{
    const auto W = static_cast<float> (getWidth());
    const auto H = static_cast<float> (getHeight());

    g.fillAll (palette.backgroundColour);

    const auto plate = juce::Rectangle<float> (0.0f, 0.0f, W, H).reduced (0.012f * W, 0.012f * H);
    const auto corner = scaledThickness (0.028f);

    PanelGraphics::fillRoundedVerticalGradient (g, plate, corner, palette.plateColour.brighter (0.04f), palette.plateColour.darker (0.15f));

    const auto t = scaledThickness (0.0014f);
    g.setColour (palette.plateOutlineColour);
    g.drawRoundedRectangle (plate, corner, t);
    g.setColour (palette.plateInnerLineColour);
    g.drawRoundedRectangle (plate.reduced (t), juce::jmax (0.0f, corner - t), t);

    // A faint vertical grain; every third line is brighter.
    const auto height = getHeight();
    const auto faint = juce::Colours::white.withAlpha (static_cast<juce::uint8> (juce::roundToInt (255.0f * 0.007f)));
    const auto bright = juce::Colours::white.withAlpha (static_cast<juce::uint8> (juce::roundToInt (255.0f * 0.017f)));

    for (int x = 0; static_cast<float> (x) < W; x += 7)
    {
        g.setColour (x % 21 == 0 ? bright : faint);
        g.fillRect (x, 0, 1, height);
    }
}

void ControlPanel::paintHeader (juce::Graphics& g)
{
    const auto W = static_cast<float> (getWidth());
    const auto H = static_cast<float> (getHeight());

    const auto hh = 0.12f * H;
    const auto m = 0.12f * hh;
    const auto b = 0.88f * hh;

    g.setColour (powerOn ? palette.textColour : palette.dimTextColour);
    g.setFont (boldFont (juce::jmax (1.0f, 0.48f * b)));
    g.drawFittedText ("BREVALON", 0, toInt (m), toInt (W), toInt (b), juce::Justification::centred, 1);

    const auto s = 0.28f * b;
    g.setColour (powerOn ? palette.accentColour : palette.mutedColour);
    g.setFont (plainFont (juce::jmax (1.0f, 0.62f * s)));
    g.drawFittedText ("PEAK SHAPER & LOUDNESS CLIPPER", 0, toInt (m + b - s), toInt (W), toInt (s), juce::Justification::centred, 1);
}

void ControlPanel::paintContents (juce::Graphics& g, PanelGraphics::Parts parts)
{
    const auto W = static_cast<float> (getWidth());
    const auto areas = getContentAreas();
    const auto x0 = areas.bottomStrip.getX();
    const auto by = areas.bottomStrip.getY();
    const auto A = areas.bottomStrip.getWidth();
    const auto bh = areas.bottomStrip.getHeight();

    const auto meters = readMeters();

    const auto style = getStyle();

    MeterDisplay::paintLevelMeter (g, style, areas.inputMeter, meters.inputLeft, meters.inputRight, "INPUT", parts);
    MeterDisplay::paintLevelMeter (g, style, areas.outputMeter, meters.outputLeft, meters.outputRight, "OUTPUT", parts);
    TransferDisplay::paintTransferDisplay (g, style, areas.centreSection, getCurveInputs(), parts);
    MeterDisplay::paintClipMeter (g, style, areas.clipMeter, clipDisplay, parts);

    // Captions, the brand block and the oversampling caption are all fixed.
    if (! PanelGraphics::drawsFixed (parts))
        return;

    const auto caption = [this, &g] (int index)
    { paintKnobCaption (g, getKnob (index)); };

    for (auto index : { inputKnob, ceilingKnob, driveKnob, mixKnob, masterKnob })
        caption (index);

    const auto hasBrandArea = brandArea.getWidth() > 0.0f && brandArea.getHeight() > 0.0f;

    if (hasBrandArea)
        paintBrandBlock (g, brandArea);

    caption (edgeKnob);
    caption (lowProtectKnob);

    // The oversampling caption: both cell widths are fractions of the same width here, so the
    // caption sits a little off the buttons' centre.
    {
        auto u = A;

        if (hasBrandArea)
        {
            u -= juce::jmin (u, brandArea.getWidth());
            u -= juce::jmin (u, 0.012f * W);
        }

        const auto p = juce::jmin (u, 0.04f * u);
        u -= p;
        const auto f19 = 0.19f * u;
        const auto f21 = 0.21f * u;
        const auto g1 = juce::jmin (u, 0.0048f * W);
        u -= g1;
        const auto c1 = juce::jmin (u, f19);
        u -= c1;
        const auto g2 = juce::jmin (u, 0.012f * W);
        u -= g2;
        const auto c2 = juce::jmin (u, f21);
        u -= c2;
        const auto g3 = juce::jmin (u, 0.012f * W);
        u -= g3;
        const auto X = u;

        g.setColour ((powerOn ? palette.textColour : palette.dimTextColour).withAlpha (static_cast<juce::uint8> (0xcc)));
        g.setFont (boldFont (scaledThickness (0.025f)));
        g.drawFittedText ("OVERSAMPLING",
                          truncate (x0 + p + g1 + c1 + g2 + c2 + g3 - 0.09f * X),
                          truncate (by + 0.1f * bh),
                          truncate (X),
                          truncate (0.28f * bh),
                          juce::Justification::centred,
                          1);
    }

    caption (shapeKnob);
}

void ControlPanel::paintKnobCaption (juce::Graphics& g, const Knob& knob)
{
    const auto& text = knob.getCaption();

    if (text.isEmpty())
        return;

    const auto knobBounds = knob.getSlider().getBounds().toFloat();
    const auto e = 0.13f * knobBounds.getHeight();

    g.setColour (powerOn ? palette.textColour : palette.dimTextColour);
    g.setFont (boldFont (juce::jmax (1.0f, 1.22f * e)));
    g.drawFittedText (text,
                      toInt (knobBounds.getX() - 0.03f * knobBounds.getWidth()),
                      toInt (knobBounds.getY() - e),
                      toInt (1.06f * knobBounds.getWidth()),
                      toInt (e),
                      juce::Justification::centred,
                      1);
}

void ControlPanel::paintBrandBlock (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto [x, y, w, h] = PanelGraphics::boxOf (area);

    PanelGraphics::paintSectionPanel (g, getStyle(), area, 0.08f * h);

    if (logoDrawable != nullptr)
    {
        // Drawn at half opacity through a transparency layer as large as the clip; clipping to the
        // emblem's own box first keeps that layer small. The emblem fits inside the box anyway.
        const juce::Rectangle<float> emblemArea { x, y + 0.1f * h, w, 0.8f * h };
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (emblemArea.getSmallestIntegerContainer());
        logoDrawable->drawWithin (g, emblemArea, juce::RectanglePlacement::centred, 0.5f);
    }

    g.setColour (powerOn ? palette.dimTextColour : palette.mutedColour.brighter (0.08f));
    g.setOpacity (0.8f);
    g.setFont (boldFont (juce::jmax (1.0f, 0.52f * 0.36f * h)));
    g.drawFittedText ("OSTREL AUDIO", toInt (x), toInt (y), toInt (w), toInt (h), juce::Justification::centred, 1);
}
