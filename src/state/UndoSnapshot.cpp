/*
 * Packs a ValueTree into a compact byte vector against a Layout, which records the tree's shape
 * depth first (node types, child counts, property names and kinds, plus each string's text at the
 * time). The values are packed in that same order. One process-wide recent layout is reused
 * whenever the next tree matches it. One process-wide recent record is handed back when a new
 * snapshot packs to identical bytes, so equal snapshots in a row share memory. A tree holding a
 * value of any other var kind is kept as a deep copy instead, and toTree rebuilds the tree by
 * walking the layout and a byte cursor in step.
 */
#include "state/UndoSnapshot.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace
{
/** How one property value is packed. */
enum class Kind : std::uint8_t
{
    voidValue, // nothing stored
    boolValue, // one byte
    intValue, // four bytes
    int64Value, // eight bytes
    floatValue, // a double that a float holds exactly: four bytes
    doubleValue, // eight bytes
    // Flag 0 means the text equals the one the layout recorded, so an unchanged string costs a
    // single byte.
    stringValue, // one byte: 0 for the layout's text, or 1, four bytes of length and UTF-8
    binaryValue // four bytes of length, then the bytes
};

/** The kind of a value; false for values the packing does not cover. */
bool kindOf (const juce::var& value, Kind& kind)
{
    if (value.isVoid())
        kind = Kind::voidValue;
    else if (value.isBool())
        kind = Kind::boolValue;
    else if (value.isInt())
        kind = Kind::intValue;
    else if (value.isInt64())
        kind = Kind::int64Value;
    else if (value.isDouble())
    {
        const double d = value;
        // A double goes to four bytes only when the float round trip gives it back exactly. For
        // example, 0.5 stays 0.5 and is stored as floatValue, while 0.1 becomes
        // 0.100000001490116... and is stored as doubleValue. A NaN never compares equal to itself,
        // so it is always stored as a double.
        kind = static_cast<double> (static_cast<float> (d)) == d ? Kind::floatValue : Kind::doubleValue;
    }
    else if (value.isString())
        kind = Kind::stringValue;
    else if (value.isBinaryData())
        kind = Kind::binaryValue;
    else
        return false;
    return true;
}

// Copies the value's bytes in native order with no alignment needs; only the matching take reads
// them back.
template <typename T>
void append (std::vector<std::uint8_t>& out, T value)
{
    const auto at = out.size();
    out.resize (at + sizeof (T));
    std::memcpy (out.data() + at, &value, sizeof (T));
}

// A four-byte length prefix, then the raw bytes with no terminator.
void appendBytes (std::vector<std::uint8_t>& out, const void* data, size_t size)
{
    append (out, static_cast<std::uint32_t> (size));
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    out.insert (out.end(), bytes, bytes + size);
}

// No bounds check: the cursor must be walking bytes that pack wrote for this same layout.
template <typename T>
T take (const std::uint8_t*& cursor)
{
    T value;
    std::memcpy (&value, cursor, sizeof (T));
    cursor += sizeof (T);
    return value;
}
} // namespace

//==============================================================================
struct UndoSnapshot::Layout
{
    struct Property
    {
        juce::Identifier name;
        Kind kind;
        // Only stringValue properties keep text here; for every other kind it stays empty.
        juce::String text; // a string value's text when the layout was described: most never change
    };

    struct Node
    {
        juce::Identifier type;
        // These two counts are all that unpack uses to rebuild the tree's shape.
        int numProperties;
        int numChildren;
    };

    // Depth first, each node before its children; the properties in the same order.
    std::vector<Node> nodes;
    std::vector<Property> properties;

    /** The layout of `tree`, or nothing when one of its values cannot be packed. */
    static std::shared_ptr<const Layout> describe (const juce::ValueTree& tree)
    {
        // A null result sends the snapshot down the path that keeps the tree whole.
        auto layout = std::make_shared<Layout>();
        return layout->add (tree) ? layout : nullptr;
    }

    bool matches (const juce::ValueTree& tree) const
    {
        size_t node = 0, property = 0;
        // Both counters must reach the end, so the tree has to use the whole layout and not merely
        // a prefix of it.
        return matches (tree, node, property) && node == nodes.size() && property == properties.size();
    }

    /** Appends the values of a tree that matches() in layout order. */
    void pack (const juce::ValueTree& tree, std::vector<std::uint8_t>& out) const
    {
        size_t property = 0;
        pack (tree, out, property);
    }

