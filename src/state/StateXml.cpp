#include "state/StateXml.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

bool StateXml::decodeUtf8 (const void* data, size_t numBytes, juce::String& text)
{
    if (data == nullptr)
        return false;

    const auto* bytes = static_cast<const char*> (data);
    const auto* end = static_cast<const char*> (std::memchr (bytes, 0, numBytes));
    auto length = end != nullptr ? static_cast<size_t> (end - bytes) : numBytes;

    if (length >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        length -= 3;
    }

    if (length > static_cast<size_t> (std::numeric_limits<int>::max()))
        return false;

    // Every byte after a lead byte must be a continuation byte; JUCE's own check leaves that
    // out and accepts the ranges only.
    for (size_t i = 0; i < length;)
    {
        const auto lead = static_cast<unsigned char> (bytes[i]);
        const size_t extra = lead < 0x80 ? 0 : lead >= 0xc2 && lead < 0xe0 ? 1
                                           : lead >= 0xe0 && lead < 0xf0   ? 2
                                           : lead >= 0xf0 && lead <= 0xf4  ? 3
                                                                           : 4;

        if (extra == 4 || i + extra >= length)
            return false;

        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char> (bytes[i + k]) & 0xc0) != 0x80)
                return false;

        i += extra + 1;
    }

    if (! juce::CharPointer_UTF8::isValidString (bytes, static_cast<int> (length)))
        return false;

    text = juce::String::fromUTF8 (bytes, static_cast<int> (length));
    return true;
}

namespace
{
// JUCE keeps every copy of a repeated attribute: a ValueTree reads the first, while writing the
// tree back out keeps the last, so a saved state would no longer say what was restored.
bool hasRepeatedAttributes (const juce::XmlElement& element)
{
    const auto count = element.getNumAttributes();

    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            if (element.getAttributeName (i) == element.getAttributeName (j))
                return true;

    // The markup bound keeps this recursion shallow.
    for (auto* child : element.getChildIterator())
        if (hasRepeatedAttributes (*child))
            return true;

    return false;
}

// True when every "&#" starts a complete character reference to a valid code point. JUCE's
// reader steps past the end of the text on an unterminated hexadecimal reference, and turns a
// reference to a surrogate or to a number beyond Unicode into a string that is no longer valid
// UTF-8.
bool hasOnlyValidCharacterReferences (const juce::String& text)
{
    for (auto start = text.indexOf ("&#"); start >= 0; start = text.indexOf (start + 2, "&#"))
    {
        auto p = text.getCharPointer() + start + 2;
        const bool hex = *p == 'x' || *p == 'X';

        if (hex)
            ++p;

        juce::int64 codePoint = 0;
        int digits = 0;

        for (;; ++p)
        {
            const auto c = *p;
            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue (c) : (c >= '0' && c <= '9' ? static_cast<int> (c - '0') : -1);

            if (digit < 0)
                break;

            codePoint = codePoint * (hex ? 16 : 10) + digit;

            if (++digits > 8 || codePoint > 0x10ffff)
                return false;
        }

        if (digits == 0 || *p != ';' || codePoint == 0 || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
    }

    return true;
}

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
    const auto result = std::from_chars (digits.data(), end, number);
    return result.ec == std::errc() && result.ptr == end;
}

// Like JUCE's reading of a number attribute: the number the text starts with, 0 without one.
// Out-of-range and non-finite numbers read as 0, which the saved-size rule refuses.
double leadingNumber (const juce::String& text)
{
    const auto digits = trimmedUtf8 (text);
    double number = 0.0;
    const auto result = std::from_chars (digits.data(), digits.data() + digits.size(), number);
    return result.ec == std::errc() && std::isfinite (number) ? number : 0.0;
}

// Like JUCE's reading of a bool attribute: "true" or "yes", or a non-zero leading integer.
bool flagValue (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.equalsIgnoreCase ("true") || trimmed.equalsIgnoreCase ("yes"))
        return true;

    auto digits = trimmedUtf8 (trimmed);

    if (! digits.empty() && digits.front() == '-')
        digits.erase (0, 1);

    long long number = 0;
    const auto result = std::from_chars (digits.data(), digits.data() + digits.size(), number);
    return result.ec == std::errc::result_out_of_range || (result.ec == std::errc() && number != 0);
}
} // namespace

std::unique_ptr<juce::XmlElement> StateXml::parse (const juce::String& text)
{
    int markupCount = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p == '<' && ++markupCount > maxMarkupCount)
            return {};

    if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
        return {};

    // JUCE's reader loops forever on a processing instruction followed by text inside an
    // element; only the leading XML declaration may use "<?".
    auto afterDeclaration = text.trimStart();

    if (afterDeclaration.startsWith ("<?xml"))
    {
        const auto end = afterDeclaration.indexOf ("?>");

        if (end < 0)
            return {};

        afterDeclaration = afterDeclaration.substring (end + 2);
    }

    if (afterDeclaration.contains ("<?") || ! hasOnlyValidCharacterReferences (text))
        return {};

    auto xml = juce::XmlDocument::parse (text);

    if (xml == nullptr || hasRepeatedAttributes (*xml))
        return {};

    return xml;
}

bool StateXml::normaliseNumbers (juce::ValueTree& tree)
{
    if (! tree.isValid())
        return false;

    static const juce::Identifier valueId ("value");

    for (auto child : tree)
    {
        if (const auto* value = child.getPropertyPointer (valueId))
        {
            double number = 0.0;

            if (! parseWholeNumber (value->toString(), number) || ! std::isfinite (number))
                return false;

            child.setProperty (valueId, number, nullptr);
        }
    }

    for (auto* id : { "uiSavedWindowWidth", "uiSavedWindowHeight" })
        if (const auto* value = tree.getPropertyPointer (id))
            tree.setProperty (id, leadingNumber (value->toString()), nullptr);

    for (auto* id : { "uiCurrentPresetIsUser", "uiCurrentPresetModified", "uiSavedWindowSizeSet" })
        if (const auto* value = tree.getPropertyPointer (id))
            tree.setProperty (id, flagValue (value->toString()), nullptr);

    return true;
}
