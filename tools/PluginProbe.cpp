// brevalon-probe: loads a VST3 bundle through JUCE's VST3 hosting, prints its identity, parameters,
// bus layouts and latencies, and passes a built-in test signal through it. Options restore or save
// the host's state blob and open the plug-in's editor in a window, so the same checks can be run
// against builds for different platforms and their outputs compared line by line.

#include "render/MessagePump.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>

namespace
{
// Every instance is created and prepared at this rate and block size, and the printed text says 48
// kHz to match.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

int fail (const juce::String& message)
{
    std::cerr << "brevalon-probe: " << message << std::endl;
    return 1;
}

juce::String usage()
{
    return "usage: brevalon-probe PATH/TO/Brevalon.vst3 [options]\n"
           "  --set NAME=NORMALISED    set a parameter (by its host name) to a normalised value, repeatable\n"
           "  --load-state FILE        restore the host state blob from FILE before reporting\n"
           "  --save-state FILE        write the host state blob to FILE after the settings\n"
           "  --editor MILLISECONDS    open the plug-in's editor in a window for that long, then close it\n";
}

// Empty files mean no state is loaded or saved; editorMilliseconds of -1 means the editor is not
// opened.
struct ProbeOptions
{
    juce::File bundle, loadState, saveState;
    juce::StringArray assignments;
    int editorMilliseconds = -1;
};

// Returns error text, or an empty string on success, so the caller can print it before JUCE is
// initialised.
juce::String parseOptions (int argc, char* argv[], ProbeOptions& options)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty())
        return usage();

    // The first argument is the bundle path, taken relative to the working directory.
    options.bundle = cwd.getChildFile (args[0]);
    for (int i = 1; i < args.size(); ++i)
    {
        // Every option takes exactly one value; an option standing last without one is an error.
        if (i + 1 >= args.size())
            return args[i] + " needs a value\n" + usage();
        const auto& value = args[i + 1];
        if (args[i] == "--set")
            options.assignments.add (value);
        else if (args[i] == "--load-state")
            options.loadState = cwd.getChildFile (value);
        else if (args[i] == "--save-state")
            options.saveState = cwd.getChildFile (value);
        else if (args[i] == "--editor" && value.containsOnly ("0123456789"))
            options.editorMilliseconds = value.getIntValue();
        else
            return "unknown option " + args[i] + "\n" + usage();
        // Skips over the value that was just consumed.
        ++i;
    }
    return {};
}

float peakDb (const juce::AudioBuffer<float>& buffer)
{
    // Takes the largest magnitude over all channels; a silent buffer gives 0, which the -150 floor
    // turns into -150 dB. A peak of 0.5, for example, prints about -6.02.
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));
    return juce::Decibels::gainToDecibels (peak, -150.0f);
}

// Returns the first parameter whose name, cut to 64 characters, matches exactly, or nullptr when
// none does.
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* param : instance.getParameters())
        if (param->getName (64) == name)
            return param;
    return nullptr;
}

juce::String describeLayouts (juce::AudioPluginInstance& instance)
{
    const std::pair<const char*, juce::AudioChannelSet> sets[] = { { "mono", juce::AudioChannelSet::mono() },
                                                                   { "stereo", juce::AudioChannelSet::stereo() },
                                                                   { "5.1", juce::AudioChannelSet::create5point1() } };
    // Tries all nine pairings of one input bus with one output bus and files each as "in/out".
    juce::StringArray accepted, refused;
    for (const auto& [inName, in] : sets)
        for (const auto& [outName, out] : sets)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (in);
            layout.outputBuses.add (out);
            (instance.checkBusesLayoutSupported (layout) ? accepted : refused).add (juce::String (inName) + "/" + outName);
        }
    return accepted.joinIntoString (", ") + " (refused: " + refused.joinIntoString (", ") + ")";
}

