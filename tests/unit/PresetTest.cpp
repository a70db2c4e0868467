/*
 * Exercises the processor's preset storage from end to end. It checks where the per-version data
 * folder and settings file sit, and how a typed name is filtered into a file stem inside the
 * presets folder. It then checks how save, load, rename, delete and listing behave on ordinary
 * files, colliding names, hand-placed files, malformed content and special files. Fixture tests go
 * through PresetsFolderTest, whose processor, library(), presetsFolder(), fileNamed(), writeFile()
 * and filesInFolder() reach that folder, while blobOf() snapshots the processor so a failed load
 * can be shown to change nothing. Table suites feed name cases, malformed contents and factory
 * rows through gtest parameters.
 */
#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"
#include "state/FactoryPresets.h"
#include "state/PresetLibrary.h"
#include "state/UserDataFolder.h"
#include "state/UserDataLibrary.h"
#include "support/StateTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <future>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace StateTestSupport;

using PresetFixture = PresetsFolderTest;

//==============================================================================
TEST_F (PresetFixture, DataFolderIsTheVersionedFolderInTheUsersConfiguration)
{
    // BREVALON_VERSION_STRING joins the neighbouring string literals at compile time, so the
    // expected folder is one literal path under HOME/.config.
    const auto expected = juce::File (std::getenv ("HOME")).getChildFile (".config/OstrelAudio/Brevalon/version_" BREVALON_VERSION_STRING);
    EXPECT_EQ (library().getDataFolder(), expected);
    // Presets sit in a child of the same data folder, so presets and settings share one
    // per-version root.
    EXPECT_EQ (presetsFolder(), expected.getChildFile ("Presets"));
}

TEST (UserDataFolder, SettingsOptionsAddressTheSettingsFileInTheDataFolder)
{
    // The settings options and folderFor are both derived from the same product info, which is
    // what lets the default file be compared against the data folder below.
    const auto options = UserDataFolder::settingsOptionsFor (makeProductInfo());
    EXPECT_EQ (options.applicationName, juce::String ("Brevalon"));
    EXPECT_EQ (options.filenameSuffix, juce::String (".settings"));
    // The file sits beside the presets on every platform, whatever folder name that takes.
    EXPECT_EQ (options.getDefaultFile(), UserDataFolder::folderFor (makeProductInfo()).getChildFile ("Brevalon.settings"));
    // Checking the path tail as well catches the case where folderFor and getDefaultFile agree
    // with each other on a wrong folder.
    EXPECT_TRUE (options.getDefaultFile().getFullPathName().endsWith ("OstrelAudio/Brevalon/version_" BREVALON_VERSION_STRING "/Brevalon.settings"));
    EXPECT_FALSE (options.commonToAllUsers);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_FALSE (options.doNotSave);
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (options.processLock, nullptr);

    // A freshly built processor must already have its user data library configured, using the same
    // folder name as the free function.
    BrevalonAudioProcessor processor;
    EXPECT_TRUE (processor.getUserDataLibrary().isConfigured());
    EXPECT_EQ (processor.getUserDataLibrary().getSettingsOptions().folderName, options.folderName);
}

TEST (PresetLibraryUnconfigured, EveryOperationFails)
{
    // With no folder set, each call reports failure or gives an empty result: getPresetFile
    // returns a default juce::File and the list is empty.
    PresetLibrary library;
    juce::ValueTree tree ("PARAMETERS");
    EXPECT_EQ (library.getPresetFile ("x"), juce::File());
    EXPECT_TRUE (library.listPresetNames().isEmpty());
    EXPECT_FALSE (library.writePreset ("x", tree));
    EXPECT_FALSE (library.readPreset ("x", tree));
    EXPECT_FALSE (library.deletePreset ("x"));
    EXPECT_FALSE (library.renamePreset ("x", "y"));
}

//==============================================================================
struct NameCase
{
    // label only names the gtest instance; name is the typed UTF-8 text and fileStem is the
    // expected stem, before ".xml" is added.
    const char* label;
    const char* name;
    const char* fileStem;
};

class PresetNameFilter : public PresetFixture, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P (PresetNameFilter, KeepsOnlyPlainCharactersAndStaysInThePresetsFolder)
{
    const auto& c = GetParam();
    const auto name = juce::String::fromUTF8 (c.name);
    // Both sides go through fromUTF8, so non-ASCII stems are compared as the same characters
    // rather than as mis-read bytes.
    EXPECT_EQ (PresetLibrary::sanitisePresetName (name), juce::String::fromUTF8 (c.fileStem));

    const auto file = library().getPresetFile (name);
    // Whatever the typed name holds, including slashes, dots or drive letters, the file must land
    // directly in the presets folder.
    EXPECT_EQ (file.getParentDirectory(), presetsFolder());
    EXPECT_EQ (file.getFileName(), juce::String::fromUTF8 (c.fileStem) + ".xml");
}

