// The preset menu and its dialogs on the real processor and its presets folder: which file each
// command reaches, when the overwrite question comes, and what the user is told on failure.

#include "support/ShellMenuDump.h"
#include "support/ShellTestSupport.h"

#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"
#include "state/PresetLibrary.h"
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

    // "AB" is the preset listed as "ab", whatever the case.
    EXPECT_FALSE (presets().savePresetWithName ("AB"));
    EXPECT_EQ (takeDialog (0), "Overwrite Preset?: A preset named \"AB\" already exists.\nDo you want to overwrite it?");
    EXPECT_EQ (fileNamed ("ab.xml").loadFileAsString(), old);
}

// A name the folder would store under another name ("a?b" as "ab") is refused with a message that
// names what it would have become; nothing is written and the current preset stays as it was. So
// the presets button never shows a name the menu does not list.
TEST_F (RealPresetFlows, NamesStoredDifferentlyAreRefusedWithTheNameTheyWouldGet)
{
    writeFile ("ab.xml", "<PARAMETERS><PARAM id=\"shape\" value=\"33\"/></PARAMETERS>");
    const auto old = fileNamed ("ab.xml").loadFileAsString();

    for (const juce::String name : { "a?b", "Drums/Bus: 2", "CON", "Kick*", "Tab\tName" })
    {
        EXPECT_FALSE (presets().savePresetWithName (name)) << name;
        const auto seen = takeDialog();
        EXPECT_TRUE (seen.startsWith ("Invalid Name: A preset cannot be named \"" + name + "\"")) << seen;
        EXPECT_TRUE (seen.contains ("stored as \"" + PresetLibrary::sanitisePresetName (name) + "\"")) << seen;
        EXPECT_EQ (topDialog(), nullptr) << "one message only, no overwrite question: " << name;

        const auto current = processor.getCurrentPresetName();
        EXPECT_TRUE (current == PresettableProcessor::placeholderPresetName || processor.getUserPresetNames().contains (current)) << current;
    }

    EXPECT_EQ (filesInFolder(), juce::StringArray ("ab.xml"));
    EXPECT_EQ (fileNamed ("ab.xml").loadFileAsString(), old);
}

TEST_F (RealPresetFlows, RenamingToANameStoredDifferentlyIsRefusedAndADeletedCurrentPresetIsForgotten)
{
    ASSERT_TRUE (presets().savePresetWithName ("Drums Bus 2"));
    takeDialog();

    presets().renamePresetTo ("Drums Bus 2", "Drums/Bus: 3");
    EXPECT_TRUE (takeDialog().startsWith ("Invalid Name: A preset cannot be named \"Drums/Bus: 3\""));
    EXPECT_EQ (filesInFolder(), juce::StringArray ("Drums Bus 2.xml"));
    EXPECT_EQ (processor.getCurrentPresetName(), juce::String ("Drums Bus 2"));

    // Deleted from the menu, the current preset is no longer named on the button.
    ASSERT_TRUE (triggerMenuItem (presets().createMenu(), { "Drums Bus 2", "Delete" }));
    EXPECT_EQ (takeDialog(), "Delete Preset?: Are you sure you want to delete \"Drums Bus 2\"?");
    EXPECT_EQ (takeDialog(), "Success: Preset \"Drums Bus 2\" has been deleted.");
    EXPECT_EQ (processor.getCurrentPresetName(), PresettableProcessor::placeholderPresetName);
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
