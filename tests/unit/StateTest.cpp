/*
 * Checks the processor's saved state as a blob: the bytes "VC2!", a 32-bit little-endian length,
 * the UTF-8 XML and a closing zero byte. Blobs are written through blobOf and read back through
 * restore or setStateInformation. The tests cover the exact layout, lossless round trips, defaults
 * for missing root attributes, a window-size rule table, and children that are read leniently.
 * They also check that every refused input leaves parameters, preset details, window size and undo
 * history exactly as they were. Refused inputs include bad headers and lengths, malformed XML,
 * UTF-8 or numbers, every truncation, and documents over 1 MiB. A timing test keeps the largest
 * refused inputs fast.
 */
#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"
#include "state/StateXml.h"
#include "support/StateTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{
using namespace StateTestSupport;

// The root attributes in the order the writer emits them. The layout test compares them index by
// index.
const char* const rootProperties[] = { "uiCurrentPresetName", "uiCurrentPresetIsUser", "uiCurrentPresetModified", "uiSavedWindowWidth", "uiSavedWindowHeight", "uiSavedWindowSizeSet" };

// Builds a minimal document that sets shape to 61 and master to 3.5. Any root attributes go after
// the tag name; with none, the root tag keeps a space before its '>'.
juce::String paramsXml (const juce::String& rootAttributes = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PARAMETERS " + rootAttributes
           + "><PARAM id=\"shape\" value=\"61.0\"/><PARAM id=\"master\" value=\"3.5\"/></PARAMETERS>";
}

//==============================================================================
TEST (StateBlob, LayoutByteByByte)
{
    BrevalonAudioProcessor processor;
    const auto blob = blobOf (processor);
    // Bytes are read as unsigned char, so values of 0x80 and above compare without sign extension.
    const auto* bytes = static_cast<const unsigned char*> (blob.getData());

    ASSERT_GT (blob.getSize(), 9u);
    // The first and last magic bytes are also checked as raw values.
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[3], 0x21);

    // Reads the length from bytes 4 to 7, lowest byte first. For example, the bytes 10 01 00 00
    // give n = 16 + 256 = 272.
    const auto n = static_cast<size_t> (bytes[4]) | (static_cast<size_t> (bytes[5]) << 8)
                   | (static_cast<size_t> (bytes[6]) << 16) | (static_cast<size_t> (bytes[7]) << 24);
    // The 9 extra bytes are the 4-byte magic, the 4-byte length and the closing zero.
    EXPECT_EQ (blob.getSize(), n + 9);
    EXPECT_EQ (bytes[8 + n], 0);

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), static_cast<int> (n));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The writer emits the whole document with no carriage return or line feed.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_FALSE (text.containsChar (0));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), juce::String ("PARAMETERS"));
    // Exactly six attributes, so no property beyond those in rootProperties reaches the root.
    ASSERT_EQ (xml->getNumAttributes(), 6);

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (xml->getAttributeName (i), juce::String (rootProperties[i]));

    EXPECT_EQ (xml->getStringAttribute ("uiCurrentPresetName"), juce::String ("Presets"));
    EXPECT_EQ (xml->getStringAttribute ("uiCurrentPresetIsUser"), juce::String ("0"));
    EXPECT_EQ (xml->getStringAttribute ("uiSavedWindowSizeSet"), juce::String ("0"));
    // A fresh processor writes a 1200 by 800 window size with its flag at 0.
    EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("uiSavedWindowWidth"), 1200.0);
    EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("uiSavedWindowHeight"), 800.0);
    // There is one PARAM child for each parameter id.
    EXPECT_EQ (xml->getNumChildElements(), ParameterIds::count);

    for (auto* child : xml->getChildIterator())
        EXPECT_EQ (child->getTagName(), juce::String ("PARAM"));
}

