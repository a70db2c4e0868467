// brevalon-render: renders audio files through Brevalon offline and reports peak, true peak and
// loudness before and after. Exit status: 0 done, 1 the render failed, 2 a bad command line.

#include "RenderJob.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    RenderOptions options;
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

    const juce::ScopedJuceInitialiser_GUI juce;
    RenderJob job (options, workingFolder);

    if (options.demoOutput != juce::File())
    {
        if (auto error = job.writeDemo(); error.isNotEmpty())
        {
            std::cerr << "brevalon-render: " << error << std::endl;
            return 1;
        }
        std::cout << options.demoOutput.getFullPathName() << std::endl;
        return 0;
    }

    if (options.listParameters || options.listPresets)
    {
        const auto text = job.listings();
        if (text.startsWith ("error: "))
        {
            std::cerr << "brevalon-render: " << text.substring (7);
            return 2;
        }
        std::cout << text;
        return 0;
    }

    RenderReport report;
    if (auto error = job.run (report); error.isNotEmpty())
    {
        std::cerr << "brevalon-render: " << error << std::endl;
        return 1;
    }

    std::cout << (options.json ? report.toJson() : report.toText()) << std::flush;
    return 0;
}