    juce::ValueTree unpack (const std::uint8_t* bytes) const
    {
        size_t node = 0, property = 0;
        return unpack (bytes, node, property);
    }

private:
    void pack (const juce::ValueTree& tree, std::vector<std::uint8_t>& out, size_t& property) const
    {
        for (int i = 0; i < tree.getNumProperties(); ++i, ++property)
        {
            // Properties are read in the tree's own index order, which matches() has already
            // checked against the layout's names.
            const auto& value = tree.getProperty (tree.getPropertyName (i));
            switch (properties[property].kind)
            {
                case Kind::voidValue:
                    break;
                case Kind::boolValue:
                    append (out, static_cast<std::uint8_t> (static_cast<bool> (value)));
                    break;
                case Kind::intValue:
                    append (out, static_cast<int> (value));
                    break;
                case Kind::int64Value:
                    append (out, static_cast<juce::int64> (value));
                    break;
                case Kind::floatValue:
                    append (out, static_cast<float> (static_cast<double> (value)));
                    break;
                case Kind::doubleValue:
                    append (out, static_cast<double> (value));
                    break;
                case Kind::stringValue:
                {
                    const auto text = value.toString();
                    // For example, with a layout described while a name was "Init", packing "Init"
                    // writes the byte 0. Packing "Lead" writes 1, then the length 4, then the four
                    // UTF-8 bytes.
                    const bool sameAsLayout = text == properties[property].text;
                    append (out, static_cast<std::uint8_t> (sameAsLayout ? 0 : 1));
                    if (! sameAsLayout)
                        appendBytes (out, text.toRawUTF8(), text.getNumBytesAsUTF8());
                    break;
                }
                case Kind::binaryValue:
                {
                    // The kind check in matches() guarantees that this value holds binary data.
                    const auto* block = value.getBinaryData();
                    appendBytes (out, block->getData(), block->getSize());
                    break;
                }
            }
        }

        for (const auto& child : tree)
            pack (child, out, property);
    }

    bool add (const juce::ValueTree& tree)
    {
        // Each node is pushed before its properties and children; unpack and matches rely on this
        // pre-order.
        nodes.push_back ({ tree.getType(), tree.getNumProperties(), tree.getNumChildren() });
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);
            const auto& value = tree.getProperty (name);
            Kind kind;
            if (! kindOf (value, kind))
                return false;
            properties.push_back ({ name, kind, kind == Kind::stringValue ? value.toString() : juce::String() });
        }

        for (const auto& child : tree)
            if (! add (child))
                return false;
        return true;
    }

    bool matches (const juce::ValueTree& tree, size_t& node, size_t& property) const
    {
        // Catches a tree that has more nodes than the layout describes.
        if (node >= nodes.size())
            return false;

        const auto& n = nodes[node++];
        // The same names in a different order also fail here, which leads to a fresh layout being
        // described.
        if (n.type != tree.getType() || n.numProperties != tree.getNumProperties() || n.numChildren != tree.getNumChildren())
            return false;

        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto& p = properties[property++];
            const auto name = tree.getPropertyName (i);
            Kind kind;
            // A value changing kind, such as an int turning into a double, also forces a new
            // layout.
            if (p.name != name || ! kindOf (tree.getProperty (name), kind) || kind != p.kind)
                return false;
        }

        for (const auto& child : tree)
            if (! matches (child, node, property))
                return false;
        return true;
    }

    juce::ValueTree unpack (const std::uint8_t*& cursor, size_t& node, size_t& property) const
    {
        // Unchecked indexing and reads: this is correct only because pack wrote these bytes
        // against this exact layout.
        const auto& n = nodes[node++];
        juce::ValueTree tree (n.type);

        for (int i = 0; i < n.numProperties; ++i)
        {
            const auto& p = properties[property++];
            juce::var value;
            switch (p.kind)
            {
                case Kind::voidValue:
                    break;
                case Kind::boolValue:
                    value = take<std::uint8_t> (cursor) != 0;
                    break;
                case Kind::intValue:
                    value = take<int> (cursor);
                    break;
                case Kind::int64Value:
                    value = take<juce::int64> (cursor);
                    break;
                case Kind::floatValue:
                    // Widening the float back restores the original double exactly, since only
                    // exact values were stored this way.
                    value = static_cast<double> (take<float> (cursor));
                    break;
                case Kind::doubleValue:
                    value = take<double> (cursor);
                    break;
                case Kind::stringValue:
                {
                    if (take<std::uint8_t> (cursor) == 0)
                    {
                        value = p.text;
                        break;
                    }
                    const auto size = take<std::uint32_t> (cursor);
                    value = juce::String::fromUTF8 (reinterpret_cast<const char*> (cursor), static_cast<int> (size));
                    cursor += size;
                    break;
                }
                case Kind::binaryValue:
                {
                    const auto size = take<std::uint32_t> (cursor);
                    value = juce::MemoryBlock (cursor, size);
                    cursor += size;
                    break;
                }
            }
            // No undo manager is passed, so rebuilding a tree records nothing.
            tree.setProperty (p.name, value, nullptr);
        }

        for (int i = 0; i < n.numChildren; ++i)
            tree.appendChild (unpack (cursor, node, property), nullptr);
        return tree;
    }
};

