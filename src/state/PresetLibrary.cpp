/*
 * Maps preset names to XML files kept directly inside a "Presets" child of the data folder, and
 * reads, writes, lists, deletes and renames those files. A typed name goes through
 * sanitisePresetName before it becomes a file (getPresetFile), while a name taken from
 * listPresetNames is used exactly as given (getListedPresetFile), so an operation on a listed name
 * reaches the file that was listed. Every path comes from getListedPresetFile, which returns an
 * empty File when there is no data folder or the name is not a plain file name; callers turn that
 * into a failed Result. The static name helpers only compare against a list they are given.
 */
#include "state/PresetLibrary.h"

#include "state/SafeFile.h"
#include "state/StateXml.h"

#include <cerrno>
#include <cstdio>

namespace
{
const juce::String presetExtension (".xml");

// What no file system we ship for accepts in a file name; control characters are added below.
const juce::String forbiddenCharacters ("<>:\"/\\|?*");

// Covers characters 1 to 0x1F plus DEL (0x7f); the loop starts at 1 because a zero character would
// end the string.
juce::String controlCharacters()
{
    juce::String controls;

    for (juce::juce_wchar c = 1; c < 0x20; ++c)
        controls += juce::String::charToString (c);

    return controls + juce::String::charToString (0x7f);
}

bool isReservedDeviceName (const juce::String& name)
{
    // Only the part before the first dot counts, trimmed at its end, so "com1.x" and "nul .txt"
    // are tested as "com1" and "nul".
    const auto base = name.upToFirstOccurrenceOf (".", false, false).trimEnd();

    for (auto* device : { "CON", "PRN", "AUX", "NUL" })
        if (base.equalsIgnoreCase (device))
            return true;

    // COM and LPT take exactly one digit from 1 to 9: "COM1" and "lpt9" match, but "COM0" and
    // "COM10" (five characters) do not.
    return base.length() == 4 && (base.startsWithIgnoreCase ("COM") || base.startsWithIgnoreCase ("LPT"))
           && base.getLastCharacter() >= '1' && base.getLastCharacter() <= '9';
}

// One rename, nothing else: JUCE's own move falls back to copying when a rename fails, and a
// copy that fails midway would leave a truncated preset (or first delete an empty folder in the
// way).
juce::Result renameInOneStep (const juce::File& source, const juce::File& target)
{
#if JUCE_WINDOWS
    return source.moveFileTo (target) ? juce::Result::ok() : juce::Result::fail ("the file could not be renamed");
#else
    // POSIX rename replaces an existing target, so renamePreset checks for one before calling
    // this.
    if (std::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return juce::Result::ok();

    // errno holds the reason set by the failed rename.
    return juce::Result::fail (SafeFile::describeError (errno));
#endif
}

juce::Result missingOrNotAFile (const juce::File& file)
{
    // Tells a path that is gone apart from one that is still there but is a folder, link or other
    // non-regular entry.
    return juce::Result::fail (file.exists() ? "it is not a regular file" : "the file no longer exists");
}
} // namespace

juce::String PresetLibrary::sanitisePresetName (const juce::String& name)
{
    // Built once on first use and shared by every later call.
    static const auto dropped = forbiddenCharacters + controlCharacters();
    // Trimming comes first, then the forbidden characters are removed: "  a/b? " becomes "ab".
    const auto kept = name.trim().removeCharacters (dropped);

    // Only dots would name the folder itself or its parent on some systems.
    if (kept.isEmpty() || kept.containsOnly ("."))
        return "Preset";

    // "CON" becomes "_CON" and "com1.x" becomes "_com1.x".
    return isReservedDeviceName (kept) ? "_" + kept : kept;
}

juce::Result PresetLibrary::parsePreset (const void* data, size_t numBytes, juce::ValueTree& tree)
{
    juce::ValueTree parsed;

    // The document is read into a local tree, so the caller's tree is left unchanged unless both
    // checks pass.
    if (StateXml::readTree (data, numBytes, parsed).failed())
        return juce::Result::fail ("the file is not an XML document or is incomplete");

    if (StateXml::normaliseNumbers (parsed).failed())
        return juce::Result::fail ("a parameter in the file has no numeric value");

    tree = parsed;
    return juce::Result::ok();
}

juce::Result PresetLibrary::readPresetFile (const juce::File& file, juce::ValueTree& tree)
{
    juce::MemoryBlock contents;
    // The read stops at StateXml::maxDocumentBytes; a failed read is returned with its own
    // message.
    const auto read = SafeFile::read (file, StateXml::maxDocumentBytes, contents);

    if (read.failed())
        return read;

    return parsePreset (contents.getData(), contents.getSize(), tree);
}

void PresetLibrary::setDataFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    // An empty or relative path stores the default File, which every later lookup treats as "no
    // data folder".
    dataFolder = (path.isNotEmpty() && juce::File::isAbsolutePath (path)) ? folder : juce::File();
}

juce::File PresetLibrary::getPresetsFolder() const
{
    // The default File is the marker for an unset data folder.
    return dataFolder == juce::File() ? juce::File() : dataFolder.getChildFile ("Presets");
}

juce::File PresetLibrary::getPresetFile (const juce::String& name) const
{
    return getListedPresetFile (sanitisePresetName (name));
}