// The latency the host sees after preparing with each oversampling choice.
juce::String describeLatencies (juce::AudioPluginInstance& instance)
{
    auto* oversampling = parameterNamed (instance, "Oversampling");
    if (oversampling == nullptr)
        return "no Oversampling parameter";

    juce::StringArray parts;
    // At least two steps, so the divisor steps - 1 is never zero; with 3 steps the values set are
    // 0, 0.5 and 1.
    const int steps = std::max (2, oversampling->getNumSteps());
    for (int step = 0; step < steps; ++step)
    {
        oversampling->setValueNotifyingHost (static_cast<float> (step) / static_cast<float> (steps - 1));
        instance.releaseResources();
        // Re-preparing after each change lets the plug-in recompute its latency for the new
        // oversampling setting.
        instance.prepareToPlay (sampleRate, blockSize);
        // Lets pending messages run before the latency is read.
        MessagePump::dispatchPending();
        parts.add (oversampling->getCurrentValueAsText() + " " + juce::String (instance.getLatencySamples()));
    }
    instance.releaseResources();
    return parts.joinIntoString (", ");
}

juce::String applyAssignments (juce::AudioPluginInstance& instance, const juce::StringArray& assignments)
{
    for (const auto& assignment : assignments)
    {
        // The name is the text before the first '='; a missing '=' or an unknown name stops the
        // whole list with an error.
        auto* param = parameterNamed (instance, assignment.upToFirstOccurrenceOf ("=", false, false));
        if (param == nullptr || ! assignment.contains ("="))
            return "cannot apply --set " + assignment;
        // The text after '=' is read as a float, and any text that does not parse becomes 0.
        param->setValueNotifyingHost (assignment.fromFirstOccurrenceOf ("=", false, false).getFloatValue());
    }
    return {};
}

void runTestSignal (juce::AudioPluginInstance& instance)
{
    // Sets up two inputs and two outputs, to match the stereo buffers below.
    instance.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    instance.prepareToPlay (sampleRate, blockSize);

    // Two seconds of a 100 Hz tone with a 3 kHz burst, loud enough to reach the clipper.
    const int totalSamples = static_cast<int> (sampleRate * 2.0);
    juce::AudioBuffer<float> input (2, totalSamples), output (2, totalSamples);
    for (int i = 0; i < totalSamples; ++i)
    {
        const auto t = static_cast<double> (i) / sampleRate;
        // The burst is on for alternate 4800-sample stretches, 0.1 s each at 48 kHz: samples 0 to
        // 4799 have it, 4800 to 9599 do not, and so on.
        const auto burst = (i / 4800) % 2 == 0 ? 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 3000.0 * t) : 0.0;
        // The tone and the burst can sum to as much as 1.1, above full scale; the right channel is
        // scaled by 0.9 so the two channels differ.
        const auto value = static_cast<float> (0.8 * std::sin (2.0 * juce::MathConstants<double>::pi * 100.0 * t) + burst);
        input.setSample (0, i, value);
        input.setSample (1, i, value * 0.9f);
    }

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, blockSize);
    // 96000 samples in 512-sample blocks gives 187 full blocks and a last block of 256.
    for (int start = 0; start < totalSamples; start += blockSize)
    {
        const int n = std::min (blockSize, totalSamples - start);
        // The last argument keeps the allocated memory when the last block is shorter.
        block.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, start, n);
        instance.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);
    }

    // The output peak is taken without compensating for latency; only levels are compared.
    std::cout << "Latency:      " << instance.getLatencySamples() << " samples\n"
              << "Test signal:  2 s stereo at 48 kHz, peak in " << juce::String (peakDb (input), 2)
              << " dBFS, peak out " << juce::String (peakDb (output), 2) << " dBFS\n";
    instance.releaseResources();
}

// Opens the editor the way a host does: in a window of its own, on the desktop, with messages
// flowing; then closes it and lets the destruction messages through.
juce::String openAndCloseEditor (juce::AudioPluginInstance& instance, int milliseconds)
{
    // Held in a unique_ptr, so the editor is deleted even on the early return paths.
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    if (editor == nullptr)
        return "the plug-in created no editor";

    {
        // The inner scope destroys the window before the editor is deleted below.
        juce::DocumentWindow window ("Brevalon", juce::Colours::black, juce::DocumentWindow::closeButton);
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (editor.get(), true);
        window.setVisible (true);

        // The window stays up for the requested time while messages are dispatched every 10 ms, as
        // a host's message loop would do.
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);
        while (juce::Time::getMillisecondCounter() < end)
        {
            MessagePump::dispatchPending();
            juce::Thread::sleep (10);
        }
        std::cout << "Editor:       opened at " << editor->getWidth() << " x " << editor->getHeight()
                  << ", shown for " << milliseconds << " ms, closed\n";
        // Detaches the editor, which the window does not own, before the window is destroyed.
        window.clearContentComponent();
    }
    editor.reset();
    // Lets the messages posted during the editor's destruction run before the probe carries on.
    MessagePump::dispatchPending();
    return {};
}
} // namespace

