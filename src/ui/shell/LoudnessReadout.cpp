/*
 * Draws one loudness figure as a button-shaped plate with a caption band above a value band, and
 * turns raw figures into the one-decimal text it shows. Change, warning and limit checks all
 * compare shownTenths, so each decision matches the text on screen rather than the raw float.
 * setValue and setLimit repaint only when the shown text or a mark changes; the row sets the text
 * heights and reads getWidestTextWidth for its layout. The accessibility handler reports the value
 * text, and only a clickable read-out gets a press action.
 */
#include "ui/shell/LoudnessReadout.h"

#include "dsp/LoudnessReadouts.h"

#include <cmath>
#include <limits>

namespace
{
// A figure as the read-out shows it, in tenths; nothing shown compares below everything.
long shownTenths (float figure)
{
    // Non-finite and nothing figures map to the smallest long, so they compare below every shown
    // figure and equal each other.
    if (! std::isfinite (figure) || figure <= LoudnessReadouts::nothing)
        return std::numeric_limits<long>::min();
    // The clamp to plus or minus 1e6 keeps the product within long's range for lround; -14.23
    // gives -142, and 0.04 gives 0.
    return std::lround (static_cast<double> (juce::jlimit (-1.0e6f, 1.0e6f, figure)) * 10.0);
}

// The widest numbers a read-out shows, for sizing: digits share one width in most faces, and
// "< -70" stands for the floor.
const char* const widestNumbers[] = { "-88.8", "+88.8", "< -70" };

// Where the caption and the value sit, as proportions of the read-out's height; the caption
// keeps at least two pixels below the outline however small the read-out gets.
constexpr float captionBandTop = 0.08f;
// In a 20 px read-out 0.08 gives 1.6 px, so the 2 px floor applies and the caption band spans 2 to
// 8.4 px.
constexpr float captionBandTopPixels = 2.0f;
constexpr float captionBandBottom = 0.42f;
// The value band runs from 0.42 to 0.96 of the height; the number is centred at 0.69.
constexpr float valueBandBottom = 0.96f;

/** The text a screen reader gets: the figure, read only. */
class ReadoutValue : public juce::AccessibilityTextValueInterface
{
public:
    explicit ReadoutValue (LoudnessReadout& r) :
        readout (r) {}

    bool isReadOnly() const override { return true; }
    // Appends the limit state so the mark is not only visual.
    juce::String getCurrentValueAsString() const override { return readout.getValueText() + (readout.isAboveLimit() ? ", above the ceiling" : juce::String()); }
    // Writes are ignored, matching isReadOnly.
    void setValueAsString (const juce::String&) override {}

private:
    LoudnessReadout& readout;
};
} // namespace

const juce::String LoudnessReadout::nothingText = juce::String::charToString (static_cast<juce::juce_wchar> (0x2013));

