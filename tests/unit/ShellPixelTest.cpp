// Pixels of the shell's windows and buttons as they are drawn on screen: the pop-up menu window,
// a submenu entry with a long name, the presets button with a long name and the warning dialogs.

#include "support/ImageTestSupport.h"
#include "support/ShellTestSupport.h"

#include "ui/shell/DialogLookAndFeel.h"
#include "ui/shell/IconButton.h"
#include "ui/shell/MenuBar.h"
#include "ui/shell/MenuBarLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
using namespace ShellTest;

// Draws one popup menu item (active, not a separator, not highlighted, not ticked, with no
// shortcut text, icon or custom colour) into a cleared ARGB image. The image is sized to the
// area's right and bottom edges, so the area's coordinates index the image directly.
juce::Image renderItem (MenuBarLookAndFeel& lookAndFeel, juce::Rectangle<int> area, const juce::String& text, bool hasSubMenu)
{
    juce::Image image (juce::Image::ARGB, area.getRight(), area.getBottom(), true);
    juce::Graphics g (image);
    lookAndFeel.drawPopupMenuItem (g, area, false, true, false, false, hasSubMenu, text, {}, nullptr, nullptr);
    return image;
}

// Scans row by row and returns at the first pixel with any alpha. The images start fully
// transparent, so any alpha means something was drawn there. An empty area returns false.
bool anyAlpha (const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                return true;

    return false;
}

// The menu bar's light text colour on its dark buttons.
bool isText (juce::Colour pixel) { return pixel.getGreen() > 0x80; }

// Counts the pixels in the area that pass isText, meaning their green channel is above 0x80.
int countText (const juce::Image& image, juce::Rectangle<int> area) { return countPixels (image, area, isText); }

// Before each test body, gives the editor area its own desktop window, with no style flags, and
// shows it.
class ShellOnScreen : public MenuBarOnFake
{
protected:
    ShellOnScreen()
    {
        editorArea.addToDesktop (0);
        editorArea.setVisible (true);
    }
};
} // namespace

// Lists the desktop's top-level components before the preset menu opens. Any component that
// appears afterwards is taken to be the menu window.
TEST_F (ShellOnScreen, MenuWindowPaintsEveryPixelOfItsArea)
{
    fake.addUserPreset ("Drums", "d");
    juce::Array<juce::Component*> before;

    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        before.add (juce::Desktop::getInstance().getComponent (i));

    bar->showPresetMenu();
    juce::Component* menuWindow = nullptr;
    // The check rescans the desktop on every pass. If more than one new component appears, the
    // last one in desktop order is kept.
    pumpUntil ([&]
               {
                   for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                       if (auto* c = juce::Desktop::getInstance().getComponent (i); ! before.contains (c))
                           menuWindow = c;

                   return menuWindow != nullptr; });
    ASSERT_NE (menuWindow, nullptr);

    // Snapshots the window with its children at scale 1, so each snapshot pixel maps one to one
    // onto the window's local bounds.
    const auto snapshot = menuWindow->createComponentSnapshot (menuWindow->getLocalBounds(), true, 1.0f);
    const auto w = snapshot.getWidth();
    const auto h = snapshot.getHeight();
    // Without these size guards, the border loops below could pass on a window that is hardly
    // there.
    ASSERT_GT (w, 10);
    ASSERT_GT (h, 10);

    // The outermost ring belongs to the menu's dark background: no white left by the window.
    for (int x = 0; x < w; ++x)
        for (const auto y : { 0, h - 1 })
            ASSERT_LT (snapshot.getPixelAt (x, y).getBrightness(), 0.3f) << x << "," << y;

    for (int y = 0; y < h; ++y)
        for (const auto x : { 0, w - 1 })
            ASSERT_LT (snapshot.getPixelAt (x, y).getBrightness(), 0.3f) << x << "," << y;
}

TEST (ShellMenuLook, LongSubmenuNameStopsShortOfTheArrow)
{
    MenuBarLookAndFeel lookAndFeel;
    const juce::Rectangle<int> area (0, 0, 200, 30);
    // With the 200-wide area the arrow's left edge is 196 - 17 = 179. The arrow band is x 179 to
    // 184, and the gap checked for text is x 174 to 177.
    const auto itemRight = area.getRight() - 4; // the item's inset box
    const auto arrowLeft = itemRight - 17;
    const auto longName = "A user preset with a very long name for the mastering bus";

    const auto withArrow = renderItem (lookAndFeel, area, longName, true);
    EXPECT_TRUE (anyAlpha (withArrow, { arrowLeft, 0, 6, 30 })) << "the arrow is drawn";
    EXPECT_FALSE (anyAlpha (withArrow, { arrowLeft - 5, 0, 4, 30 })) << "text runs into the arrow";
    EXPECT_TRUE (anyAlpha (withArrow, { 16, 0, 40, 30 })) << "the name is drawn";

    // Without a submenu the text keeps its full width.
    const auto plain = renderItem (lookAndFeel, area, longName, false);
    // The same gap holds pixels when there is no submenu. This shows that the empty gap above
    // comes from the space kept for the arrow, not from a name too short to reach it.
    EXPECT_TRUE (anyAlpha (plain, { arrowLeft - 5, 0, 4, 30 }));
}