// The rows show the order of steps: trimming runs before filtering, so "? lead * trail ?" keeps
// the spaces that sat next to the dropped ? and *. An empty, blank or dots-only result becomes
// "Preset". Device names are matched ignoring case, even with a suffix or after filtering, and
// gain a leading underscore. "CONSOLE" is left alone, and "a.xml" keeps its suffix, so its file
// becomes a.xml.xml.
INSTANTIATE_TEST_SUITE_P (Table,
                          PresetNameFilter,
                          ::testing::Values (NameCase { "Plain", "My Preset_2-b", "My Preset_2-b" },
                                             NameCase { "Trimmed", "  Loud \t\n", "Loud" },
                                             NameCase { "OnlyDropped", "???", "Preset" },
                                             NameCase { "Empty", "", "Preset" },
                                             NameCase { "Blank", "   ", "Preset" },
                                             NameCase { "TrimBeforeFilter", "? lead * trail ?", " lead  trail " },
                                             NameCase { "Slashes", "a/b\\c", "abc" },
                                             NameCase { "ParentFolder", "../../../etc/passwd", "......etcpasswd" },
                                             NameCase { "DotsOnly", "..", "Preset" },
                                             NameCase { "AbsolutePath", "/tmp/x", "tmpx" },
                                             NameCase { "DriveLetter", "C:\\Windows\\x", "CWindowsx" },
                                             NameCase { "WindowsForbidden", "a<b>c:d\"e|f?g*h", "abcdefgh" },
                                             NameCase { "ControlCharacters", "a\x01\x7f"
                                                                             "b",
                                                        "ab" },
                                             NameCase { "Cyrillic", "\xd0\x92\xd0\xbe\xd0\xba\xd0\xb0\xd0\xbb", "\xd0\x92\xd0\xbe\xd0\xba\xd0\xb0\xd0\xbb" },
                                             NameCase { "NonAscii", "Caf\xc3\xa9 \xe2\x86\x92 Bus", "Caf\xc3\xa9 \xe2\x86\x92 Bus" },
                                             NameCase { "Punctuation", "Drums (v2) & Co.!", "Drums (v2) & Co.!" },
                                             NameCase { "ReservedDevice", "CON", "_CON" },
                                             NameCase { "ReservedDeviceAnyCase", "com1", "_com1" },
                                             NameCase { "ReservedDeviceWithDot", "Nul.backup", "_Nul.backup" },
                                             NameCase { "ReservedDeviceAfterFilter", "AUX?", "_AUX" },
                                             NameCase { "NotReserved", "CONSOLE", "CONSOLE" },
                                             NameCase { "XmlExtensionKept", "a.xml", "a.xml" }),
                          [] (const auto& info)
                          { return std::string (info.param.label); });

TEST_F (PresetFixture, VeryLongNamesStayInsideThePresetsFolderAndFailCleanly)
{
    // Two hundred repeats give an 800-character name full of "../". Once the slashes are dropped,
    // the file must still sit in the presets folder.
    const auto name = juce::String::repeatedString ("../x", 200);
    EXPECT_EQ (library().getPresetFile (name).getParentDirectory(), presetsFolder());

    processor.setCurrentPreset ("Before", false, false);
    // A 400-character stem is expected to fail to save; the current name and the empty folder then
    // show that the failure touched nothing.
    EXPECT_FALSE (processor.saveUserPreset (juce::String::repeatedString ("n", 400)));
    EXPECT_EQ (processor.getCurrentPresetName(), juce::String ("Before"));
    EXPECT_TRUE (filesInFolder().isEmpty());
}

//==============================================================================
TEST_F (PresetFixture, NameOfDroppedCharactersSavesAsPresetAndKeepsTheTypedName)
{
    ASSERT_TRUE (processor.saveUserPreset ("???"));
    EXPECT_TRUE (fileNamed ("Preset.xml").existsAsFile());
    EXPECT_EQ (processor.getCurrentPresetName(), juce::String ("???"));
    EXPECT_TRUE (processor.isCurrentPresetUser());
    EXPECT_EQ (processor.getUserPresetNames(), juce::StringArray ("Preset"));
}

TEST_F (PresetFixture, NamesDifferingInDroppedCharactersShareAFile)
{
    setPlainValue (processor, ParameterIds::shape, 20.0f);
    ASSERT_TRUE (processor.saveUserPreset ("Drums"));
    setPlainValue (processor, ParameterIds::shape, 70.0f);
    // "Drums?" filters to "Drums", so this save overwrites the first file, and loading "Drums"
    // gives the later value of 70 rather than 20.
    ASSERT_TRUE (processor.saveUserPreset ("Drums?"));
    EXPECT_EQ (filesInFolder(), juce::StringArray ("Drums.xml"));

    setPlainValue (processor, ParameterIds::shape, 0.0f);
    ASSERT_TRUE (processor.loadUserPreset ("Drums"));
    EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::shape), 70.0f, 1.0e-4f);
}

