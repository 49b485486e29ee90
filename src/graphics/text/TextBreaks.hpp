#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct UBreakIterator;

namespace qv::priv
{
/// ICU's break iterators for grapheme clusters (UAX #29), words (UAX #29,
/// with the dictionaries for scripts written without spaces) and line
/// breaking (UAX #14, with the same dictionaries), with the root locale's
/// rules. Opened on first use and kept, since opening one costs far more
/// than a short text's analysis. Used from one thread at a time.
class TextBreaks
{
public:
    /// Flags of a position: what may happen before the character there.
    enum Flag : std::uint8_t
    {
        Cluster = 1,       // a grapheme cluster starts (a caret stop)
        WordStart = 2,     // a word (letters, digits, ideographs...) starts
        LineBreak = 4,     // a line may break
        MandatoryBreak = 8 // a line must break (after a line ending)
    };

    TextBreaks() = default;
    ~TextBreaks();
    TextBreaks(const TextBreaks&) = delete;
    TextBreaks& operator=(const TextBreaks&) = delete;

    /// The flags of positions 0 to length of text (length + 1 of them;
    /// position 0 and length are cluster stops, length a line break, and a
    /// mandatory one when the text ends with a line ending). False,
    /// with every position a stop and a break, when ICU fails.
    bool analyse(const char32_t* text, std::size_t length, std::vector<std::uint8_t>& flags);

private:
    bool open();

    UBreakIterator* m_characters = nullptr;
    UBreakIterator* m_words = nullptr;
    UBreakIterator* m_lines = nullptr;
    bool m_failed = false;
};
} // namespace qv::priv