TEST (ShellIconButton, LongPresetNameStaysInsideTheButton)
{
    IconButton button ("Preset");
    button.setSize (281, 46);
    // The long name ends with two spaces and one character built from its code point.
    button.setText ("Extremely Long Mastering Preset Name For Bus Glue  " + juce::String::charToString (static_cast<juce::juce_wchar> (0x25be)));

    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    {
        juce::Graphics g (image);
        button.paintButton (g, false, false);
    }

    // Both side bands skip the outer 2 pixels. The left band covers x 2 to margin - 1, and the
    // right band ends 3 pixels short of the 281-pixel width.
    const auto margin = IconButton::textMargin;
    EXPECT_EQ (countText (image, { 2, 2, margin - 2, 42 }), 0) << "text cut at the left edge";
    EXPECT_EQ (countText (image, { 281 - margin, 2, margin - 2, 42 }), 0) << "text past the right margin";
    // Text just after the left margin shows that the long name starts at the margin instead of
    // being centred and cut on both sides.
    EXPECT_GT (countText (image, { margin, 2, 14, 42 }), 0) << "the name's beginning is shown";

    // A short name stays centred.
    button.setText ("Presets");
    juce::Image shortImage (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    {
        juce::Graphics g (shortImage);
        button.paintButton (g, false, false);
    }
    // For "Presets" the left 90 columns stay empty while x 100 to 180 hold text, which matches a
    // name centred in the 281-pixel button.
    EXPECT_EQ (countText (shortImage, { 2, 2, 90, 42 }), 0);
    EXPECT_GT (countText (shortImage, { 100, 2, 81, 42 }), 0);
}

TEST_F (ShellOnScreen, WarningDialogsDrawTheirIconWhereTheSpaceIsKept)
{
    fake.addUserPreset ("Drums", "d");
    const juce::Colour iconFill (0xff27374d);

    // Rebuilds the icon's box from DialogLookAndFeel::iconBounds, using an area at (10, 10) that
    // is iconSpaceWidth wide and 100 high. textTop is 10 plus a tenth of the height below 10, so a
    // 210-high dialog gives 10 + 20 = 30. The lambda counts snapshot pixels that lie within 6 of
    // iconFill in each channel.
    const auto iconPixels = [&iconFill] (juce::AlertWindow& dialog)
    {
        const auto snapshot = dialog.createComponentSnapshot (dialog.getLocalBounds(), true, 1.0f);
        const auto textTop = 10.0f + 0.1f * static_cast<float> (dialog.getHeight() - 10);
        const auto box = DialogLookAndFeel::iconBounds ({ 10.0f, 10.0f, static_cast<float> (DialogLookAndFeel::iconSpaceWidth), 100.0f }, textTop).toNearestInt();
        return countPixels (snapshot, box, [&iconFill] (juce::Colour p)
                            { return std::abs (p.getRed() - iconFill.getRed()) <= 6 && std::abs (p.getGreen() - iconFill.getGreen()) <= 6 && std::abs (p.getBlue() - iconFill.getBlue()) <= 6; });
    };

    presets().showDeletePresetDialog ("Drums");
    auto* deleteDialog = topDialog();
    ASSERT_NE (deleteDialog, nullptr);
    EXPECT_GT (iconPixels (*deleteDialog), 300) << "no warning icon in the Delete dialog";
    // Answers the Delete dialog with 0 before the next dialog is opened.
    answerTopDialog (0);

    // "Drums" was added at the start, so saving under that name opens the overwrite dialog, which
    // is checked by its name.
    presets().savePresetWithName ("Drums");
    auto* overwriteDialog = topDialog();
    ASSERT_NE (overwriteDialog, nullptr);
    ASSERT_EQ (overwriteDialog->getName(), "Overwrite Preset?");
    EXPECT_GT (iconPixels (*overwriteDialog), 300) << "no warning icon in the Overwrite dialog";
    answerTopDialog (0);

    presets().showSavePresetDialog();
    auto* saveDialog = topDialog();
    ASSERT_NE (saveDialog, nullptr);
    // The same box in the Save dialog must hold no pixel of the icon colour.
    EXPECT_EQ (iconPixels (*saveDialog), 0) << "the Save dialog has no icon";
}