TEST_F (PresetFixture, ListingIsSortedIgnoringCaseAndOnlyHoldsXmlFiles)
{
    for (auto* fileName : { "gamma.xml", "Beta.xml", "alpha.xml", "notes.txt" })
        writeFile (fileName, "<PARAMETERS/>");

    // A directory named folder.xml and an .xml file in the subfolder sub must both stay out of the
    // list, so only plain files directly in the folder count.
    ASSERT_TRUE (fileNamed ("folder.xml").createDirectory().wasOk());
    ASSERT_TRUE (fileNamed ("sub").getChildFile ("deep.xml").create().wasOk());

    // The list is sorted ignoring case: alpha, Beta, gamma, although a case-sensitive sort would
    // put Beta first.
    EXPECT_EQ (processor.getUserPresetNames(), juce::StringArray ("alpha", "Beta", "gamma"));
}

TEST_F (PresetFixture, ListingWithoutAFolderIsEmptyAndCreatesNothing)
{
    EXPECT_TRUE (processor.getUserPresetNames().isEmpty());
    // Listing a folder that does not exist must not create it.
    EXPECT_FALSE (presetsFolder().exists());
}

TEST_F (PresetFixture, ScriptsAndPunctuationKeepFilesOfTheirOwn)
{
    // The two non-ASCII names and the two "Drums" names each keep a distinct stem, so four saves
    // give four files, and each load must return its own shape value.
    const std::pair<const char*, float> presets[] = { { "\xd0\x92\xd0\xbe\xd0\xba\xd0\xb0\xd0\xbb", 20.0f },
                                                      { "\xd0\x93\xd0\xb8\xd1\x82\xd0\xb0\xd1\x80\xd0\xb0", 30.0f },
                                                      { "Drums v2", 40.0f },
                                                      { "Drums (v2)", 50.0f } };

    for (const auto& [name, shape] : presets)
    {
        setPlainValue (processor, ParameterIds::shape, shape);
        ASSERT_TRUE (processor.saveUserPreset (juce::String::fromUTF8 (name)));
    }

    EXPECT_EQ (filesInFolder().size(), 4);

    for (const auto& [name, shape] : presets)
    {
        // Streaming the raw name into the message identifies which row failed.
        ASSERT_TRUE (processor.loadUserPreset (juce::String::fromUTF8 (name))) << name;
        EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::shape), shape, 1.0e-4f) << name;
    }
}

TEST_F (PresetFixture, ListedNamesActOnExactlyTheirOwnFile)
{
    // Placed by hand: names that the file-name filter would change, beside the files they
    // would change into.
    writeFile ("Kick (v2).xml", "<PARAMETERS><PARAM id=\"shape\" value=\"11\"/></PARAMETERS>");
    writeFile ("Kick v2.xml", "<PARAMETERS><PARAM id=\"shape\" value=\"22\"/></PARAMETERS>");
    writeFile ("a?b.xml", "<PARAMETERS><PARAM id=\"shape\" value=\"33\"/></PARAMETERS>");
    writeFile ("ab.xml", "<PARAMETERS><PARAM id=\"shape\" value=\"44\"/></PARAMETERS>");
    // The names come from the file stems as they are on disk, so "a?b" shows up although the
    // filter never produces it. Sorting puts "a?b" before "ab" because '?' (0x3F) is below 'b'
    // (0x62), and "Kick (v2)" before "Kick v2" because '(' (0x28) is below 'v'.
    EXPECT_EQ (processor.getUserPresetNames(), juce::StringArray ("a?b", "ab", "Kick (v2)", "Kick v2"));

    // Each listed name must open its own file rather than the file of its filtered stem: "a?b"
    // gives 33 from a?b.xml, not 44 from ab.xml.
    for (const auto& [name, shape] : { std::pair { "Kick (v2)", 11.0f }, std::pair { "Kick v2", 22.0f }, std::pair { "a?b", 33.0f }, std::pair { "ab", 44.0f } })
    {
        ASSERT_TRUE (processor.loadUserPreset (name)) << name;
        EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::shape), shape, 1.0e-4f) << name;
    }

    ASSERT_TRUE (processor.deleteUserPreset ("Kick (v2)"));
    EXPECT_FALSE (fileNamed ("Kick (v2).xml").exists());
    EXPECT_TRUE (fileNamed ("Kick v2.xml").existsAsFile());

    // Renaming moves a?b.xml to Moved.xml and leaves ab.xml untouched, and the moved file still
    // holds 33.
    ASSERT_TRUE (processor.renameUserPreset ("a?b", "Moved"));
    EXPECT_FALSE (fileNamed ("a?b.xml").exists());
    EXPECT_TRUE (fileNamed ("ab.xml").existsAsFile());
    ASSERT_TRUE (processor.loadUserPreset ("Moved"));
    EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::shape), 33.0f, 1.0e-4f);

    // Once its own file is gone, a listed name never falls back to another file.
    EXPECT_FALSE (processor.deleteUserPreset ("Kick (v2)"));
    // After the rename, a?b.xml no longer exists, and deleting "a?b" must fail rather than remove
    // ab.xml, which the next line confirms.
    EXPECT_FALSE (processor.deleteUserPreset ("a?b"));
    EXPECT_TRUE (fileNamed ("ab.xml").existsAsFile());
}

