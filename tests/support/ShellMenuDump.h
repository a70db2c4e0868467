#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ShellTest
{
/** One line per entry: "header NAME", "separator", "TEXT" for an item that carries its action
    and "ID TEXT" for one that is told apart by its ID, either with " [ticked]" / " [disabled]",
    and for a submenu "sub NAME: ENTRY, ENTRY...". */
inline juce::StringArray dumpMenu (const juce::PopupMenu& menu)
{
    juce::StringArray lines;
    juce::PopupMenu::MenuItemIterator it (menu);

    while (it.next())
    {
        const auto& item = it.getItem();

        if (item.isSectionHeader)
        {
            lines.add ("header " + item.text);
        }
        else if (item.isSeparator)
        {
            lines.add ("separator");
        }
        else if (item.subMenu != nullptr)
        {
            juce::StringArray entries;

            for (const auto& line : dumpMenu (*item.subMenu))
                entries.add (line);

            lines.add ("sub " + item.text + (item.isTicked ? " [ticked]" : "") + (item.isEnabled ? "" : " [disabled]") + ": " + entries.joinIntoString (", "));
        }
        else
        {
            const auto label = item.action != nullptr ? item.text : juce::String (item.itemID) + " " + item.text;
            lines.add (label + (item.isTicked ? " [ticked]" : "") + (item.isEnabled ? "" : " [disabled]"));
        }
    }

    return lines;
}

/** The item reached by following the texts through the submenus (section headers and separators
    are skipped): each text but the last names a submenu, the last an item that has none, as in
    { "My Preset", "Load" }. Null when there is none. Points into the menu, which must outlive
    it. */
inline const juce::PopupMenu::Item* findMenuItem (const juce::PopupMenu& menu, const juce::StringArray& path)
{
    if (path.isEmpty())
        return nullptr;

    const auto wantsSubMenu = path.size() > 1;
    juce::PopupMenu::MenuItemIterator it (menu);

    while (it.next())
    {
        const auto& item = it.getItem();

        if (item.isSectionHeader || item.isSeparator || item.text != path[0] || (item.subMenu != nullptr) != wantsSubMenu)
            continue;

        if (! wantsSubMenu)
            return &item;

        juce::StringArray rest (path);
        rest.remove (0);

        if (auto* found = findMenuItem (*item.subMenu, rest))
            return found;
    }

    return nullptr;
}

/** Chooses the item at the path (findMenuItem) as a click does, and runs its action at once
    where JUCE posts it to the message queue once the menu has closed. JUCE runs an action only
    for an enabled item with a non-zero ID; false when there is no such item with an action. */
inline bool triggerMenuItem (const juce::PopupMenu& menu, const juce::StringArray& path)
{
    const auto* item = findMenuItem (menu, path);

    if (item == nullptr || ! item->isEnabled || item->itemID == 0 || item->action == nullptr)
        return false;

    item->action();
    return true;
}
} // namespace ShellTest