/** What a snapshot holds; immutable once made and shared between equal snapshots in a row. */
struct UndoSnapshot::Record
{
    std::shared_ptr<const Layout> layout; // none for a tree kept whole
    std::vector<std::uint8_t> bytes;
    // Set only when layout is null; a packed record leaves it invalid.
    juce::ValueTree unpackable;
};

//==============================================================================
UndoSnapshot::UndoSnapshot() = default;
UndoSnapshot::~UndoSnapshot() = default;
UndoSnapshot::UndoSnapshot (UndoSnapshot&&) noexcept = default;
UndoSnapshot& UndoSnapshot::operator= (UndoSnapshot&&) noexcept = default;

UndoSnapshot::UndoSnapshot (const juce::ValueTree& tree)
{
    // An invalid tree leaves record null, so isValid is false and toTree returns an invalid tree.
    if (! tree.isValid())
        return;

    auto fresh = std::make_shared<Record>();
    fresh->layout = sharedLayoutFor (tree);

    if (fresh->layout == nullptr)
        fresh->unpackable = tree.createCopy();
    else
    {
        fresh->layout->pack (tree, fresh->bytes);
        // Each stored step is trimmed to its packed size, because a history keeps both sides of
        // every step.
        fresh->bytes.shrink_to_fit();
    }

    record = shareRecord (std::move (fresh));
}

std::shared_ptr<const UndoSnapshot::Layout> UndoSnapshot::sharedLayoutFor (const juce::ValueTree& tree)
{
    // The layout of the last snapshot taken, handed to the next one when it fits: a history's
    // snapshots nearly always share one layout.
    static std::mutex lock;
    // Held strongly, so the last layout stays alive even after every snapshot using it is gone.
    static std::shared_ptr<const Layout> recent;

    {
        const std::lock_guard<std::mutex> guard (lock);
        // The tree is described outside the lock, so callers racing here may each build a layout,
        // and the later one replaces recent.
        if (recent != nullptr && recent->matches (tree))
            return recent;
    }

    auto fresh = Layout::describe (tree);
    if (fresh != nullptr)
    {
        const std::lock_guard<std::mutex> guard (lock);
        recent = fresh;
    }
    return fresh;
}

std::shared_ptr<const UndoSnapshot::Record> UndoSnapshot::shareRecord (std::shared_ptr<const Record> fresh)
{
    static std::mutex lock;
    // A weak pointer, so this cache never keeps a record alive; once the record's last snapshot is
    // freed, nothing is compared against it.
    static std::weak_ptr<const Record> recent;

    const std::lock_guard<std::mutex> guard (lock);
    if (auto previous = recent.lock())
        if (fresh->layout != nullptr && previous->layout == fresh->layout && previous->bytes == fresh->bytes)
            return previous;

    recent = fresh;
    return fresh;
}

bool UndoSnapshot::isValid() const noexcept { return record != nullptr; }

size_t UndoSnapshot::getPackedSize() const noexcept { return record != nullptr ? record->bytes.size() : 0; }

bool UndoSnapshot::sharesLayoutWith (const UndoSnapshot& other) const noexcept
{
    // A record kept whole has no layout, so it never shares one, even with itself.
    return record != nullptr && other.record != nullptr && record->layout != nullptr && record->layout == other.record->layout;
}

juce::ValueTree UndoSnapshot::toTree() const
{
    if (record == nullptr)
        return {};

    if (record->layout == nullptr)
        return record->unpackable.createCopy();

    // Unpacks a new tree on every call; nothing is cached between calls.
    return record->layout->unpack (record->bytes.data());
}