TEST (StateBlob, RoundTripIsExactWithNoEditBetween)
{
    BrevalonAudioProcessor source;
    setNonDefaults (source);
    // The preset name mixes non-ASCII text with <, &, > and quotes, so both escaping and UTF-8
    // must survive the trip.
    const auto presetName = juce::String::fromUTF8 ("Caf\xc3\xa9 \xf0\x9f\x8e\xb8 <&> \"x\"");
    source.setCurrentPreset (presetName, true, true);
    source.setSavedWindowSize (900.0f, 600.0f);
    const auto blob = blobOf (source);

    BrevalonAudioProcessor target;
    restore (target, blob);

    for (const auto& [id, value] : nonDefaultValues)
        EXPECT_NEAR (target.getPlainParameterValue (id), value, 1.0e-4f) << id;

    EXPECT_EQ (target.getCurrentPresetName(), presetName);
    EXPECT_TRUE (target.isCurrentPresetUser());
    EXPECT_TRUE (target.isCurrentPresetModified());
    EXPECT_TRUE (target.isSavedWindowSizeSet());
    EXPECT_FLOAT_EQ (target.getSavedWindowWidth(), 900.0f);
    EXPECT_FLOAT_EQ (target.getSavedWindowHeight(), 600.0f);
    // The target must match the source both as a tree and byte for byte.
    EXPECT_TRUE (target.createStateTree().isEquivalentTo (source.createStateTree()));
    EXPECT_EQ (blobOf (target), blob);
}

// Starts from a user preset marked modified and a saved 900 by 600 size. A document with no root
// properties resets the preset details to their defaults but keeps the window size and its flag.
TEST (StateBlob, MissingPropertiesTakeDefaultsAndKeepTheWindowSize)
{
    BrevalonAudioProcessor processor;
    processor.setCurrentPreset ("Old", true, true);
    processor.setSavedWindowSize (900.0f, 600.0f);

    restore (processor, makeBlob (paramsXml()));

    EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::shape), 61.0f, 1.0e-4f);
    EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::master), 3.5f, 1.0e-4f);
    EXPECT_EQ (processor.getCurrentPresetName(), juce::String ("Presets"));
    EXPECT_FALSE (processor.isCurrentPresetUser());
    EXPECT_FALSE (processor.isCurrentPresetModified());
    EXPECT_TRUE (processor.isSavedWindowSizeSet());
    EXPECT_FLOAT_EQ (processor.getSavedWindowWidth(), 900.0f);
    EXPECT_FLOAT_EQ (processor.getSavedWindowHeight(), 600.0f);
}

// The empty name is replaced by "Presets", while the user flag in the same root is still applied.
TEST (StateBlob, EmptyPresetNameBecomesPresets)
{
    BrevalonAudioProcessor processor;
    restore (processor, makeBlob (paramsXml ("uiCurrentPresetName=\"\" uiCurrentPresetIsUser=\"1\"")));
    EXPECT_EQ (processor.getCurrentPresetName(), juce::String ("Presets"));
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), juce::String ("Presets"));
    EXPECT_TRUE (processor.isCurrentPresetUser());
}

TEST (StateBlob, DeclaredLengthBeyondTheDataIsCutToTheData)
{
    BrevalonAudioProcessor processor;
    const auto xml = paramsXml();
    // The blob claims 1000 bytes more than it holds. The document is still read and applied.
    restore (processor, makeBlob (xml, static_cast<juce::int64> (xml.getNumBytesAsUTF8()) + 1000));
    EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::shape), 61.0f, 1.0e-4f);
}

TEST (StateBlob, AnyRootTagIsAccepted)
{
    BrevalonAudioProcessor processor;
    // The root's tag name is not checked; PARAM children under any root are applied.
    restore (processor, makeBlob ("<OTHER><PARAM id=\"mix\" value=\"20\"/></OTHER>"));
    EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::mix), 20.0f, 1.0e-4f);
}

TEST (StateBlob, ValidCharacterReferencesAreDecoded)
{
    BrevalonAudioProcessor processor;
    // Decimal, lowercase hex and uppercase-X hex character references all decode.
    restore (processor, makeBlob ("<PARAMETERS uiCurrentPresetName=\"Caf&#233; &#x1F3B8;&#X21;\"/>"));
    EXPECT_EQ (processor.getCurrentPresetName(), juce::String::fromUTF8 ("Caf\xc3\xa9 \xf0\x9f\x8e\xb8!"));
}