TEST_F (PresetFixture, SavedFileIsTheParameterStateInTheDefaultTextFormat)
{
    ASSERT_TRUE (processor.saveUserPreset ("Format"));
    const auto text = fileNamed ("Format.xml").loadFileAsString();
    // The header is an XML declaration followed by two CRLF pairs, so the root starts after one
    // blank line.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMETERS>"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), 0);
    // The root carries no attributes and holds one child for each parameter except the monitoring
    // ones.
    EXPECT_EQ (xml->getNumChildElements(), ParameterIds::count - monitoringParameterCount);
}

//==============================================================================
TEST_F (PresetFixture, UserPresetLoadKeepsMasterAndIsOneUndoStep)
{
    // setNonDefaults gives shape 33 and oversampling 3 here, which the checks after the load read
    // back from the saved file.
    setNonDefaults (processor);
    setPlainValue (processor, ParameterIds::master, 7.0f);
    ASSERT_TRUE (processor.saveUserPreset ("Mine"));

    processor.loadFactoryPreset ("Warm Masters");
    setPlainValue (processor, ParameterIds::master, -2.0f);
    processor.setSavedWindowSize (1000.0f, 700.0f);

    ASSERT_TRUE (processor.loadUserPreset ("Mine"));
    // Master was saved as 7 but stays at the -2 set after the factory load, so a user preset never
    // restores master.
    EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::master), -2.0f, 1.0e-4f);
    EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::shape), 33.0f, 1.0e-4f);
    EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::oversampling), 3.0f, 1.0e-4f);
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), juce::String ("Mine"));
    EXPECT_TRUE (processor.isCurrentPresetUser());
    // A window size set before the load survives it, so loading a preset does not clear the saved
    // editor size.
    EXPECT_TRUE (processor.isSavedWindowSizeSet());
    EXPECT_FALSE (processor.isSuspended());

    // One undo returns all of the Warm Masters state, whose shape is 8, and the " *" mark remains
    // because master was changed after that load.
    processor.undo();
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), juce::String ("Warm Masters *"));
    EXPECT_FALSE (processor.isCurrentPresetUser());
    EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::shape), 8.0f, 1.0e-4f);
}

// The " *" mark appears once any value differs from the loaded or saved preset, and it goes away
// on a save or on a reload of that preset.
TEST_F (PresetFixture, DisplayNameGainsAndLosesTheModifiedMark)
{
    processor.loadFactoryPreset ("Punchy Drums");
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), juce::String ("Punchy Drums"));

    setPlainValue (processor, ParameterIds::master, 1.0f);
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), juce::String ("Punchy Drums *"));

    ASSERT_TRUE (processor.saveUserPreset ("Drums Mine"));
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), juce::String ("Drums Mine"));

    setPlainValue (processor, ParameterIds::power, 0.0f);
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), juce::String ("Drums Mine *"));

    ASSERT_TRUE (processor.loadUserPreset ("Drums Mine"));
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), juce::String ("Drums Mine"));
}

TEST_F (PresetFixture, RenameOntoAnExistingFileFailsAndLeavesBothFiles)
{
    writeFile ("One.xml", "<PARAMETERS><PARAM id=\"shape\" value=\"1\"/></PARAMETERS>");
    writeFile ("Two.xml", "<PARAMETERS><PARAM id=\"shape\" value=\"2\"/></PARAMETERS>");
    ASSERT_TRUE (processor.loadUserPreset ("One"));

    EXPECT_FALSE (processor.renameUserPreset ("One", "Two"));
    // "Two?" filters to the existing Two, so this rename is refused for the same reason as
    // renaming straight onto "Two".
    EXPECT_FALSE (processor.renameUserPreset ("One", "Two?"));
    // A blank target is refused even though the filter would map it to "Preset".
    EXPECT_FALSE (processor.renameUserPreset ("One", "   "));
    EXPECT_FALSE (processor.renameUserPreset ("Missing", "Three"));
    // Both files must be byte for byte as written, and the current name must stay "One".
    EXPECT_EQ (fileNamed ("One.xml").loadFileAsString(), juce::String ("<PARAMETERS><PARAM id=\"shape\" value=\"1\"/></PARAMETERS>"));
    EXPECT_EQ (fileNamed ("Two.xml").loadFileAsString(), juce::String ("<PARAMETERS><PARAM id=\"shape\" value=\"2\"/></PARAMETERS>"));
    EXPECT_EQ (processor.getCurrentPresetName(), juce::String ("One"));

    ASSERT_TRUE (fileNamed ("Folder.xml").createDirectory().wasOk());
    // A directory holding the target file name blocks the rename just as an existing file does,
    // and it is left in place.
    EXPECT_FALSE (processor.renameUserPreset ("One", "Folder"));
    EXPECT_TRUE (fileNamed ("Folder.xml").isDirectory());
}

