#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::priv
{
/// Characters as UTF-16 for ICU, with the way between character indices
/// and code unit indices. A value that is no character (a surrogate, past
/// U+10FFFF) becomes one U+FFFD. Without characters past U+FFFF both
/// indices are the same and no table is kept.
class Utf16
{
public:
    Utf16(const char32_t* text, std::size_t length);

    const char16_t* data() const { return m_units.data(); }
    std::size_t size() const { return m_units.size(); }

    /// The first code unit of character index (index length: size()).
    std::size_t unitOf(std::size_t index) const { return m_starts.empty() ? index : m_starts[index]; }
    /// The character that code unit index belongs to (size(): the length).
    std::size_t characterOf(std::size_t unit) const;

private:
    std::vector<char16_t> m_units;
    std::vector<std::uint32_t> m_starts; // per character and the end; empty when all are one unit
};
} // namespace qv::priv
