/*
 * Tests how user data is carried from an older version folder to a new one. newestOlderFolder
 * picks, among sibling version folders, the one with the highest version number below the given
 * one, skipping names that are not numeric versions. carryOver copies the .xml presets and the
 * settings file from that folder into the new one, and only when the new folder holds neither. The
 * fixture builds a product folder inside a fresh temporary folder, writes files from small tables
 * and snapshots every file, so that unwanted writes show up as a difference.
 */
#include "state/UserDataMigration.h"

#include <gtest/gtest.h>

namespace
{
// The name carryOver is told to treat as the settings file to carry across.
constexpr const char* settingsName = "Brevalon.settings";

/** A product folder (.../Brevalon) of its own in the temporary folder, with version folders
    written from a table: folder name -> files (relative path -> text). */
class UserDataMigrationTest : public ::testing::Test
{
protected:
    // The whole temporary base is removed after each test, so folders from one test never reach
    // the next.
    void TearDown() override { base.deleteRecursively(); }

    juce::File version (const juce::String& name) const { return root.getChildFile ("version_" + name); }

    void write (const juce::String& versionName, const juce::String& path, const juce::String& text)
    {
        const auto file = version (versionName).getChildFile (path);
        // Creates any missing parent folders; an ASSERT failing here only leaves this helper,
        // while gtest still records the failure.
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText (text));
    }

    /** Every file below the product folder as "version_x/path=text", sorted. */
    juce::StringArray snapshot() const
    {
        juce::StringArray lines;
        // Recursive and files only, so a folder, even one named like a preset, never appears in a
        // snapshot.
        for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles))
            lines.add (entry.getFile().getRelativePathFrom (root).replaceCharacter ('\\', '/') + "=" + entry.getFile().loadFileAsString());
        // A case-sensitive sort gives a fixed order, so two snapshots compare line by line.
        lines.sort (false);
        return lines;
    }

    // getNonexistentChildFile picks a name not yet present, so concurrent or leftover runs do not
    // share a folder.
    const juce::File base = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brevalon-user-data", "", false);
    const juce::File root = base.getChildFile ("Brevalon");
};

TEST_F (UserDataMigrationTest, NewestOlderFolderComparesVersionsNumerically)
{
    // The names mix numeric versions with ones that do not parse, to check that only the numeric
    // ones are candidates.
    for (const auto* name : { "0.9.0", "1.0.9", "1.0.10", "1.1.0", "1.2.0", "beta", "1.x.0", "1..0" })
        ASSERT_TRUE (version (name).createDirectory().wasOk());
    // A folder without the version_ prefix, which must never be chosen.
    ASSERT_TRUE (root.getChildFile ("Other").createDirectory().wasOk());

    const struct
    {
        const char* own;
        const char* expected; // nullptr: none
    } cases[] = { { "1.1.0", "1.0.10" }, { "1.0.10", "1.0.9" }, { "1.3", "1.2.0" }, { "0.9.0", nullptr }, { "beta", nullptr } };

    for (const auto& c : cases)
    {
        const auto found = UserDataMigration::newestOlderFolder (version (c.own));
        EXPECT_EQ (found, c.expected == nullptr ? juce::File() : version (c.expected)) << "for version_" << c.own;
    }
}

TEST_F (UserDataMigrationTest, FirstRunCopiesTheNewestOlderVersionsPresetsAndSettings)
{
    write ("1.0.0", "Presets/Old.xml", "<old/>");
    write ("1.0.0", settingsName, "settings 1.0.0");
    write ("1.0.2", "Presets/Warm.xml", "<warm/>");
    write ("1.0.2", "Presets/Loud Master.xml", "<loud/>");
    write ("1.0.2", "Presets/notes.txt", "not a preset");
    write ("1.0.2", settingsName, "settings 1.0.2");
    write ("2.0.0", "Presets/Future.xml", "<future/>");
    const auto before = snapshot();

    // The source is 1.0.2: 2.0.0 is newer and 1.0.0 is older than 1.0.2. Only its two .xml files
    // are copied; notes.txt is skipped and 1.0.0's Old.xml is not merged in.
    const auto outcome = UserDataMigration::carryOver (version ("1.1.0"), settingsName);

    EXPECT_EQ (outcome.source, version ("1.0.2"));
    EXPECT_EQ (outcome.presetsCopied, 2);
    EXPECT_TRUE (outcome.settingsCopied);
    auto expected = before;
    expected.addArray ({ "version_1.1.0/Brevalon.settings=settings 1.0.2", "version_1.1.0/Presets/Loud Master.xml=<loud/>", "version_1.1.0/Presets/Warm.xml=<warm/>" });
    expected.sort (false);
    // The older folders are copied from, never changed.
    EXPECT_EQ (snapshot(), expected);

    // The next run finds presets and leaves the folder alone, even after the older one changed.
    write ("1.0.2", "Presets/Later.xml", "<later/>");
    // The 1.1.0 folder now holds presets, so it counts as in use and nothing more is copied.
    const auto again = UserDataMigration::carryOver (version ("1.1.0"), settingsName);
    EXPECT_EQ (again.source, juce::File());
    EXPECT_FALSE (version ("1.1.0").getChildFile ("Presets/Later.xml").exists());
}

TEST_F (UserDataMigrationTest, AFolderAlreadyInUseIsLeftAlone)
{
    const struct
    {
        const char* path;
        const char* text;
    } alreadyThere[] = { { "Presets/Mine.xml", "<mine/>" }, { settingsName, "my settings" } };

    for (const auto& file : alreadyThere)
    {
        // Each table row starts from an empty product folder.
        root.deleteRecursively();
        write ("1.0.0", "Presets/Old.xml", "<old/>");
        write ("1.0.0", settingsName, "old settings");
        // One preset alone, or the settings file alone, is enough to mark the new folder as in
        // use.
        write ("1.1.0", file.path, file.text);
        const auto before = snapshot();

        const auto outcome = UserDataMigration::carryOver (version ("1.1.0"), settingsName);

        EXPECT_EQ (outcome.source, juce::File()) << "with " << file.path;
        EXPECT_EQ (snapshot(), before) << "with " << file.path;
    }
}

TEST_F (UserDataMigrationTest, APresentNameIsKept)
{
    // A folder of a preset's name is no preset, so the folder counts as unused, and it stays.
    write ("1.0.0", "Presets/Warm.xml", "<warm/>");
    write ("1.0.0", "Presets/Bright.xml", "<bright/>");
    // A folder occupies the path Warm.xml would be copied to.
    ASSERT_TRUE (version ("1.1.0").getChildFile ("Presets/Warm.xml").createDirectory().wasOk());

    const auto outcome = UserDataMigration::carryOver (version ("1.1.0"), settingsName);

    // Only Bright.xml is copied; the Warm.xml folder is neither replaced nor counted.
    EXPECT_EQ (outcome.presetsCopied, 1);
    EXPECT_TRUE (version ("1.1.0").getChildFile ("Presets/Warm.xml").isDirectory());
    EXPECT_EQ (version ("1.1.0").getChildFile ("Presets/Bright.xml").loadFileAsString(), "<bright/>");
}

TEST_F (UserDataMigrationTest, NothingOlderMeansNothingCopied)
{
    write ("2.0.0", "Presets/Future.xml", "<future/>");
    const auto outcome = UserDataMigration::carryOver (version ("1.1.0"), settingsName);
    EXPECT_EQ (outcome.source, juce::File());
    // With nothing to copy from, the new version folder is not even created.
    EXPECT_FALSE (version ("1.1.0").exists());
}
} // namespace
