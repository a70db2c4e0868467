#include "RenderOptions.h"

juce::String RenderOptions::usage()
{
    return "usage: brevalon-render [options] [INPUT.wav|INPUT.aiff]\n"
           "\n"
           "Renders an audio file (mono or stereo WAV or AIFF) through Brevalon, offline and latency\n"
           "compensated, and reports peak, true peak and loudness before and after. Without INPUT it\n"
           "renders a built-in demo of drums and bass.\n"
           "\n"
           "  -o, --output FILE        output WAV (default: INPUT-brevalon.wav, or brevalon-demo.wav)\n"
           "  --format float|24        32-bit float (default) or 24-bit integer output\n"
           "  --preset NAME            start from a factory preset\n"
           "  --preset-file FILE       start from a user preset file (.xml); as in the plug-in, a\n"
           "                           preset leaves master where it is\n"
           "  --set ID=VALUE           set a parameter in its own units, repeatable:\n"
           "                           --set input=3 --set mode=Hard --set oversampling=8x\n"
           "  --plugin BUNDLE          render through a .vst3 or .lv2 bundle instead of the\n"
           "                           built-in processor\n"
           "  --plot FILE.png          draw input and output envelopes and the transfer curve\n"
           "  --json                   print the report as JSON\n"
           "  --block-size N           samples per processing block (default 512)\n"
           "  --no-progress            no progress bar on stderr\n"
           "  --write-demo FILE.wav    write the built-in demo signal (32-bit float) and exit\n"
           "  --list-parameters        print every parameter with its valid values and exit\n"
           "  --list-presets           print the factory preset names and exit\n"
           "  -h, --help               print this help and exit\n";
}

juce::String RenderOptions::parse (const juce::StringArray& args, const juce::File& workingFolder, RenderOptions& result)
{
    result = RenderOptions();
    bool haveInput = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        auto value = [&] (juce::String& out) -> juce::String
        {
            if (i + 1 >= args.size())
                return arg + " needs a value";
            out = args[++i];
            return {};
        };
        auto fileValue = [&] (juce::File& out) -> juce::String
        {
            juce::String text;
            if (auto error = value (text); error.isNotEmpty())
                return error;
            if (text.isEmpty())
                return arg + " needs a file name";
            out = workingFolder.getChildFile (text);
            return {};
        };

        juce::String error;
        if (arg == "-h" || arg == "--help")
            result.help = true;
        else if (arg == "-o" || arg == "--output")
            error = fileValue (result.output);
        else if (arg == "--plot")
            error = fileValue (result.plot);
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
                result.blockSize = size.containsOnly ("0123456789") && size.length() <= 6 ? size.getIntValue() : 0;
                if (result.blockSize < 16 || result.blockSize > 65536)
                    error = "--block-size must be a whole number from 16 to 65536, got '" + size + "'";
            }
        }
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
        else if (haveInput)
            error = "more than one input file given ('" + result.input.getFileName() + "' and '" + arg + "')";
        else if (arg.isEmpty())
            error = "empty input file name";
        else
        {
            result.input = workingFolder.getChildFile (arg);
            haveInput = true;
        }

        if (error.isNotEmpty())
            return error;
    }

    if (result.preset.isNotEmpty() && result.presetFile != juce::File())
        return "choose either --preset or --preset-file, not both";
    if (result.output != juce::File() && ! result.output.hasFileExtension ("wav"))
        return "the output is always WAV: name it .wav (got '" + result.output.getFileName() + "')";
    if (result.demoOutput != juce::File() && ! result.demoOutput.hasFileExtension ("wav"))
        return "--write-demo writes WAV: name it .wav (got '" + result.demoOutput.getFileName() + "')";
    if (result.plot != juce::File() && ! result.plot.hasFileExtension ("png"))
        return "--plot writes PNG: name it .png (got '" + result.plot.getFileName() + "')";
    return {};
}

juce::File RenderOptions::resolvedOutput (const juce::File& workingFolder) const
{
    if (output != juce::File())
        return output;
    if (input == juce::File())
        return workingFolder.getChildFile ("brevalon-demo.wav");
    return input.getSiblingFile (input.getFileNameWithoutExtension() + "-brevalon.wav");
}
