/*
 * Tests the settings store that keeps two GUI scale options in an XML properties file. It covers
 * the text normalisation that narrows any scale text to one of five presets, where the file lies
 * and the options it is opened with, and how an unconfigured store behaves. It also checks that
 * the file appears only on a write and that each write reaches the disk at once, and that damaged,
 * oversized or special files read as defaults. Fixture tests work on the file named by
 * identity.info; writeSettings plants hand-built XML there before a store is configured to read
 * it.
 */
#include "support/ShellTestSupport.h"

#include "state/UserDataFolder.h"
#include "ui/shell/SettingsStore.h"

#include <gtest/gtest.h>

#include <future>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using ShellTest::ScopedIdentity;

// Wraps raw VALUE lines in the declaration and PROPERTIES root that juce::PropertiesFile reads in
// its XML format; nothing is escaped.
juce::String settingsXml (const juce::String& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" + values + "</PROPERTIES>\n";
}

// One VALUE line with the given key and text, inserted unescaped into the attributes.
juce::String valueElement (const juce::String& name, const juce::String& value)
{
    return "  <VALUE name=\"" + name + "\" val=\"" + value + "\"/>\n";
}

class SettingsStoreFile : public ::testing::Test
{
protected:
    // A failed ASSERT in this helper returns only from the helper, so the calling test keeps
    // running after it.
    void writeSettings (const juce::String& values)
    {
        auto file = SettingsStore::getSettingsFile (identity.info);
        // The folder must exist before replaceWithText can create the file inside it.
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (settingsXml (values)));
    }

    ScopedIdentity identity;
};
} // namespace

TEST (SettingsStoreTexts, NormaliseAcceptsOnlyTheFivePresetTexts)
{
    // Only surrounding whitespace is forgiven (" 125 " and "\t150\n" pass); "200", "", "75%",
    // "abc" and the zero-padded "075" all fall back to "100".
    const std::pair<const char*, const char*> cases[] = {
        { " 125 ", "125" }, { "200", "100" }, { "", "100" }, { "75%", "100" }, { "50", "50" }, { "\t150\n", "150" }, { "075", "100" }, { "abc", "100" }
    };

    for (const auto& [input, expected] : cases)
        EXPECT_EQ (normaliseGuiScalePresetText (input), juce::String (expected)) << "input '" << input << "'";
}

TEST (SettingsStoreTexts, PresetsRoundTripThroughTheirTexts)
{
    const std::pair<GuiScalePreset, const char*> table[] = {
        { GuiScalePreset::percent50, "50" }, { GuiScalePreset::percent75, "75" }, { GuiScalePreset::percent100, "100" }, { GuiScalePreset::percent125, "125" }, { GuiScalePreset::percent150, "150" }
    };

    for (const auto& [preset, text] : table)
    {
        EXPECT_EQ (guiScalePresetToText (preset), juce::String (text));
        EXPECT_EQ (guiScalePresetFromText (text), preset);
    }

    // Enum values outside the five, above or below, turn into "100" rather than failing.
    EXPECT_EQ (guiScalePresetToText (static_cast<GuiScalePreset> (7)), "100");
    EXPECT_EQ (guiScalePresetToText (static_cast<GuiScalePreset> (-1)), "100");
    EXPECT_EQ (guiScalePresetFromText (" 150 "), GuiScalePreset::percent150);
    EXPECT_EQ (guiScalePresetFromText ("75%"), GuiScalePreset::percent100);
    // The factor is the percentage over 100, so 125 gives 1.25; an invalid preset gives 1.0.
    EXPECT_EQ (guiScalePresetFactor (GuiScalePreset::percent125), 1.25f);
    EXPECT_EQ (guiScalePresetFactor (static_cast<GuiScalePreset> (9)), 1.0f);
}

