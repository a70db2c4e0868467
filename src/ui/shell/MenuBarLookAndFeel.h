#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of every pop-up menu of the editor: the Settings menu and the presets menu.
    Sizes follow the menu bar's height (updateSizes), so menus grow with the window. */
class MenuBarLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MenuBarLookAndFeel() = default;

    /** Derives the three sizes from the bar height in pixels. */
    void updateSizes (float barHeight);

    float getItemFontHeight() const noexcept { return itemFontHeight; }
    float getHeaderFontHeight() const noexcept { return headerFontHeight; }
    int getItemHeight() const noexcept { return itemHeight; }

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g,
                            const juce::Rectangle<int>& area,
                            bool isSeparator,
                            bool isActive,
                            bool isHighlighted,
                            bool isTicked,
                            bool hasSubMenu,
                            const juce::String& text,
                            const juce::String& shortcutKeyText,
                            const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text,
                                    bool isSeparator,
                                    int standardMenuItemHeight,
                                    int& idealWidth,
                                    int& idealHeight) override;

private:
    float itemFontHeight = 14.0f; // pixels
    float headerFontHeight = 13.0f; // pixels
    int itemHeight = 30; // pixels

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuBarLookAndFeel)
};
