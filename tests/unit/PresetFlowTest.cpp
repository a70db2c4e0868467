// The preset menu and its dialogs on the real processor and its presets folder: which file each
// command reaches, when the overwrite question comes, and what the user is told on failure.

#include "support/ShellMenuDump.h"
#include "support/ShellTestSupport.h"

#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"
#include "support/StateTestSupport.h"
#include "ui/shell/MenuBar.h"

#include <gtest/gtest.h>

namespace
{
using namespace ShellTest;
using namespace StateTestSupport;

class RealPresetFlows : public PresetsFolderTest
{
protected:
    juce::Component editorArea;
    std::unique_ptr<MenuBar> bar = std::make_unique<MenuBar>();

    void SetUp() override
    {
        PresetsFolderTest::SetUp();
        editorArea.setSize (1170, 780);
        editorArea.addAndMakeVisible (*bar);
        bar->setBounds (0, 0, 1170, 70);
        bar->setPresettableProcessor (&processor);
    }

    void TearDown() override
    {
        bar.reset();
        closeAllDialogs();
        PresetsFolderTest::TearDown();
    }

    PresetMenu& presets() { return bar->getPresetMenu(); }

    /** The title and text of the open dialog, which is then answered with OK or Cancel. */
    juce::String takeDialog (int answer = 1)
    {
        auto* dialog = topDialog();

        if (dialog == nullptr)
            return "(no dialog)";

        const auto seen = dialog->getName() + ": " + messageOf (*dialog);
        answerTopDialog (answer);
        return seen;
    }
};

TEST_F (RealPresetFlows, NamesThatOnceSharedAFileAreSavedApart)
{
    const auto vocals = juce::String::fromUTF8 ("\xd0\x92\xd0\xbe\xd0\xba\xd0\xb0\xd0\xbb");
    const auto guitar = juce::String::fromUTF8 ("\xd0\x93\xd0\xb8\xd1\x82\xd0\xb0\xd1\x80\xd0\xb0");

    for (const auto& name : { vocals, guitar, juce::String ("Drums v2"), juce::String ("Drums (v2)") })
    {
        EXPECT_TRUE (presets().savePresetWithName (name)) << name;
        EXPECT_EQ (takeDialog(), "Success: Preset \"" + name + "\" has been saved.");
    }

    EXPECT_EQ (filesInFolder().size(), 4);
}

TEST_F (RealPresetFlows, SavingOntoAnExistingFileAlwaysAsks)
{
    writeFile ("ab.xml", "<PARAMETERS><PARAM id=\"shape\" value=\"33\"/></PARAMETERS>");
    const auto old = fileNamed ("ab.xml").loadFileAsString();

    // "a?b" is filtered to the file name of the preset "ab".
    EXPECT_FALSE (presets().savePresetWithName ("a?b"));
    EXPECT_EQ (takeDialog (0), "Overwrite Preset?: A preset named \"ab\" already exists.\nDo you want to overwrite it?");
    EXPECT_EQ (fileNamed ("ab.xml").loadFileAsString(), old);

    EXPECT_FALSE (presets().savePresetWithName ("a?b"));
    answerTopDialog (1);
    EXPECT_EQ (takeDialog(), "Success: Preset \"a?b\" has been saved.");
    EXPECT_NE (fileNamed ("ab.xml").loadFileAsString(), old);
}

TEST_F (RealPresetFlows, MenuEntriesLoadAndDeleteTheFileTheyList)
{
    writeFile ("Kick (v2).xml", "<PARAMETERS><PARAM id=\"shape\" value=\"11\"/></PARAMETERS>");
    writeFile ("Kick v2.xml", "<PARAMETERS><PARAM id=\"shape\" value=\"22\"/></PARAMETERS>");

    ASSERT_TRUE (triggerMenuItem (presets().createMenu(), { "Kick (v2)", "Load" }));
    EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::shape), 11.0f, 1.0e-4f);

    ASSERT_TRUE (triggerMenuItem (presets().createMenu(), { "Kick (v2)", "Delete" }));
    EXPECT_EQ (takeDialog(), "Delete Preset?: Are you sure you want to delete \"Kick (v2)\"?");
    EXPECT_EQ (takeDialog(), "Success: Preset \"Kick (v2)\" has been deleted.");
    EXPECT_EQ (filesInFolder(), juce::StringArray ("Kick v2.xml"));
}

TEST_F (RealPresetFlows, FailedSaveNamesThePresetAndTheReason)
{
    ASSERT_TRUE (fileNamed ("Blocked.xml").createDirectory().wasOk());

    EXPECT_FALSE (presets().savePresetWithName ("Blocked"));
    const auto seen = takeDialog();
    EXPECT_TRUE (seen.startsWith ("Error: Preset \"Blocked\" could not be saved: ")) << seen;
    EXPECT_TRUE (seen.endsWith (".")) << seen;

    // No presets folder can be made where a file is in the way.
    presetsFolder().deleteRecursively();
    ASSERT_TRUE (presetsFolder().replaceWithText ("not a folder"));
    EXPECT_FALSE (presets().savePresetWithName ("Anything"));
    EXPECT_TRUE (takeDialog().startsWith ("Error: Preset \"Anything\" could not be saved: the presets folder"));
    EXPECT_EQ (processor.getCurrentPresetName(), juce::String ("Presets"));
    presetsFolder().deleteFile();
}

TEST_F (RealPresetFlows, FailedDeleteRenameAndLoadSayWhy)
{
    writeFile ("Gone.xml", "<PARAMETERS/>");
    writeFile ("Broken.xml", "<PARAMETERS><PARAM id=\"shape\" value=\"1\"/>");
    writeFile ("Stays.xml", "<PARAMETERS/>");

    ASSERT_TRUE (triggerMenuItem (presets().createMenu(), { "Gone", "Delete" }));
    ASSERT_TRUE (fileNamed ("Gone.xml").deleteFile()); // removed while the question is open
    answerTopDialog (1);
    EXPECT_EQ (takeDialog(), "Error: Preset \"Gone\" could not be deleted: the file no longer exists.");

    ASSERT_TRUE (fileNamed ("Folder.xml").createDirectory().wasOk());
    presets().renamePresetTo ("Stays", "Folder");
    const auto renamed = takeDialog();
    EXPECT_TRUE (renamed.startsWith ("Error: Preset \"Stays\" could not be renamed to \"Folder\": ")) << renamed;
    EXPECT_TRUE (fileNamed ("Stays.xml").existsAsFile());

    ASSERT_TRUE (triggerMenuItem (presets().createMenu(), { "Broken", "Load" }));
    EXPECT_EQ (takeDialog(), "Error: Preset \"Broken\" could not be loaded: the file is not an XML document or is incomplete.");
    EXPECT_EQ (processor.getCurrentPresetName(), juce::String ("Presets"));
}
} // namespace