TEST (SettingsStoreLocation, FileLiesInTheVersionedDataFolderBesideThePresets)
{
    const auto info = makeProductInfo();
    // The version folder name is joined by literal concatenation, so the version macro must expand
    // to a string literal.
    const auto expected = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("OstrelAudio/Brevalon/version_" BREVALON_VERSION_STRING "/Brevalon.settings");

    EXPECT_EQ (SettingsStore::getSettingsFile (info), expected);
    // The settings file's folder is the folder UserDataFolder gives, so settings sit beside the
    // presets.
    EXPECT_EQ (UserDataFolder::folderFor (info), expected.getParentDirectory());

    const auto options = SettingsStore::makeOptions (info);
    EXPECT_EQ (options.applicationName, "Brevalon");
    EXPECT_EQ (options.filenameSuffix, ".settings");
    // A three-second save delay is configured, yet later tests expect each write on disk at once,
    // so the setters do not wait for it.
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_FALSE (options.commonToAllUsers);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
}

TEST (SettingsStoreUnconfigured, ReportsDefaultsAndRefusesWrites)
{
    // Never configured: there is no properties object, getters give defaults, and setters return
    // false and keep nothing, as the final check confirms.
    SettingsStore store;

    EXPECT_FALSE (store.isConfigured());
    EXPECT_EQ (store.getUserSettings(), nullptr);
    EXPECT_FALSE (store.isGuiScaleAutoSaveEnabled());
    EXPECT_EQ (store.getDefaultGuiScalePreset(), GuiScalePreset::percent100);
    EXPECT_FALSE (store.setGuiScaleAutoSaveEnabled (true));
    EXPECT_FALSE (store.setDefaultGuiScalePreset ("150"));
    EXPECT_FALSE (store.isGuiScaleAutoSaveEnabled());
}

TEST_F (SettingsStoreFile, MissingFileReadsDefaultsAndIsNotCreatedUntilAWrite)
{
    const auto file = SettingsStore::getSettingsFile (identity.info);

    {
        SettingsStore store;
        store.configure (identity.info);
        // Configuring alone neither creates the file nor, as checked below, its folder.
        EXPECT_FALSE (file.exists());

        EXPECT_FALSE (store.isGuiScaleAutoSaveEnabled());
        EXPECT_EQ (store.getDefaultGuiScalePreset(), GuiScalePreset::percent100);
        EXPECT_FALSE (file.exists());
        EXPECT_FALSE (file.getParentDirectory().exists());
    }

    EXPECT_FALSE (file.exists()) << "closing a store that only read must not create the file";

    SettingsStore store;
    store.configure (identity.info);
    // The first write creates both the folder and the file.
    EXPECT_TRUE (store.setDefaultGuiScalePreset ("125"));
    EXPECT_TRUE (file.existsAsFile()) << "a write reaches the disk at once, without the save delay";
}

TEST_F (SettingsStoreFile, SwitchingAutoSaveOnWritesExactlyTheTwoKeys)
{
    {
        SettingsStore store;
        store.configure (identity.info);
        ASSERT_TRUE (store.setGuiScaleAutoSaveEnabled (true));
        ASSERT_TRUE (store.setDefaultGuiScalePreset (" 75 "));

        // Read straight from disk while the store is still open: nothing waits for the delay.
        EXPECT_EQ (SettingsStore::getSettingsFile (identity.info).loadFileAsString(),
                   juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                                 "<PROPERTIES>\r\n"
                                 "  <VALUE name=\"guiScaleAutoSaveEnabled\" val=\"1\"/>\r\n"
                                 "  <VALUE name=\"defaultGuiScalePreset\" val=\"75\"/>\r\n"
                                 "</PROPERTIES>\r\n"));
    }

    SettingsStore reopened;
    reopened.configure (identity.info);
    EXPECT_TRUE (reopened.isGuiScaleAutoSaveEnabled());
    EXPECT_EQ (reopened.getDefaultGuiScalePreset(), GuiScalePreset::percent75);
}

TEST_F (SettingsStoreFile, WritesNeverStoreATextOutsideTheFive)
{
    SettingsStore store;
    store.configure (identity.info);
    // The setter reports success for "175%", yet the file read back holds the normalised "100".
    ASSERT_TRUE (store.setDefaultGuiScalePreset ("175%"));

    auto xml = juce::parseXML (SettingsStore::getSettingsFile (identity.info));
    ASSERT_NE (xml, nullptr);
    auto* value = xml->getChildByAttribute ("name", "defaultGuiScalePreset");
    ASSERT_NE (value, nullptr);
    EXPECT_EQ (value->getStringAttribute ("val"), "100");
}