TEST_F (PresetFixture, RenameAndDeleteOfTheCurrentPresetFollowIgnoringCase)
{
    ASSERT_TRUE (processor.saveUserPreset ("Bass"));
    // The current name differs from the file only in case, yet the rename carries it along to "Sub
    // Bass".
    processor.setCurrentPreset ("BASS", true, false);
    ASSERT_TRUE (processor.renameUserPreset ("Bass", "Sub Bass"));
    EXPECT_EQ (processor.getCurrentPresetName(), juce::String ("Sub Bass"));
    EXPECT_TRUE (fileNamed ("Sub Bass.xml").existsAsFile());
    EXPECT_FALSE (fileNamed ("Bass.xml").exists());

    ASSERT_TRUE (processor.saveUserPreset ("Other"));
    // Deleting a preset that is not current leaves the current name, "Other", alone.
    ASSERT_TRUE (processor.deleteUserPreset ("Sub Bass"));
    EXPECT_EQ (processor.getCurrentPresetName(), juce::String ("Other"));

    processor.setCurrentPreset ("OTHER", true, true);
    // Deleting the current preset, matched ignoring case, resets the name to "Presets" and clears
    // the user flag, and a second delete fails because the file is gone.
    ASSERT_TRUE (processor.deleteUserPreset ("Other"));
    EXPECT_EQ (processor.getCurrentPresetName(), juce::String ("Presets"));
    EXPECT_FALSE (processor.isCurrentPresetUser());
    EXPECT_FALSE (processor.deleteUserPreset ("Other"));
}

TEST_F (PresetFixture, FailedWriteRenameOrDeleteLeavesThePresetInformation)
{
    processor.loadFactoryPreset ("808 Grip");
    setPlainValue (processor, ParameterIds::mix, 20.0f);
    // A directory where Blocked.xml would go makes the save fail. The same directory makes
    // deleting "Blocked" fail, because only plain files count as presets.
    ASSERT_TRUE (fileNamed ("Blocked.xml").createDirectory().wasOk());

    EXPECT_FALSE (processor.saveUserPreset ("Blocked"));
    EXPECT_FALSE (processor.renameUserPreset ("Absent", "New"));
    EXPECT_FALSE (processor.deleteUserPreset ("Absent"));
    EXPECT_FALSE (processor.deleteUserPreset ("Blocked"));

    // After four failures, the factory name with its modified mark and the non-user state are all
    // unchanged.
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), juce::String ("808 Grip *"));
    EXPECT_FALSE (processor.isCurrentPresetUser());
    EXPECT_TRUE (fileNamed ("Blocked.xml").isDirectory());
    EXPECT_EQ (filesInFolder(), juce::StringArray ("Blocked.xml")); // no partial file left behind
}

TEST_F (PresetFixture, OverwriteReplacesTheWholeFileAndLeavesNoTemporaryFile)
{
    setPlainValue (processor, ParameterIds::shape, 20.0f);
    ASSERT_TRUE (processor.saveUserPreset ("Keep"));
    setPlainValue (processor, ParameterIds::shape, 80.0f);
    // Saving twice under one name must leave one file and no temporary file beside it.
    ASSERT_TRUE (processor.saveUserPreset ("Keep"));

    EXPECT_EQ (filesInFolder(), juce::StringArray ("Keep.xml"));
    juce::ValueTree tree;
    // readPreset fills the tree from disk, so the comparison below checks what was actually
    // written.
    ASSERT_TRUE (library().readPreset ("Keep", tree));

    // The whole sound as it is now; the listening choices are no part of a preset.
    auto sound = processor.getParameterTree().copyState();
    // Each table entry flagged as monitoring is removed from the live copy to match what a preset
    // holds.
    for (const auto& spec : parameterTable)
        if (spec.monitoring)
            sound.removeChild (sound.getChildWithProperty ("id", spec.id), nullptr);
    EXPECT_TRUE (tree.isEquivalentTo (sound));
}

//==============================================================================
struct MalformedFile
{
    const char* label;
    // Using juce::String here lets a row be built at run time, as deeplyNested() is.
    juce::String content;
};

class MalformedPresetFile : public PresetFixture, public ::testing::WithParamInterface<MalformedFile>
{
};

TEST_P (MalformedPresetFile, LoadFailsAndChangesNothing)
{
    processor.loadFactoryPreset ("Snare Forward");
    setPlainValue (processor, ParameterIds::edge, 5.0f);
    writeFile ("Bad.xml", GetParam().content);
    // Snapshot the state and the undo availability before the load, so the checks can prove a
    // refused load wrote nothing, pushed no undo step and did not leave the processor suspended.
    const auto before = blobOf (processor);
    const auto couldUndo = processor.canUndo();

    EXPECT_FALSE (processor.loadUserPreset ("Bad"));

    EXPECT_EQ (blobOf (processor), before);
    EXPECT_EQ (processor.canUndo(), couldUndo);
    EXPECT_FALSE (processor.canRedo());
    EXPECT_FALSE (processor.isSuspended());
}