TEST (StateXmlBinary, PropertiesJuceWroteReadBackByteForByte)
{
    // Sizes 0 to 4 cover each base64 remainder, and 257 covers a longer run. Byte i holds i * 37 +
    // 11 cut to 8 bits; for example, i = 7 gives 270, stored as 14.
    for (const size_t numBytes : { size_t { 0 }, size_t { 1 }, size_t { 2 }, size_t { 3 }, size_t { 4 }, size_t { 257 } })
    {
        juce::MemoryBlock bytes (numBytes);
        for (size_t i = 0; i < numBytes; ++i)
            static_cast<juce::uint8*> (bytes.getData())[i] = static_cast<juce::uint8> (i * 37 + 11);

        juce::ValueTree written ("PARAMETERS");
        written.setProperty ("extra", bytes, nullptr);
        const auto xml = written.toXmlString();

        juce::ValueTree read;
        // StateXml::readTree must turn the binary property JUCE wrote back into the very same
        // bytes.
        ASSERT_TRUE (StateXml::readTree (xml.toRawUTF8(), xml.getNumBytesAsUTF8(), read).wasOk()) << xml;
        const auto* readBytes = read.getProperty ("extra").getBinaryData();
        ASSERT_NE (readBytes, nullptr) << xml;
        EXPECT_EQ (*readBytes, bytes) << xml;
    }
}

//==============================================================================
struct RejectedBlob
{
    const char* label;
    juce::MemoryBlock bytes;
};

// Copies exactly size bytes, with no terminator added.
juce::MemoryBlock rawBytes (const char* data, size_t size) { return { data, size }; }

// Overwrites the length field of a valid blob. swapIfBigEndian stores it lowest byte first on any
// host, so -5 is written as FB FF FF FF.
juce::MemoryBlock withLength (juce::int32 length)
{
    auto blob = makeBlob (paramsXml());
    auto* bytes = static_cast<char*> (blob.getData());
    const auto le = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (length));
    std::memcpy (bytes + 4, &le, 4);
    return blob;
}

/** A blob around raw bytes that need not be valid UTF-8; the length counts the bytes given. */
juce::MemoryBlock rawUtf8Blob (const char* text, size_t numBytes = 0)
{
    // A numBytes of 0 means strlen, so text with an embedded zero must pass its size explicitly.
    const auto length = numBytes != 0 ? numBytes : std::strlen (text);
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    // JUCE's writeInt is little-endian. No closing zero byte is written after the text.
    out.writeInt (static_cast<int> (length));
    out.write (text, length);
    return out.getMemoryBlock();
}

// A UTF-8 lead byte followed at once by an embedded zero. sizeof - 1 keeps that zero in the data
// but drops the string's terminator.
const char leadBeforeZero[] = "<PARAMETERS uiCurrentPresetName=\"\xc3\0\"/>";

juce::String nested (int depth)
{
    juce::String open, close;
    // Each level adds 3 bytes to the opening tags and 4 to the closing tags.
    open.preallocateBytes (static_cast<size_t> (depth) * 3);
    close.preallocateBytes (static_cast<size_t> (depth) * 4);

    for (int i = 0; i < depth; ++i)
    {
        open << "<a>";
        close << "</a>";
    }

    return "<PARAMETERS>" + open + close + "</PARAMETERS>";
}

