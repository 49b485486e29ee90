/*
 * Converts between UTF-32 strings and narrow, wide or UTF-8 text. Narrow and wide input is taken
 * one unit at a time, while UTF-8 goes through the shared decoder; null or empty input leaves the
 * string empty.
 */
#include <qova/system/UnicodeString.hpp>

#include "system/Utf8.hpp"

#include <cstdint>
#include <cstring>
#include <cwchar>

namespace qv
{
namespace
{
void appendWideUnits(std::u32string& target, const wchar_t* units, std::size_t count)
{
    target.reserve(count + 1);
    // Each unit is taken as an unsigned 16-bit value and stored alone, so a surrogate pair stays
    // two elements.
    for (std::size_t i = 0; i < count; ++i)
        target.push_back(static_cast<char32_t>(static_cast<std::uint16_t>(units[i])));
}
} // namespace

UnicodeString::UnicodeString(const char* ansiString, const std::locale& locale)
{
    if (!ansiString)
        return;
    const std::size_t length = std::strlen(ansiString);
    if (length == 0)
        return;

    const auto& facet = std::use_facet<std::ctype<wchar_t>>(locale);
    m_string.reserve(length + 1);
    for (std::size_t i = 0; i < length; ++i)
    {
        const wchar_t wide = facet.widen(ansiString[i]);
        m_string.push_back(static_cast<char32_t>(static_cast<std::uint16_t>(wide)));
    }
}

UnicodeString::UnicodeString(const wchar_t* wideString)
{
    if (!wideString)
        return;
    const std::size_t length = std::wcslen(wideString);
    if (length > 0)
        appendWideUnits(m_string, wideString, length);
}

UnicodeString::UnicodeString(const std::wstring& wideString)
{
    appendWideUnits(m_string, wideString.data(), wideString.size());
}

UnicodeString::UnicodeString(const std::u32string& utf32String) : m_string(utf32String)
{
}

UnicodeString UnicodeString::fromUtf8(const std::string& utf8String)
{
    // Ill-formed sequences come back from the decoder as U+FFFD, so bad input is not reported to
    // the caller.
    return UnicodeString(priv::decodeUtf8(utf8String));
}

std::string UnicodeString::toAnsiString(const std::locale& locale) const
{
    const auto& facet = std::use_facet<std::ctype<wchar_t>>(locale);
    std::string result;
    result.reserve(m_string.size() + 1);
    // A character the facet cannot narrow becomes a null char, so the result keeps one char per
    // element.
    for (char32_t codePoint : m_string)
        result.push_back(facet.narrow(static_cast<wchar_t>(codePoint & 0xFFFF), 0));
    return result;
}

std::wstring UnicodeString::toWideString() const
{
    std::wstring result;
    result.reserve(m_string.size() + 1);
    for (char32_t codePoint : m_string)
    {
        // Surrogates and values above U+FFFF are dropped, not replaced: U+0041 followed by U+1F600
        // gives a single unit.
        if (codePoint < 0xD800 || (codePoint >= 0xE000 && codePoint <= 0xFFFF))
            result.push_back(static_cast<wchar_t>(codePoint));
    }
    return result;
}
} // namespace qv
