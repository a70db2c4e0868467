// brevalon-render: renders audio files through Brevalon offline and reports peak, true peak,
// loudness and loudness range before and after. Exit status: 0 done, 1 a render failed, 2 a bad
// command line, 3 rendered but a true peak above --max-true-peak.

#include "render/RenderBatch.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    RenderOptions options;
    // A parse error exits with status 2 before JUCE is set up, and it takes precedence over --help
    // given on the same line.
    if (auto error = RenderOptions::parse (args, workingFolder, options); error.isNotEmpty())
    {
        std::cerr << "brevalon-render: " << error << std::endl;
        return 2;
    }
    if (options.help)
    {
        std::cout << RenderOptions::usage();
        return 0;
    }

    // Held until main returns, so the demo, the listings and every render below run with JUCE's
    // GUI support set up; parsing and --help need none of it.
    const juce::ScopedJuceInitialiser_GUI juce;

    // --write-demo takes precedence over listings and renders; any inputs given alongside it are
    // ignored.
    if (options.demoOutput != juce::File())
    {
        if (auto error = RenderJob (options, workingFolder).writeDemo(); error.isNotEmpty())
        {
            std::cerr << "brevalon-render: " << error << std::endl;
            return 1;
        }
        std::cout << options.demoOutput.getFullPathName() << std::endl;
        return 0;
    }

    if (options.listParameters || options.listPresets)
    {
        const auto text = RenderJob (options, workingFolder).listings();
        // listings reports its failures in the text itself; the 7-character "error: " prefix is
        // removed, and the failure counts as a bad command line.
        if (text.startsWith ("error: "))
        {
            std::cerr << "brevalon-render: " << text.substring (7);
            return 2;
        }
        std::cout << text;
        return 0;
    }

    RenderBatch renders (options, workingFolder);
    renders.run ([] (const juce::String& message)
                 { std::cerr << "brevalon-render: " << message << std::endl; });

    // A single render that failed prints nothing on stdout, since its message has already gone to
    // stderr through the callback; the exit status still comes from the batch.
    if (renders.isBatch())
        std::cout << (options.json ? renders.toJson() : renders.summaryTable()) << std::flush;
    else if (const auto& only = renders.getOutcomes().front(); only.error.isEmpty())
        std::cout << (options.json ? only.report.toJson() : only.report.toText()) << std::flush;
    return renders.exitStatus();
}