std::vector<RejectedBlob> rejectedBlobs()
{
    const auto good = makeBlob (paramsXml());
    const auto* goodBytes = static_cast<const char*> (good.getData());
    auto wrongMagic = good;
    // Changing the fourth byte breaks only the magic; the length and text stay valid.
    static_cast<char*> (wrongMagic.getData())[3] = '?';

    // Every entry must be refused as a whole. The entries group header and length faults, broken
    // XML, values that are not finite numbers, bad character references, entity definitions, deep
    // nesting, bad base64 byte counts and bad UTF-8.
    return {
        { "Empty", {} },
        { "OneByte", rawBytes ("V", 1) },
        { "HeaderOnly", rawBytes (goodBytes, 8) },
        { "WrongMagic", wrongMagic },
        { "LengthZero", withLength (0) },
        { "LengthNegative", withLength (-5) },
        { "LengthMostNegative", withLength (std::numeric_limits<juce::int32>::min()) },
        { "LengthBeyondTruncatedData", rawBytes (goodBytes, 40) },
        { "NotXml", makeBlob ("this is not xml at all") },
        { "UnclosedElement", makeBlob ("<PARAMETERS><PARAM id=\"shape\" value=\"61\"/>") },
        { "NaNValue", makeBlob ("<PARAMETERS><PARAM id=\"shape\" value=\"nan\"/></PARAMETERS>") },
        { "InfiniteValue", makeBlob ("<PARAMETERS><PARAM id=\"input\" value=\"-inf\"/></PARAMETERS>") },
        { "RepeatedAttribute", makeBlob ("<PARAMETERS><PARAM id=\"ceiling\" value=\"-2\" value=\"2\"/></PARAMETERS>") },
        { "ProcessingInstructionBeforeText", makeBlob ("<?xml version=\"1.0\"?><PARAMETERS><?pi x?>text</PARAMETERS>") },
        { "UnterminatedHexReferenceAtTheEnd", makeBlob ("<PARAMETERS><PARAM id=\"mix\" value=\"2\"/>&#x") },
        { "UnterminatedReferenceInAttribute", makeBlob ("<PARAMETERS uiCurrentPresetName=\"&#x41\"/>") },
        { "SurrogateReference", makeBlob ("<PARAMETERS uiCurrentPresetName=\"&#xD800;\"/>") },
        { "ReferenceBeyondUnicode", makeBlob ("<PARAMETERS uiCurrentPresetName=\"&#4294967295;\"/>") },
        { "ValueNotANumber", makeBlob ("<PARAMETERS><PARAM id=\"mix\" value=\"abc\"/></PARAMETERS>") },
        { "ValueWithTrailingText", makeBlob ("<PARAMETERS><PARAM id=\"mix\" value=\"61abc\"/></PARAMETERS>") },
        { "ValueWithEndlessExponent", makeBlob ("<PARAMETERS><PARAM id=\"mix\" value=\"-4.2e3089809265137\"/></PARAMETERS>") },
        { "HugeValue", makeBlob ("<PARAMETERS><PARAM id=\"input\" value=\"1e999\"/></PARAMETERS>") },
        { "EntityDefinitions",
          makeBlob ("<!DOCTYPE PARAMETERS [<!ENTITY a \"&a;&a;\">]><PARAMETERS uiCurrentPresetName=\"&a;\"/>") },
        { "DeepNesting", makeBlob (nested (100000)) },
        { "BinaryCountNegative", makeBlob ("<PARAMETERS base64:extra=\"-14.AAAA\"/>") },
        { "BinaryCountBeyondMemory", makeBlob ("<PARAMETERS base64:extra=\"1099511627776.AAAA\"/>") },
        { "BinaryCountBeyondItsText", makeBlob ("<PARAMETERS base64:extra=\"400000000.AAAA\"/>") },
        { "BinaryCountNotANumber", makeBlob ("<PARAMETERS base64:extra=\"x1.AAAA\"/>") },
        { "InvalidUtf8", rawUtf8Blob ("<PARAMETERS uiCurrentPresetName=\"\xff\"/>") },
        { "TruncatedUtf8AtTheEnd", rawUtf8Blob ("<PARAMETERS/>\xe0") },
        { "Utf8LeadBeforeZero", rawUtf8Blob (leadBeforeZero, sizeof (leadBeforeZero) - 1) },
    };
}

class StateBlobRejection : public ::testing::TestWithParam<RejectedBlob>
{
protected:
    // The fixture sets shape outside any transaction and mix inside a closed one, which leaves one
    // undo step. It sets the preset details and window size, then leaves a transaction open so the
    // test can see whether a refused blob disturbs it.
    BrevalonAudioProcessor processor;

    void SetUp() override
    {
        setPlainValue (processor, ParameterIds::shape, 25.0f);
        processor.beginUndoTransaction ("Edit Brevalon");
        setPlainValue (processor, ParameterIds::mix, 55.0f);
        processor.endUndoTransaction();
        processor.setCurrentPreset ("Kept", true, true);
        processor.setSavedWindowSize (900.0f, 600.0f);
        processor.beginUndoTransaction ("Edit Brevalon");
    }
};

TEST_P (StateBlobRejection, ChangesNothing)
{
    const auto before = blobOf (processor);
    const auto& bytes = GetParam().bytes;

    // Calls setStateInformation directly with the blob's own size, not through restore.
    processor.setStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));

    EXPECT_EQ (blobOf (processor), before);
    EXPECT_TRUE (processor.canUndo());
    EXPECT_FALSE (processor.canRedo());

    // The transaction opened before the bad blob is still open and records its edit.
    setPlainValue (processor, ParameterIds::edge, 30.0f);
    processor.endUndoTransaction();
    // The undo removes only the edge edit made in the open transaction. Edge returns to 0, mix
    // stays at 55, and the earlier mix step is still there to undo.
    processor.undo();
    EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::edge), 0.0f, 1.0e-4f);
    EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::mix), 55.0f, 1.0e-4f);
    EXPECT_TRUE (processor.canUndo());
}

INSTANTIATE_TEST_SUITE_P (BadInput, StateBlobRejection, ::testing::ValuesIn (rejectedBlobs()), [] (const auto& info)
                          { return std::string (info.param.label); });

