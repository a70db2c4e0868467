/*
 * Expands the command line's inputs into a list of outcomes, renders each through its own
 * RenderJob and then reports them as a table, as JSON or as an exit status. plan() turns each
 * folder into its sorted audio files, and turns a folder with none into an outcome that already
 * carries its error. run() replaces the outcomes vector, and exitStatus, summaryTable and toJson
 * only read that vector, so they reflect the latest run. One progress bar spans the whole batch,
 * with each input given an equal slice of it.
 */
#include "render/RenderBatch.h"

#include "render/ProgressBar.h"

#include <cmath>

namespace
{
// Hidden files and names starting with a dot are skipped even when their extension matches.
bool isAudioFile (const juce::File& file)
{
    return ! file.isHidden() && ! file.getFileName().startsWithChar ('.') && (file.hasFileExtension ("wav") || file.hasFileExtension ("aif") || file.hasFileExtension ("aiff"));
}

// Non-finite figures, such as the LUFS of gated silence, print as "-". With withSign, 1.234 at two
// decimals becomes "+1.23"; negative values carry their own minus sign.
juce::String figure (double value, int decimals, bool withSign = false)
{
    if (! std::isfinite (value))
        return "-";
    return (withSign && value >= 0.0 ? "+" : "") + juce::String (value, decimals);
}
} // namespace

RenderBatch::RenderBatch (RenderOptions o, juce::File folder) :
    options (std::move (o)), workingFolder (std::move (folder))
{
    // More than one input, or any folder, makes a batch, even a folder holding a single file;
    // failure messages then get the input's name as a prefix.
    batch = options.inputs.size() > 1;
    for (const auto& input : options.inputs)
        batch = batch || input.isDirectory();
}

std::vector<RenderBatch::Outcome> RenderBatch::plan() const
{
    std::vector<Outcome> planned;
    // No inputs means the built-in signal: one default Outcome whose empty File both displayName
    // and run recognise.
    if (options.inputs.isEmpty())
        planned.push_back ({});

    for (const auto& input : options.inputs)
    {
        if (! input.isDirectory())
        {
            // A plain file is planned as given, even if it does not exist; its RenderJob reports
            // that failure.
            planned.push_back ({ input, {}, {} });
            continue;
        }
        // Only the folder's own files are listed, not those in subfolders; sorting gives a stable
        // order for the labels and the table.
        auto files = input.findChildFiles (juce::File::findFiles, false, "*");
        files.removeIf ([] (const juce::File& f)
                        { return ! isAudioFile (f); });
        files.sort();
        if (files.isEmpty())
            planned.push_back ({ input, {}, "no WAV or AIFF files in the folder " + input.getFullPathName() });
        for (const auto& file : files)
            planned.push_back ({ file, {}, {} });
    }
    return planned;
}

juce::String RenderBatch::displayName (const Outcome& outcome) const
{
    if (outcome.input == juce::File())
        return "built-in " + DemoSignal::nameOf (options.demo) + " signal";
    // A path under the working folder is shown relative to it, such as "mixes/a.wav"; any other
    // path is shown in full.
    return outcome.input.isAChildOf (workingFolder) ? outcome.input.getRelativePathFrom (workingFolder) : outcome.input.getFullPathName();
}

void RenderBatch::run (const std::function<void (const juce::String&)>& onFailure)
{
    outcomes = plan();

    // Folders named for the results are made on demand, as a user who writes "out/" expects.
    juce::String folderError;
    // Only the first folder that cannot be made is recorded. Each outcome without an error of its
    // own then takes that message, so nothing renders.
    for (const auto& [folder, isFolder] : { std::pair { options.output, options.outputIsFolder }, std::pair { options.plot, options.plotIsFolder }, std::pair { options.delta, options.deltaIsFolder } })
        if (isFolder && folderError.isEmpty() && ! folder.isDirectory() && ! folder.createDirectory().wasOk())
            folderError = "cannot create the folder " + folder.getFullPathName();

    ProgressBar progress (options.showProgress);
    const auto count = static_cast<int> (outcomes.size());
    juce::StringArray outputsWritten;

    for (int index = 0; index < count; ++index)
    {
        auto& outcome = outcomes[static_cast<size_t> (index)];
        // Each input gets a copy of the options holding only that input, so the output path is
        // resolved for that input alone.
        auto single = options;
        single.inputs.clearQuick();
        if (outcome.input != juce::File())
            single.inputs.add (outcome.input);

        const auto name = displayName (outcome);
        if (outcome.error.isEmpty() && folderError.isNotEmpty())
            outcome.error = folderError;
        const auto output = single.resolvedOutput (workingFolder).getFullPathName();
        // A second input that resolves to an output already written fails instead of overwriting
        // it. Only successful writes are recorded, so a failed render does not block a later one.
        if (outcome.error.isEmpty() && outputsWritten.contains (output))
            outcome.error = "another input already writes " + output + "; rename one of them";

        if (outcome.error.isEmpty())
        {
            // The label appears only when there is more than one outcome, for example "2/5
            // mix.wav".
            const auto label = count > 1 ? juce::String (index + 1) + "/" + juce::String (count) + " " + outcome.input.getFileName() : juce::String();
            // The job's own fraction fills that job's slice of the bar: at index 1 of 4, a job
            // halfway done shows (1 + 0.5) / 4 = 0.375.
            outcome.error = RenderJob (single, workingFolder).run (outcome.report, [&] (double fraction)
                                                                   { progress.update ((index + fraction) / count, label); });
            if (outcome.error.isEmpty())
                outputsWritten.add (output);
        }

        // A true peak over the limit is reported like a failure, although the files were written.
        if (outcome.error.isNotEmpty() || outcome.report.truePeakExceeded())
        {
            progress.clear(); // the message gets a line of its own
            const auto message = outcome.error.isNotEmpty() ? outcome.error : outcome.report.truePeakComplaint();
            onFailure (batch ? name + ": " + message : message);
        }
    }
    progress.finish();
}