juce::File PresetLibrary::getListedPresetFile (const juce::String& listedName) const
{
    const auto folder = getPresetsFolder();

#if JUCE_WINDOWS
    // On Windows a listed name holding any forbidden character is refused; elsewhere only '/'
    // separates path parts.
    const auto separators = forbiddenCharacters;
#else
    const juce::String separators ("/");
#endif

    // "." and ".." would name the presets folder itself or its parent.
    if (folder == juce::File() || listedName.isEmpty() || listedName.containsAnyOf (separators) || listedName == "." || listedName == "..")
        return {};

    // Not getChildFile: it would read a leading '~' as a home folder.
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + listedName + presetExtension);
    // Rejects any name that resolves to a file outside the presets folder itself.
    return file.getParentDirectory() == folder ? file : juce::File();
}

juce::StringArray PresetLibrary::listPresetNames() const
{
    juce::StringArray names;
    const auto folder = getPresetsFolder();

    // A missing folder gives an empty list and is not created.
    if (folder == juce::File() || ! folder.isDirectory())
        return names;

    // Non-recursive and files only, matching "*.xml"; each match must also pass
    // SafeFile::isRegularFile.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*" + presetExtension, juce::File::findFiles))
        if (SafeFile::isRegularFile (entry.getFile()))
            names.add (entry.getFile().getFileNameWithoutExtension());

    // true means the sort ignores case.
    names.sort (true);
    return names;
}

juce::Result PresetLibrary::writePreset (const juce::String& name, const juce::ValueTree& tree) const
{
    // Sanitised names are never empty and contain no separators, so an empty File here can only
    // mean there is no data folder.
    const auto target = getPresetFile (name);

    if (target == juce::File())
        return juce::Result::fail ("the presets folder is unknown");

    const auto folder = target.getParentDirectory();

    // The folder is created only when it is missing.
    if (! folder.isDirectory() && folder.createDirectory().failed())
        return juce::Result::fail ("the presets folder could not be created");

    // createXml returns null for a tree it cannot turn into XML.
    const auto xml = tree.createXml();

    if (xml == nullptr)
        return juce::Result::fail ("the preset could not be put into words");

    juce::MemoryOutputStream text;
    xml->writeTo (text, juce::XmlElement::TextFormat());
    return SafeFile::replace (target, text.getData(), text.getDataSize());
}

juce::Result PresetLibrary::readPreset (const juce::String& listedName, juce::ValueTree& tree) const
{
    const auto file = getListedPresetFile (listedName);

    if (file == juce::File())
        return juce::Result::fail ("the name is no file name");

    return readPresetFile (file, tree);
}

juce::Result PresetLibrary::deletePreset (const juce::String& listedName) const
{
    const auto file = getListedPresetFile (listedName);

    if (file == juce::File())
        return juce::Result::fail ("the name is no file name");

    if (! SafeFile::isRegularFile (file))
        return missingOrNotAFile (file);

    // Cleared first so that a stale value is not reported when deleteFile fails without setting
    // errno.
    errno = 0;

    if (file.deleteFile())
        return juce::Result::ok();

    return juce::Result::fail (errno != 0 ? SafeFile::describeError (errno) : juce::String ("the file could not be deleted"));
}

juce::Result PresetLibrary::renamePreset (const juce::String& listedName, const juce::String& newName) const
{
    const auto source = getListedPresetFile (listedName);
    const auto target = getPresetFile (newName);

    if (source == juce::File() || target == juce::File())
        return juce::Result::fail ("the name is no file name");

    // Needed separately because getPresetFile maps an empty name to "Preset", which would
    // otherwise give a valid target.
    if (newName.trim().isEmpty())
        return juce::Result::fail ("the new name is empty");

    if (! SafeFile::isRegularFile (source))
        return missingOrNotAFile (source);

    // A dangling link does not count as existing, so links are tested on their own to avoid
    // replacing one.
    if (target.exists() || target.isSymbolicLink())
        return juce::Result::fail ("a preset or folder named \"" + target.getFileNameWithoutExtension() + "\" is in the way");

    return renameInOneStep (source, target);
}

juce::String PresetLibrary::findExistingPreset (const juce::StringArray& listedNames, const juce::String& name)
{
    const auto typed = name.trim();
    // Both lookups ignore case.
    auto index = listedNames.indexOf (typed, true);

    if (index < 0)
        index = listedNames.indexOf (sanitisePresetName (typed), true);

    return index >= 0 ? listedNames[index] : juce::String();
}

bool PresetLibrary::userPresetExists (const juce::StringArray& listedNames, const juce::String& name)
{
    return findExistingPreset (listedNames, name).isNotEmpty();
}

juce::String PresetLibrary::makeUniquePresetName (const juce::StringArray& listedNames, const juce::String& baseToUse)
{
    auto base = baseToUse.trim();

    if (base.isEmpty())
        base = "MyPreset";

    if (! listedNames.contains (base, true))
        return base;

    // With "Pad" and "Pad1" listed, "pad2" absent, the result is "Pad2"; the comparison ignores
    // case.
    for (int k = 1; k <= 9999; ++k)
    {
        const auto candidate = base + juce::String (k);

        if (! listedNames.contains (candidate, true))
            return candidate;
    }

    return base + "_New";
}

juce::String PresetLibrary::getDefaultSaveName (const juce::StringArray& listedNames, const juce::String& currentUserPresetName)
{
    const auto current = currentUserPresetName.trim();
    // With an empty current name the base is empty too, so the offer is "MyPreset" or the first
    // free number after it.
    return current.isNotEmpty() ? current : makeUniquePresetName (listedNames, {});
}
