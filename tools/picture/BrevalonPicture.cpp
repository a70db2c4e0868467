// brevalon-picture: renders the control panel, or the editor the plug-in opens for a host, offscreen
// into a PNG file, with chosen parameter values, power state and meter values. No host, no audio
// device and no window are needed; scripts/pictures.sh runs it under a virtual display so that
// editors which ask for the screen's size also work.

#include "PictureRequest.h"

#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"
#include "ui/panel/ControlPanel.h"
#include "ui/shell/LoudnessReadoutRow.h"

#include <iostream>

namespace
{
// Enough 33 ms ticks for the clip display to settle on its target from anywhere.
constexpr int settleTicks = 120;

// The panel's size in the editor window's default size (1170 x 780 less its menu bar).
constexpr int defaultPanelWidth = 1170;
constexpr int defaultPanelHeight = 710;

// Prints the message to standard error and returns 1, which main passes on as the exit code.
int fail (const juce::String& message)
{
    std::cerr << "brevalon-picture: " << message << std::endl;
    return 1;
}

// Depth-first search: it checks the root itself first, then each child in order, and returns the
// first component of type Part, or nullptr.
template <typename Part>
Part* findPart (juce::Component& root)
{
    if (auto* part = dynamic_cast<Part*> (&root))
        return part;

    for (auto* child : root.getChildren())
        if (auto* part = findPart<Part> (*child))
            return part;

    return nullptr;
}

// Text of only digits, signs, points and e is read as a plain number. Other text is matched
// case-insensitively against a choice parameter's choices, giving its index, or taken as on/off
// for a bool. So "mode=Hard" becomes the index of Hard.
bool applyParameter (BrevalonAudioProcessor& processor, const juce::String& id, const juce::String& text, juce::String& error)
{
    auto* parameter = processor.getParameterTree().getParameter (id);

    if (parameter == nullptr)
    {
        error = "no parameter '" + id + "'; the IDs are " + juce::StringArray (ParameterIds::all.data(), ParameterIds::count).joinIntoString (", ");
        return false;
    }

    const auto range = parameter->getNormalisableRange();
    float plain;

    if (text.containsOnly ("0123456789.+-eE"))
    {
        plain = text.getFloatValue();
    }
    else if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
    {
        const auto index = choice->choices.indexOf (text, true);

        if (index < 0)
        {
            error = "'" + id + "' takes one of " + choice->choices.joinIntoString (", ") + ", not '" + text + "'";
            return false;
        }

        plain = static_cast<float> (index);
    }
    else if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr && (text == "on" || text == "off"))
    {
        plain = text == "on" ? 1.0f : 0.0f;
    }
    else
    {
        error = "'" + id + "' takes a number, not '" + text + "'";
        return false;
    }

    // Values outside the normalisable range are refused, with the range in the message, rather
    // than clamped.
    if (plain < range.start || plain > range.end)
    {
        error = "'" + id + "' runs from " + juce::String (range.start) + " to " + juce::String (range.end) + ", not " + text;
        return false;
    }

    processor.setPlainParameterValue (id, plain);
    return true;
}

bool writePng (const juce::Image& image, const juce::File& file, juce::String& error)
{
    if (! file.getParentDirectory().createDirectory())
    {
        error = "cannot create the folder " + file.getParentDirectory().getFullPathName();
        return false;
    }

    // Written beside the target and moved over it, so a failed write never leaves half a picture.
    juce::TemporaryFile temporary (file);

    {
        // The inner scope destroys the stream, closing the temporary file, before it is moved over
        // the target.
        juce::FileOutputStream stream (temporary.getFile());
        juce::PNGImageFormat png;

        if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
        {
            error = "cannot write " + temporary.getFile().getFullPathName();
            return false;
        }
    }

    if (! temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot replace " + file.getFullPathName();
        return false;
    }

    return true;
}

} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    // Help is checked before parsing, so --help works even alongside invalid arguments.
    if (arguments.contains ("--help") || arguments.contains ("-h"))
    {
        std::cout << PictureRequest::usage();
        return 0;
    }

    juce::String error;
    const auto request = PictureRequest::parse (arguments, error);

    if (! request)
        return fail (error + "\n" + PictureRequest::usage());

    // JUCE starts only after the arguments parse, so a bad command line fails without bringing up
    // the GUI system.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    BrevalonAudioProcessor processor;

    for (const auto& [id, value] : request->parameterValues)
        if (! applyParameter (processor, id, value, error))
            return fail (error);

    // Applied after every --set, so --power wins over a --set of the same parameter. Its result is
    // not checked.
    if (request->powerOn)
        applyParameter (processor, ParameterIds::power, *request->powerOn ? "1" : "0", error);

    std::unique_ptr<juce::Component> subject;

    // The panel gets the default window's panel size, while the editor keeps the size it gives
    // itself. --size overrides either.
    if (request->subject == PictureRequest::Subject::panel)
    {
        subject = std::make_unique<ControlPanel> (processor);
        subject->setSize (defaultPanelWidth, defaultPanelHeight);
    }
    else
    {
        subject.reset (processor.createEditor());

        if (subject == nullptr)
            return fail ("the processor built no editor");
    }

    if (request->size)
        subject->setSize (request->size->x, request->size->y);

    if (subject->getWidth() < 1 || subject->getHeight() < 1)
        return fail ("nothing to draw: the " + juce::String (request->subject == PictureRequest::Subject::panel ? "panel" : "editor") + " has no size");

    // Read-outs are published and the row refreshed only when the row exists and --loudness was
    // given.
    if (auto* row = findPart<LoudnessReadoutRow> (*subject); row != nullptr && request->loudness)
    {
        const auto& [in, out, peak] = *request->loudness;
        processor.getLoudnessReadouts().publish (in, out, peak, 0.0f);
        row->refresh();
    }

    if (auto* panel = findPart<ControlPanel> (*subject))
    {
        // The meter source returns this fixed snapshot, captured by value, on every call.
        const ControlPanel::MeterSnapshot meters { request->inputLeft, request->inputRight, request->outputLeft, request->outputRight, request->clipAmount };
        panel->setMeterSource ([meters]
                               { return meters; });

        // The timer is driven by hand with 120 calls, since no message loop runs here. This lets
        // the clip display reach its target before the picture is taken.
        for (int i = 0; i < settleTicks; ++i)
            panel->timerCallback();
    }

    // The image is cleared to transparent before painting, so uncovered areas stay see-through in
    // the PNG.
    juce::Image image (juce::Image::ARGB, subject->getWidth(), subject->getHeight(), true, juce::SoftwareImageType());

    {
        // The Graphics context lives in its own scope and is gone before the image is encoded.
        juce::Graphics g (image);
        subject->paintEntireComponent (g, true);
    }

    if (! writePng (image, request->output, error))
        return fail (error);

    // On success, the absolute path and pixel size go to standard output.
    std::cout << request->output.getFullPathName() << " (" << image.getWidth() << "x" << image.getHeight() << ")" << std::endl;
    return 0;
}
