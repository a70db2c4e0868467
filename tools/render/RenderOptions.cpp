/*
 * Parses the brevalon-render command line into a RenderOptions in one left-to-right pass, then
 * checks how the options combine, and turns the result into the file names a single render writes.
 * The parse resets the result, pulls each option's value through small lambdas, resolves every
 * file name against the working folder and stops at the first error with a one-line message. Only
 * after the pass does it decide, from the text as typed, whether -o, --plot and --delta name
 * folders. It requires folders for them when there are several inputs or any input is a folder,
 * and then checks extensions and clashes. resolvedOutput, resolvedPlot and resolvedDelta all build
 * on one stem, so one render's files share a base name.
 */
#include "render/RenderOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace
{
// Accepts only text that strtod consumes completely after trimming, that is finite and that raises
// no range error: "3.5" gives 3.5, while "", "3.5dB", "inf", "nan" and "1e999" (ERANGE) are
// rejected. On a false return, result is left untouched.
bool parseNumber (const juce::String& text, double& result)
{
    const auto utf8 = text.trim().toStdString();
    if (utf8.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod (utf8.c_str(), &end);
    if (errno != 0 || end == utf8.c_str() || *end != '\0' || ! std::isfinite (value))
        return false;
    result = value;
    return true;
}

// A trailing '/' or the platform separator marks a folder even when no such directory exists;
// without one, only an existing directory counts. So "-o renders" names a folder only when renders
// is already a directory, while "-o renders/" always does.
bool namesFolder (const juce::String& text, const juce::File& resolved)
{
    return text.endsWithChar ('/') || text.endsWith (juce::File::getSeparatorString()) || resolved.isDirectory();
}
} // namespace

juce::String RenderOptions::usage()
{
    return "usage: brevalon-render [options] [INPUT ...]\n"
           "\n"
           "Renders audio files (mono or stereo WAV or AIFF) through Brevalon, offline and latency\n"
           "compensated, and reports peak, true peak, loudness and loudness range before and after.\n"
           "An INPUT may be a folder: every WAV and AIFF file in it is rendered. Without INPUT it\n"
           "renders a built-in demo signal. Several inputs render one after the other with one\n"
           "progress bar and a summary table; a file that fails is reported and the rest still render.\n"
           "\n"
           "  -o, --output FILE|DIR/   output WAV, or a folder for one \"<input>-brevalon.wav\" per\n"
           "                           input (default: beside each input, or brevalon-demo.wav)\n"
           "  --format float|24        32-bit float (default) or 24-bit integer output\n"
           "  --no-tail                keep the input's length; by default the plug-in's tail is\n"
           "                           appended, so nothing it still sounds after the end is cut\n"
           "  --preset NAME            start from a factory preset\n"
           "  --preset-file FILE       start from a user preset file (.xml); as in the plug-in, a\n"
           "                           preset leaves master where it is\n"
           "  --set ID=VALUE           set a parameter in its own units, repeatable:\n"
           "                           --set input=3 --set mode=Hard --set oversampling=8x\n"
           "  --target-lufs L          find the input gain at which the output's integrated loudness\n"
           "                           is L LUFS (within 0.1 LU), every other setting as given; fails\n"
           "                           when these settings cannot get there\n"
           "  --max-true-peak T        fail (exit status 3) when the output's true peak exceeds T dBTP\n"
           "  --delta FILE|DIR/        also write what the clipper changed: the output minus the\n"
           "                           latency-aligned input (one \"<input>-brevalon-delta.wav\" per\n"
           "                           input in a folder); gains and filters count as changes. The\n"
           "                           plug-in's own delta (--set delta=On, written as the output)\n"
           "                           is narrower: only what the curve and the ceiling changed, the\n"
           "                           same path with every gain and filter subtracted\n"
           "  --plugin BUNDLE          render through a .vst3 or .lv2 bundle instead of the\n"
           "                           built-in processor (exactly that bundle, whatever is installed)\n"
           "  --plot FILE.png|DIR/     draw input and output envelopes and the transfer curve\n"
           "  --json                   print the report as JSON (for several inputs: all of them)\n"
           "  --block-size N           samples per processing block (default 512)\n"
           "  --no-progress            no progress bar on stderr\n"
           "  --demo drums|chords      the built-in signal to render without INPUT (default drums)\n"
           "  --write-demo FILE.wav    write the built-in signal (32-bit float) and exit\n"
           "  --list-parameters        print every parameter with its valid values and exit\n"
           "  --list-presets           print the factory preset names and exit\n"
           "  -h, --help               print this help and exit\n"
           "\n"
           "Exit status: 0 every render done, 1 a render failed (or a target out of reach),\n"
           "2 a bad command line, 3 rendered but a true peak above --max-true-peak.\n";
}

// The result is reset first, so nothing left over from an earlier call survives. A repeated
// single-valued option overwrites the earlier one (two -o: the last wins), while --set and inputs
// accumulate.
juce::String RenderOptions::parse (const juce::StringArray& args, const juce::File& workingFolder, RenderOptions& result)
{
    result = RenderOptions();
    bool anyInputIsFolder = false;
    juce::String outputText, plotText, deltaText;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Takes the next argument whatever it looks like and advances i past it, so "-o --json"
        // makes the output "--json". Only a missing argument at the end of the list is an error.
        auto value = [&] (juce::String& out) -> juce::String
        {
            if (i + 1 >= args.size())
                return arg + " needs a value";
            out = args[++i];
            return {};
        };
        // The raw text is kept for -o, --plot and --delta because the folder decision after the
        // loop depends on how the name was typed, for example on a trailing '/'.
        auto fileValue = [&] (juce::File& out, juce::String* text = nullptr) -> juce::String
        {
            juce::String given;
            if (auto error = value (given); error.isNotEmpty())
                return error;
            if (given.isEmpty())
                return arg + " needs a file name";
            out = workingFolder.getChildFile (given);
            if (text != nullptr)
                *text = given;
            return {};
        };
        // Both bounds are inclusive: --target-lufs accepts -60 through 0, so -14 passes and 0.5
        // fails. --max-true-peak accepts -30 through 6.
        auto numberValue = [&] (std::optional<double>& out, double lowest, double highest, const char* unit) -> juce::String
        {
            juce::String text;
            if (auto error = value (text); error.isNotEmpty())
                return error;
            double number = 0.0;
            if (! parseNumber (text, number) || number < lowest || number > highest)
                return arg + " must be a number from " + juce::String (lowest) + " to " + juce::String (highest) + " " + unit + ", got '" + text + "'";
            out = number;
            return {};
        };

        // Any argument that starts with '-' and matches no option is an error, except a lone "-",
        // which falls through and is taken as an input name, as is anything else that is not
        // empty.
        juce::String error;
        if (arg == "-h" || arg == "--help")
            result.help = true;
        else if (arg == "-o" || arg == "--output")
            error = fileValue (result.output, &outputText);
        else if (arg == "--plot")
            error = fileValue (result.plot, &plotText);
        else if (arg == "--delta")
            error = fileValue (result.delta, &deltaText);
        else if (arg == "--plugin")
            error = fileValue (result.plugin);
        else if (arg == "--write-demo")
            error = fileValue (result.demoOutput);
        else if (arg == "--preset-file")
            error = fileValue (result.presetFile);
        else if (arg == "--preset")
            error = value (result.preset);
        else if (arg == "--set")
        {
            // Stored as typed, in command-line order; nothing here splits or checks the id=value
            // form.
            juce::String assignment;
            error = value (assignment);
            result.assignments.add (assignment);
        }
        else if (arg == "--format")
        {
            juce::String format;
            error = value (format);
            if (error.isEmpty())
            {
                // Several spellings are accepted for each format; the error message lists only the
                // two main ones.
                if (format == "float" || format == "32f" || format == "float32")
                    result.format = SampleFormat::float32;
                else if (format == "24" || format == "int24")
                    result.format = SampleFormat::int24;
                else
                    error = "--format cannot be '" + format + "'; valid: float, 24";
            }
        }
        else if (arg == "--block-size")
        {
            juce::String size;
            error = value (size);
            if (error.isEmpty())
            {
                // Only digits, six at most, are read, so there is no sign, no exponent and no
                // overflow in getIntValue: "0512" gives 512. Anything else, such as "-5" or "1e3",
                // becomes 0 and fails the 16 to 65536 range check below.
                result.blockSize = size.containsOnly ("0123456789") && size.length() <= 6 ? size.getIntValue() : 0;
                if (result.blockSize < 16 || result.blockSize > 65536)
                    error = "--block-size must be a whole number from 16 to 65536, got '" + size + "'";
            }
        }
        else if (arg == "--demo")
        {
            juce::String name;
            error = value (name);
            if (error.isEmpty())
            {
                if (auto kind = DemoSignal::fromName (name))
                    result.demo = *kind;
                else
                    error = "--demo cannot be '" + name + "'; valid: " + DemoSignal::names().joinIntoString (", ");
            }
        }
        else if (arg == "--target-lufs")
            error = numberValue (result.targetLufs, -60.0, 0.0, "LUFS");
        else if (arg == "--max-true-peak")
            error = numberValue (result.maxTruePeakDb, -30.0, 6.0, "dBTP");
        else if (arg == "--no-tail")
            result.tail = false;
        else if (arg == "--json")
            result.json = true;
        else if (arg == "--no-progress")
            result.showProgress = false;
        else if (arg == "--list-parameters")
            result.listParameters = true;
        else if (arg == "--list-presets")
            result.listPresets = true;
        else if (arg.startsWith ("-") && arg != "-")
            error = "unknown option '" + arg + "' (see --help)";
        else if (arg.isEmpty())
            error = "empty input file name";
        else
        {
            const auto file = workingFolder.getChildFile (arg);
            // Compares resolved files, not the text as typed, so a repeated path is an error.
            if (result.inputs.contains (file))
                error = "'" + arg + "' is given twice";
            // Recorded for the several-inputs rule below: one folder input counts as several,
            // since it may expand into many files.
            anyInputIsFolder = anyInputIsFolder || file.isDirectory();
            result.inputs.add (file);
        }

        // Parsing stops at the first error, so result may be left partly filled; callers go by the
        // returned message only.
        if (error.isNotEmpty())
            return error;
    }

    // Folder flags are decided only once every argument is read; an option that was never given
    // has empty text and is never a folder.
    result.outputIsFolder = outputText.isNotEmpty() && namesFolder (outputText, result.output);
    result.plotIsFolder = plotText.isNotEmpty() && namesFolder (plotText, result.plot);
    result.deltaIsFolder = deltaText.isNotEmpty() && namesFolder (deltaText, result.delta);

    if (result.inputs.size() > 1 || anyInputIsFolder)
    {
        auto mustBeFolder = [] (const juce::String& given, bool isFolder, const char* option) -> juce::String
        {
            if (given.isEmpty() || isFolder)
                return {};
            return juce::String ("with several inputs, ") + option + " names a folder: end it with '/' (got '" + given + "')";
        };
        // Checked in the order -o, --plot, --delta; only the first failure is reported.
        for (const auto& error : { mustBeFolder (outputText, result.outputIsFolder, "-o"),
                                   mustBeFolder (plotText, result.plotIsFolder, "--plot"),
                                   mustBeFolder (deltaText, result.deltaIsFolder, "--delta") })
            if (error.isNotEmpty())
                return error;
    }

    if (result.preset.isNotEmpty() && result.presetFile != juce::File())
        return "choose either --preset or --preset-file, not both";
    // A folder output skips the extension check, since the per-input names made below always end
    // in .wav.
    if (! result.outputIsFolder && result.output != juce::File() && ! result.output.hasFileExtension ("wav"))
        return "the output is always WAV: name it .wav (got '" + result.output.getFileName() + "')";
    if (! result.deltaIsFolder && result.delta != juce::File() && ! result.delta.hasFileExtension ("wav"))
        return "--delta writes WAV: name it .wav (got '" + result.delta.getFileName() + "')";
    if (result.demoOutput != juce::File() && ! result.demoOutput.hasFileExtension ("wav"))
        return "--write-demo writes WAV: name it .wav (got '" + result.demoOutput.getFileName() + "')";
    if (! result.plotIsFolder && result.plot != juce::File() && ! result.plot.hasFileExtension ("png"))
        return "--plot writes PNG: name it .png (got '" + result.plot.getFileName() + "')";
    // The clash is checked only when both are plain files; when either is a folder, the
    // "-delta.wav" suffix keeps the names apart.
    if (! result.outputIsFolder && ! result.deltaIsFolder && result.delta != juce::File() && result.delta == result.output)
        return "--delta and the output are the same file";
    return {};
}

