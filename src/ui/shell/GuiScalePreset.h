#pragma once

#include <array>

/** The display-size choices of the editor. The menu bar re-exports this as MenuBar::GuiScalePreset;
    it lives on its own so that the settings store can name it without including the menu bar.
    The numeric values are stable: they index the Settings menu's item IDs and displaySizes. */
enum class GuiScalePreset
{
    percent50 = 0,
    percent75 = 1,
    percent100 = 2,
    percent125 = 3,
    percent150 = 4
};

/** One display size: the text the settings file stores (the menu adds "%") and the factor applied
    to the editor's base size. */
struct DisplaySize
{
    GuiScalePreset preset;
    const char* percentText;
    float factor;
};

/** Every display size, in menu order (the order of GuiScalePreset's values). */
inline constexpr std::array<DisplaySize, 5> displaySizes { {
    { GuiScalePreset::percent50, "50", 0.5f },
    { GuiScalePreset::percent75, "75", 0.75f },
    { GuiScalePreset::percent100, "100", 1.0f },
    { GuiScalePreset::percent125, "125", 1.25f },
    { GuiScalePreset::percent150, "150", 1.5f },
} };

inline constexpr GuiScalePreset defaultGuiScalePreset = GuiScalePreset::percent100;
