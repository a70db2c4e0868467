/*
 * Checks shell drawing by pixels and geometry: the gear icon's outline, and IconButton backgrounds
 * under hover, press and disablement. It also checks the popup menu check box and item sizes, and
 * the dialog look's colours and button placement. render paints a button into a transparent ARGB
 * image of the button's size, and alphaAt reads one pixel's alpha from it, so most checks compare
 * alpha at chosen points. findPath digs the gear's path out of its drawable tree to test its
 * outline directly.
 */
#include "support/ShellTestSupport.h"

#include "ui/shell/DialogLookAndFeel.h"
#include "ui/shell/GearIcon.h"
#include "ui/shell/IconButton.h"
#include "ui/shell/MenuBarLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
// The image starts cleared to transparent, so any alpha found afterwards was drawn by paintButton;
// the button must be sized first or the image has no pixels.
juce::Image render (IconButton& button, bool highlighted, bool down)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    button.paintButton (g, highlighted, down);
    return image;
}

int alphaAt (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha(); }

// Depth-first search returning the drawable itself when it is a path, else the first path among
// its descendants; non-drawable children are skipped and null means none was found.
const juce::DrawablePath* findPath (const juce::Drawable& drawable)
{
    if (auto* path = dynamic_cast<const juce::DrawablePath*> (&drawable))
        return path;

    for (auto* child : drawable.getChildren())
        if (auto* d = dynamic_cast<const juce::Drawable*> (child))
            if (auto* found = findPath (*d))
                return found;

    return nullptr;
}
} // namespace

TEST (ShellGearIcon, SixTeethAroundARoundHole)
{
    auto drawable = GearIcon::createDrawable();
    ASSERT_NE (drawable, nullptr);
    auto* pathDrawable = findPath (*drawable);
    ASSERT_NE (pathDrawable, nullptr);
    const auto& path = pathDrawable->getPath();

    // Point at a radius and angle around (12, 12), taken as the gear's centre.
    auto at = [] (float radius, float degrees)
    {
        const auto a = juce::degreesToRadians (degrees);
        return juce::Point<float> (12.0f + radius * std::cos (a), 12.0f + radius * std::sin (a));
    };

    EXPECT_FALSE (path.contains (at (0.0f, 0.0f))) << "centre hole";
    EXPECT_FALSE (path.contains (at (3.3f, 45.0f))) << "inside the hole";

    for (int tooth = 0; tooth < 6; ++tooth)
    {
        // Teeth centred at 30, 90, 150, 210, 270 and 330 degrees; the gap checks at centre + 30
        // land on 60, 120, and so on up to 360. Radii 5 and 9.4 lie inside a tooth and 10.2 beyond
        // it; between teeth, 7 is on the root circle and 8.5 outside.
        const auto centre = 30.0f + 60.0f * static_cast<float> (tooth);
        EXPECT_TRUE (path.contains (at (5.0f, centre))) << "body at " << centre;
        EXPECT_TRUE (path.contains (at (9.4f, centre))) << "tooth tip at " << centre;
        EXPECT_FALSE (path.contains (at (10.2f, centre))) << "beyond the tip at " << centre;
        EXPECT_FALSE (path.contains (at (8.5f, centre + 30.0f))) << "gap after tooth " << centre;
        EXPECT_TRUE (path.contains (at (7.0f, centre + 30.0f))) << "root circle after tooth " << centre;
    }

    EXPECT_EQ (pathDrawable->getFill().colour, juce::Colour (0xffd1d1d1));
}

TEST (ShellIconButton, TextButtonBackgroundFollowsHoverPressAndEnablement)
{
    IconButton button ("Save");
    button.setText ("Save");
    button.setSize (126, 46);

    // A point near the left edge at mid-height of the 46-high button, clear of the text, so only
    // the background colour is read.
    EXPECT_EQ (render (button, false, false).getPixelAt (3, 23), juce::Colour (0xff181e24));
    EXPECT_EQ (render (button, true, false).getPixelAt (3, 23), juce::Colour (0xff30363b));
    EXPECT_EQ (render (button, true, true).getPixelAt (3, 23), juce::Colour (0xff3b4045));

    button.setEnabled (false);
    // Disabled is checked only by alpha, within 2 of 89, the same dimming the arrow test uses.
    EXPECT_NEAR (alphaAt (render (button, false, false), 3, 23), 89, 2);
}

TEST (ShellIconButton, DisabledArrowDrawsAtAThirdOfItsAlpha)
{
    IconButton button ("Undo");
    button.setIconKind (IconButton::IconKind::undoArrow);
    button.setDrawsHoverBackground (false);
    button.setSize (46, 46);
    button.setCustomIconSize (25.0f, 25.0f);

    const auto enabled = render (button, false, false);
    button.setEnabled (false);
    const auto disabled = render (button, false, false);

    // Where the enabled arrow is solid, the disabled one is its colour at 35 % over a shadow that
    // is dimmed the same way: 0.35 alone gives 89, with the full shadow under it 107.
    int compared = 0;

    // Only pixels where the enabled arrow is exactly its solid colour are compared; the accepted
    // 87 to 109 is the 89 to 107 span widened by 2.
    for (int y = 0; y < 46; ++y)
    {
        for (int x = 0; x < 46; ++x)
        {
            if (enabled.getPixelAt (x, y) == juce::Colour (0xffdce6f0))
            {
                const auto a = alphaAt (disabled, x, y);
                EXPECT_TRUE (a >= 87 && a <= 109) << x << "," << y << ": " << a;
                ++compared;
            }
        }
    }

    // More than 20 matching pixels proves the loop tested the arrow rather than passing on an
    // empty image.
    EXPECT_GT (compared, 20) << "the arrow itself must be drawn";
}