int main (int argc, char* argv[])
{
    ProbeOptions options;
    // Options are checked before JUCE is initialised, so a usage error exits without starting the
    // GUI runtime.
    if (const auto error = parseOptions (argc, argv, options); error.isNotEmpty())
        return fail (error);

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto& bundle = options.bundle;

    if (! bundle.exists())
        return fail ("no plug-in bundle at " + bundle.getFullPathName());

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, bundle.getFullPathName());

    if (descriptions.isEmpty())
        return fail ("the VST3 host found no plug-in class in " + bundle.getFullPathName());

    // Only the first plug-in class found in the bundle is probed.
    const auto& desc = *descriptions.getFirst();
    std::cout << "Plug-in:      " << desc.name << "\n"
              << "Vendor:       " << desc.manufacturerName << "\n"
              << "Version:      " << desc.version << "\n"
              << "Category:     " << desc.category << "\n"
              << "Format:       " << desc.pluginFormatName << "\n"
              << "Bundle:       " << bundle.getFullPathName() << "\n";

    juce::String error;
    auto instance = format.createInstanceFromDescription (desc, sampleRate, blockSize, error);

    if (instance == nullptr)
        return fail ("could not create an instance: " + error);

    std::cout << "Parameters:   " << instance->getParameters().size() << "\n";
    for (auto* param : instance->getParameters())
        std::cout << "  " << param->getName (64).paddedRight (' ', 14) << " default "
                  << param->getText (param->getDefaultValue(), 32) << "\n";

    std::cout << "Layouts:      " << describeLayouts (*instance) << "\n";
    // The sweep uses a second instance, so the main instance keeps its oversampling value for the
    // steps that follow.
    if (auto sweep = format.createInstanceFromDescription (desc, sampleRate, blockSize, error))
        std::cout << "Latencies:    " << describeLatencies (*sweep) << " samples at 48 kHz\n";

    if (options.loadState != juce::File())
    {
        juce::MemoryBlock blob;
        if (! options.loadState.loadFileAsData (blob) || blob.isEmpty())
            return fail ("cannot read the state blob " + options.loadState.getFullPathName());
        // The blob is applied as is, and pending messages are dispatched so the restored values
        // are in place before they are printed.
        instance->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        MessagePump::dispatchPending();
    }

    // Assignments apply after any loaded state, so --set values override it.
    if (const auto setError = applyAssignments (*instance, options.assignments); setError.isNotEmpty())
        return fail (setError);

    // Values are printed only when something changed them.
    if (options.loadState != juce::File() || ! options.assignments.isEmpty())
    {
        std::cout << "Values:\n";
        for (auto* param : instance->getParameters())
            std::cout << "  " << param->getName (64).paddedRight (' ', 14) << " "
                      << param->getCurrentValueAsText() << " (" << juce::String (param->getValue(), 6) << ")\n";
    }

    // The saved blob includes both the loaded state and the --set values.
    if (options.saveState != juce::File())
    {
        juce::MemoryBlock blob;
        instance->getStateInformation (blob);
        if (! options.saveState.replaceWithData (blob.getData(), blob.getSize()))
            return fail ("cannot write the state blob " + options.saveState.getFullPathName());
        std::cout << "State:        " << blob.getSize() << " bytes saved\n";
    }

    // The test signal runs after all the settings, so its peaks reflect them.
    runTestSignal (*instance);

    // The editor opens last, after all the audio checks.
    if (options.editorMilliseconds >= 0)
        if (const auto editorError = openAndCloseEditor (*instance, options.editorMilliseconds); editorError.isNotEmpty())
            return fail (editorError);

    return 0;
}
