/*
 * Searches over input gain with a secant step kept inside a bracket. The caller alternates
 * nextGainDb with a render and addResult. addResult records each point and leaves the searching
 * state once the error is within tolerance, a gain limit is reached with the error still on the
 * wrong side, renders run out, or the next proposal repeats a gain already tried. Each proposal is
 * clamped to the limits and snapped to the gainStepDb grid, counted from minGainDb.
 */
#include "render/LoudnessTargetSearch.h"

#include <algorithm>
#include <cmath>

namespace
{
// Output under the loudness gate counts as this far under the target, so the search climbs.
constexpr double silentErrorLu = -1000.0;
// A secant flatter than this says nothing useful about where the target lies.
constexpr double minUsefulSlope = 1.0e-3;
} // namespace

LoudnessTargetSearch::LoudnessTargetSearch (Settings s) :
    settings (s)
{
}

double LoudnessTargetSearch::errorOf (const Point& p) const
{
    // A gated-out render counts as 1000 LU under the target, so getBest almost always prefers any
    // measured point to it.
    return std::isfinite (p.lufs) ? p.lufs - settings.targetLufs : silentErrorLu;
}

double LoudnessTargetSearch::snap (double gainDb) const
{
    const double clamped = std::clamp (gainDb, settings.minGainDb, settings.maxGainDb);
    if (settings.gainStepDb <= 0.0)
        return clamped;
    // With min -24 and step 0.01, a gain of 3.456 gives 2745.6 steps, rounded to 2746, which is
    // 3.46 dB.
    const double steps = std::round ((clamped - settings.minGainDb) / settings.gainStepDb);
    // min stops a rounded-up last step from passing maxGainDb when the range is not a whole number
    // of steps.
    return std::min (settings.maxGainDb, settings.minGainDb + steps * settings.gainStepDb);
}

bool LoudnessTargetSearch::tried (double gainDb) const
{
    // Two gains within half a step snap to the same grid point; a zero step leaves a tolerance of
    // 5e-10 dB.
    const double nearEnough = std::max (settings.gainStepDb, 1.0e-9) * 0.5;
    return std::any_of (points.begin(), points.end(), [&] (const Point& p)
                        { return std::abs (p.gainDb - gainDb) < nearEnough; });
}

const LoudnessTargetSearch::Point& LoudnessTargetSearch::getBest() const
{
    // A static point, so the returned reference stays valid while there are no renders.
    static const Point none { 0.0, -HUGE_VAL };
    if (points.empty())
        return none;
    return *std::min_element (points.begin(), points.end(), [this] (const Point& a, const Point& b)
                              { return std::abs (errorOf (a)) < std::abs (errorOf (b)); });
}

double LoudnessTargetSearch::nextGainDb() const
{
    if (points.empty())
        return snap (settings.startGainDb);

    // The bracket: the loudest gain still under the target and the quietest one over it.
    const Point* below = nullptr;
    const Point* above = nullptr;
    for (const auto& p : points)
    {
        const double e = errorOf (p);
        if (e < 0.0 && (below == nullptr || p.gainDb > below->gainDb))
            below = &p;
        if (e > 0.0 && (above == nullptr || p.gainDb < above->gainDb))
            above = &p;
    }

    // The two results nearest the target, for the secant.
    std::vector<const Point*> nearest;
    for (const auto& p : points)
        nearest.push_back (&p);
    std::sort (nearest.begin(), nearest.end(), [this] (const Point* a, const Point* b)
               { return std::abs (errorOf (*a)) < std::abs (errorOf (*b)); });

    const Point& best = *nearest.front();
    // With only one usable point the slope stays 1. For example, 0 dB measuring -20 LUFS against
    // -14 gives an error of -6 and a next gain of 6 dB.
    double slope = 1.0; // what the output does while it barely clips
    for (size_t i = 1; i < nearest.size(); ++i)
    {
        const auto& other = *nearest[i];
        // Points at the same gain would divide by almost nothing, and gated-out points carry the
        // made-up -1000 LU error, so neither feeds the secant.
        if (std::abs (other.gainDb - best.gainDb) < settings.gainStepDb * 0.5 || ! std::isfinite (other.lufs) || ! std::isfinite (best.lufs))
            continue;
        slope = (errorOf (best) - errorOf (other)) / (best.gainDb - other.gainDb);
        break;
    }

    // A flat or falling secant gives no usable step, so the search jumps to the limit that the
    // error points towards.
    double next = slope > minUsefulSlope ? best.gainDb - errorOf (best) / slope
                                         : (errorOf (best) < 0.0 ? settings.maxGainDb : settings.minGainDb);

    if (below != nullptr && above != nullptr)
    {
        // Inside the bracket, or halve it.
        if (! (next > below->gainDb && next < above->gainDb))
            next = 0.5 * (below->gainDb + above->gainDb);
        next = snap (next);
        // Snapping can land on a gain already rendered; the bisection is tried instead, and if
        // that was tried too, addResult gives up.
        if (tried (next))
            next = snap (0.5 * (below->gainDb + above->gainDb));
        return next;
    }
    return snap (next);
}

void LoudnessTargetSearch::addResult (double gainDb, double lufs)
{
    // Results that arrive after the search has ended are ignored.
    if (state != State::searching)
        return;

    points.push_back ({ gainDb, lufs });
    const double error = errorOf (points.back());
    const double halfStep = settings.gainStepDb * 0.5;

    // The checks run in order, so a render within tolerance counts as reached even at a gain
    // limit.
    if (std::abs (error) <= settings.toleranceLu)
        state = State::reached;
    else if (error < 0.0 && gainDb >= settings.maxGainDb - halfStep)
        state = State::tooQuiet;
    else if (error > 0.0 && gainDb <= settings.minGainDb + halfStep)
        state = State::tooLoud;
    else if (getNumRenders() >= settings.maxRenders || tried (nextGainDb()))
        state = State::gaveUp;
}
