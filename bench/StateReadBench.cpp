// Cost of restoring hostile host blobs through setStateInformation, by size: the shapes that once
// made the checks before parsing super-linear (many attributes in one element, long runs of
// character references), plus the largest plain documents. Every case must stay far below 50 ms
// up to the 1 MiB cap; run with --benchmark_filter to pick sizes.

#include "core/BrevalonAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// The processor's parameter tree expects JUCE's message manager to exist; it is never shut down.
void ensureJuce()
{
    static const bool initialised = []
    {
        juce::initialiseJuce_GUI();
        return true;
    }();
    juce::ignoreUnused (initialised);
}

juce::MemoryBlock blobAround (const juce::String& xml)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt (static_cast<int> (xml.getNumBytesAsUTF8()));
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Distinct attributes in the root until the text reaches the size.
juce::String manyAttributes (int64_t bytes)
{
    juce::MemoryOutputStream out;
    out << "<PARAMETERS";

    for (int i = 0; static_cast<int64_t> (out.getDataSize()) < bytes - 32; ++i)
        out << " a" << i << "=\"1\"";

    out << "><PARAM id=\"shape\" value=\"20\"/></PARAMETERS>";
    return out.toString();
}

// A preset name made of character references.
juce::String manyReferences (int64_t bytes)
{
    const auto count = static_cast<int> ((bytes - 64) / 5);
    return "<PARAMETERS uiCurrentPresetName=\"" + juce::String::repeatedString ("&#65;", count)
           + "\"><PARAM id=\"shape\" value=\"20\"/></PARAMETERS>";
}

// One long plain preset name: the largest ordinary document.
juce::String longName (int64_t bytes)
{
    const auto count = static_cast<int> (bytes - 96);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PARAMETERS uiCurrentPresetName=\""
           + juce::String::repeatedString ("x", count) + "\"><PARAM id=\"shape\" value=\"20\"/></PARAMETERS>";
}

// The same, cut before its last character: refused, after reading all of it.
juce::String truncatedLongName (int64_t bytes) { return longName (bytes).dropLastCharacters (1); }

template <juce::String (*makeXml) (int64_t)>
void restore (benchmark::State& state)
{
    ensureJuce();
    auto processor = std::make_unique<BrevalonAudioProcessor>();
    const auto blob = blobAround (makeXml (state.range (0)));

    for (auto _ : state)
        processor->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * static_cast<int64_t> (blob.getSize()));
}

void sizes (benchmark::internal::Benchmark* b)
{
    b->ArgName ("bytes")->Unit (benchmark::kMillisecond);

    // The largest stays just under the cap, so that it is read rather than refused for its size.
    for (auto bytes : { 5 << 10, 10 << 10, 20 << 10, 100 << 10, 200 << 10, (1 << 20) - 256 })
        b->Arg (bytes);
}
} // namespace

BENCHMARK (restore<manyAttributes>)->Name ("stateRead/manyAttributes")->Apply (sizes);
BENCHMARK (restore<manyReferences>)->Name ("stateRead/manyReferences")->Apply (sizes);
BENCHMARK (restore<longName>)->Name ("stateRead/longName")->Apply (sizes);
BENCHMARK (restore<truncatedLongName>)->Name ("stateRead/truncatedLongName")->Apply (sizes);