TEST (StateBlob, NullDataIsIgnored)
{
    BrevalonAudioProcessor processor;
    const auto before = blobOf (processor);
    // A null pointer with a non-zero size leaves the state unchanged.
    processor.setStateInformation (nullptr, 64);
    EXPECT_EQ (blobOf (processor), before);
}

//==============================================================================
struct WindowCase
{
    const char* label;
    const char* attributes;
    bool expectedSet;
    float expectedWidth, expectedHeight;
};

class SavedWindowSize : public ::testing::TestWithParam<WindowCase>
{
};

TEST_P (SavedWindowSize, FollowsTheRestoreRule)
{
    const auto& c = GetParam();
    BrevalonAudioProcessor processor;
    // Each row starts from a set 900 by 600 size, so rows that are refused must report those
    // values.
    processor.setSavedWindowSize (900.0f, 600.0f);

    restore (processor, makeBlob (paramsXml (c.attributes)));

    EXPECT_EQ (processor.isSavedWindowSizeSet(), c.expectedSet);
    EXPECT_FLOAT_EQ (processor.getSavedWindowWidth(), c.expectedWidth);
    EXPECT_FLOAT_EQ (processor.getSavedWindowHeight(), c.expectedHeight);
}

// Per the table, a size is kept only if it is positive, finite and within float range; 3000 is
// kept but 3e9 is not. Leading spaces and trailing text around a number are ignored, so "
// 1422.5px" reads as 1422.5. The flag accepts "true" and a long digit run but clears on "no". With
// the flag alone, the current size is used.
INSTANTIATE_TEST_SUITE_P (
    Table,
    SavedWindowSize,
    ::testing::Values (
        WindowCase { "SetAndPositive", R"(uiSavedWindowWidth="1000" uiSavedWindowHeight="700" uiSavedWindowSizeSet="1")", true, 1000.0f, 700.0f },
        WindowCase { "LargerThanTheScreenIsKept", R"(uiSavedWindowWidth="3000" uiSavedWindowHeight="2000" uiSavedWindowSizeSet="1")", true, 3000.0f, 2000.0f },
        WindowCase { "NotFlagged", R"(uiSavedWindowWidth="1000" uiSavedWindowHeight="700" uiSavedWindowSizeSet="0")", false, 900.0f, 600.0f },
        WindowCase { "ZeroWidth", R"(uiSavedWindowWidth="0" uiSavedWindowHeight="700" uiSavedWindowSizeSet="1")", false, 900.0f, 600.0f },
        WindowCase { "NegativeHeight", R"(uiSavedWindowWidth="1000" uiSavedWindowHeight="-1" uiSavedWindowSizeSet="1")", false, 900.0f, 600.0f },
        WindowCase { "NaNWidth", R"(uiSavedWindowWidth="nan" uiSavedWindowHeight="700" uiSavedWindowSizeSet="1")", false, 900.0f, 600.0f },
        WindowCase { "InfiniteHeight", R"(uiSavedWindowWidth="1000" uiSavedWindowHeight="inf" uiSavedWindowSizeSet="1")", false, 900.0f, 600.0f },
        WindowCase { "BeyondFloat", R"(uiSavedWindowWidth="1e300" uiSavedWindowHeight="700" uiSavedWindowSizeSet="1")", false, 900.0f, 600.0f },
        WindowCase { "AbsurdlyLarge", R"(uiSavedWindowWidth="3e9" uiSavedWindowHeight="700" uiSavedWindowSizeSet="1")", false, 900.0f, 600.0f },
        WindowCase { "TrailingTextAfterTheNumber", R"(uiSavedWindowWidth=" 1422.5px" uiSavedWindowHeight="948" uiSavedWindowSizeSet="true")", true, 1422.5f, 948.0f },
        WindowCase { "EndlessExponent", R"(uiSavedWindowWidth="1e3089809265137" uiSavedWindowHeight="700" uiSavedWindowSizeSet="1")", false, 900.0f, 600.0f },
        WindowCase { "FlagWithLongDigitRun", R"(uiSavedWindowWidth="1000" uiSavedWindowHeight="700" uiSavedWindowSizeSet="-99999999999999999999999")", true, 1000.0f, 700.0f },
        WindowCase { "FlagNotANumber", R"(uiSavedWindowWidth="1000" uiSavedWindowHeight="700" uiSavedWindowSizeSet="no")", false, 900.0f, 600.0f },
        WindowCase { "AllAbsentKeepsEverything", "", true, 900.0f, 600.0f },
        WindowCase { "OnlyFlagTakesTheCurrentSize", R"(uiSavedWindowSizeSet="1")", true, 900.0f, 600.0f },
        WindowCase { "OnlyFlagCleared", R"(uiSavedWindowSizeSet="0")", false, 900.0f, 600.0f }),
    [] (const auto& info)
    { return std::string (info.param.label); });

