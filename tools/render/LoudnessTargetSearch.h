#pragma once

#include <vector>

/** Finds the input gain at which a render's integrated loudness meets a target, with as few
    renders as it can: the loudness of a clipper's output rises with its input gain, steeply (about
    1 LU per dB) while it barely clips and ever more slowly as it clips harder. The first guess
    assumes the steep slope; later ones follow the secant through the two nearest results, and fall
    back to halving the bracket when the secant would leave it. The caller renders each gain asked
    for and reports what it measured. */
class LoudnessTargetSearch
{
public:
    struct Settings
    {
        double targetLufs = -14.0;
        double toleranceLu = 0.1; // |achieved - target| that counts as reached
        double startGainDb = 0.0; // the gain as given; the first render uses it
        double minGainDb = -24.0;
        double maxGainDb = 24.0;
        double gainStepDb = 0.01; // finest gain the processor takes
        int maxRenders = 12;
    };

    enum class State
    {
        searching,
        reached,
        tooQuiet, // even the highest gain leaves the output under the target
        tooLoud, // even the lowest gain leaves the output over the target
        gaveUp // no gain within the tolerance in maxRenders renders
    };

    struct Point
    {
        double gainDb;
        double lufs; // -inf for output that lies entirely under the gate
    };

    explicit LoudnessTargetSearch (Settings settings);

    /** The gain to render next; only while searching. */
    double nextGainDb() const;

    /** The gain really rendered (the processor may round it) and the loudness measured. */
    void addResult (double gainDb, double lufs);

    State getState() const noexcept { return state; }
    int getNumRenders() const noexcept { return static_cast<int> (points.size()); }

    /** The render closest to the target so far. */
    const Point& getBest() const;

    /** The results in the order they came. */
    const std::vector<Point>& getPoints() const noexcept { return points; }

private:
    double errorOf (const Point& p) const; // achieved minus target, LU; -inf counts as far below
    double snap (double gainDb) const;
    bool tried (double gainDb) const;

    Settings settings;
    std::vector<Point> points;
    State state = State::searching;
};
