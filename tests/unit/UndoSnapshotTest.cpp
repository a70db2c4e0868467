// The undo history's compact snapshots: what goes in comes back equivalent, value types included,
// and the processor's state costs a few dozen bytes per snapshot.

#include "state/UndoSnapshot.h"
#include "common/Parameters.h"
#include "core/BrevalonAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
/** A tree with a value of every kind the snapshot packs, in two levels. */
juce::ValueTree everyKind()
{
    juce::ValueTree root ("Root");
    root.setProperty ("nothing", juce::var(), nullptr);
    root.setProperty ("yes", true, nullptr);
    root.setProperty ("no", false, nullptr);
    root.setProperty ("int", -123456, nullptr);
    // 2 to the 40th does not fit in 32 bits, so the var holds an int64 rather than an int.
    root.setProperty ("int64", static_cast<juce::int64> (1) << 40, nullptr);
    root.setProperty ("floatHeld", 0.25, nullptr);
    // Paired with the next line: a double that a float holds exactly, and 0.1, which a float does
    // not.
    root.setProperty ("floatExact", static_cast<double> (0.1f), nullptr);
    root.setProperty ("double", 0.1, nullptr);
    // Equal to 0.0 under ==, so only the bitwise comparison in expectSameTypes catches a lost
    // sign.
    root.setProperty ("negativeZero", -0.0, nullptr);
    root.setProperty ("huge", 1.0e300, nullptr);
    // Non-ASCII text given as UTF-8 escapes, next to an empty string.
    root.setProperty ("text", juce::String::fromUTF8 ("Kl\xc3\xa4nge \xe2\x86\x92 Mix"), nullptr);
    root.setProperty ("empty", juce::String(), nullptr);
    // Includes a zero byte and 0xff, so the binary value cannot be treated as text.
    const char bytes[] = { 0, 1, 2, 3, static_cast<char> (0xff) };
    root.setProperty ("binary", juce::MemoryBlock (bytes, sizeof (bytes)), nullptr);

    juce::ValueTree child ("Child");
    child.setProperty ("id", "a", nullptr);
    child.setProperty ("value", 3.5, nullptr);
    child.appendChild (juce::ValueTree ("Grandchild"), nullptr);
    root.appendChild (child, nullptr);
    root.appendChild (juce::ValueTree ("Empty"), nullptr);
    return root;
}

// isEquivalentTo alone allows loose matches between values, so this compares the kind of each
// value, the order of the properties and the bits of each double, recursing into children in
// order.
void expectSameTypes (const juce::ValueTree& a, const juce::ValueTree& b)
{
    ASSERT_EQ (a.getNumProperties(), b.getNumProperties());
    for (int i = 0; i < a.getNumProperties(); ++i)
    {
        const auto name = a.getPropertyName (i);
        ASSERT_EQ (name, b.getPropertyName (i)) << "properties keep their order";
        const auto& x = a.getProperty (name);
        const auto& y = b.getProperty (name);
        EXPECT_EQ (x.isVoid(), y.isVoid()) << name.toString();
        EXPECT_EQ (x.isBool(), y.isBool()) << name.toString();
        EXPECT_EQ (x.isInt(), y.isInt()) << name.toString();
        EXPECT_EQ (x.isInt64(), y.isInt64()) << name.toString();
        EXPECT_EQ (x.isDouble(), y.isDouble()) << name.toString();
        EXPECT_EQ (x.isString(), y.isString()) << name.toString();
        EXPECT_EQ (x.isBinaryData(), y.isBinaryData()) << name.toString();
        if (x.isDouble())
        {
            const double dx = x, dy = y;
            EXPECT_EQ (std::memcmp (&dx, &dy, sizeof (double)), 0) << name.toString() << " keeps every bit";
        }
    }

    ASSERT_EQ (a.getNumChildren(), b.getNumChildren());
    for (int i = 0; i < a.getNumChildren(); ++i)
        expectSameTypes (a.getChild (i), b.getChild (i));
}

TEST (UndoSnapshot, EveryValueKindComesBackEquivalentWithItsType)
{
    const auto tree = everyKind();
    const UndoSnapshot snapshot (tree);
    ASSERT_TRUE (snapshot.isValid());

    const auto restored = snapshot.toTree();
    EXPECT_TRUE (restored.isEquivalentTo (tree));
    expectSameTypes (tree, restored);

    // Binary form too, which is what a host would store after an undo.
    juce::MemoryOutputStream original, again;
    tree.writeToStream (original);
    restored.writeToStream (again);
    // The stream form records each value's type, so equal bytes confirm the types as the host
    // would store them.
    EXPECT_EQ (original.getMemoryBlock(), again.getMemoryBlock());
}

