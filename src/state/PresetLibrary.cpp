#include "state/PresetLibrary.h"

#include "state/StateXml.h"

#include <cstdio>

namespace
{
const juce::String allowedCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 _-");
const juce::String presetExtension (".xml");

// One rename, nothing else: JUCE's own move falls back to copying when a rename fails, and a
// copy that fails midway would leave a truncated preset (or first delete an empty folder in the
// way). On POSIX the rename replaces an existing file in one step; Windows' MoveFileEx does the
// same through replaceFileIn.
bool renameInOneStep (const juce::File& source, const juce::File& target)
{
#if JUCE_WINDOWS
    return target.exists() ? source.replaceFileIn (target) : source.moveFileTo (target);
#else
    return std::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
#endif
}
} // namespace

juce::File PresetLibrary::dataFolderFor (const ProductInfo& info)
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    const auto path = appData.getFullPathName();

    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};

    return appData.getChildFile (info.companyFolder)
        .getChildFile (info.productName)
        .getChildFile ("version_" + info.version);
}

juce::String PresetLibrary::sanitisePresetName (const juce::String& name)
{
    const auto filtered = name.trim().retainCharacters (allowedCharacters);
    return filtered.isEmpty() ? juce::String ("Preset") : filtered;
}

bool PresetLibrary::parsePresetText (const juce::String& text, juce::ValueTree& tree)
{
    if (auto xml = StateXml::parse (text))
    {
        auto parsed = juce::ValueTree::fromXml (*xml);

        if (StateXml::normaliseNumbers (parsed))
        {
            tree = parsed;
            return true;
        }
    }

    return false;
}

void PresetLibrary::setDataFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    dataFolder = (path.isNotEmpty() && juce::File::isAbsolutePath (path)) ? folder : juce::File();
}

juce::File PresetLibrary::getPresetsFolder() const
{
    return dataFolder == juce::File() ? juce::File() : dataFolder.getChildFile ("Presets");
}

juce::File PresetLibrary::getPresetFile (const juce::String& name) const
{
    const auto folder = getPresetsFolder();

    if (folder == juce::File())
        return {};

    // getChildFile would resolve "..", separators or an absolute path; the filtered name holds
    // none of them, and the check below keeps it that way.
    const auto file = folder.getChildFile (sanitisePresetName (name) + presetExtension);
    return file.getParentDirectory() == folder ? file : juce::File();
}

juce::StringArray PresetLibrary::listPresetNames() const
{
    juce::StringArray names;
    const auto folder = getPresetsFolder();

    if (folder == juce::File() || ! folder.isDirectory())
        return names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*" + presetExtension, juce::File::findFiles))
        names.add (entry.getFile().getFileNameWithoutExtension());

    names.sort (true);
    return names;
}

bool PresetLibrary::writePreset (const juce::String& name, const juce::ValueTree& tree) const
{
    const auto target = getPresetFile (name);

    if (target == juce::File())
        return false;

    const auto folder = target.getParentDirectory();

    if (! folder.createDirectory().wasOk())
        return false;

    const auto xml = tree.createXml();

    if (xml == nullptr)
        return false;

    // Hidden and without the preset extension, so a write cut short is never listed.
    const auto temp = folder.getChildFile (".write-" + juce::Uuid().toDashedString() + ".partial");
    bool written = false;

    {
        juce::FileOutputStream out (temp);

        if (out.openedOk())
        {
            xml->writeTo (out, juce::XmlElement::TextFormat());
            out.flush();
            written = out.getStatus().wasOk();
        }
    }

    if (written && renameInOneStep (temp, target))
        return true;

    temp.deleteFile();
    return false;
}

bool PresetLibrary::readPreset (const juce::String& name, juce::ValueTree& tree) const
{
    const auto file = getPresetFile (name);

    if (file == juce::File() || ! file.existsAsFile())
        return false;

    // Read as text first: a document parsed straight from a file could pull in other files
    // through its DTD.
    juce::MemoryBlock contents;

    if (! file.loadFileAsData (contents))
        return false;

    juce::String text;
    return StateXml::decodeUtf8 (contents.getData(), contents.getSize(), text) && parsePresetText (text, tree);
}

bool PresetLibrary::deletePreset (const juce::String& name) const
{
    const auto file = getPresetFile (name);
    return file != juce::File() && file.existsAsFile() && file.deleteFile();
}

bool PresetLibrary::renamePreset (const juce::String& oldName, const juce::String& newName) const
{
    const auto source = getPresetFile (oldName);
    const auto target = getPresetFile (newName);

    if (source == juce::File() || target == juce::File() || newName.trim().isEmpty())
        return false;

    if (! source.existsAsFile() || target.exists())
        return false;

    return renameInOneStep (source, target);
}
