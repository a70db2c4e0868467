#pragma once

#include "common/ProductInfo.h"
#include "state/PresettableProcessor.h"
#include "ui/shell/MenuBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace juce::detail
{
// JUCE's own message-loop step (the plug-in client's Linux message thread uses it too); tests call
// it to deliver asynchronous callbacks, since this build has no modal loops.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace juce
{
// Readable failure messages for name lists.
inline void PrintTo (const StringArray& names, std::ostream* os) { *os << "[" << names.joinIntoString (" | ") << "]"; }
} // namespace juce

namespace ShellTest
{
/** Delivers pending messages until the condition holds or the time is up; returns the condition. */
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 2000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;

        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

/** Delivers whatever arrives within the given time. */
inline void pumpFor (int milliseconds)
{
    pumpUntil ([]
               { return false; },
               milliseconds);
}

inline juce::AlertWindow* topDialog()
{
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

/** Answers the topmost dialog and lets its callback run. */
inline void answerTopDialog (int result)
{
    if (auto* dialog = topDialog())
    {
        juce::Component::SafePointer<juce::Component> safe (dialog);
        dialog->exitModalState (result);
        pumpUntil ([&]
                   { return safe == nullptr; });
    }
}

inline void closeAllDialogs()
{
    for (int guard = 0; guard < 20 && juce::Component::getNumCurrentlyModalComponents() > 0; ++guard)
    {
        if (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);

        pumpFor (20);
    }

    juce::PopupMenu::dismissAllActiveMenus();
    pumpFor (20);
}

/** A dialog's message: JUCE keeps it private, but its accessible description is
    "<title>. <message>". */
inline juce::String messageOf (juce::AlertWindow& dialog)
{
    return dialog.getDescription().fromFirstOccurrenceOf (dialog.getName() + ". ", false, false);
}

/** An identity of its own per test process, so parallel tests never share a settings file. */
struct ScopedIdentity
{
    ScopedIdentity()
    {
        info = makeProductInfo();
        info.companyFolder = "ShellTest-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    }

    ~ScopedIdentity()
    {
        UserDataFolder::companyFolderFor (info).deleteRecursively();
    }

    ProductInfo info;
};

/** A preset side backed by a temporary folder: one "<name>.xml" file per user preset holding the
    preset's content text. Records every call, and can be told to fail renames of one name. */
class FakePresettableProcessor : public PresettableProcessor
{
public:
    FakePresettableProcessor() :
        folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("brevalon-shell-presets-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }

    ~FakePresettableProcessor() override { folder.deleteRecursively(); }

    juce::File fileFor (const juce::String& name) const { return folder.getChildFile (name + ".xml"); }

    void addUserPreset (const juce::String& name, const juce::String& content) { fileFor (name).replaceWithText (content); }

    juce::StringArray getFactoryPresetNames() const override
    {
        return { "Punchy Drums", "Loud Mix Bus", "Snare Forward", "Clipper Glue", "Warm Masters", "Parallel Smash", "Vocal Peak Tame", "808 Grip", "Aggro Guitars", "Clean Loudness" };
    }

    juce::StringArray getUserPresetNames() const override
    {
        juce::StringArray names;

        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*.xml"))
            names.add (f.getFileNameWithoutExtension());

        names.sort (true);
        return names;
    }

    void loadFactoryPreset (const juce::String& name) override
    {
        calls.add ("loadFactory " + name);
        setCurrent (name, false);
        state = "factory " + name;
    }

    bool saveUserPreset (const juce::String& name) override
    {
        calls.add ("save " + name);

        if (! fileFor (name).replaceWithText (state))
            return false;

        setCurrent (name, true);
        return true;
    }

    bool loadUserPreset (const juce::String& name) override
    {
        calls.add ("load " + name);

        if (! fileFor (name).existsAsFile())
            return false;

        state = fileFor (name).loadFileAsString();
        setCurrent (name, true);
        return true;
    }

    bool deleteUserPreset (const juce::String& name) override
    {
        calls.add ("delete " + name);

        if (! fileFor (name).existsAsFile() || ! fileFor (name).deleteFile())
            return false;

        if (currentIsUser && currentName.equalsIgnoreCase (name))
            setCurrent (PresettableProcessor::placeholderPresetName, false);

        return true;
    }

    bool renameUserPreset (const juce::String& oldName, const juce::String& newName) override
    {
        calls.add ("rename " + oldName + " -> " + newName);

        if (failRenamesFrom.isNotEmpty() && oldName == failRenamesFrom)
            return false;

        if (! fileFor (oldName).existsAsFile() || newName.trim().isEmpty() || fileFor (newName).existsAsFile())
            return false;

        if (! fileFor (oldName).moveFileTo (fileFor (newName)))
            return false;

        if (currentIsUser && currentName.equalsIgnoreCase (oldName))
            setCurrent (newName, true);

        return true;
    }

    juce::String getCurrentPresetName() const override { return currentName; }

    juce::String getCurrentPresetDisplayName() const override { return modified ? currentName + " *" : currentName; }

    bool isCurrentPresetUser() const override { return currentIsUser; }

    bool canUndo() const override { return undoAvailable; }
    bool canRedo() const override { return redoAvailable; }
    void undo() override { calls.add ("undo"); }
    void redo() override { calls.add ("redo"); }

    void setCurrent (const juce::String& name, bool isUser)
    {
        currentName = name;
        currentIsUser = isUser;
        modified = false;
    }

    juce::File folder;
    juce::StringArray calls;
    juce::String state { "initial state" };
    juce::String currentName { PresettableProcessor::placeholderPresetName };
    bool currentIsUser = false;
    bool modified = false;
    bool undoAvailable = false;
    bool redoAvailable = false;
    juce::String failRenamesFrom;
};

/** The menu bar at the top of an editor-sized area, on a fake preset side; whatever dialog a test
    leaves open is closed after it. */
class MenuBarOnFake : public ::testing::Test
{
protected:
    MenuBarOnFake()
    {
        editorArea.setSize (1170, 780);
        editorArea.addAndMakeVisible (*bar);
        bar->setBounds (0, 0, 1170, 70);
        bar->setPresettableProcessor (&fake);
    }

    ~MenuBarOnFake() override
    {
        bar.reset();
        closeAllDialogs();
    }

    PresetMenu& presets() { return bar->getPresetMenu(); }

    FakePresettableProcessor fake;
    juce::Component editorArea;
    std::unique_ptr<MenuBar> bar = std::make_unique<MenuBar>();
};
} // namespace ShellTest
