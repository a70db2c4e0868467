#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The menu bar's button: a rounded text button when it has text, otherwise an icon (a drawable,
    or one of the built-in vector icons). Dims to 35 % when disabled, except a drawable icon. */
class IconButton : public juce::Button
{
public:
    enum class IconKind
    {
        none,
        gear,
        undoArrow,
        redoArrow
    };

    /** The name is the component name only; it is never drawn. */
    explicit IconButton (const juce::String& name);

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    void setIconDrawable (std::unique_ptr<juce::Drawable> newDrawable);
    const juce::Drawable* getIconDrawable() const noexcept { return iconDrawable.get(); }

    void setIconKind (IconKind newKind);
    IconKind getIconKind() const noexcept { return iconKind; }

    /** Icon size in pixels, used instead of the proportional size; clipped to the icon area. */
    void setCustomIconSize (float width, float height);
    float getIconWidth() const noexcept { return iconWidth; }
    float getIconHeight() const noexcept { return iconHeight; }

    void setDrawsHoverBackground (bool shouldDraw);
    bool getDrawsHoverBackground() const noexcept { return drawsHoverBackground; }

    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

    /** Space kept free between a text and the button's sides, in pixels. */
    static constexpr int textMargin = 6;

private:
    void paintText (juce::Graphics& g, bool isHighlighted, bool isDown, float alpha);
    void paintIcon (juce::Graphics& g, bool isHighlighted, bool isDown, float alpha);
    void paintGear (juce::Graphics& g, juce::Rectangle<float> iconArea, float alpha);
    void paintArrow (juce::Graphics& g, juce::Rectangle<float> iconArea, bool isHighlighted, bool isDown, float alpha);

    juce::String text;
    std::unique_ptr<juce::Drawable> iconDrawable;
    IconKind iconKind = IconKind::none;
    bool useCustomIconSize = false;
    float iconWidth = 0.0f; // pixels
    float iconHeight = 0.0f; // pixels
    bool drawsHoverBackground = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};