int RenderBatch::exitStatus() const
{
    bool exceeded = false;
    for (const auto& outcome : outcomes)
    {
        // The function returns as soon as it finds a failure, so status 1 outranks status 3
        // whenever both occur.
        if (outcome.error.isNotEmpty())
            return statusFailed;
        exceeded = exceeded || outcome.report.truePeakExceeded();
    }
    return exceeded ? statusTruePeakExceeded : 0;
}

juce::String RenderBatch::summaryTable() const
{
    const bool withTarget = options.targetLufs.has_value();
    juce::StringArray names;
    // The width starts at 5, the length of the "Input" header. A name longer than 48 characters
    // keeps its last 45 after "...", which makes it 48 wide.
    int nameWidth = 5;
    for (const auto& outcome : outcomes)
    {
        auto name = displayName (outcome);
        if (name.length() > 48)
            name = "..." + name.getLastCharacters (45);
        nameWidth = std::max (nameWidth, name.length());
        names.add (name);
    }

    // The name column is padded to the widest name, and each figure is right-aligned in 9
    // characters.
    auto row = [&] (const juce::String& name, juce::StringArray cells, const juce::String& result)
    {
        juce::String line ("  " + name.paddedRight (' ', nameWidth));
        for (const auto& cell : cells)
            line << "  " << cell.paddedLeft (' ', 9);
        return line + "  " + result + "\n";
    };

    juce::StringArray header { "in LUFS", "out LUFS", "out dBTP", "out LRA" };
    if (withTarget)
        header.add ("input dB");

    juce::String text ("Brevalon renders\n");
    text << row ("Input", header, "Result");
    int rendered = 0, failed = 0, exceeded = 0;
    for (size_t i = 0; i < outcomes.size(); ++i)
    {
        const auto& outcome = outcomes[i];
        // A failed row gets one "-" per header column, so the result column stays aligned.
        if (outcome.error.isNotEmpty())
        {
            ++failed;
            juce::StringArray empty;
            for (int c = 0; c < header.size(); ++c)
                empty.add ("-");
            text << row (names[static_cast<int> (i)], empty, "FAILED: " + outcome.error);
            continue;
        }
        ++rendered;
        const auto& r = outcome.report;
        juce::StringArray cells { figure (r.in.integratedLufs, 2), figure (r.out.integratedLufs, 2), figure (r.out.truePeakDb, 2), figure (r.out.loudnessRangeLu, 1) };
        if (withTarget)
            cells.add (r.target.has_value() ? figure (r.target->inputGainDb, 2, true) : juce::String ("-"));
        juce::String result = "ok -> " + r.outputPath;
        if (r.truePeakExceeded())
        {
            ++exceeded;
            result = "TRUE PEAK OVER " + juce::String (*r.maxTruePeakDb, 2) + " dBTP -> " + r.outputPath;
        }
        text << row (names[static_cast<int> (i)], cells, result);
    }

    text << "\n  " << rendered << " of " << static_cast<int> (outcomes.size()) << " rendered";
    if (failed > 0)
        text << ", " << failed << " failed";
    if (exceeded > 0)
        text << ", " << exceeded << " over the true-peak limit";
    if (withTarget)
        text << " (target " << juce::String (*options.targetLufs, 1) << " LUFS)";
    return text + "\n";
}

juce::String RenderBatch::toJson() const
{
    juce::Array<juce::var> renders;
    int rendered = 0, failed = 0, exceeded = 0;
    for (const auto& outcome : outcomes)
    {
        if (outcome.error.isNotEmpty())
        {
            ++failed;
            auto* entry = new juce::DynamicObject();
            // The built-in signal has no path, so its display name stands in as the input.
            entry->setProperty ("input", outcome.input == juce::File() ? juce::var (displayName (outcome)) : juce::var (outcome.input.getFullPathName()));
            entry->setProperty ("error", outcome.error);
            renders.add (juce::var (entry));
            continue;
        }
        ++rendered;
        exceeded += outcome.report.truePeakExceeded() ? 1 : 0;
        auto entry = outcome.report.toVar();
        // A successful entry gets an explicit null "error", so every entry in the list has that
        // key.
        entry.getDynamicObject()->setProperty ("error", juce::var());
        renders.add (entry);
    }

    auto* root = new juce::DynamicObject();
    // The var takes a reference to the DynamicObject and frees it along with the var.
    juce::var rootVar (root);
    root->setProperty ("renders", renders);
    root->setProperty ("rendered", rendered);
    root->setProperty ("failed", failed);
    root->setProperty ("truePeakExceeded", exceeded);
    // Multi-line output, with figures limited to six decimal places.
    return juce::JSON::toString (rootVar, false, 6) + "\n";
}
