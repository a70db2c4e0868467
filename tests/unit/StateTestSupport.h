#pragma once

#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>

/** Helpers shared by the state, undo and preset tests. */
namespace StateTestSupport
{
/** Held by every test that uses the user presets folder: ctest runs tests in parallel processes
    that share one test home. */
inline constexpr const char* presetsFolderLockName = "BrevalonTestPresetsFolder";

/** Whether HOME is the scratch home ctest sets, so that no test touches a user's own presets. */
inline ::testing::AssertionResult homeIsTheTestHome()
{
    const auto* home = std::getenv ("HOME");

    if (home == nullptr)
        return ::testing::AssertionFailure() << "HOME is not set";

    if (! juce::String (home).contains ("test-home"))
        return ::testing::AssertionFailure() << "tests must run with HOME set to the test home";

    return ::testing::AssertionSuccess();
}

/** Moves a parameter to a plain value the way the editor does, through the host notification. */
inline void setPlain (BrevalonAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getParameterTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline juce::MemoryBlock blobOf (BrevalonAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

/** A blob around the given text: magic, the declared length (the text's own by default), the
    text and a zero byte. */
inline juce::MemoryBlock makeBlob (const juce::String& xml, juce::int64 declaredLength = -1)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    const auto utf8Length = static_cast<juce::int64> (xml.getNumBytesAsUTF8());
    out.writeInt (static_cast<int> (declaredLength < 0 ? utf8Length : declaredLength));
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

inline void restore (BrevalonAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
}

/** Values that differ from every default, in each parameter's own units. */
inline const std::pair<const char*, float> nonDefaultValues[] = {
    { ParameterIds::power, 0.0f },
    { ParameterIds::mode, 1.0f },
    { ParameterIds::input, 5.5f },
    { ParameterIds::shape, 33.0f },
    { ParameterIds::ceiling, -3.25f },
    { ParameterIds::output, 2.0f },
    { ParameterIds::master, -7.5f },
    { ParameterIds::mix, 42.0f },
    { ParameterIds::edge, -20.0f },
    { ParameterIds::lowProtect, 12.0f },
    { ParameterIds::oversampling, 3.0f },
};

inline void setNonDefaults (BrevalonAudioProcessor& processor)
{
    for (const auto& [id, value] : nonDefaultValues)
        setPlain (processor, id, value);
}
} // namespace StateTestSupport
