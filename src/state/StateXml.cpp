/*
 * Reads state XML with its own strict, single-pass parser instead of JUCE's, then turns known
 * numeric and flag properties into typed values. readTree caps the size, cuts the text at the
 * first zero byte, drops a UTF-8 byte order mark and rejects malformed UTF-8 before Parser builds
 * a ValueTree from elements and attributes, skipping text, comments and CDATA. normaliseNumbers
 * then makes the value of each known PARAM child a double, failing on anything that is not a
 * finite number, and converts the root's saved-size and flag properties the way JUCE reads them.
 */
#include "state/StateXml.h"

#include "common/Parameters.h"
#include "state/StateKeys.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace
{
// Every byte after a lead byte must be a continuation byte, and no sequence may be overlong,
// encode a surrogate or go beyond Unicode; JUCE's strings would otherwise read past the end.
bool isValidUtf8 (const unsigned char* bytes, size_t length)
{
    for (size_t i = 0; i < length;)
    {
        const auto lead = bytes[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        unsigned char low = 0x80, high = 0xbf;

        // Lead bytes 0xc0, 0xc1 and 0xf5 and up are refused, as are stray continuation bytes. For
        // three- and four-byte forms the second byte's range narrows: after 0xe0 it must be at
        // least 0xa0 and after 0xf0 at least 0x90 (no overlong forms), after 0xed at most 0x9f (no
        // surrogates), and after 0xf4 at most 0x8f (nothing past U+10FFFF).
        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extra = 2;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;

        // length - i <= extra means the sequence would run past the end; a lone 0xe2 as the last
        // byte has length - i = 1, which is not more than its 2 extra bytes.
        if (length - i <= extra || bytes[i + 1] < low || bytes[i + 1] > high)
            return false;

        for (size_t k = 2; k <= extra; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

        i += extra + 1;
    }

    return true;
}

// Expects a code point already checked to be at most 0x10ffff and not a surrogate; 0xe9, for
// example, becomes the two bytes 0xc3 0xa9.
void appendUtf8 (std::string& out, juce::uint32 c)
{
    if (c < 0x80)
        out += static_cast<char> (c);
    else if (c < 0x800)
    {
        out += static_cast<char> (0xc0 | (c >> 6));
        out += static_cast<char> (0x80 | (c & 0x3f));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char> (0xe0 | (c >> 12));
        out += static_cast<char> (0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char> (0x80 | (c & 0x3f));
    }
    else
    {
        out += static_cast<char> (0xf0 | (c >> 18));
        out += static_cast<char> (0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char> (0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char> (0x80 | (c & 0x3f));
    }
}

// Folds only A to Z, so "AMP;" matches "amp;"; the caller must make sure that text holds length
// bytes.
bool equalsIgnoringAsciiCase (const char* text, const char* lowerCase, size_t length) noexcept
{
    for (size_t i = 0; i < length; ++i)
    {
        auto c = text[i];

        if (c >= 'A' && c <= 'Z')
            c = static_cast<char> (c - 'A' + 'a');

        if (c != lowerCase[i])
            return false;
    }

    return true;
}

/** JUCE writes a binary property as "<byte count>.<base64 text>" and allocates the count it reads before
    decoding, so a hostile count would ask for any amount of memory. Only counts the text can actually
    carry are passed on; anything else makes the document invalid. */
enum class BinaryValue
{
    notBinary,
    decoded,
    invalid
};

BinaryValue decodeBinaryValue (std::string_view value, juce::MemoryBlock& out)
{
    const auto dot = value.find ('.');

    // A value with no dot is not in JUCE's binary form, and the caller keeps it as a plain string.
    if (dot == std::string_view::npos)
        return BinaryValue::notBinary;

    size_t numBytes = 0;
    const auto count = value.substr (0, dot);
    const auto [end, error] = std::from_chars (count.data(), count.data() + count.size(), numBytes);

    // The count must be decimal digits only and fill all the text before the dot; an empty count,
    // a sign or an overflow makes the value invalid.
    if (count.empty() || error != std::errc() || end != count.data() + count.size())
        return BinaryValue::invalid;

    // Six bits per character: the text after the dot bounds what it can hold.
    const auto numChars = value.size() - dot - 1;

    // Four characters carry three bytes, plus two for a short last group: "3.AAAA" allows 5 bytes
    // and passes, while "1000000.AB" allows 2 and is refused.
    if (numBytes > numChars / 4 * 3 + 2)
        return BinaryValue::invalid;

    // The whole text, count included, goes to fromBase64Encoding, which reads the count itself; a
    // decoding failure makes the document invalid.
    return out.fromBase64Encoding (juce::String::fromUTF8 (value.data(), static_cast<int> (value.size())))
               ? BinaryValue::decoded
               : BinaryValue::invalid;
}

// Converts UTF-8 bytes that isValidUtf8 has already checked into a juce::String.
juce::String toString (std::string_view text)
{
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

/** One pass over the document; every step moves forward, so the work is linear in its size. */
class Parser
{
public:
    // end is one past the last byte, so the text needs no terminator; the stack holds string_views
    // into this text, so the text must outlive the parse.
    Parser (const char* begin, const char* endOfText) :
        p (begin), end (endOfText) {}

    juce::Result parse (juce::ValueTree& result)
    {
        skipSpace();

        // The XML declaration, and no other processing instruction: JUCE's own reader loops
        // forever on some of them, and we have no use for any.
        if (startsWith ("<?xml") && (remaining() > 5 && (isSpace (p[5]) || p[5] == '?')))
        {
            if (! skipPast ("?>"))
                return fail ("unterminated XML declaration");
        }

        // Comments and white space may come between the declaration and the root, but any other
        // "<?" or "<!" markup is refused there, a DOCTYPE included.
        if (! skipMisc())
            return fail ("unexpected markup before the root element");

        if (atEnd() || *p != '<')
            return fail ("no root element");

        juce::ValueTree root;

        if (! readStartTag (root))
            return fail (error);

        // Content is read until the root's closing tag empties the stack; a self-closing root
        // leaves the stack empty and skips the loop.
        while (! stack.empty())
            if (! readContent (root))
                return fail (error);

        // Only white space and comments may follow the root.
        if (! skipMisc() || ! atEnd())
            return fail ("text or markup after the root element");

        // result is assigned only on success, so a failed parse leaves the caller's tree as it
        // was.
        result = root;
        return juce::Result::ok();
    }

private:
    struct OpenElement
    {
        std::string_view name;
        juce::ValueTree tree;
    };

    const char* p;
    const char* const end;
    // The open elements from the root to the innermost one, each with the tag that its closing tag
    // must match.
    std::vector<OpenElement> stack;
    // Property names already seen on the current element, after any base64: prefix is removed;
    // cleared for each start tag.
    std::unordered_set<std::string_view> attributeNames;
    std::string value;
    // Totals for the whole document, checked against the caps in StateXml; they are not reset for
    // each element.
    int elements = 0, attributes = 0;
    juce::String error;

    static juce::Result fail (const juce::String& why) { return juce::Result::fail (why); }

    // Records the reason that parse returns and yields false, so callers can write return failWith
    // (...).
    bool failWith (const char* why)
    {
        error = why;
        return false;
    }

    size_t remaining() const noexcept { return static_cast<size_t> (end - p); }
    bool atEnd() const noexcept { return p >= end; }

    bool startsWith (const char* text) const noexcept
    {
        const auto length = std::strlen (text);
        return remaining() >= length && std::memcmp (p, text, length) == 0;
    }

    static bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    static bool isNameStart (char c) noexcept
    {
        const auto u = static_cast<unsigned char> (c);
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
    }

    static bool isNameChar (char c) noexcept { return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

    void skipSpace() noexcept
    {
        while (! atEnd() && isSpace (*p))
            ++p;
    }

    // Moves past the first occurrence of terminator; on false p stays where it was.
    bool skipPast (const char* terminator) noexcept
    {
        const std::string_view rest (p, remaining());
        const auto found = rest.find (terminator);

        if (found == std::string_view::npos)
            return false;

        p += found + std::strlen (terminator);
        return true;
    }

    // White space and comments, as allowed around the root element.
    bool skipMisc() noexcept
    {
        for (;;)
        {
            skipSpace();

            // Away from a comment: true at the end of the text or at a '<' not followed by '?' or
            // '!'; a lone '<' as the last byte fails.
            if (! startsWith ("<!--"))
                return atEnd() || (*p == '<' && remaining() > 1 && p[1] != '?' && p[1] != '!');

            p += 4;

            if (! skipPast ("-->"))
                return false;
        }
    }

    // A name starts with an ASCII letter, '_', ':' or any byte from 0x80 up, then may add digits,
    // '-' and '.'; multi-byte UTF-8 passes byte by byte, as it was checked earlier.
    bool readName (std::string_view& name) noexcept
    {
        const auto* start = p;

        if (atEnd() || ! isNameStart (*p))
            return false;

        while (! atEnd() && isNameChar (*p))
            ++p;

        name = std::string_view (start, static_cast<size_t> (p - start));
        return true;
    }

    // At an '&': a predefined entity (in any letter case, as JUCE reads them) or a character
    // reference to a valid character, appended to out when given.
    bool readReference (std::string* out)
    {
        ++p;

        // A character reference is decimal, or hexadecimal after x or X, with at most 8 digits, so
        // code cannot overflow 32 bits; "&#x41;" gives 65, appended as "A".
        if (! atEnd() && *p == '#')
        {
            ++p;
            const bool hex = ! atEnd() && (*p == 'x' || *p == 'X');

            if (hex)
                ++p;

            juce::uint32 code = 0;
            int digits = 0;

            for (; ! atEnd() && *p != ';'; ++p, ++digits)
            {
                const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (static_cast<unsigned char> (*p)))
                                       : (*p >= '0' && *p <= '9' ? *p - '0' : -1);

                if (digit < 0 || digits >= 8)
                    return failWith ("malformed character reference");

                code = code * (hex ? 16u : 10u) + static_cast<juce::uint32> (digit);
            }

            // Refused when there is no ';', no digit, code 0, a value beyond 0x10ffff or a
            // surrogate, so appendUtf8 only ever gets a valid code point.
            if (atEnd() || digits == 0 || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                return failWith ("character reference to no valid character");

            ++p;

            if (out != nullptr)
                appendUtf8 (*out, code);

            return true;
        }

        // The names include the ';', so "&ampx" matches none of them and is refused.
        static constexpr std::pair<const char*, char> entities[] = { { "amp;", '&' }, { "lt;", '<' }, { "gt;", '>' }, { "quot;", '"' }, { "apos;", '\'' } };

        for (const auto& [name, character] : entities)
        {
            const auto length = std::strlen (name);

            if (remaining() >= length && equalsIgnoringAsciiCase (p, name, length))
            {
                p += length;

                if (out != nullptr)
                    *out += character;

                return true;
            }
        }

        return failWith ("unknown entity");
    }

    // At the opening quote: copies runs of plain text into value and decodes each reference as it
    // comes. A '<' or the end of the text before the matching quote fails, and the other quote
    // character may appear inside.
    bool readAttributeValue()
    {
        if (atEnd() || (*p != '"' && *p != '\''))
            return failWith ("attribute value without quotes");

        const auto quote = *p++;
        value.clear();

        for (;;)
        {
            const auto* start = p;

            while (! atEnd() && *p != quote && *p != '&' && *p != '<')
                ++p;

            value.append (start, static_cast<size_t> (p - start));

            if (atEnd() || *p == '<')
                return failWith ("unterminated attribute value");

            if (*p == quote)
            {
                ++p;
                return true;
            }

            if (! readReference (&value))
                return false;
        }
    }

    // At a '<' that opens an element: reads the tag with its attributes and hangs the element
    // below the open one (or makes it the root).
    bool readStartTag (juce::ValueTree& root)
    {
        ++p;
        std::string_view tag;

        if (! readName (tag))
            return failWith ("element without a name");

        // elements counts every element in the document; because the stack is checked before this
        // element is pushed, an element may sit at most maxDepth levels deep, counting the root as
        // the first.
        if (++elements > StateXml::maxElements || static_cast<int> (stack.size()) >= StateXml::maxDepth)
            return failWith ("too many or too deeply nested elements");

        juce::ValueTree node { juce::Identifier (toString (tag)) };
        attributeNames.clear();

        for (;;)
        {
            // Each attribute must follow white space; comparing p with beforeSpace rejects "<a
            // b='1'c='2'>".
            const auto* beforeSpace = p;
            skipSpace();

            // startsWith makes sure the '/' or '>' tested after the loop is present.
            if (startsWith ("/>") || startsWith (">"))
                break;

            std::string_view name;

            if (p == beforeSpace || ! readName (name))
                return failWith ("malformed attribute");

            skipSpace();

            if (atEnd() || *p++ != '=')
                return failWith ("attribute without a value");

            skipSpace();

            if (! readAttributeValue())
                return false;

            // The attribute cap counts across the whole document.
            if (++attributes > StateXml::maxAttributes)
                return failWith ("too many attributes");

            // JUCE stores binary properties under this prefix and strips it when it reads them.
            constexpr std::string_view binaryPrefix ("base64:");
            const bool binary = name.substr (0, binaryPrefix.size()) == binaryPrefix;
            const auto propertyName = binary ? name.substr (binaryPrefix.size()) : name;

            // Duplicates are found after the prefix is stripped, so "x" and "base64:x" on one
            // element also clash.
            if (propertyName.empty() || ! attributeNames.insert (propertyName).second)
                return failWith ("repeated or empty attribute name");

            juce::MemoryBlock binaryValue;
            const auto decoded = binary ? decodeBinaryValue (value, binaryValue) : BinaryValue::notBinary;

            if (decoded == BinaryValue::invalid)
                return failWith ("binary attribute with a byte count its text cannot hold");

            // A decoded binary value is stored under the name without its prefix; a base64: value
            // without a dot keeps the prefix in its name and stays a string.
            if (decoded == BinaryValue::decoded)
                node.setProperty (juce::Identifier (toString (propertyName)), juce::var (binaryValue), nullptr);
            else
                node.setProperty (juce::Identifier (toString (name)), toString (value), nullptr);
        }

        // ValueTree copies share their data, so children later appended through the stack's copy
        // also appear under root.
        if (stack.empty())
            root = node;
        else
            stack.back().tree.appendChild (node, nullptr);

        // A self-closing tag is finished here; otherwise the element stays open until its closing
        // tag.
        if (*p == '/')
        {
            p += 2;
            return true;
        }

        ++p;
        stack.push_back ({ tag, node });
        return true;
    }

    // Text up to the next markup inside the open element (dropped, as a ValueTree holds no
    // text), then that markup.
    bool readContent (juce::ValueTree& root)
    {
        // Character data is dropped, but the references in it are still checked, so a malformed
        // entity in text fails the document.
        while (! atEnd() && *p != '<')
        {
            if (*p == '&')
            {
                if (! readReference (nullptr))
                    return false;
            }
            else
            {
                ++p;
            }
        }

        if (atEnd())
            return failWith ("unclosed element");

        if (startsWith ("</"))
        {
            p += 2;
            std::string_view name;

            // The closing name must equal the innermost open tag byte for byte.
            if (! readName (name) || name != stack.back().name)
                return failWith ("mismatched closing tag");

            skipSpace();

            if (atEnd() || *p++ != '>')
                return failWith ("malformed closing tag");

            stack.pop_back();
            return true;
        }

        if (startsWith ("<!--"))
        {
            p += 4;
            return skipPast ("-->") || failWith ("unterminated comment");
        }

        // CDATA is skipped whole, so a '<' or '&' inside it is never read as markup.
        if (startsWith ("<![CDATA["))
        {
            p += 9;
            return skipPast ("]]>") || failWith ("unterminated CDATA section");
        }

        // Processing instructions and declarations are refused anywhere inside the root.
        if (startsWith ("<?") || startsWith ("<!"))
            return failWith ("processing instruction or declaration inside the document");

        return readStartTag (root);
    }
};

// Trimmed, with one leading '+' removed, because std::from_chars does not accept a plus sign.
std::string trimmedUtf8 (const juce::String& text)
{
    auto trimmed = text.trim().toStdString();

    if (! trimmed.empty() && trimmed.front() == '+')
        trimmed.erase (0, 1);

    return trimmed;
}

// Locale-independent and defined for any input, unlike strtod or JUCE's reader.
bool parseWholeNumber (const juce::String& text, double& number)
{
    const auto digits = trimmedUtf8 (text);
    const auto* end = digits.data() + digits.size();
    // from_chars must use every character: "0.75" passes, while "0.75dB" and an empty text fail;
    // "nan" and "inf" parse and are left to the caller's finiteness check.
    const auto result = std::from_chars (digits.data(), end, number);
    return result.ec == std::errc() && result.ptr == end;
}

// Like JUCE's reading of a number attribute: the number the text starts with, 0 without one.
// Out-of-range and non-finite numbers read as 0, which the saved-size rule refuses.
double leadingNumber (const juce::String& text)
{
    const auto digits = trimmedUtf8 (text);
    double number = 0.0;
    // Unlike parseWholeNumber, trailing text is ignored: "12.5px" gives 12.5, "abc" gives 0, and
    // "1e999", out of range, gives 0.
    const auto result = std::from_chars (digits.data(), digits.data() + digits.size(), number);
    return result.ec == std::errc() && std::isfinite (number) ? number : 0.0;
}

// Like JUCE's reading of a bool attribute: "true" or "yes", or a non-zero leading integer.
bool flagValue (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.equalsIgnoreCase ("true") || trimmed.equalsIgnoreCase ("yes"))
        return true;

    // The sign is dropped, since only zero or non-zero matters: "-3" reads as true, "0" and "abc"
    // as false, digits that overflow long long as true, and "1abc" as true because the text after
    // the digits is ignored.
    auto digits = trimmedUtf8 (trimmed);

    if (! digits.empty() && digits.front() == '-')
        digits.erase (0, 1);

    long long number = 0;
    const auto result = std::from_chars (digits.data(), digits.data() + digits.size(), number);
    return result.ec == std::errc::result_out_of_range || (result.ec == std::errc() && number != 0);
}

// A linear search over ParameterIds::all, run once for each PARAM child.
bool isParameterId (const juce::String& id)
{
    for (auto* known : ParameterIds::all)
        if (id == known)
            return true;

    return false;
}
} // namespace

juce::Result StateXml::readTree (const void* data, size_t numBytes, juce::ValueTree& tree)
{
    if (data == nullptr)
        return juce::Result::fail ("no data");

    // The cap applies to the bytes handed in, before the text is cut at a zero byte.
    if (numBytes > maxDocumentBytes)
        return juce::Result::fail ("document larger than 1 MiB");

    const auto* bytes = static_cast<const char*> (data);
    // The text ends at the first zero byte, such as the terminator a StateBlob carries; anything
    // after it is ignored.
    const auto* zero = static_cast<const char*> (std::memchr (bytes, 0, numBytes));
    auto length = zero != nullptr ? static_cast<size_t> (zero - bytes) : numBytes;

    // isByteOrderMark is called only when at least three bytes are there.
    if (length >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        length -= 3;
    }

    // UTF-8 is checked once over the whole text, so the parser and the JUCE string conversions can
    // take it as valid.
    if (! isValidUtf8 (reinterpret_cast<const unsigned char*> (bytes), length))
        return juce::Result::fail ("malformed UTF-8");

    return Parser (bytes, bytes + length).parse (tree);
}

juce::Result StateXml::normaliseNumbers (juce::ValueTree& tree)
{
    if (! tree.isValid())
        return juce::Result::fail ("no state");

    static const juce::Identifier paramType ("PARAM"), idId ("id"), valueId ("value");

    // Only direct children of the root are examined; PARAM children with an unknown id or without
    // a value are left as they are.
    for (auto child : tree)
    {
        if (! child.hasType (paramType) || ! isParameterId (child.getProperty (idId).toString()))
            continue;

        if (const auto* value = child.getPropertyPointer (valueId))
        {
            double number = 0.0;

            // A known parameter whose value is not a whole, finite number fails the whole state,
            // unlike the root properties below.
            if (! parseWholeNumber (value->toString(), number) || ! std::isfinite (number))
                return juce::Result::fail ("parameter value that is not a number");

            // The value becomes a double, so later readers get a number instead of text.
            child.setProperty (valueId, number, nullptr);
        }
    }

    // Each saved-size property becomes the leading number of its text, or 0 when there is none.
    for (auto* id : StateKeys::numbers)
        if (const auto* value = tree.getPropertyPointer (id))
            tree.setProperty (id, leadingNumber (value->toString()), nullptr);

    // Each flag property becomes a bool by the rules in flagValue.
    for (auto* id : StateKeys::flags)
        if (const auto* value = tree.getPropertyPointer (id))
            tree.setProperty (id, flagValue (value->toString()), nullptr);

    return juce::Result::ok();
}