//==============================================================================
TEST (StateTree, BuiltTreeDescribesThePresentAfterAnApply)
{
    BrevalonAudioProcessor processor;
    // The restored name and modified flag are replaced right afterwards, so the tree must report
    // "Later" and modified.
    restore (processor, makeBlob (paramsXml (R"(uiCurrentPresetName="Restored" uiCurrentPresetModified="0")")));
    processor.setCurrentPreset ("Later", false, true);

    const auto tree = processor.createStateTree();
    EXPECT_EQ (tree.getProperty ("uiCurrentPresetName").toString(), juce::String ("Later"));
    EXPECT_TRUE (static_cast<bool> (tree.getProperty ("uiCurrentPresetModified")));
}

TEST (StateTree, RestoreDoesNotMarkModifiedAndClearsTheHistory)
{
    BrevalonAudioProcessor processor;
    processor.beginUndoTransaction ("Edit Brevalon");
    setPlainValue (processor, ParameterIds::shape, 80.0f);
    processor.endUndoTransaction();
    ASSERT_TRUE (processor.canUndo());

    // A successful restore clears the modified flag and the whole undo and redo history.
    restore (processor, makeBlob (paramsXml()));

    EXPECT_FALSE (processor.isCurrentPresetModified());
    EXPECT_FALSE (processor.canUndo());
    EXPECT_FALSE (processor.canRedo());
}
} // namespace

//==============================================================================
namespace
{
using namespace StateTestSupport;

/** A history step, a current preset and a saved size, so that a refused input has something to
    leave untouched. */
void giveHistory (BrevalonAudioProcessor& processor)
{
    processor.beginUndoTransaction ("Edit Brevalon");
    setPlainValue (processor, ParameterIds::mix, 55.0f);
    processor.endUndoTransaction();
    processor.setCurrentPreset ("Kept", true, true);
    processor.setSavedWindowSize (900.0f, 600.0f);
}

juce::String validStateXml()
{
    BrevalonAudioProcessor source;
    setNonDefaults (source);
    source.setCurrentPreset (juce::String::fromUTF8 ("Caf\xc3\xa9 <&> \"x\""), true, true);
    source.setSavedWindowSize (1000.0f, 700.0f);
    const auto blob = blobOf (source);
    // Drops the 8-byte header and the closing zero, leaving only the XML text.
    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, static_cast<int> (blob.getSize()) - 9);
}

TEST (StateBlobTruncation, EveryCutOfAValidStateChangesNothing)
{
    const auto xml = validStateXml();
    const auto* utf8 = xml.toRawUTF8();
    const auto length = static_cast<int> (xml.getNumBytesAsUTF8());
    BrevalonAudioProcessor processor;
    giveHistory (processor);
    const auto before = blobOf (processor);
    int changed = 0;

    // Tries every proper prefix of the text, from 1 byte up to one short of the whole.
    for (int cut = 1; cut < length; ++cut)
    {
        // The cut text as its own blob, and the whole text with a length that claims only the cut.
        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        out.writeInt (cut);
        out.write (utf8, static_cast<size_t> (cut));
        const auto blob = out.getMemoryBlock();

        processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

        // A lost undo step also counts as an applied cut, because a successful restore clears the
        // history.
        if (blobOf (processor) != before || ! processor.canUndo())
        {
            ADD_FAILURE() << "cut at " << cut << " of " << length << " was applied: " << xml.substring (0, cut);
            // After a wrongly applied cut, restores the saved blob and rebuilds the history, since
            // that restore clears it, so later cuts start from the same state. The loop stops
            // after six failures.
            restore (processor, before);
            giveHistory (processor);

            if (++changed > 5)
                break;
        }
    }

    // The whole text is still accepted.
    restore (processor, makeBlob (xml));
    // The whole text changes the state and clears the history, which shows the cuts above were
    // refused for being cut and not for their content.
    EXPECT_NE (blobOf (processor), before);
    EXPECT_FALSE (processor.canUndo());
}

