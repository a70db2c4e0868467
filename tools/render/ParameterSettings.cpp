/*
 * Builds the settings of one render on a reference processor and copies them onto the processor
 * that renders. Factory presets, preset files and "id=value" assignments each write into the
 * reference, so a later call overrides an earlier one for the same parameter. Assignment text is
 * checked by the parameter's kind before it is written: a choice name, an on/off word, or a number
 * within the range. applyTo then matches the target's parameters by name and copies normalised
 * values. describeParameters and currentValueText read the reference back as text.
 */
#include "render/ParameterSettings.h"

#include "common/Parameters.h"
#include "state/PresetLibrary.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace
{
// Formats with two decimals, then strips trailing zeros and a dangling point: -24.00 becomes "-24"
// and 0.50 becomes "0.5". The loop runs only while a '.' is present, so "100" keeps its zeros.
juce::String formatNumber (float value)
{
    auto text = juce::String (value, 2);
    // Trailing zeros only add noise to ranges like "-24 ... 24".
    while (text.containsChar ('.') && (text.endsWithChar ('0') || text.endsWithChar ('.')))
        text = text.dropLastCharacters (1);
    return text;
}

// The whole trimmed text must be one number, so "3x" fails because end stops at 'x', and so does
// "inf". A unit suffix must be stripped by the caller before this is called.
bool parseNumber (const juce::String& text, float& result)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    // errno is cleared so that a range error from strtod is not confused with a stale value left
    // by an earlier call.
    errno = 0;
    const double value = std::strtod (utf8.c_str(), &end);
    if (errno != 0 || end == utf8.c_str() || *end != '\0' || ! std::isfinite (value))
        return false;

    result = static_cast<float> (value);
    return true;
}
} // namespace

ParameterSettings::ParameterSettings (BrevalonAudioProcessor& referenceProcessor) :
    reference (referenceProcessor)
{
}

juce::String ParameterSettings::unitOf (const juce::String& parameterID)
{
    // Linear search of the parameter table. An unknown ID yields an empty string, which callers
    // treat as "no unit".
    for (const auto& spec : parameterTable)
        if (parameterID == spec.id)
            return spec.unit;
    return {};
}

juce::String ParameterSettings::validIds() const
{
    juce::StringArray ids;
    for (auto* id : ParameterIds::all)
        ids.add (id);
    return ids.joinIntoString (", ");
}

juce::String ParameterSettings::loadFactoryPreset (const juce::String& name)
{
    const auto names = reference.getFactoryPresetNames();
    if (! names.contains (name))
    {
        if (names.isEmpty())
            return "unknown factory preset '" + name + "': this build has no factory presets";
        return "unknown factory preset '" + name + "'; valid: " + names.joinIntoString (", ");
    }

    reference.loadFactoryPreset (name);
    return {};
}

juce::String ParameterSettings::loadPresetFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return "no preset file at " + file.getFullPathName();

    // The plug-in's own reader: it takes and refuses exactly what a preset load in the plug-in
    // does, never waits on a FIFO or a device, and leaves numbers in every value it checked.
    juce::ValueTree preset;

    if (const auto read = PresetLibrary::readPresetFile (file, preset); read.failed())
        return "cannot read preset file " + file.getFullPathName() + ": " + read.getErrorMessage();

    auto& tree = reference.getParameterTree();
    int applied = 0;

    // Children that are not PARAM, that name an ID the reference lacks, or that have no value are
    // skipped silently.
    for (const auto& param : preset)
    {
        const auto id = param.getProperty ("id").toString();
        auto* parameter = tree.getParameter (id);
        if (! param.hasType ("PARAM") || parameter == nullptr || ! param.hasProperty ("value"))
            continue;

        // The count is taken before the master skip, so a file that holds only master still counts
        // as applied and is not reported as empty.
        ++applied;
        if (id == ParameterIds::master)
            continue;

        // The file holds values in each parameter's own units; the range clamps them as a
        // preset load in the plug-in would.
        const auto value = static_cast<float> (static_cast<double> (param.getProperty ("value")));
        reference.setPlainParameterValue (id, value);
    }

    if (applied == 0)
        return "preset file " + file.getFullPathName() + " holds no Brevalon parameters";
    return {};
}

juce::String ParameterSettings::applyAssignment (const juce::String& assignment)
{
    if (! assignment.containsChar ('='))
        return "--set expects id=value, got '" + assignment + "'";

    // The text is split at the first '=', so "a=b=c" gives the ID "a" and the value "b=c".
    const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto text = assignment.fromFirstOccurrenceOf ("=", false, false).trim();

    auto* parameter = reference.getParameterTree().getParameter (id);
    if (parameter == nullptr)
        return "unknown parameter '" + id + "'; valid: " + validIds();
    if (text.isEmpty())
        return "--set " + id + "= needs a value";

    return setPlainValue (*parameter, text);
}