juce::String deeplyNested()
{
    // The document holds 50000 nested elements, 100000 tags in all; the load is expected to fail
    // and leave the state as it was.
    return "<PARAMETERS>" + juce::String::repeatedString ("<a>", 50000) + juce::String::repeatedString ("</a>", 50000) + "</PARAMETERS>";
}

// Each row is a file the loader must refuse. The rows cover an empty file, text with no markup, a
// cut-off attribute, a NaN value for a known parameter, a DTD naming an outside entity, deep
// nesting, a processing instruction before text, a dangling character reference and a repeated
// attribute.
INSTANTIATE_TEST_SUITE_P (
    Table,
    MalformedPresetFile,
    ::testing::Values (MalformedFile { "Empty", {} },
                       MalformedFile { "Garbage", "not a preset" },
                       MalformedFile { "Truncated", "<?xml version=\"1.0\"?>\r\n<PARAMETERS>\r\n  <PARAM id=\"shape\" val" },
                       MalformedFile { "NaNValue", "<PARAMETERS><PARAM id=\"mix\" value=\"NaN\"/></PARAMETERS>" },
                       MalformedFile { "ExternalEntity", "<!DOCTYPE PARAMETERS SYSTEM \"../../../../etc/passwd\"><PARAMETERS a=\"&x;\"/>" },
                       MalformedFile { "DeepNesting", deeplyNested() },
                       MalformedFile { "ProcessingInstructionBeforeText", "<PARAMETERS><?pi?> x<PARAM id=\"mix\" value=\"1\"/></PARAMETERS>" },
                       MalformedFile { "UnterminatedHexReferenceAtTheEnd", "<PARAMETERS><PARAM id=\"mix\" value=\"2&#x" },
                       MalformedFile { "RepeatedAttribute", "<PARAMETERS><PARAM id=\"mix\" value=\"1\" value=\"2\"/></PARAMETERS>" }),
    [] (const auto& info)
    { return std::string (info.param.label); });

TEST_F (PresetFixture, MissingOrFolderPresetFailsToLoad)
{
    ASSERT_TRUE (fileNamed ("Dir.xml").createDirectory().wasOk());
    const auto before = blobOf (processor);
    // A directory named Dir.xml and a missing file both fail, and since the processor has no undo
    // history yet, none may be created.
    EXPECT_FALSE (processor.loadUserPreset ("Dir"));
    EXPECT_FALSE (processor.loadUserPreset ("Nothing"));
    EXPECT_EQ (blobOf (processor), before);
    EXPECT_FALSE (processor.canUndo());
}

TEST_F (PresetFixture, MalformedUtf8FailsToLoad)
{
    // A complete document followed by an incomplete UTF-8 sequence. The size passed leaves out the
    // terminating null, so the file ends on the cut sequence.
    const char truncated[] = "<PARAMETERS><PARAM id=\"shape\" value=\"44\"/></PARAMETERS>\xf0\x9f";
    ASSERT_TRUE (presetsFolder().createDirectory().wasOk());
    ASSERT_TRUE (fileNamed ("Bad.xml").replaceWithData (truncated, sizeof (truncated) - 1));
    const auto before = blobOf (processor);
    EXPECT_FALSE (processor.loadUserPreset ("Bad"));
    EXPECT_EQ (blobOf (processor), before);
}

TEST_F (PresetFixture, ByteOrderMarkIsAccepted)
{
    // A leading UTF-8 byte order mark is skipped rather than treated as bad input.
    writeFile ("Bom.xml", juce::String::fromUTF8 ("\xef\xbb\xbf<PARAMETERS><PARAM id=\"shape\" value=\"44\"/></PARAMETERS>"));
    ASSERT_TRUE (processor.loadUserPreset ("Bom"));
    EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::shape), 44.0f, 1.0e-4f);
}

//==============================================================================
struct FactoryCase
{
    const char* name;
    // Values in the same order as the parameter checks in the test below.
    float mode, input, shape, ceiling, output, mix, edge, lowProtect, oversampling;
};

class FactoryPresetValues : public ::testing::TestWithParam<FactoryCase>
{
};

TEST_P (FactoryPresetValues, SetsTheTableRowPowerOnAndLeavesMaster)
{
    const auto& c = GetParam();
    BrevalonAudioProcessor processor;
    // setNonDefaults sets master to -7.5 and power off, so the expected list shows that a factory
    // load turns power on and keeps master.
    setNonDefaults (processor);

    processor.loadFactoryPreset (c.name);

    namespace P = ParameterIds;
    const std::pair<const char*, float> expected[] = { { P::power, 1.0f }, { P::mode, c.mode }, { P::input, c.input }, { P::shape, c.shape }, { P::ceiling, c.ceiling }, { P::output, c.output }, { P::master, -7.5f }, { P::mix, c.mix }, { P::edge, c.edge }, { P::lowProtect, c.lowProtect }, { P::oversampling, c.oversampling } };

    for (const auto& [id, value] : expected)
        EXPECT_NEAR (processor.getPlainParameterValue (id), value, 1.0e-4f) << id;

    // The display name repeats the requested name even when no row matched.
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), juce::String (c.name));
    EXPECT_FALSE (processor.isCurrentPresetUser());
    // A factory load counts as an undo step.
    EXPECT_TRUE (processor.canUndo());
}

