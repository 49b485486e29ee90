#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::priv
{
/// The bidirectional algorithm for plain text without explicit embeddings:
/// the paragraph's direction from its first strong character, numbers and
/// neutrals resolved between the strong characters around them, and the
/// reordering of a line by levels. Explicit embedding, override and isolate
/// controls are kept as neutrals.
class Bidi
{
public:
    /// The embedding level of each character of one paragraph (even:
    /// left to right, odd: right to left). paragraphLevel is 0 or 1.
    static std::vector<std::uint8_t> resolveLevels(const char32_t* text, std::size_t length,
                                                   std::uint8_t& paragraphLevel);

    /// The visual order of items with these levels: from the highest level
    /// down to the lowest odd one, every stretch at that level or above is
    /// reversed. Returns item indices, left to right.
    static std::vector<std::size_t> visualOrder(const std::vector<std::uint8_t>& levels);
};
} // namespace qv::priv
