#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ShellTest
{
/** One line per entry: "header NAME", "separator", "ID TEXT" with " [ticked]" / " [disabled]",
    and for a submenu "sub NAME: ID TEXT, ID TEXT...". */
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
            lines.add (juce::String (item.itemID) + " " + item.text + (item.isTicked ? " [ticked]" : "") + (item.isEnabled ? "" : " [disabled]"));
        }
    }

    return lines;
}
} // namespace ShellTest
