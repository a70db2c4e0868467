#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <memory>

/** A whole state tree kept compactly, as the undo history holds up to 30,000 pairs of them.

    The tree's layout (node types, property names and the kind of each value, children) is shared
    by every snapshot with the same layout, and only the values are stored per snapshot, packed
    into a few dozen bytes: numbers that are floats at heart in four bytes, strings as UTF-8 unless
    they are the layout's own. A snapshot of the same values as the one taken just before shares
    its record: one step's "after" is nearly always the next step's "before". toTree() gives back
    a tree equivalent to the captured one, with the same value types. A tree holding values the
    packing does not cover (arrays, objects) is kept as a private copy instead.

    Immutable once captured. Capturing and restoring run on the message thread; what snapshots
    share is handed out under a lock, so they may be taken on any thread. */
class UndoSnapshot
{
public:
    /** An invalid snapshot; toTree() gives an invalid tree. */
    UndoSnapshot();

    /** Captures `tree`; an invalid tree gives an invalid snapshot. */
    explicit UndoSnapshot (const juce::ValueTree& tree);

    ~UndoSnapshot();
    UndoSnapshot (UndoSnapshot&&) noexcept;
    UndoSnapshot& operator= (UndoSnapshot&&) noexcept;

    bool isValid() const noexcept;

    /** A new tree equivalent to the captured one. */
    juce::ValueTree toTree() const;

    /** Bytes of packed values (the layout is shared); 0 for a tree kept whole. */
    size_t getPackedSize() const noexcept;

    /** True when both snapshots use the same shared layout object. */
    bool sharesLayoutWith (const UndoSnapshot& other) const noexcept;

    /** True when both snapshots share one record of values. */
    bool sharesValuesWith (const UndoSnapshot& other) const noexcept { return record != nullptr && record == other.record; }

private:
    struct Layout;
    struct Record;

    /** The layout of `tree`, shared with earlier snapshots where it fits; nothing when the
        packing does not cover one of its values. */
    static std::shared_ptr<const Layout> sharedLayoutFor (const juce::ValueTree& tree);

    /** The record of the snapshot taken just before when it holds the same layout and values,
        otherwise `fresh`, which becomes the one to share next. */
    static std::shared_ptr<const Record> shareRecord (std::shared_ptr<const Record> fresh);

    std::shared_ptr<const Record> record;

    JUCE_DECLARE_NON_COPYABLE (UndoSnapshot)
};