juce::String ParameterSettings::setPlainValue (juce::RangedAudioParameter& parameter, const juce::String& text)
{
    const auto id = parameter.getParameterID();

    // Choice names match case-insensitively, and the index is written as the plain value: the
    // third choice becomes 2.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
    {
        for (int i = 0; i < choice->choices.size(); ++i)
        {
            if (choice->choices[i].equalsIgnoreCase (text))
            {
                reference.setPlainParameterValue (id, static_cast<float> (i));
                return {};
            }
        }
        return id + " cannot be '" + text + "'; valid: " + choice->choices.joinIntoString (", ");
    }

    if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
    {
        const auto lower = text.toLowerCase();
        if (lower == "on" || lower == "1" || lower == "true" || lower == "yes")
            reference.setPlainParameterValue (id, 1.0f);
        else if (lower == "off" || lower == "0" || lower == "false" || lower == "no")
            reference.setPlainParameterValue (id, 0.0f);
        else
            return id + " cannot be '" + text + "'; valid: on, off";
        return {};
    }

    const auto unit = unitOf (id);
    const auto& range = parameter.getNormalisableRange();
    const auto rangeText = formatNumber (range.start) + " ... " + formatNumber (range.end) + (unit.isNotEmpty() ? " " + unit : juce::String());

    auto number = text;
    // A trailing unit is stripped case-insensitively. For a "dB" parameter, "-1 dB" becomes "-1 ",
    // and parseNumber trims that to -1.
    if (unit.isNotEmpty() && number.endsWithIgnoreCase (unit))
        number = number.dropLastCharacters (unit.length());

    float value = 0.0f;
    if (! parseNumber (number, value))
        return id + " expects a number in " + rangeText + ", got '" + text + "'";

    // Half a step of slack, so that a value printed with two decimals is accepted back.
    const float slack = range.interval * 0.5f;
    if (value < range.start - slack || value > range.end + slack)
        return id + " must lie in " + rangeText + ", got " + text;

    reference.setPlainParameterValue (id, value);
    return {};
}

juce::String ParameterSettings::applyTo (juce::AudioProcessor& target) const
{
    // Copying the reference onto itself would change nothing.
    if (&target == &reference)
        return {};

    for (auto* id : ParameterIds::all)
    {
        auto* source = reference.getParameterTree().getParameter (id);
        if (source == nullptr)
            continue;

        const auto name = source->getName (64);
        juce::AudioProcessorParameter* destination = nullptr;
        // Names are compared at up to 64 characters. The loop does not stop at a match, so the
        // last target parameter with that name is used.
        for (auto* candidate : target.getParameters())
            if (candidate->getName (64) == name)
                destination = candidate;

        // Parameters copied before the first missing name stay changed on the target.
        if (destination == nullptr)
            return "the plug-in has no parameter named '" + name + "'";

        // The normalised 0 ... 1 value is copied, not the plain one.
        destination->setValueNotifyingHost (source->getValue());
    }
    return {};
}

juce::String ParameterSettings::currentValueText (const juce::String& parameterID) const
{
    auto* parameter = reference.getParameterTree().getParameter (parameterID);
    if (parameter == nullptr)
        return {};

    // Choice and bool parameters use their own text. Numeric ones are shown with two decimals plus
    // the unit, as in "-1.00 dB".
    if (dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr || dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
        return parameter->getCurrentValueAsText();

    const auto unit = unitOf (parameterID);
    return juce::String (reference.getPlainParameterValue (parameterID), 2) + (unit.isNotEmpty() ? " " + unit : juce::String());
}

juce::String ParameterSettings::describeParameters() const
{
    juce::String text;
    for (auto* id : ParameterIds::all)
    {
        auto* parameter = reference.getParameterTree().getParameter (id);
        if (parameter == nullptr)
            continue;

        juce::String valid;
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
            valid = choice->choices.joinIntoString (" | ");
        else if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
            valid = "on | off";
        else
        {
            const auto& range = parameter->getNormalisableRange();
            valid = formatNumber (range.start) + " ... " + formatNumber (range.end) + " " + unitOf (id);
        }

        // Fixed-width columns of 14 and 22 characters. trimEnd drops the trailing space left when
        // a range has no unit.
        text << juce::String (id).paddedRight (' ', 14) << valid.trimEnd().paddedRight (' ', 22) << "now " << currentValueText (id) << "\n";
    }
    return text;
}