INSTANTIATE_TEST_SUITE_P (Table,
                          FactoryPresetValues,
                          ::testing::Values (FactoryCase { "Punchy Drums", 2, 3.0f, 22, -1.0f, -4.5f, 85, 12, 58, 2 },
                                             FactoryCase { "Loud Mix Bus", 0, 1.5f, 12, -1.0f, -4.5f, 70, 4, 72, 2 },
                                             FactoryCase { "Snare Forward", 2, 4.0f, 28, -1.5f, -5.0f, 80, 22, 42, 1 },
                                             FactoryCase { "Clipper Glue", 1, 0.75f, 8, -0.8f, -4.5f, 65, 2, 78, 2 },
                                             FactoryCase { "Warm Masters", 0, 1.0f, 8, -1.2f, -4.5f, 70, -6, 86, 3 },
                                             FactoryCase { "Parallel Smash", 2, 6.0f, 44, -2.2f, -6.0f, 32, 14, 48, 2 },
                                             FactoryCase { "Vocal Peak Tame", 0, 1.0f, 8, -1.4f, -4.5f, 70, 3, 80, 1 },
                                             FactoryCase { "808 Grip", 1, 1.25f, 12, -1.5f, -4.5f, 80, -6, 94, 2 },
                                             FactoryCase { "Aggro Guitars", 2, 4.0f, 34, -1.2f, -5.5f, 75, 16, 48, 2 },
                                             FactoryCase { "Clean Loudness", 0, 0.5f, 6, -0.8f, -4.5f, 90, 0, 90, 3 },
                                             FactoryCase { "punchy drums", 2, 0.0f, 10, -1.0f, -4.0f, 100, 0, 50, 2 },
                                             FactoryCase { "Unknown", 2, 0.0f, 10, -1.0f, -4.0f, 100, 0, 50, 2 }),
                          [] (const auto& info)
                          {
                              // Only letters and digits may appear in a gtest parameter name, and
                              // the index prefix keeps each name unique however the label reduces.
                              auto label = juce::String (info.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
                              return "P" + std::to_string (info.index) + "_" + label.toStdString();
                          });

TEST (FactoryPresets, NamesInMenuOrder)
{
    BrevalonAudioProcessor processor;
    // The names must come back in exactly this menu order.
    EXPECT_EQ (processor.getFactoryPresetNames(),
               juce::StringArray ("Punchy Drums", "Loud Mix Bus", "Snare Forward", "Clipper Glue", "Warm Masters", "Parallel Smash", "Vocal Peak Tame", "808 Grip", "Aggro Guitars", "Clean Loudness"));
}
} // namespace

namespace
{
using namespace StateTestSupport;

/** Lets no file of this process grow beyond the given size, as a full disk would: writes past it
    are cut short. */
class ScopedFileSizeLimit
{
public:
    // The handler is set to ignore first, so a write past the limit returns an error instead of
    // the default SIGXFSZ action ending the process. Only the soft limit changes, and the hard
    // limit is kept.
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limit);
    }

    // The limit is restored before the handler, so no write can exceed a low limit while the
    // default signal action is back.
    ~ScopedFileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    // Limits and handler as they were before construction, put back by the destructor.
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};

TEST_F (PresetFixture, OverwriteOnAFullDiskKeepsTheOldPresetAndReportsFailure)
{
    setPlainValue (processor, ParameterIds::shape, 20.0f);
    ASSERT_TRUE (processor.saveUserPreset ("Full"));
    const auto old = fileNamed ("Full.xml").loadFileAsString();
    // The old file is over 300 bytes, so rewriting it cannot fit under the 256-byte cap below.
    ASSERT_GT (old.length(), 300);

    setPlainValue (processor, ParameterIds::shape, 80.0f);
    processor.setCurrentPreset ("Before", false, true);
    bool saved = true;

    {
        // The limit lasts only for this block, so reading the files back afterwards is not cut
        // short.
        const ScopedFileSizeLimit diskFull (256);
        saved = processor.saveUserPreset ("Full");
    }

    EXPECT_FALSE (saved);
    // The old content survives and no temporary file remains, and the current name and its mark
    // stay as set before the save.
    EXPECT_EQ (fileNamed ("Full.xml").loadFileAsString(), old);
    EXPECT_EQ (filesInFolder(), juce::StringArray ("Full.xml")) << "the temporary file is removed";
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), juce::String ("Before *"));
    EXPECT_FALSE (processor.isCurrentPresetUser());
}