// Built from input(), the first input only. The drums demo gives "brevalon-demo", other demos add
// "-" and their name, and "/music/song.aiff" gives "song-brevalon".
juce::String RenderOptions::outputStem() const
{
    if (input() == juce::File())
        return demo == DemoSignal::Kind::drums ? juce::String ("brevalon-demo") : "brevalon-demo-" + DemoSignal::nameOf (demo);
    return input().getFileNameWithoutExtension() + "-brevalon";
}

// Without -o, input /music/song.wav gives /music/song-brevalon.wav; "-o out/" gives
// out/song-brevalon.wav; with no input, the file goes to the working folder as brevalon-demo.wav.
juce::File RenderOptions::resolvedOutput (const juce::File& workingFolder) const
{
    if (output != juce::File() && ! outputIsFolder)
        return output;
    const auto folder = outputIsFolder ? output : (input() == juce::File() ? workingFolder : input().getParentDirectory());
    return folder.getChildFile (outputStem() + ".wav");
}

// With no --plot, plot is empty and is returned as it is, which means no picture. A folder gives
// "<stem>.png" inside it.
juce::File RenderOptions::resolvedPlot() const
{
    return plotIsFolder ? plot.getChildFile (outputStem() + ".png") : plot;
}

// A folder gives "<stem>-delta.wav", e.g. song-brevalon-delta.wav, so it never collides with the
// output's own name in the same folder.
juce::File RenderOptions::resolvedDelta() const
{
    return deltaIsFolder ? delta.getChildFile (outputStem() + "-delta.wav") : delta;
}