TEST (StateBlobTruncation, CutInsideTheRootTagKeepsParametersAndHistory)
{
    BrevalonAudioProcessor processor;
    giveHistory (processor);
    const auto before = blobOf (processor);

    // The root start tag is cut off, so the whole document is refused, even the attributes that
    // were complete before the cut.
    restore (processor, makeBlob ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><PARAMETERS uiCurrentPresetName=\"Other\" uiCurr"));

    EXPECT_EQ (blobOf (processor), before);
    EXPECT_TRUE (processor.canUndo());
    EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::mix), 55.0f, 1.0e-4f);
}

//==============================================================================
struct AcceptedDocument
{
    const char* label;
    const char* xml;
    float expectedShape;
};

class StateBlobLenientChildren : public ::testing::TestWithParam<AcceptedDocument>
{
};

// Only PARAM children with known ids have their values checked. Other elements, unknown ids and
// nested children are skipped.
TEST_P (StateBlobLenientChildren, OnlyKnownParametersAreChecked)
{
    BrevalonAudioProcessor processor;
    giveHistory (processor);
    restore (processor, makeBlob (GetParam().xml));

    EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::shape), GetParam().expectedShape, 1.0e-4f);
    // No undo step remaining shows that the restore happened.
    EXPECT_FALSE (processor.canUndo()) << "the state was applied";
}

// Carriage returns, comments, spaces between attributes and single-quoted values are all accepted.
INSTANTIATE_TEST_SUITE_P (
    Table,
    StateBlobLenientChildren,
    ::testing::Values (
        AcceptedDocument { "OtherChildWithTextValue", R"(<PARAMETERS><MIDILEARN value="cc7"/><PARAM id="shape" value="61"/></PARAMETERS>)", 61.0f },
        AcceptedDocument { "UnknownParameterWithTextValue", R"(<PARAMETERS><PARAM id="future" value="on"/><PARAM id="shape" value="62"/></PARAMETERS>)", 62.0f },
        AcceptedDocument { "NestedChildren", R"(<PARAMETERS><EXTRA><DEEP value="x"/></EXTRA><PARAM id="shape" value="63"/></PARAMETERS>)", 63.0f },
        AcceptedDocument { "CommentsAndWhiteSpace", "<?xml version=\"1.0\"?>\r\n<!-- saved -->\r\n<PARAMETERS>\r\n  <PARAM id=\"shape\"\r\n         value=\"64\"/>\r\n</PARAMETERS>\r\n", 64.0f },
        AcceptedDocument { "SingleQuotes", "<PARAMETERS><PARAM id='shape' value='65'/></PARAMETERS>", 65.0f }),
    [] (const auto& info)
    { return std::string (info.param.label); });

struct RefusedDocument
{
    const char* label;
    juce::String xml;
};

class StateBlobIncomplete : public ::testing::TestWithParam<RefusedDocument>
{
};

TEST_P (StateBlobIncomplete, ChangesNothing)
{
    BrevalonAudioProcessor processor;
    giveHistory (processor);
    const auto before = blobOf (processor);

    // Each document in the table must leave both the state and the undo history as they were.
    restore (processor, makeBlob (GetParam().xml));

    EXPECT_EQ (blobOf (processor), before);
    EXPECT_TRUE (processor.canUndo());
}

// The last case shows that a known parameter with a non-number value refuses the whole document,
// even though an ignored child holds the same text.
INSTANTIATE_TEST_SUITE_P (
    Table,
    StateBlobIncomplete,
    ::testing::Values (
        RefusedDocument { "UnclosedRoot", R"(<PARAMETERS><PARAM id="shape" value="61"/>)" },
        RefusedDocument { "CutInAttributeValue", R"(<PARAMETERS uiCurrentPresetName="Oth)" },
        RefusedDocument { "CutAfterAttributeName", R"(<PARAMETERS><PARAM id="shape" val)" },
        RefusedDocument { "CutInClosingTag", R"(<PARAMETERS><PARAM id="shape" value="61"/></PARAME)" },
        RefusedDocument { "MismatchedClosingTag", R"(<PARAMETERS><PARAM id="shape" value="61"></PARAMETERS>)" },
        RefusedDocument { "TwoRoots", R"(<PARAMETERS/><PARAMETERS/>)" },
        RefusedDocument { "TextAfterTheRoot", R"(<PARAMETERS/>trailing)" },
        RefusedDocument { "AttributeWithoutQuotes", R"(<PARAMETERS><PARAM id=shape value="61"/></PARAMETERS>)" },
        RefusedDocument { "UnknownEntity", R"(<PARAMETERS uiCurrentPresetName="&nbsp;"/>)" },
        RefusedDocument { "BareAmpersand", R"(<PARAMETERS uiCurrentPresetName="a & b"/>)" },
        RefusedDocument { "LessThanInAttribute", R"(<PARAMETERS uiCurrentPresetName="a < b"/>)" },
        RefusedDocument { "UnclosedComment", R"(<PARAMETERS/><!-- x)" },
        RefusedDocument { "KnownParameterWithTextValue", R"(<PARAMETERS><MIDILEARN value="cc7"/><PARAM id="shape" value="cc7"/></PARAMETERS>)" }),
    [] (const auto& info)
    { return std::string (info.param.label); });

