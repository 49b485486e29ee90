#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::priv
{
/// The Unicode bidirectional algorithm (UAX #9 of Unicode 15.0): explicit
/// embeddings, overrides and isolates, bracket pairs, numbers and their
/// separators, and the reordering of a line by levels (by ICU, as are the
/// characters' properties).
class Bidi
{
public:
    /// The paragraph direction asked for: from its first strong character
    /// (left to right when it has none), or forced.
    enum class Direction
    {
        Auto,
        LeftToRight,
        RightToLeft
    };

    /// A paragraph of the text: it ends after its separator (or at the
    /// text's end) and has its own level, 0 or 1.
    struct Paragraph
    {
        std::size_t end;
        std::uint8_t level;
    };

    /// The resolved levels of text, one per character (even: left to
    /// right, odd: right to left), with every paragraph of it (ended by a
    /// paragraph separator: LF, CR, NEL, U+2029...). A character that the
    /// algorithm removes (an embedding control, a boundary neutral) takes a
    /// level of the character before it.
    static void resolveLevels(const char32_t* text, std::size_t length, Direction direction,
                              std::vector<std::uint8_t>& levels, std::vector<Paragraph>& paragraphs);

    /// Rule L1 for a line of length characters and their levels: segment
    /// separators (tabs), and whitespace and isolate controls before them or
    /// at the line's end, go back to the paragraph's level.
    static void resetLineEnd(const char32_t* line, std::size_t length, std::uint8_t paragraphLevel,
                             std::uint8_t* levels);

    /// The visual order of items with these levels (rule L2): returns item
    /// indices, left to right.
    static std::vector<std::size_t> visualOrder(const std::vector<std::uint8_t>& levels);
};
} // namespace qv::priv
