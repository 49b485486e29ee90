#include "Bidi.hpp"

#include "Utf16.hpp"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <memory>

namespace qv::priv
{
namespace
{
struct BidiCloser
{
    void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};

UBiDiLevel requestedLevel(Bidi::Direction direction)
{
    switch (direction)
    {
        case Bidi::Direction::LeftToRight: return 0;
        case Bidi::Direction::RightToLeft: return 1;
        case Bidi::Direction::Auto: break;
    }
    return UBIDI_DEFAULT_LTR;
}

// Whitespace and the controls that rule L1 moves with it.
bool resetsWithLineEnd(UCharDirection kind)
{
    return kind == U_WHITE_SPACE_NEUTRAL || kind == U_LEFT_TO_RIGHT_ISOLATE || kind == U_RIGHT_TO_LEFT_ISOLATE ||
           kind == U_FIRST_STRONG_ISOLATE || kind == U_POP_DIRECTIONAL_ISOLATE || kind == U_BOUNDARY_NEUTRAL ||
           kind == U_LEFT_TO_RIGHT_EMBEDDING || kind == U_RIGHT_TO_LEFT_EMBEDDING ||
           kind == U_LEFT_TO_RIGHT_OVERRIDE || kind == U_RIGHT_TO_LEFT_OVERRIDE || kind == U_POP_DIRECTIONAL_FORMAT;
}
} // namespace

bool Bidi::resolveLevels(const char32_t* text, std::size_t length, Direction direction,
                         std::vector<std::uint8_t>& levels, std::vector<Paragraph>& paragraphs)
{
    const std::uint8_t fallback = direction == Direction::RightToLeft ? 1 : 0;
    levels.assign(length, fallback);
    paragraphs.assign(1, Paragraph{length, fallback});
    const Utf16 units(text, length);
    if (length == 0 || units.size() > static_cast<std::size_t>(INT32_MAX))
        return length == 0;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UBiDi, BidiCloser> bidi(ubidi_openSized(static_cast<int32_t>(units.size()), 0, &status));
    ubidi_setPara(bidi.get(), units.data(), static_cast<int32_t>(units.size()), requestedLevel(direction), nullptr,
                  &status);
    const UBiDiLevel* unitLevels = ubidi_getLevels(bidi.get(), &status);
    const int32_t count = ubidi_countParagraphs(bidi.get());
    if (U_FAILURE(status))
        return false;
    for (std::size_t i = 0; i < length; ++i)
        levels[i] = unitLevels[units.unitOf(i)];
    paragraphs.clear();
    for (int32_t p = 0; p < count; ++p)
    {
        int32_t start = 0, limit = 0;
        UBiDiLevel level = 0;
        ubidi_getParagraphByIndex(bidi.get(), p, &start, &limit, &level, &status);
        paragraphs.push_back(Paragraph{units.characterOf(static_cast<std::size_t>(limit)), level});
    }
    return U_SUCCESS(status);
}

void Bidi::resetLineEnd(const char32_t* line, std::size_t length, std::uint8_t paragraphLevel, std::uint8_t* levels)
{
    bool trailing = true; // before the line's end or a separator
    for (std::size_t i = length; i-- > 0;)
    {
        const UCharDirection kind = u_charDirection(static_cast<UChar32>(line[i]));
        if (kind == U_SEGMENT_SEPARATOR || kind == U_BLOCK_SEPARATOR)
        {
            levels[i] = paragraphLevel;
            trailing = true;
        }
        else if (trailing && resetsWithLineEnd(kind))
            levels[i] = paragraphLevel;
        else
            trailing = false;
    }
}

std::vector<std::size_t> Bidi::visualOrder(const std::vector<std::uint8_t>& levels)
{
    std::vector<std::size_t> order(levels.size());
    if (levels.empty() || levels.size() > static_cast<std::size_t>(INT32_MAX))
    {
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        return order;
    }
    std::vector<int32_t> map(levels.size());
    ubidi_reorderVisual(levels.data(), static_cast<int32_t>(levels.size()), map.data());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::size_t>(map[i]);
    return order;
}
} // namespace qv::priv