TEST_F (PresetFixture, FifoIsNeitherListedNorRead)
{
    ASSERT_TRUE (presetsFolder().createDirectory().wasOk());
    const auto pipe = fileNamed ("Pipe.xml");
    // Opening a FIFO for reading waits for a writer, so any read of this file would hang.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    writeFile ("Real.xml", "<PARAMETERS/>");

    // Should the read block, a writer comes along after a while, so the test ends either way.
    auto unblock = std::async (std::launch::async, [pipe]
                               {
                                   juce::Thread::sleep (3000);
                                   juce::FileOutputStream writer (pipe); });

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (processor.getUserPresetNames(), juce::StringArray ("Real"));
    EXPECT_FALSE (processor.loadUserPreset ("Pipe"));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0) << "the read waited for a writer";
    // Waiting here ends the writer thread before the test returns.
    unblock.wait();
}

TEST_F (PresetFixture, LinkToADeviceIsNeitherListedNorRead)
{
    ASSERT_TRUE (presetsFolder().createDirectory().wasOk());
    // A link to a device is neither listed nor loaded. The relative link Alias.xml resolves to
    // Real.xml in the same folder and counts as an ordinary preset.
    ASSERT_EQ (symlink ("/dev/zero", fileNamed ("Zero.xml").getFullPathName().toRawUTF8()), 0);
    writeFile ("Real.xml", "<PARAMETERS><PARAM id=\"shape\" value=\"12\"/></PARAMETERS>");
    ASSERT_EQ (symlink ("Real.xml", fileNamed ("Alias.xml").getFullPathName().toRawUTF8()), 0);
    const auto before = blobOf (processor);

    EXPECT_EQ (processor.getUserPresetNames(), juce::StringArray ("Alias", "Real"));
    EXPECT_FALSE (processor.loadUserPreset ("Zero"));
    EXPECT_EQ (blobOf (processor), before);

    // A link to a regular file is an ordinary preset.
    ASSERT_TRUE (processor.loadUserPreset ("Alias"));
    EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::shape), 12.0f, 1.0e-4f);
}

TEST_F (PresetFixture, PresetFilesBeyondOneMebibyteAreRefused)
{
    const juce::String document ("<PARAMETERS><PARAM id=\"shape\" value=\"61\"/></PARAMETERS>");
    // All of the characters are ASCII, so length equals bytes, and padding brings the file to
    // exactly 1 << 20 = 1048576 bytes.
    const auto padding = (1 << 20) - document.length();

    writeFile ("Large.xml", document + juce::String::repeatedString (" ", padding));
    // The size check confirms that writeFile adds no bytes, so this file sits exactly at the cap.
    ASSERT_EQ (fileNamed ("Large.xml").getSize(), 1 << 20);
    ASSERT_TRUE (processor.loadUserPreset ("Large"));
    EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::shape), 61.0f, 1.0e-4f);

    setPlainValue (processor, ParameterIds::shape, 10.0f);
    // One more space makes the file 1048577 bytes, which must be refused, and the shape stays at
    // the 10 set just before.
    writeFile ("Larger.xml", document + juce::String::repeatedString (" ", padding + 1));
    EXPECT_FALSE (processor.loadUserPreset ("Larger"));
    EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::shape), 10.0f, 1.0e-4f);
}

TEST_F (PresetFixture, EveryCutOfASavedPresetFailsToLoad)
{
    setNonDefaults (processor);
    ASSERT_TRUE (processor.saveUserPreset ("Whole"));
    juce::MemoryBlock whole;
    ASSERT_TRUE (fileNamed ("Whole.xml").loadFileAsData (whole));
    const juce::String text (static_cast<const char*> (whole.getData()), whole.getSize());
    // "</PARAMETERS>" is 13 characters, so adding 12 gives the index of its final '>'. For a tag
    // starting at 1000, end is 1012, and cuts run from 1 to 1011, each missing at least that '>'.
    const auto end = text.lastIndexOf ("</PARAMETERS>") + 12; // the document is complete from here

    processor.loadFactoryPreset ("Snare Forward");
    const auto before = blobOf (processor);
    int accepted = 0;

    for (int cut = 1; cut < end; ++cut)
    {
        ASSERT_TRUE (fileNamed ("Cut.xml").replaceWithData (whole.getData(), static_cast<size_t> (cut)));

        if (processor.loadUserPreset ("Cut"))
        {
            // Reload the factory preset so the final state comparison still holds, and stop after
            // six accepted cuts to keep the output short.
            ADD_FAILURE() << "cut at " << cut << " loaded: " << text.substring (0, cut);
            processor.loadFactoryPreset ("Snare Forward");

            if (++accepted > 5)
                break;
        }
    }

    EXPECT_EQ (accepted, 0);
    EXPECT_EQ (blobOf (processor), before);
}

TEST_F (PresetFixture, OtherChildrenWithTextValuesDoNotStopALoad)
{
    // A child of another type and an unknown id with a text value are skipped, while the NaN row
    // above shows that a bad value for a known parameter still stops the load.
    writeFile ("Learn.xml", "<PARAMETERS><MIDILEARN value=\"cc7\"/><PARAM id=\"future\" value=\"on\"/>"
                            "<PARAM id=\"shape\" value=\"66\"/></PARAMETERS>");
    ASSERT_TRUE (processor.loadUserPreset ("Learn"));
    EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::shape), 66.0f, 1.0e-4f);
}
} // namespace
