#pragma once

#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"
#include "state/PresetLibrary.h"
#include "state/UserDataLibrary.h"
#include "support/ParameterTestSupport.h"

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
        setPlainValue (processor, id, value);
}
/** A processor whose user presets folder is empty when each test starts and gone when it ends.
    Refuses to run unless HOME is the test home, so that no test touches a user's own presets, and
    holds the presets folder's lock for the whole test. */
class PresetsFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (locked);
        ASSERT_TRUE (homeIsTheTestHome());
        ASSERT_TRUE (presetsFolder().isAChildOf (juce::File (std::getenv ("HOME"))));
        presetsFolder().deleteRecursively();
    }

    void TearDown() override
    {
        presetsFolder().deleteRecursively();

        if (locked)
            folderLock.exit();
    }

    const PresetLibrary& library() const { return processor.getUserDataLibrary().getPresetLibrary(); }
    juce::File presetsFolder() const { return library().getPresetsFolder(); }
    juce::File fileNamed (const juce::String& fileName) const { return presetsFolder().getChildFile (fileName); }

    void writeFile (const juce::String& fileName, const juce::String& text)
    {
        ASSERT_TRUE (presetsFolder().createDirectory().wasOk());
        ASSERT_TRUE (fileNamed (fileName).replaceWithText (text));
    }

    /** The names of the files and folders in the presets folder, sorted. */
    juce::StringArray filesInFolder() const
    {
        juce::StringArray names;

        for (const auto& entry : juce::RangedDirectoryIterator (presetsFolder(), false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());

        names.sort (false);
        return names;
    }

    // Taken before the processor exists, released after the folder is gone.
    juce::InterProcessLock folderLock { presetsFolderLockName };
    bool locked = folderLock.enter();
    BrevalonAudioProcessor processor;
};
} // namespace StateTestSupport