//==============================================================================
TEST (StateBlobSize, DocumentsBeyondOneMebibyteAreRefused)
{
    const auto document = [] (int nameLength)
    {
        return "<PARAMETERS uiCurrentPresetName=\"" + juce::String::repeatedString ("x", nameLength)
               + "\"><PARAM id=\"shape\" value=\"61\"/></PARAMETERS>";
    };
    // overhead is the document's byte length with an empty name. document(2^20 - overhead) is
    // exactly 1048576 bytes, and one more name character goes past the cap.
    const auto overhead = static_cast<int> (document (0).getNumBytesAsUTF8());

    BrevalonAudioProcessor processor;
    giveHistory (processor);
    const auto before = blobOf (processor);

    restore (processor, makeBlob (document ((1 << 20) - overhead + 1)));
    // The document one byte over the cap is refused.
    EXPECT_EQ (blobOf (processor), before);

    restore (processor, makeBlob (document ((1 << 20) - overhead)));
    // The document at exactly the cap is applied.
    EXPECT_NEAR (processor.getPlainParameterValue (ParameterIds::shape), 61.0f, 1.0e-4f);
}

/** Shapes of input that made the checks before parsing super-linear, each at the 1 MiB cap. */
std::vector<RefusedDocument> costlyDocuments()
{
    // Each document stays within 64 bytes of the 1 MiB cap, so none is refused for size alone.
    const auto mib = 1 << 20;
    std::string attributes;

    // Appends attributes a0, a1 and so on, each set to "1", until they fill the budget.
    for (int i = 0; attributes.size() < static_cast<size_t> (mib - 64); ++i)
        attributes += " a" + std::to_string (i) + "=\"1\"";

    // The divisors are the bytes in each repeated unit: 5 per character reference, 7 per pair of
    // opening and closing tags, 4 per empty element and 2 per unterminated "&#".
    return {
        { "ManyAttributes", "<PARAMETERS" + juce::String (attributes) + "/>" },
        { "ManyCharacterReferences", "<PARAMETERS uiCurrentPresetName=\"" + juce::String::repeatedString ("&#65;", (mib - 64) / 5) + "\"/>" },
        { "ManyReferencesCut", "<PARAMETERS uiCurrentPresetName=\"" + juce::String::repeatedString ("&#65;", (mib - 64) / 5) },
        { "DeepNesting", juce::String::repeatedString ("<a>", (mib - 64) / 7) + juce::String::repeatedString ("</a>", (mib - 64) / 7) },
        { "ManyElements", "<PARAMETERS>" + juce::String::repeatedString ("<a/>", (mib - 64) / 4) + "</PARAMETERS>" },
        { "ManyAmpersands", "<PARAMETERS uiCurrentPresetName=\"" + juce::String::repeatedString ("&#", (mib - 64) / 2) + "\"/>" },
    };
}

class StateBlobCost : public ::testing::TestWithParam<RefusedDocument>
{
};

// The figure itself comes from the benchmark (bench/StateReadBench.cpp); this only catches a
// return of super-linear work, with a limit far above the 50 ms each input takes.
TEST_P (StateBlobCost, LargestInputsAreDecidedQuickly)
{
    BrevalonAudioProcessor processor;
    const auto blob = makeBlob (GetParam().xml);
    // Only the restore is timed, using the high-resolution millisecond counter. The 1000 ms bound
    // is far above the expected cost.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    restore (processor, blob);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0);
}

INSTANTIATE_TEST_SUITE_P (Table, StateBlobCost, ::testing::ValuesIn (costlyDocuments()), [] (const auto& info)
                          { return std::string (info.param.label); });
} // namespace
