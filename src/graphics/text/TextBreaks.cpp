#include "TextBreaks.hpp"

#include "Utf16.hpp"

#include <qova/system/Err.hpp>

#include <unicode/ubrk.h>

namespace qv::priv
{
namespace
{
UBreakIterator* openIterator(UBreakIteratorType type, UErrorCode& status)
{
    // The root locale: the same rules whatever the host's locale is. ICU
    // reports a fallback as a warning, which is not a failure.
    UBreakIterator* iterator = ubrk_open(type, "root", nullptr, 0, &status);
    if (U_FAILURE(status))
    {
        ubrk_close(iterator);
        return nullptr;
    }
    return iterator;
}

// Walks the boundaries of the text the iterator was given; calls mark with
// the character index of each boundary after the first and its rule status.
template <typename Mark>
void walk(UBreakIterator* iterator, const Utf16& units, Mark mark)
{
    for (int32_t unit = ubrk_next(iterator); unit != UBRK_DONE; unit = ubrk_next(iterator))
        mark(units.characterOf(static_cast<std::size_t>(unit)), ubrk_getRuleStatus(iterator));
}
} // namespace

TextBreaks::~TextBreaks()
{
    ubrk_close(m_characters);
    ubrk_close(m_words);
    ubrk_close(m_lines);
}

bool TextBreaks::open()
{
    if (m_lines || m_failed)
        return !m_failed;
    UErrorCode status = U_ZERO_ERROR;
    m_characters = openIterator(UBRK_CHARACTER, status);
    m_words = openIterator(UBRK_WORD, status);
    m_lines = openIterator(UBRK_LINE, status);
    if (U_FAILURE(status))
    {
        err() << "Failed to open the Unicode break rules. Reason: " << u_errorName(status)
              << "; every character is a caret stop and a line break" << std::endl;
        m_failed = true;
    }
    return !m_failed;
}

bool TextBreaks::analyse(const char32_t* text, std::size_t length, std::vector<std::uint8_t>& flags)
{
    const Utf16 units(text, length);
    if (!open() || units.size() > static_cast<std::size_t>(INT32_MAX))
    {
        flags.assign(length + 1, Cluster | LineBreak);
        return false;
    }
    flags.assign(length + 1, 0);
    flags[0] = Cluster;
    UErrorCode status = U_ZERO_ERROR;
    const auto size = static_cast<int32_t>(units.size());
    ubrk_setText(m_characters, units.data(), size, &status);
    ubrk_setText(m_words, units.data(), size, &status);
    ubrk_setText(m_lines, units.data(), size, &status);
    if (U_FAILURE(status))
    {
        flags.assign(length + 1, Cluster | LineBreak);
        return false;
    }
    walk(m_characters, units, [&](std::size_t at, int32_t) { flags[at] |= Cluster; });
    std::size_t previous = 0;
    walk(m_words, units, [&](std::size_t at, int32_t rule) {
        // The status tells what the segment before the boundary holds.
        if (rule >= UBRK_WORD_NONE_LIMIT)
            flags[previous] |= WordStart;
        previous = at;
    });
    walk(m_lines, units, [&](std::size_t at, int32_t rule) {
        const bool hard = rule >= UBRK_LINE_HARD && rule < UBRK_LINE_HARD_LIMIT;
        flags[at] |= hard ? LineBreak | MandatoryBreak : LineBreak;
    });
    flags[length] |= Cluster | LineBreak;
    // The iterators keep no pointer into the units past this call.
    ubrk_setText(m_characters, nullptr, 0, &status);
    ubrk_setText(m_words, nullptr, 0, &status);
    ubrk_setText(m_lines, nullptr, 0, &status);
    return true;
}
} // namespace qv::priv