struct StoredDefaultCase
{
    // Raw text planted in the file for the preset key.
    const char* stored;
    GuiScalePreset expected;
};

class SettingsStoreStoredDefault : public SettingsStoreFile,
                                   public ::testing::WithParamInterface<StoredDefaultCase>
{
};

TEST_P (SettingsStoreStoredDefault, OpensAtTheNormalisedPreset)
{
    // Only the preset key is written, so the auto-save key is absent from the file.
    writeSettings (valueElement ("defaultGuiScalePreset", GetParam().stored));

    SettingsStore store;
    store.configure (identity.info);
    EXPECT_EQ (store.getDefaultGuiScalePreset(), GetParam().expected);
}

// No name generator, so gtest numbers the cases; both suites can share the prefix Texts because
// their fixture classes differ.
INSTANTIATE_TEST_SUITE_P (Texts,
                          SettingsStoreStoredDefault,
                          ::testing::Values (StoredDefaultCase { " 125 ", GuiScalePreset::percent125 },
                                             StoredDefaultCase { "200", GuiScalePreset::percent100 },
                                             StoredDefaultCase { "", GuiScalePreset::percent100 },
                                             StoredDefaultCase { "75%", GuiScalePreset::percent100 },
                                             StoredDefaultCase { "50", GuiScalePreset::percent50 },
                                             StoredDefaultCase { "150", GuiScalePreset::percent150 }));

struct StoredAutoSaveCase
{
    const char* stored;
    bool expected;
};

class SettingsStoreStoredAutoSave : public SettingsStoreFile,
                                    public ::testing::WithParamInterface<StoredAutoSaveCase>
{
};