TEST (UndoSnapshot, RestoredTreeIsIndependentOfTheSnapshot)
{
    const UndoSnapshot snapshot (everyKind());
    auto first = snapshot.toTree();
    // Changing the restored copy, at the root and in a child, must leave the snapshot's own values
    // untouched.
    first.setProperty ("int", 0, nullptr);
    first.getChild (0).setProperty ("value", 0.0, nullptr);
    EXPECT_TRUE (snapshot.toTree().isEquivalentTo (everyKind()));
}

TEST (UndoSnapshot, InvalidTreeGivesAnInvalidSnapshot)
{
    const UndoSnapshot snapshot { juce::ValueTree() };
    EXPECT_FALSE (snapshot.isValid());
    EXPECT_FALSE (snapshot.toTree().isValid());
    EXPECT_FALSE (UndoSnapshot().isValid());
}

TEST (UndoSnapshot, ValuesThePackingDoesNotCoverAreKeptWhole)
{
    auto tree = everyKind();
    // An array is a kind the packing does not handle, so it must be kept whole and still compare
    // equal.
    tree.getChild (0).setProperty ("list", juce::Array<juce::var> { 1, "two", 3.0 }, nullptr);
    const UndoSnapshot snapshot (tree);
    ASSERT_TRUE (snapshot.isValid());
    EXPECT_TRUE (snapshot.toTree().isEquivalentTo (tree));
}

TEST (UndoSnapshot, SnapshotsOfOneLayoutShareItAndADifferentLayoutGetsItsOwn)
{
    auto tree = everyKind();
    const UndoSnapshot first (tree);
    // Only values change here; names, types and order stay the same, so the second snapshot shares
    // the first one's layout.
    tree.setProperty ("int", 7, nullptr);
    tree.getChild (0).setProperty ("value", -1.25, nullptr);
    const UndoSnapshot second (tree);
    EXPECT_TRUE (second.sharesLayoutWith (first));
    EXPECT_TRUE (second.toTree().isEquivalentTo (tree));
    EXPECT_FALSE (first.toTree().isEquivalentTo (tree)) << "the first keeps its own values";

    // A value of another type, a renamed or an extra property: another layout, still exact.
    for (auto change : { 0, 1, 2 })
    {
        auto other = everyKind();
        if (change == 0)
            other.setProperty ("int", "seven", nullptr);
        else if (change == 1)
            other.getChild (0).setProperty ("extra", 1, nullptr);
        else
            other.appendChild (juce::ValueTree ("Another"), nullptr);

        const UndoSnapshot changed (other);
        EXPECT_FALSE (changed.sharesLayoutWith (first)) << "change " << change;
        EXPECT_TRUE (changed.toTree().isEquivalentTo (other)) << "change " << change;
        EXPECT_TRUE (first.toTree().isEquivalentTo (everyKind())) << "change " << change;
    }
}

TEST (UndoSnapshot, EqualSnapshotsInARowShareOneRecord)
{
    auto tree = everyKind();
    const UndoSnapshot before (tree);
    tree.setProperty ("int", 8, nullptr);
    const UndoSnapshot after (tree);
    const UndoSnapshot nextBefore (tree);
    // One changed int means the values differ, so nothing is shared.
    EXPECT_FALSE (after.sharesValuesWith (before));
    // Taken from an unchanged tree right after, it must reuse the previous record and still
    // restore exactly.
    EXPECT_TRUE (nextBefore.sharesValuesWith (after));
    EXPECT_TRUE (nextBefore.toTree().isEquivalentTo (tree));
    EXPECT_TRUE (before.toTree().isEquivalentTo (everyKind()));
}

TEST (UndoSnapshot, ProcessorStatePacksIntoAFewDozenBytes)
{
    BrevalonAudioProcessor processor;
    // A preset name with both flags set fills the state tree's text and flag entries.
    processor.setCurrentPreset ("Loud And Proud", true, true);
    const auto state = processor.createStateTree();
    const UndoSnapshot snapshot (state);

    EXPECT_TRUE (snapshot.toTree().isEquivalentTo (state));
    expectSameTypes (state, snapshot.toTree());
    // Eleven parameters and the window size as floats, three flags and the preset name.
    EXPECT_LE (snapshot.getPackedSize(), 128u);
}
} // namespace
