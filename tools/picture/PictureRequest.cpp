/*
 * Turns the command-line arguments into a PictureRequest, or into an error message for the first
 * argument that fails. Every option takes exactly one following value, checked as it is read; the
 * output file is checked for presence and a .png ending at the end. Later repeats of an option
 * replace earlier ones, except --set, which adds to a list the caller applies in order. Meter
 * levels, sizes and loudness figures are range-checked here, while parameter IDs and values are
 * only split apart and left to the caller.
 */
#include "PictureRequest.h"

#include <cmath>

namespace
{
// Only digits, signs, points and e are allowed before getFloatValue, so "0.5x" is refused instead
// of read as 0.5. The value must lie in 0 to 1 inclusive.
bool parseLevel (const juce::String& text, float& level)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.+-eE"))
        return false;

    level = trimmed.getFloatValue();
    return level >= 0.0f && level <= 1.0f;
}

bool parseLevelPair (const juce::String& text, float& left, float& right)
{
    const auto parts = juce::StringArray::fromTokens (text, ",", {});

    // A single value sets both channels, so "0.3" gives 0.3 and 0.3. "0.2,0.8" sets left and
    // right, and three or more values fail.
    if (parts.size() == 1)
        return parseLevel (parts[0], left) && parseLevel (parts[0], right);

    return parts.size() == 2 && parseLevel (parts[0], left) && parseLevel (parts[1], right);
}

std::optional<juce::Point<int>> parseSize (const juce::String& text)
{
    // Lowercased first, so "1170X710" splits the same way as "1170x710".
    const auto parts = juce::StringArray::fromTokens (text.toLowerCase(), "x", {});

    // At most five digits each keeps getIntValue well inside int before the 1 to 8192 check below.
    if (parts.size() != 2 || ! parts[0].containsOnly ("0123456789") || ! parts[1].containsOnly ("0123456789") || parts[0].isEmpty() || parts[1].isEmpty()
        || parts[0].length() > 5 || parts[1].length() > 5)
        return std::nullopt;

    const juce::Point<int> size { parts[0].getIntValue(), parts[1].getIntValue() };

    if (size.x < 1 || size.y < 1 || size.x > 8192 || size.y > 8192)
        return std::nullopt;

    return size;
}

} // namespace

juce::String PictureRequest::usage()
{
    return "usage: brevalon-picture --out FILE.png [--what panel|editor] [--size WIDTHxHEIGHT]\n"
           "                        [--power on|off] [--set ID=VALUE]... [--input L[,R]] [--output L[,R]] [--clip AMOUNT]\n"
           "  --what    panel (default) or editor; editor draws what the plug-in opens for a host\n"
           "  --size    picture size in pixels; default: the panel's 1170x710 or the editor's own size\n"
           "  --set     a parameter's plain value (\"--set shape=40\") or choice text (\"--set mode=Hard\")\n"
           "  --input, --output, --clip   meter values 0 ... 1 (one value sets both channels)\n"
           "  --loudness IN,OUT,PEAK      the editor's read-outs: input and output LUFS, true peak dBTP\n";
}

std::optional<PictureRequest> PictureRequest::parse (const juce::StringArray& arguments, juce::String& error)
{
    PictureRequest request;
    bool haveOutput = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& option = arguments[i];
        // Every known option takes a value. Any argument in option position that is not one of
        // these, including a stray value, is reported as unknown.
        const auto needsValue = option == "--out" || option == "--what" || option == "--size" || option == "--power" || option == "--set"
                                || option == "--input" || option == "--output" || option == "--clip" || option == "--loudness";

        if (! needsValue)
        {
            error = "unknown option '" + option + "'";
            return std::nullopt;
        }

        if (i + 1 >= arguments.size())
        {
            error = "option " + option + " needs a value";
            return std::nullopt;
        }

        // The value is consumed here, so the loop's own increment moves on to the next option.
        const auto value = arguments[++i];

        if (option == "--out")
        {
            if (value.isEmpty())
            {
                error = "--out needs a file name";
                return std::nullopt;
            }

            // A relative name resolves against the current working directory at the time of
            // parsing.
            request.output = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            haveOutput = true;
        }
        else if (option == "--what")
        {
            if (value == "panel")
                request.subject = Subject::panel;
            else if (value == "editor")
                request.subject = Subject::editor;
            else
            {
                error = "--what takes panel or editor, not '" + value + "'";
                return std::nullopt;
            }
        }
        else if (option == "--size")
        {
            request.size = parseSize (value);

            if (! request.size)
            {
                error = "--size takes WIDTHxHEIGHT, each 1 ... 8192, not '" + value + "'";
                return std::nullopt;
            }
        }
        else if (option == "--power")
        {
            if (value != "on" && value != "off")
            {
                error = "--power takes on or off, not '" + value + "'";
                return std::nullopt;
            }

            request.powerOn = value == "on";
        }
        else if (option == "--set")
        {
            const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto plain = value.fromFirstOccurrenceOf ("=", false, false).trim();

            // Needs an '=' with text on both sides after trimming. Only the first '=' splits, so
            // "a=b=c" gives ID "a" and value "b=c".
            if (! value.containsChar ('=') || id.isEmpty() || plain.isEmpty())
            {
                error = "--set takes ID=VALUE, not '" + value + "'";
                return std::nullopt;
            }

            request.parameterValues.emplace_back (id, plain);
        }
        else if (option == "--loudness")
        {
            const auto parts = juce::StringArray::fromTokens (value, ",", {});
            std::array<float, 3> figures {};
            bool ok = parts.size() == 3;
            // The loop stops at the first bad part, and the figures are used only if all three
            // pass. "-14,-9.5,-1" is accepted; "1e3" is refused because e is not allowed here.
            for (int k = 0; ok && k < 3; ++k)
            {
                const auto part = parts[k].trim();
                ok = part.isNotEmpty() && part.containsOnly ("0123456789.+-") && std::abs (part.getFloatValue()) <= 200.0f;
                figures[static_cast<size_t> (k)] = part.getFloatValue();
            }

            if (! ok)
            {
                error = "--loudness takes IN,OUT,PEAK, three numbers between -200 and 200, not '" + value + "'";
                return std::nullopt;
            }
            request.loudness = figures;
        }
        else
        {
            // Only --clip, --input and --output can reach this branch, since unknown options were
            // refused above.
            const auto ok = option == "--clip"    ? parseLevel (value, request.clipAmount)
                            : option == "--input" ? parseLevelPair (value, request.inputLeft, request.inputRight)
                                                  : parseLevelPair (value, request.outputLeft, request.outputRight);

            if (! ok)
            {
                error = option + " takes values between 0 and 1, not '" + value + "'";
                return std::nullopt;
            }
        }
    }

    if (! haveOutput)
    {
        error = "--out FILE.png is required";
        return std::nullopt;
    }

    // Checked after the loop, so --out may come anywhere among the arguments.
    if (! request.output.hasFileExtension ("png"))
    {
        error = "the output file must end in .png";
        return std::nullopt;
    }

    return request;
}