LoudnessReadout::LoudnessReadout (const juce::String& captionText, const juce::String& unitText, std::function<void()> action) :
    juce::Button (captionText),
    caption (captionText),
    unit (unitText),
    clickAction (std::move (action)),
    value (LoudnessReadouts::nothing),
    limit (LoudnessReadouts::nothing)
{
    setButtonText (caption);
    // Focus and cursor are fixed here from clickability, which cannot change since clickAction is
    // const.
    setWantsKeyboardFocus (isClickable());
    setMouseCursor (isClickable() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void LoudnessReadout::setValue (float newValue)
{
    // Both states are read before the assignment, since isAboveLimit and isWarning depend on
    // value.
    const auto wasAbove = isAboveLimit();
    const auto wasWarning = isWarning();
    // Compares shown text, so a move from -14.21 to -14.24 alone repaints nothing.
    const auto changed = formatNumber (newValue) != formatNumber (value);
    value = newValue;

    if (changed || wasAbove != isAboveLimit() || wasWarning != isWarning())
        repaint();
}

void LoudnessReadout::setLimit (float newLimit)
{
    const auto wasAbove = isAboveLimit();
    limit = newLimit;

    // Only the mark depends on the limit, so only its change repaints.
    if (wasAbove != isAboveLimit())
        repaint();
}

void LoudnessReadout::setWarnsAboveZero (bool shouldWarn)
{
    warnsAboveZero = shouldWarn;
    // Repaints on every call, even when the flag is unchanged.
    repaint();
}

bool LoudnessReadout::isWarning() const
{
    // Figures below the lowest shown read "< -70": never above anything that matters here.
    return warnsAboveZero && shownTenths (value) > 0;
}

bool LoudnessReadout::isAboveLimit() const
{
    const auto limitTenths = shownTenths (limit);
    // With no limit nothing is above; a nothing value reads as the smallest long, so it never
    // passes a real limit. With a limit of -1.0 (-10 tenths), -0.96 (-10) is not above, while
    // -0.94 (-9) is.
    return limitTenths != std::numeric_limits<long>::min() && shownTenths (value) > limitTenths;
}

juce::String LoudnessReadout::formatNumber (float figure)
{
    // Checked in order: nothing first, then the floor, then the rounded number.
    if (! std::isfinite (figure) || figure <= LoudnessReadouts::nothing)
        return nothingText;

    // -70.04 reads "< -70", while exactly -70 still reads "-70.0".
    if (figure < lowestShown)
        return "< " + juce::String (juce::roundToInt (lowestShown));

    // Rounded first, so that a figure just below zero never reads "-0.0".
    const auto tenths = shownTenths (figure);

    if (tenths == 0)
        return "0.0";

    // The sign comes from the rounded tenths and the digits from their magnitude: -142 gives
    // "-14.2", and 3 gives "+0.3".
    return (tenths > 0 ? "+" : "-") + juce::String (std::abs (tenths) / 10) + "." + juce::String (std::abs (tenths) % 10);
}

juce::String LoudnessReadout::formatFigure (float figure, const juce::String& unitText)
{
    const auto number = formatNumber (figure);
    // The dash stands alone, without a unit.
    return number == nothingText ? number : number + " " + unitText;
}

void LoudnessReadout::setTextHeights (float newCaptionHeight, float newValueHeight)
{
    captionHeight = newCaptionHeight;
    valueHeight = newValueHeight;
    repaint();
}

juce::Font LoudnessReadout::captionFontFor (float height)
{
    // Both fonts use the default face in bold, at least 1 px high, and differ only in the height
    // passed in.
    return juce::Font (juce::FontOptions (juce::String(), juce::jmax (1.0f, height), juce::Font::bold));
}

juce::Font LoudnessReadout::numberFontFor (float height)
{
    return juce::Font (juce::FontOptions (juce::String(), juce::jmax (1.0f, height), juce::Font::bold));
}

float LoudnessReadout::valueWidth (const juce::String& number, float forCaptionHeight, float forValueHeight) const
{
    const auto numberWidth = juce::GlyphArrangement::getStringWidth (numberFontFor (forValueHeight), number);

    // The dash has no unit after it, as in paintButton.
    if (number == nothingText)
        return numberWidth;

    return numberWidth + juce::GlyphArrangement::getStringWidth (captionFontFor (forCaptionHeight), " " + unit);
}

float LoudnessReadout::getWidestTextWidth (float forCaptionHeight, float forValueHeight) const
{
    auto widest = juce::GlyphArrangement::getStringWidth (captionFontFor (forCaptionHeight), caption);

    // The caption counts too, since it shares the read-out's width with the value.
    for (const auto* number : widestNumbers)
        widest = juce::jmax (widest, valueWidth (number, forCaptionHeight, forValueHeight));

    return widest;
}

void LoudnessReadout::clicked()
{
    // A read-out without an action does nothing when clicked.
    if (clickAction != nullptr)
        clickAction();
}

void LoudnessReadout::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    // The half-pixel inset keeps the outline's stroke inside the bounds.
    const juce::Rectangle<float> plate { 0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f) };
    const auto corner = 0.16f * plate.getHeight();

    // The panel's section plate; only a clickable read-out lightens under the mouse.
    const auto lift = isClickable() ? (isDown ? 0.16f : (isHighlighted ? 0.08f : 0.0f)) : 0.0f;
    const auto base = palette.sectionColour.brighter (lift);
    g.setGradientFill (juce::ColourGradient::vertical (base.brighter (0.05f), plate.getY(), base.darker (0.1f), plate.getBottom()));
    g.fillRoundedRectangle (plate, corner);
    const auto warning = juce::Colour (warningArgb);
    const auto aboveLimit = isAboveLimit();
    g.setColour (aboveLimit ? warning : palette.sectionOutlineColour);
    // Above the limit the outline turns warning red and gets thicker, at least 1.5 px or 5 % of
    // the height, instead of at least 1 px or 2.5 %.
    g.drawRoundedRectangle (plate, corner, aboveLimit ? juce::jmax (1.5f, 0.05f * h) : juce::jmax (1.0f, 0.025f * h));

    if (aboveLimit)
    {
        // The mark: a warning triangle in the top right corner, pointing up past the limit.
        const auto side = 0.26f * h;
        const auto right = plate.getRight() - 0.12f * h;
        const auto top = plate.getY() + 0.1f * h;
        juce::Path mark;
        // The triangle's height is 0.87 of its side; in a 40 px read-out the side is 10.4 px.
        mark.addTriangle (right - side, top + side * 0.87f, right, top + side * 0.87f, right - 0.5f * side, top);
        g.setColour (warning);
        g.fillPath (mark);
    }

    const auto captionTop = juce::jmax (captionBandTopPixels, captionBandTop * h);
    // A full-width band from captionTop to 42 % of the height; its height falls to zero when the 2
    // px floor passes that point.
    const auto captionBand = juce::Rectangle<float> (0.0f, captionTop, w, juce::jmax (0.0f, captionBandBottom * h - captionTop));
    g.setColour (palette.dimTextColour);
    g.setFont (captionFontFor (captionHeight));
    g.drawText (caption, captionBand, juce::Justification::centred, false);

    // Number and unit centred together on one baseline, the unit in the caption's size.
    const auto number = formatNumber (value);
    const auto numberFont = numberFontFor (valueHeight);
    const auto numberWidth = juce::GlyphArrangement::getStringWidth (numberFont, number);
    // Centres the number and unit as one piece, using the same width that valueWidth gives for
    // sizing.
    const auto left = 0.5f * (w - valueWidth (number, captionHeight, valueHeight));
    const auto valueCentre = 0.5f * (captionBandBottom + valueBandBottom) * h;
    // Centre plus half of ascent minus descent puts the glyphs' middle at valueCentre.
    const auto baseline = valueCentre + 0.5f * (numberFont.getAscent() - numberFont.getDescent());

    // Only the number takes the warning colour; the unit stays dim.
    g.setColour (isWarning() ? warning : palette.accentColour);
    g.setFont (numberFont);
    g.drawSingleLineText (number, juce::roundToInt (left), juce::roundToInt (baseline));

    if (number != nothingText)
    {
        g.setColour (palette.dimTextColour);
        g.setFont (captionFontFor (captionHeight));
        g.drawSingleLineText (" " + unit, juce::roundToInt (left + numberWidth), juce::roundToInt (baseline));
    }
}

std::unique_ptr<juce::AccessibilityHandler> LoudnessReadout::createAccessibilityHandler()
{
    juce::AccessibilityActions actions;

    // The press action goes through triggerClick, so it reaches clicked and the action just as a
    // mouse click does.
    if (isClickable())
        actions.addAction (juce::AccessibilityActionType::press, [this]
                           { triggerClick(); });

    // Announced as a button when clickable, otherwise as static text.
    return std::make_unique<juce::AccessibilityHandler> (*this,
                                                         isClickable() ? juce::AccessibilityRole::button : juce::AccessibilityRole::staticText,
                                                         std::move (actions),
                                                         juce::AccessibilityHandler::Interfaces { std::make_unique<ReadoutValue> (*this) });
}
