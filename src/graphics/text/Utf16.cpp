/*
 * Encodes UTF-32 text as UTF-16 once, in the constructor. Character starts are recorded only when
 * some character needs two units, and an empty table tells both lookups that the indices agree.
 */
#include "Utf16.hpp"

#include <algorithm>

namespace qv::priv
{
Utf16::Utf16(const char32_t* text, std::size_t length)
{
    const bool wide = std::any_of(text, text + length, [](char32_t c) { return c > 0xFFFF; });
    m_units.reserve(length + 1);
    if (wide)
        m_starts.reserve(length + 1);
    for (std::size_t i = 0; i < length; ++i)
    {
        if (wide)
            m_starts.push_back(static_cast<std::uint32_t>(m_units.size()));
        const char32_t c = text[i];
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            m_units.push_back(u'\uFFFD');
        else if (c > 0xFFFF)
        {
            // U+1F600 less 0x10000 is 0xF600: its upper ten bits give 0xD83D, its lower ten
            // 0xDE00.
            m_units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            m_units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        else
            m_units.push_back(static_cast<char16_t>(c));
    }
    if (wide)
        m_starts.push_back(static_cast<std::uint32_t>(m_units.size()));
}

std::size_t Utf16::characterOf(std::size_t unit) const
{
    if (m_starts.empty())
        return unit;
    // The last character starting at or before the unit.
    const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), static_cast<std::uint32_t>(unit));
    // With starts 0, 1, 3, unit 2 finds the 3 at position 2 and yields character 1.
    return static_cast<std::size_t>(next - m_starts.begin()) - 1;
}
} // namespace qv::priv
