#pragma once

/** The display-size choices of the editor. The menu bar re-exports this as MenuBar::GuiScalePreset;
    it lives on its own so that the settings store can name it without including the menu bar.
    The numeric values are stable: they index the Settings menu's item IDs. */
enum class GuiScalePreset
{
    percent50 = 0,
    percent75 = 1,
    percent100 = 2,
    percent125 = 3,
    percent150 = 4
};