TEST_P (SettingsStoreStoredAutoSave, NonZeroIntegerMeansOn)
{
    // Stored "2" reads as on and "yes" as off, so the text is taken as an integer and any non-zero
    // value means on.
    writeSettings (valueElement ("guiScaleAutoSaveEnabled", GetParam().stored));

    SettingsStore store;
    store.configure (identity.info);
    EXPECT_EQ (store.isGuiScaleAutoSaveEnabled(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (Texts,
                          SettingsStoreStoredAutoSave,
                          ::testing::Values (StoredAutoSaveCase { "2", true },
                                             StoredAutoSaveCase { "yes", false },
                                             StoredAutoSaveCase { "1", true },
                                             StoredAutoSaveCase { "0", false },
                                             StoredAutoSaveCase { "", false }));

TEST_F (SettingsStoreFile, KeysAreCaseSensitive)
{
    // Both keys differ only in letter case and are ignored, consistent with ignoreCaseOfKeyNames
    // being false.
    writeSettings (valueElement ("DefaultGuiScalePreset", "150") + valueElement ("GUISCALEAUTOSAVEENABLED", "1"));

    SettingsStore store;
    store.configure (identity.info);
    EXPECT_EQ (store.getDefaultGuiScalePreset(), GuiScalePreset::percent100);
    EXPECT_FALSE (store.isGuiScaleAutoSaveEnabled());
}

TEST_F (SettingsStoreFile, MalformedFileReadsAsEmptyAndIsReplacedByTheNextWrite)
{
    auto file = SettingsStore::getSettingsFile (identity.info);
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // Unterminated XML: the good-looking value inside must not be used, and the next write
    // replaces the whole file.
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"defaultGuiScalePreset\" val=\"150\""));

    SettingsStore store;
    store.configure (identity.info);
    EXPECT_EQ (store.getDefaultGuiScalePreset(), GuiScalePreset::percent100);
    EXPECT_TRUE (store.setDefaultGuiScalePreset ("50"));

    SettingsStore reopened;
    reopened.configure (identity.info);
    EXPECT_EQ (reopened.getDefaultGuiScalePreset(), GuiScalePreset::percent50);
}

namespace
{
// A named file content that the store must refuse outright; label becomes the test name.
struct BadSettings
{
    const char* label;
    juce::String content;
};

class SettingsStoreBadFile : public SettingsStoreFile, public ::testing::WithParamInterface<BadSettings>
{
};
} // namespace

// Each of these once crashed or hung every editor opening.
TEST_P (SettingsStoreBadFile, IsRefusedAsAWholeAndReadsAsDefaults)
{
    auto file = SettingsStore::getSettingsFile (identity.info);
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // Content is written verbatim, not through settingsXml, so no declaration or proper root is
    // guaranteed.
    ASSERT_TRUE (file.replaceWithText (GetParam().content));

    SettingsStore store;
    store.configure (identity.info);
    EXPECT_EQ (store.getDefaultGuiScalePreset(), GuiScalePreset::percent100);
    EXPECT_FALSE (store.isGuiScaleAutoSaveEnabled());

    // After refusing the file the store still accepts a write, and a fresh store reads that value
    // back.
    EXPECT_TRUE (store.setDefaultGuiScalePreset ("50"));
    SettingsStore reopened;
    reopened.configure (identity.info);
    EXPECT_EQ (reopened.getDefaultGuiScalePreset(), GuiScalePreset::percent50);
}

// Cases are 100000 nested elements, a processing instruction and text in the root, a good value
// followed by truncation, a repeated val attribute, and a foreign root. The last valid file is
// padded with 1 << 20 = 1,048,576 spaces so its size passes one mebibyte.
INSTANTIATE_TEST_SUITE_P (
    Table,
    SettingsStoreBadFile,
    ::testing::Values (
        BadSettings { "DeepNesting", "<PROPERTIES>" + juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000) + "</PROPERTIES>" },
        BadSettings { "ProcessingInstructionInTheRoot", "<PROPERTIES><VALUE name=\"guiScaleAutoSaveEnabled\" val=\"1\"/><?pi x?>text</PROPERTIES>" },
        BadSettings { "GoodValuesThenTruncated", "<PROPERTIES><VALUE name=\"defaultGuiScalePreset\" val=\"150\"/><VALUE name=\"gui" },
        BadSettings { "RepeatedAttribute", "<PROPERTIES><VALUE name=\"defaultGuiScalePreset\" val=\"150\" val=\"75\"/></PROPERTIES>" },
        BadSettings { "OtherRoot", "<SETTINGS><VALUE name=\"defaultGuiScalePreset\" val=\"150\"/></SETTINGS>" },
        BadSettings { "BeyondOneMebibyte", "<PROPERTIES><VALUE name=\"defaultGuiScalePreset\" val=\"150\"/></PROPERTIES>" + juce::String::repeatedString (" ", 1 << 20) }),
    [] (const auto& info)
    { return std::string (info.param.label); });

TEST_F (SettingsStoreFile, FifoInPlaceOfTheFileReadsAsDefaults)
{
    const auto file = SettingsStore::getSettingsFile (identity.info);
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // A named pipe stands where the file should be; opening it for reading would wait until some
    // writer opens it.
    ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);

    // Should the read block, a writer comes along after a while, so the test ends either way.
    auto unblock = std::async (std::launch::async, [file]
                               {
                                   // The writer arrives only after 3000 ms, above the 2000 ms
                                   // limit checked below, so a read that waited for it fails that
                                   // check.
                                   juce::Thread::sleep (3000);
                                   juce::FileOutputStream writer (file); });

    const auto start = juce::Time::getMillisecondCounterHiRes();
    {
        SettingsStore store;
        store.configure (identity.info);
        EXPECT_EQ (store.getDefaultGuiScalePreset(), GuiScalePreset::percent100);
    }
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0) << "the read waited for a writer";
    // The writer task is finished before the test returns.
    unblock.wait();
}

TEST_F (SettingsStoreFile, LinkToADeviceReadsAsDefaults)
{
    const auto file = SettingsStore::getSettingsFile (identity.info);
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // A symlink to /dev/zero, whose reads never reach an end; the store must still open at its
    // defaults.
    ASSERT_EQ (symlink ("/dev/zero", file.getFullPathName().toRawUTF8()), 0);

    SettingsStore store;
    store.configure (identity.info);
    EXPECT_EQ (store.getDefaultGuiScalePreset(), GuiScalePreset::percent100);
    EXPECT_FALSE (store.isGuiScaleAutoSaveEnabled());
}