TEST (ShellIconButton, UndoTileFillsOnHoverButNeverShowsTheDisc)
{
    IconButton button ("Undo");
    button.setIconKind (IconButton::IconKind::undoArrow);
    button.setDrawsHoverBackground (false);
    button.setSize (56, 56);

    // Inside the tile, away from the arrow.
    EXPECT_LT (alphaAt (render (button, false, false), 10, 45), 5);
    // (10, 45) in the 56-square tile, away from the arrow: nearly transparent at rest, about 40 on
    // hover and 60 when pressed.
    EXPECT_NEAR (alphaAt (render (button, true, false), 10, 45), 40, 3);
    EXPECT_NEAR (alphaAt (render (button, true, true), 10, 45), 60, 3);
}

TEST (ShellIconButton, SettingsDiscOnHoverAndDrawableNeverDims)
{
    IconButton button ("Settings");
    button.setIconDrawable (GearIcon::createDrawable());
    button.setSize (56, 56);

    // Inside the hover disc, outside the gear.
    EXPECT_EQ (alphaAt (render (button, false, false), 8, 28), 0);
    // (8, 28) sits inside the hover disc but outside the gear, so it reads only the disc.
    EXPECT_NEAR (alphaAt (render (button, true, false), 8, 28), 40, 3);
    EXPECT_NEAR (alphaAt (render (button, true, true), 8, 28), 60, 3);

    const auto enabled = render (button, false, false);
    button.setEnabled (false);
    const auto disabled = render (button, false, false);
    // (28, 16) lies 12 above the button's centre, on a gear tooth, so the comparison below covers
    // drawn gear pixels.
    EXPECT_GT (alphaAt (enabled, 28, 28 - 12), 0) << "a gear tooth";

    // Every pixel must match, so disabling dims neither the drawable nor anything else at rest.
    for (int y = 0; y < 56; ++y)
        for (int x = 0; x < 56; ++x)
            ASSERT_EQ (enabled.getPixelAt (x, y), disabled.getPixelAt (x, y)) << x << "," << y;

    // Hover on a disabled button draws no disc at all.
    EXPECT_EQ (alphaAt (render (button, true, false), 8, 28), 0) << "no disc while disabled";
}

TEST (ShellMenuLook, OnlyMakeDefaultHasACheckBox)
{
    MenuBarLookAndFeel lookAndFeel;

    // Draws one 200 by 30 item that is active, not a separator, not highlighted and without
    // submenu, ticked as asked.
    auto renderItem = [&] (const juce::String& text, bool ticked)
    {
        juce::Image image (juce::Image::ARGB, 200, 30, true);
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 30 }, false, true, false, ticked, false, text, {}, nullptr, nullptr);
        return image;
    };

    // The box is drawn for "Make Default" ignoring letter case, stronger when ticked (about 52)
    // than unticked (about 20); other text draws nothing even when ticked.
    EXPECT_NEAR (alphaAt (renderItem ("Make Default", true), 28, 20), 52, 8);
    EXPECT_NEAR (alphaAt (renderItem ("make default", false), 28, 20), 20, 8);
    EXPECT_EQ (alphaAt (renderItem ("x", true), 28, 20), 0);

    // After sizing for 70, a normal item is 23 high and a separator 6.
    lookAndFeel.updateSizes (70.0f);
    int width = 0, height = 0;
    lookAndFeel.getIdealPopupMenuItemSize ("100%", false, 10, width, height);
    EXPECT_EQ (height, 23);
    lookAndFeel.getIdealPopupMenuItemSize ({}, true, 10, width, height);
    EXPECT_EQ (height, 6);
}

TEST (ShellDialogLook, PlacesOnlyTheFirstTwoButtons)
{
    DialogLookAndFeel lookAndFeel;
    EXPECT_EQ (lookAndFeel.findColour (juce::AlertWindow::backgroundColourId), juce::Colour (0xff12161b));
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::focusedOutlineColourId), juce::Colour (0xff4eff24));

    juce::AlertWindow three ("Three", "three buttons", juce::MessageBoxIconType::NoIcon);
    three.addButton ("One", 1);
    three.addButton ("Two", 2);
    three.addButton ("Three", 3);
    three.setSize (400, 200);
    const auto thirdBefore = three.getButton (2)->getBounds();
    // Two 120-wide buttons with a 12 gap span 252, so (400 - 252) / 2 = 74 centres them; y 144
    // plus height 36 ends 20 above the 200-high bottom.
    DialogLookAndFeel::placeButtons (three);

    EXPECT_EQ (three.getButton (0)->getBounds(), juce::Rectangle<int> (74, 144, 120, 36));
    EXPECT_EQ (three.getButton (1)->getBounds(), juce::Rectangle<int> (206, 144, 120, 36));
    // A third button keeps the bounds it had before placement.
    EXPECT_EQ (three.getButton (2)->getBounds(), thirdBefore);
    EXPECT_EQ (three.getButton (0)->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff27374d));

    juce::AlertWindow one ("One", "one button", juce::MessageBoxIconType::NoIcon);
    one.addButton ("OK", 1);
    one.setSize (400, 200);
    DialogLookAndFeel::placeButtons (one);
    // A lone button is widened to 136 and centred: (400 - 136) / 2 = 132.
    EXPECT_EQ (one.getButton (0)->getBounds(), juce::Rectangle<int> (132, 144, 136, 36));
}
