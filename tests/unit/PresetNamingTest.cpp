// The name rules behind the save and rename dialogs, on a list of names as the presets folder
// lists them: which listed preset a typed name would replace, and which name the save dialog
// offers. No window and no folder needed.

#include "state/PresetLibrary.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
//==============================================================================
struct DefaultNameCase
{
    const char* label;
    juce::StringArray listed;
    // A blank name is treated like an empty one.
    const char* currentUserPreset; // empty: a factory preset or none is current
    const char* offered;
};

class PresetDefaultSaveName : public ::testing::TestWithParam<DefaultNameCase>
{
};

TEST_P (PresetDefaultSaveName, IsTheCurrentUserPresetOrTheFirstFreeMyPreset)
{
    const auto& c = GetParam();
    // Worked from the table: with MyPreset, MyPreset1 and mypreset2 listed, numbers are compared
    // ignoring case, so MyPreset3 is next; a non-blank current user preset wins after trimming.
    EXPECT_EQ (PresetLibrary::getDefaultSaveName (c.listed, c.currentUserPreset), juce::String (c.offered));
}

// Each label becomes the instance name, so labels must use only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P (Table,
                          PresetDefaultSaveName,
                          ::testing::Values (DefaultNameCase { "NothingListed", {}, "", "MyPreset" },
                                             DefaultNameCase { "NextNumber", { "MyPreset", "MyPreset1" }, "", "MyPreset2" },
                                             DefaultNameCase { "NumbersTakenIgnoringCase", { "MyPreset", "MyPreset1", "mypreset2" }, "", "MyPreset3" },
                                             DefaultNameCase { "CurrentUserPresetTrimmed", { "MyPreset", "MyPreset1", "mypreset2" }, " Keeper ", "Keeper" },
                                             DefaultNameCase { "BlankCurrentUserPreset", { "MyPreset", "MyPreset1", "mypreset2" }, "   ", "MyPreset3" }),
                          [] (const auto& info)
                          { return std::string (info.param.label); });

//==============================================================================
struct UniqueNameCase
{
    const char* label;
    const char* base;
    const char* unique;
};

class PresetUniqueName : public ::testing::TestWithParam<UniqueNameCase>
{
protected:
    // Shared by every unique-name case: the MyPreset numbers up to 2 and "drums", in other case,
    // are already taken.
    const juce::StringArray listed { "MyPreset", "MyPreset1", "mypreset2", "Drums" };
};

TEST_P (PresetUniqueName, IsTheTrimmedBaseOrItWithTheFirstFreeNumber)
{
    const auto& c = GetParam();
    EXPECT_EQ (PresetLibrary::makeUniquePresetName (listed, c.base), juce::String (c.unique));
}

INSTANTIATE_TEST_SUITE_P (Table,
                          PresetUniqueName,
                          ::testing::Values (UniqueNameCase { "BlankBaseIsMyPreset", "  ", "MyPreset3" },
                                             UniqueNameCase { "FreeBaseTrimmed", " Fresh ", "Fresh" },
                                             UniqueNameCase { "TakenIgnoringCase", "drums", "drums1" }),
                          [] (const auto& info)
                          { return std::string (info.param.label); });

TEST (PresetUniqueNameExhausted, FallsBackAfterTheLastNumber)
{
    juce::StringArray listed;

    // k = 0 adds the bare base "P", then P1 through P9999, so every numbered name up to 9999 is
    // taken.
    for (int k = 0; k <= 9999; ++k)
        listed.add ("P" + (k == 0 ? juce::String() : juce::String (k)));

    // With no free number left, the name falls back to the base plus "_New".
    EXPECT_EQ (PresetLibrary::makeUniquePresetName (listed, "P"), "P_New");
}

//==============================================================================
struct ExistingCase
{
    const char* label;
    const char* typed;
    const char* replaced; // empty: saving replaces nothing
};

class PresetExistingName : public ::testing::TestWithParam<ExistingCase>
{
protected:
    // "_CON" is listed as the folder stores it, so the reserved-name case can match a typed "con".
    const juce::StringArray listed { "ab", "Drums", "_CON" };
};

TEST_P (PresetExistingName, IsTheListedPresetThatSavingWouldReplace)
{
    const auto& c = GetParam();
    // The two functions must agree: userPresetExists is true exactly when findExistingPreset
    // returns a name.
    EXPECT_EQ (PresetLibrary::findExistingPreset (listed, c.typed), juce::String (c.replaced));
    EXPECT_EQ (PresetLibrary::userPresetExists (listed, c.typed), juce::String (c.replaced).isNotEmpty());
}

// Matching is by the name the folder would store: trimmed, ignoring case, and "a?b" meeting the
// listed "ab".
INSTANTIATE_TEST_SUITE_P (Table,
                          PresetExistingName,
                          ::testing::Values (ExistingCase { "SameName", "Drums", "Drums" },
                                             ExistingCase { "OtherCase", "drums", "Drums" },
                                             ExistingCase { "Trimmed", "  Drums ", "Drums" },
                                             ExistingCase { "SavedAsTheFileOfAnother", "a?b", "ab" },
                                             ExistingCase { "ReservedDeviceFile", "con", "_CON" },
                                             ExistingCase { "NotListed", "Bass", "" },
                                             ExistingCase { "Blank", "   ", "" }),
                          [] (const auto& info)
                          { return std::string (info.param.label); });

TEST (PresetExistingNameWithoutPresets, FindsNothing)
{
    // An empty list matches nothing, so a save never asks to overwrite.
    EXPECT_EQ (PresetLibrary::findExistingPreset ({}, "Drums"), juce::String());
    EXPECT_FALSE (PresetLibrary::userPresetExists ({}, "Drums"));
}
} // namespace
