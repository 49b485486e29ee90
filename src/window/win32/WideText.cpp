/*
 * Converts text between UTF-16, UTF-8 and UTF-32 one code point at a time. A decoder reads the
 * code point at an index and reports its length; the public functions append it in the target
 * encoding and advance by that length. The decoders report at least 1 even for malformed input, so
 * the loops always end. The appenders check nothing and rely on the decoders to yield no surrogate
 * and nothing above U+10FFFF.
 */
#include "window/win32/WideText.hpp"

#include <cstdint>

namespace qv
{
namespace priv
{
namespace
{
const char32_t replacement = 0xFFFD;

bool isHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void appendUtf8(std::string& text, char32_t codePoint)
{
    if (codePoint < 0x80)
    {
        text += static_cast<char>(codePoint);
        return;
    }
    if (codePoint < 0x800)
    {
        text += static_cast<char>(0xC0 | (codePoint >> 6));
    }
    else if (codePoint < 0x10000)
    {
        text += static_cast<char>(0xE0 | (codePoint >> 12));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    }
    else
    {
        text += static_cast<char>(0xF0 | (codePoint >> 18));
        text += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    }
    // The longer forms all end with the low six bits: U+20AC becomes E2 82 AC.
    text += static_cast<char>(0x80 | (codePoint & 0x3F));
}

void appendUtf16(std::wstring& units, char32_t codePoint)
{
    if (codePoint < 0x10000)
    {
        units += static_cast<wchar_t>(codePoint);
        return;
    }
    // U+1F600 leaves 0xF600, whose upper bits 0x3D give 0xD83D and low ten bits 0x200 give 0xDE00.
    codePoint -= 0x10000;
    units += static_cast<wchar_t>(0xD800 + (codePoint >> 10));
    units += static_cast<wchar_t>(0xDC00 + (codePoint & 0x3FF));
}

// The code point that starts at units[i], and how many units it takes.
char32_t decodeUtf16(const std::wstring& units, std::size_t i, std::size_t& length)
{
    const char32_t unit = static_cast<std::uint16_t>(units[i]);
    length = 1;
    if (isLowSurrogate(unit))
        return replacement;
    if (!isHighSurrogate(unit))
        return unit;
    if (i + 1 < units.size() && isLowSurrogate(static_cast<std::uint16_t>(units[i + 1])))
    {
        length = 2;
        return ((unit - 0xD800) << 10) + (static_cast<std::uint16_t>(units[i + 1]) - 0xDC00) + 0x10000;
    }
    // Only the lone high surrogate is consumed; the unit after it is decoded on its own.
    return replacement;
}

// The code point that starts at text[i], and how many bytes it takes; a
// malformed sequence takes one byte and gives U+FFFD.
char32_t decodeUtf8(const std::string& text, std::size_t i, std::size_t& length)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    length = 1;
    if (lead < 0x80)
        return lead;
    std::size_t count = 0;
    char32_t codePoint = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0)
        count = 1, codePoint = lead & 0x1F, smallest = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        count = 2, codePoint = lead & 0x0F, smallest = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        count = 3, codePoint = lead & 0x07, smallest = 0x10000;
    else
        return replacement;
    // The remaining size includes the lead byte, so an equal count already means a truncated
    // sequence.
    if (count >= text.size() - i)
        return replacement;
    for (std::size_t k = 1; k <= count; ++k)
    {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return replacement;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Overlong forms fall below smallest (C0 80 gives 0, under 0x80); ED A0 80 gives the surrogate
    // 0xD800.
    if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return replacement;
    // Set only on success, so a refusal skips one byte: E2 82 41 gives U+FFFD twice, then A.
    length = count + 1;
    return codePoint;
}
} // namespace

std::string utf16ToUtf8(const std::wstring& units, std::vector<std::size_t>* unitOffsets)
{
    std::string text;
    // The extra entry keeps back() valid for empty input.
    if (unitOffsets)
        unitOffsets->assign(units.size() + 1, 0);
    for (std::size_t i = 0; i < units.size();)
    {
        std::size_t length = 0;
        const char32_t codePoint = decodeUtf16(units, i, length);
        // Recorded before the append: A followed by U+1F600 gives offsets 0, 1, 1, 5.
        for (std::size_t k = 0; unitOffsets && k < length; ++k)
            (*unitOffsets)[i + k] = text.size();
        appendUtf8(text, codePoint);
        i += length;
    }
    if (unitOffsets)
        unitOffsets->back() = text.size();
    return text;
}

std::u32string utf16ToUtf32(const std::wstring& units)
{
    std::u32string codePoints;
    for (std::size_t i = 0; i < units.size();)
    {
        std::size_t length = 0;
        codePoints += decodeUtf16(units, i, length);
        i += length;
    }
    return codePoints;
}

std::wstring utf8ToUtf16(const std::string& text)
{
    std::wstring units;
    for (std::size_t i = 0; i < text.size();)
    {
        std::size_t length = 0;
        // A four-byte sequence becomes two units, so indexes into text do not carry over to the
        // result.
        appendUtf16(units, decodeUtf8(text, i, length));
        i += length;
    }
    return units;
}
} // namespace priv
} // namespace qv
