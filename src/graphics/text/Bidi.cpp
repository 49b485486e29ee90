/*
 * Turns a paragraph of characters into embedding levels, and levels into a left-to-right drawing
 * order. Characters are first sorted into kinds, with combining marks copying the one before;
 * digits and neutrals are then settled from their surroundings, and what remains maps to level 0,
 * 1 or 2. The two public steps share no state: reordering works from levels alone, so a paragraph
 * can be resolved once and its lines reordered separately.
 */
#include "Bidi.hpp"

#include <hb.h>

#include <algorithm>

namespace qv::priv
{
namespace
{
enum class Kind : std::uint8_t
{
    L,   // strong left to right
    R,   // strong right to left
    AL,  // Arabic letter
    EN,  // European digit
    AN,  // Arabic digit
    NSM, // combining mark: takes the kind before it
    N    // neutral: spaces, punctuation, symbols
};

bool inRange(char32_t c, char32_t first, char32_t last)
{
    return c >= first && c <= last;
}

// The order of the tests matters: digits and combining marks also lie inside the Arabic ranges,
// where anything but a letter becomes neutral, so they must be picked out first.
Kind classify(char32_t c)
{
    if (inRange(c, U'0', U'9') || inRange(c, 0x06F0, 0x06F9))
        return Kind::EN;
    if (inRange(c, 0x0660, 0x0669) || inRange(c, 0x066B, 0x066C))
        return Kind::AN;
    const hb_unicode_general_category_t category = hb_unicode_general_category(hb_unicode_funcs_get_default(), c);
    if (category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
        category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK)
        return Kind::NSM;
    if (inRange(c, 0x0600, 0x07BF) || inRange(c, 0x0860, 0x08FF) || inRange(c, 0xFB50, 0xFDFF) ||
        inRange(c, 0xFE70, 0xFEFF) || inRange(c, 0x1EE00, 0x1EEFF))
        return category == HB_UNICODE_GENERAL_CATEGORY_OTHER_LETTER ? Kind::AL : Kind::N;
    const bool rightToLeftBlock = inRange(c, 0x0590, 0x05FF) || inRange(c, 0x07C0, 0x085F) ||
                                  inRange(c, 0xFB1D, 0xFB4F) || inRange(c, 0x10800, 0x10FFF) ||
                                  inRange(c, 0x1E800, 0x1EDFF);
    switch (category)
    {
        case HB_UNICODE_GENERAL_CATEGORY_LOWERCASE_LETTER:
        case HB_UNICODE_GENERAL_CATEGORY_MODIFIER_LETTER:
        case HB_UNICODE_GENERAL_CATEGORY_OTHER_LETTER:
        case HB_UNICODE_GENERAL_CATEGORY_TITLECASE_LETTER:
        case HB_UNICODE_GENERAL_CATEGORY_UPPERCASE_LETTER:
        case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK: return rightToLeftBlock ? Kind::R : Kind::L;
        default: return Kind::N;
    }
}

bool isStrong(Kind kind)
{
    return kind == Kind::L || kind == Kind::R || kind == Kind::AL;
}

// Digits and neutrals take a direction from the strong characters around them.
void resolveWeakAndNeutral(std::vector<Kind>& kinds, Kind paragraphKind)
{
    // Digits ahead of the first strong character behave as if one of the paragraph's direction
    // came before them.
    Kind lastStrong = paragraphKind;
    for (Kind& kind : kinds)
    {
        if (kind == Kind::EN && lastStrong == Kind::AL)
            kind = Kind::AN;
        else if (kind == Kind::EN && lastStrong == Kind::L)
            kind = Kind::L;
        // Remember the kind before AL is folded into R below; otherwise a digit after an Arabic
        // letter would no longer be told from one after R.
        if (isStrong(kind))
            lastStrong = kind;
        if (kind == Kind::AL)
            kind = Kind::R;
    }
    // A run of neutrals between two characters of one direction takes it
    // (digits count as right to left here); any other run takes the paragraph's.
    const auto direction = [](Kind kind) { return kind == Kind::L ? Kind::L : Kind::R; };
    std::size_t i = 0;
    while (i < kinds.size())
    {
        if (kinds[i] != Kind::N)
        {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < kinds.size() && kinds[end] == Kind::N)
            ++end;
        // The kind before the run is settled already and the one after it is not neutral, so
        // direction never sees an N. In a left to right paragraph, R N EN gives R for the middle
        // one, while R N L gives L.
        const Kind before = i == 0 ? paragraphKind : direction(kinds[i - 1]);
        const Kind after = end == kinds.size() ? paragraphKind : direction(kinds[end]);
        const Kind resolved = before == after ? before : paragraphKind;
        std::fill(kinds.begin() + static_cast<std::ptrdiff_t>(i), kinds.begin() + static_cast<std::ptrdiff_t>(end),
                  resolved);
        i = end;
    }
}
} // namespace

std::vector<std::uint8_t> Bidi::resolveLevels(const char32_t* text, std::size_t length, std::uint8_t& paragraphLevel)
{
    std::vector<Kind> kinds(length);
    paragraphLevel = 0;
    bool foundStrong = false;
    for (std::size_t i = 0; i < length; ++i)
    {
        kinds[i] = classify(text[i]);
        // The previous entry is final by now, so several marks in a row all take the kind of their
        // base. A mark with nothing before it counts as neutral.
        if (kinds[i] == Kind::NSM)
            kinds[i] = i == 0 ? Kind::N : kinds[i - 1];
        if (!foundStrong && isStrong(kinds[i]))
        {
            foundStrong = true;
            // Without any strong character the level stays 0, left to right.
            paragraphLevel = kinds[i] == Kind::L ? 0 : 1;
        }
    }
    resolveWeakAndNeutral(kinds, paragraphLevel == 0 ? Kind::L : Kind::R);

    std::vector<std::uint8_t> levels(length);
    for (std::size_t i = 0; i < length; ++i)
    {
        // Only L, R, EN and AN are left here. In a left to right paragraph the kinds L L N R R N
        // EN EN become levels 0 0 0 1 1 1 2 2.
        const Kind kind = kinds[i];
        if (paragraphLevel == 0)
            levels[i] = kind == Kind::L ? 0 : kind == Kind::R ? 1 : 2;
        else
            levels[i] = kind == Kind::R ? 1 : 2;
    }
    return levels;
}

std::vector<std::size_t> Bidi::visualOrder(const std::vector<std::uint8_t>& levels)
{
    std::vector<std::size_t> order(levels.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // There is no highest level to read from an empty list.
    if (levels.empty())
        return order;
    const std::uint8_t highest = *std::max_element(levels.begin(), levels.end());
    // Stays 255 when no level is odd, so levels such as 0 and 2 alone cause no reversal.
    std::uint8_t lowestOdd = 255;
    for (std::uint8_t level : levels)
        if (level % 2 == 1)
            lowestOdd = std::min(lowestOdd, level);
    // Levels 0 0 0 1 1 1 2 2 first have their last two items reversed, then their last five,
    // giving 0 1 2 6 7 5 4 3: the digits, reversed twice, read forwards again.
    for (int level = highest; level >= lowestOdd && level > 0; --level)
    {
        std::size_t i = 0;
        while (i < order.size())
        {
            if (levels[order[i]] < level)
            {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < order.size() && levels[order[end]] >= level)
                ++end;
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                         order.begin() + static_cast<std::ptrdiff_t>(end));
            i = end;
        }
    }
    return order;
}
} // namespace qv::priv
