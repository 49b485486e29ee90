#include "Bidi.hpp"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <climits>

// The resolution follows UAX #9 of Unicode 15.0 rule by rule (ICU 72's own
// ubidi still has the bracket pairs of Unicode 6.3, and differs from the
// conformance file where brackets meet embeddings, isolates or marks);
// ICU gives the character properties and reorders the lines.
namespace qv::priv
{
namespace
{
using Kind = UCharDirection;

constexpr std::uint8_t MaxDepth = 125;

bool isIsolateInitiator(Kind kind)
{
    return kind == U_LEFT_TO_RIGHT_ISOLATE || kind == U_RIGHT_TO_LEFT_ISOLATE || kind == U_FIRST_STRONG_ISOLATE;
}

bool isRemovedByX9(Kind kind)
{
    return kind == U_LEFT_TO_RIGHT_EMBEDDING || kind == U_RIGHT_TO_LEFT_EMBEDDING || kind == U_LEFT_TO_RIGHT_OVERRIDE ||
           kind == U_RIGHT_TO_LEFT_OVERRIDE || kind == U_POP_DIRECTIONAL_FORMAT || kind == U_BOUNDARY_NEUTRAL;
}

// Neutral and isolate kinds, which rules N1 and N2 resolve.
bool isNeutralOrIsolate(Kind kind)
{
    return kind == U_BLOCK_SEPARATOR || kind == U_SEGMENT_SEPARATOR || kind == U_WHITE_SPACE_NEUTRAL ||
           kind == U_OTHER_NEUTRAL || isIsolateInitiator(kind) || kind == U_POP_DIRECTIONAL_ISOLATE;
}

// Numbers count as right to left for neutrals and brackets.
Kind strongDirection(Kind kind)
{
    if (kind == U_LEFT_TO_RIGHT)
        return U_LEFT_TO_RIGHT;
    if (kind == U_RIGHT_TO_LEFT || kind == U_EUROPEAN_NUMBER || kind == U_ARABIC_NUMBER ||
        kind == U_RIGHT_TO_LEFT_ARABIC)
        return U_RIGHT_TO_LEFT;
    return U_OTHER_NEUTRAL;
}

Kind directionOfLevel(std::uint8_t level)
{
    return level % 2 ? U_RIGHT_TO_LEFT : U_LEFT_TO_RIGHT;
}

// One paragraph: its characters' kinds, the matching PDI of each isolate
// initiator, and the levels being resolved.
struct ParagraphState
{
    const char32_t* text;
    std::size_t length;
    std::vector<Kind> original, kinds;
    std::vector<std::size_t> matchingPdi; // length when there is none
    std::vector<std::uint8_t> levels;
    std::uint8_t level = 0;
};

// Rule BD9: the PDI that closes each isolate initiator.
void matchIsolates(ParagraphState& p)
{
    p.matchingPdi.assign(p.length, p.length);
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < p.length; ++i)
    {
        if (isIsolateInitiator(p.original[i]))
            open.push_back(i);
        else if (p.original[i] == U_POP_DIRECTIONAL_ISOLATE && !open.empty())
        {
            p.matchingPdi[open.back()] = i;
            open.pop_back();
        }
    }
}

// Rules P2 and P3 from first to end: the first strong character outside
// isolates; -1 without one.
int firstStrongLevel(const ParagraphState& p, std::size_t first, std::size_t end)
{
    for (std::size_t i = first; i < end; ++i)
    {
        const Kind kind = p.original[i];
        if (kind == U_LEFT_TO_RIGHT)
            return 0;
        if (kind == U_RIGHT_TO_LEFT || kind == U_RIGHT_TO_LEFT_ARABIC)
            return 1;
        if (isIsolateInitiator(kind))
            i = p.matchingPdi[i]; // its PDI, or the end
    }
    return -1;
}

struct Status
{
    std::uint8_t level;
    Kind override; // U_OTHER_NEUTRAL for none
    bool isolate;
};

// Rules X1 to X8: explicit levels and overrides.
void resolveExplicit(ParagraphState& p)
{
    std::vector<Status> stack{{p.level, U_OTHER_NEUTRAL, false}};
    std::size_t overflowIsolates = 0, overflowEmbeddings = 0, validIsolates = 0;
    for (std::size_t i = 0; i < p.length; ++i)
    {
        const Kind kind = p.original[i];
        const Status top = stack.back();
        p.levels[i] = top.level;
        switch (kind)
        {
            case U_RIGHT_TO_LEFT_EMBEDDING:
            case U_LEFT_TO_RIGHT_EMBEDDING:
            case U_RIGHT_TO_LEFT_OVERRIDE:
            case U_LEFT_TO_RIGHT_OVERRIDE:
            {
                const bool odd = kind == U_RIGHT_TO_LEFT_EMBEDDING || kind == U_RIGHT_TO_LEFT_OVERRIDE;
                const auto next = static_cast<std::uint8_t>(odd ? (top.level + 1) | 1 : (top.level + 2) & ~1);
                const Kind override = kind == U_RIGHT_TO_LEFT_OVERRIDE   ? U_RIGHT_TO_LEFT
                                      : kind == U_LEFT_TO_RIGHT_OVERRIDE ? U_LEFT_TO_RIGHT
                                                                         : U_OTHER_NEUTRAL;
                if (next <= MaxDepth && overflowIsolates == 0 && overflowEmbeddings == 0)
                    stack.push_back({next, override, false});
                else if (overflowIsolates == 0)
                    ++overflowEmbeddings;
                break;
            }
            case U_RIGHT_TO_LEFT_ISOLATE:
            case U_LEFT_TO_RIGHT_ISOLATE:
            case U_FIRST_STRONG_ISOLATE:
            {
                if (top.override != U_OTHER_NEUTRAL)
                    p.kinds[i] = top.override;
                bool odd = kind == U_RIGHT_TO_LEFT_ISOLATE;
                if (kind == U_FIRST_STRONG_ISOLATE)
                    odd = firstStrongLevel(p, i + 1, p.matchingPdi[i]) == 1;
                const auto next = static_cast<std::uint8_t>(odd ? (top.level + 1) | 1 : (top.level + 2) & ~1);
                if (next <= MaxDepth && overflowIsolates == 0 && overflowEmbeddings == 0)
                {
                    ++validIsolates;
                    stack.push_back({next, U_OTHER_NEUTRAL, true});
                }
                else
                    ++overflowIsolates;
                break;
            }
            case U_POP_DIRECTIONAL_ISOLATE:
                if (overflowIsolates > 0)
                    --overflowIsolates;
                else if (validIsolates > 0)
                {
                    overflowEmbeddings = 0;
                    while (!stack.back().isolate)
                        stack.pop_back();
                    stack.pop_back();
                    --validIsolates;
                }
                p.levels[i] = stack.back().level;
                if (stack.back().override != U_OTHER_NEUTRAL)
                    p.kinds[i] = stack.back().override;
                break;
            case U_POP_DIRECTIONAL_FORMAT:
                if (overflowIsolates > 0)
                    break;
                if (overflowEmbeddings > 0)
                    --overflowEmbeddings;
                else if (!top.isolate && stack.size() >= 2)
                    stack.pop_back();
                break;
            case U_BLOCK_SEPARATOR: p.levels[i] = p.level; break;
            case U_BOUNDARY_NEUTRAL: break;
            default:
                if (top.override != U_OTHER_NEUTRAL)
                    p.kinds[i] = top.override;
                break;
        }
    }
}

// An isolating run sequence (rule X10): the characters, by index into the
// paragraph, that rules W1 to I2 resolve together, with the kinds at its
// start and end.
struct Sequence
{
    std::vector<std::size_t> indices;
    std::uint8_t level;
    Kind sos, eos;
};

std::vector<Sequence> isolatingRunSequences(const ParagraphState& p)
{
    // Level runs of the characters that rule X9 keeps.
    std::vector<std::vector<std::size_t>> runs;
    for (std::size_t i = 0; i < p.length; ++i)
    {
        if (isRemovedByX9(p.original[i]))
            continue;
        if (runs.empty() || p.levels[runs.back().back()] != p.levels[i])
            runs.emplace_back();
        runs.back().push_back(i);
    }
    std::vector<std::size_t> runOf(p.length, SIZE_MAX);
    for (std::size_t r = 0; r < runs.size(); ++r)
        runOf[runs[r].front()] = r;

    std::vector<bool> closes(p.length + 1, false); // a PDI that matches an initiator
    for (std::size_t i = 0; i < p.length; ++i)
        if (isIsolateInitiator(p.original[i]))
            closes[p.matchingPdi[i]] = true;

    std::vector<Sequence> sequences;
    for (std::size_t r = 0; r < runs.size(); ++r)
    {
        // A run that starts with the PDI of an initiator continues another sequence.
        const std::size_t first = runs[r].front();
        if (closes[first])
            continue;
        Sequence sequence{{}, p.levels[first], U_OTHER_NEUTRAL, U_OTHER_NEUTRAL};
        for (std::size_t run = r;;)
        {
            sequence.indices.insert(sequence.indices.end(), runs[run].begin(), runs[run].end());
            const std::size_t last = runs[run].back();
            if (!isIsolateInitiator(p.original[last]) || p.matchingPdi[last] == p.length)
                break;
            run = runOf[p.matchingPdi[last]];
            if (run == SIZE_MAX)
                break;
        }
        sequences.push_back(std::move(sequence));
    }
    // sos and eos: the higher of the sequence's level and its neighbour's.
    for (Sequence& sequence : sequences)
    {
        std::size_t before = sequence.indices.front();
        while (before > 0 && isRemovedByX9(p.original[before - 1]))
            --before;
        const std::uint8_t previous = before == 0 ? p.level : p.levels[before - 1];
        const std::size_t last = sequence.indices.back();
        std::size_t after = last + 1;
        while (after < p.length && isRemovedByX9(p.original[after]))
            ++after;
        const bool open = isIsolateInitiator(p.original[last]);
        const std::uint8_t next = open || after >= p.length ? p.level : p.levels[after];
        sequence.sos = directionOfLevel(std::max(previous, sequence.level));
        sequence.eos = directionOfLevel(std::max(next, sequence.level));
    }
    return sequences;
}

// Rules W1 to W7 on the kinds of a sequence.
void resolveWeak(ParagraphState& p, const Sequence& s)
{
    std::vector<Kind>& k = p.kinds;
    const std::vector<std::size_t>& at = s.indices;
    const std::size_t n = at.size();
    // W1: a mark takes the kind before it (ON after an isolate initiator or PDI).
    for (std::size_t j = 0; j < n; ++j)
        if (k[at[j]] == U_DIR_NON_SPACING_MARK)
        {
            const Kind before = j == 0 ? s.sos : k[at[j - 1]];
            k[at[j]] = isIsolateInitiator(before) || before == U_POP_DIRECTIONAL_ISOLATE ? U_OTHER_NEUTRAL : before;
        }
    // W2 and W3: European numbers after Arabic letters are Arabic numbers.
    Kind lastStrong = s.sos;
    for (std::size_t j = 0; j < n; ++j)
    {
        Kind& kind = k[at[j]];
        if (kind == U_EUROPEAN_NUMBER && lastStrong == U_RIGHT_TO_LEFT_ARABIC)
            kind = U_ARABIC_NUMBER;
        if (kind == U_LEFT_TO_RIGHT || kind == U_RIGHT_TO_LEFT || kind == U_RIGHT_TO_LEFT_ARABIC)
            lastStrong = kind;
    }
    for (std::size_t j = 0; j < n; ++j)
        if (k[at[j]] == U_RIGHT_TO_LEFT_ARABIC)
            k[at[j]] = U_RIGHT_TO_LEFT;
    // W4: one separator between two numbers of its kind joins them.
    for (std::size_t j = 1; j + 1 < n; ++j)
    {
        const Kind before = k[at[j - 1]], after = k[at[j + 1]];
        Kind& kind = k[at[j]];
        if (kind == U_EUROPEAN_NUMBER_SEPARATOR && before == U_EUROPEAN_NUMBER && after == U_EUROPEAN_NUMBER)
            kind = U_EUROPEAN_NUMBER;
        else if (kind == U_COMMON_NUMBER_SEPARATOR && before == after &&
                 (before == U_EUROPEAN_NUMBER || before == U_ARABIC_NUMBER))
            kind = before;
    }
    // W5: terminators beside a European number join it.
    for (std::size_t j = 0; j < n; ++j)
    {
        if (k[at[j]] != U_EUROPEAN_NUMBER_TERMINATOR)
            continue;
        std::size_t end = j;
        while (end < n && k[at[end]] == U_EUROPEAN_NUMBER_TERMINATOR)
            ++end;
        const bool besideNumber =
            (j > 0 && k[at[j - 1]] == U_EUROPEAN_NUMBER) || (end < n && k[at[end]] == U_EUROPEAN_NUMBER);
        if (besideNumber)
            for (std::size_t t = j; t < end; ++t)
                k[at[t]] = U_EUROPEAN_NUMBER;
        j = end - 1;
    }
    // W6: the separators and terminators left are neutrals.
    for (std::size_t j = 0; j < n; ++j)
    {
        Kind& kind = k[at[j]];
        if (kind == U_EUROPEAN_NUMBER_SEPARATOR || kind == U_EUROPEAN_NUMBER_TERMINATOR ||
            kind == U_COMMON_NUMBER_SEPARATOR)
            kind = U_OTHER_NEUTRAL;
    }
    // W7: European numbers after left-to-right text are left to right.
    lastStrong = s.sos;
    for (std::size_t j = 0; j < n; ++j)
    {
        Kind& kind = k[at[j]];
        if (kind == U_EUROPEAN_NUMBER && lastStrong == U_LEFT_TO_RIGHT)
            kind = U_LEFT_TO_RIGHT;
        if (kind == U_LEFT_TO_RIGHT || kind == U_RIGHT_TO_LEFT)
            lastStrong = kind;
    }
}

// A bracket's canonical form, so that U+2329/U+232A pair with U+3008/U+3009.
UChar32 canonicalBracket(UChar32 c)
{
    return c == 0x2329 ? 0x3008 : c == 0x232A ? 0x3009 : c;
}

// Rule BD16: the bracket pairs of a sequence, by position in it, in the
// order of their opening brackets; none past 63 open ones.
std::vector<std::pair<std::size_t, std::size_t>> bracketPairs(const ParagraphState& p, const Sequence& s)
{
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    std::vector<std::pair<UChar32, std::size_t>> open; // the closing bracket awaited, the opener's position
    for (std::size_t j = 0; j < s.indices.size(); ++j)
    {
        const std::size_t i = s.indices[j];
        if (p.kinds[i] != U_OTHER_NEUTRAL)
            continue;
        const auto c = static_cast<UChar32>(p.text[i]);
        const auto type = static_cast<UBidiPairedBracketType>(u_getIntPropertyValue(c, UCHAR_BIDI_PAIRED_BRACKET_TYPE));
        if (type == U_BPT_OPEN)
        {
            if (open.size() == 63)
                break;
            open.emplace_back(canonicalBracket(u_getBidiPairedBracket(c)), j);
        }
        else if (type == U_BPT_CLOSE)
        {
            for (std::size_t e = open.size(); e-- > 0;)
                if (open[e].first == canonicalBracket(c))
                {
                    pairs.emplace_back(open[e].second, j);
                    open.resize(e);
                    break;
                }
        }
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// Rule N0: a bracket pair takes the direction of the strong text inside
// it, preferring the embedding's; marks after a bracket follow it.
void resolveBrackets(ParagraphState& p, const Sequence& s)
{
    const Kind embedding = directionOfLevel(s.level);
    const std::vector<std::size_t>& at = s.indices;
    for (const auto& pair : bracketPairs(p, s))
    {
        Kind inside = U_OTHER_NEUTRAL;
        for (std::size_t j = pair.first + 1; j < pair.second && inside != embedding; ++j)
        {
            const Kind strong = strongDirection(p.kinds[at[j]]);
            if (strong != U_OTHER_NEUTRAL)
                inside = strong;
        }
        if (inside == U_OTHER_NEUTRAL)
            continue;
        Kind resolved = embedding;
        if (inside != embedding)
        {
            Kind before = s.sos;
            for (std::size_t j = pair.first; j-- > 0;)
                if (strongDirection(p.kinds[at[j]]) != U_OTHER_NEUTRAL)
                {
                    before = strongDirection(p.kinds[at[j]]);
                    break;
                }
            resolved = before == inside ? inside : embedding;
        }
        for (std::size_t bracket : {pair.first, pair.second})
        {
            p.kinds[at[bracket]] = resolved;
            for (std::size_t j = bracket + 1; j < at.size() && p.original[at[j]] == U_DIR_NON_SPACING_MARK; ++j)
                p.kinds[at[j]] = resolved;
        }
    }
}

// Rules N1 and N2: neutrals between two strong kinds of one direction take
// it, others the embedding's direction.
void resolveNeutrals(ParagraphState& p, const Sequence& s)
{
    const std::vector<std::size_t>& at = s.indices;
    const Kind embedding = directionOfLevel(s.level);
    for (std::size_t j = 0; j < at.size();)
    {
        if (!isNeutralOrIsolate(p.kinds[at[j]]))
        {
            ++j;
            continue;
        }
        std::size_t end = j;
        while (end < at.size() && isNeutralOrIsolate(p.kinds[at[end]]))
            ++end;
        const Kind before = j == 0 ? s.sos : strongDirection(p.kinds[at[j - 1]]);
        const Kind after = end == at.size() ? s.eos : strongDirection(p.kinds[at[end]]);
        const Kind resolved = before == after ? before : embedding;
        for (std::size_t t = j; t < end; ++t)
            p.kinds[at[t]] = resolved;
        j = end;
    }
}

// Rules I1 and I2.
void resolveImplicit(ParagraphState& p, const Sequence& s)
{
    for (std::size_t i : s.indices)
    {
        const Kind kind = p.kinds[i];
        std::uint8_t& level = p.levels[i];
        if (level % 2 == 0)
            level = static_cast<std::uint8_t>(level + (kind == U_RIGHT_TO_LEFT                                ? 1
                                                       : kind == U_ARABIC_NUMBER || kind == U_EUROPEAN_NUMBER ? 2
                                                                                                              : 0));
        else if (kind == U_LEFT_TO_RIGHT || kind == U_ARABIC_NUMBER || kind == U_EUROPEAN_NUMBER)
            level = static_cast<std::uint8_t>(level + 1);
    }
}

// One paragraph's levels. A character that rule X9 removes takes the level
// of the character before it (the paragraph's at its start), so that it
// stays in its neighbours' run.
std::uint8_t resolveParagraph(const char32_t* text, std::size_t length, Bidi::Direction direction, std::uint8_t* levels)
{
    ParagraphState p{text, length, std::vector<Kind>(length), {}, {}, std::vector<std::uint8_t>(length), 0};
    for (std::size_t i = 0; i < length; ++i)
        p.original[i] = u_charDirection(static_cast<UChar32>(text[i]));
    p.kinds = p.original;
    matchIsolates(p);
    if (direction == Bidi::Direction::Auto)
        p.level = firstStrongLevel(p, 0, length) == 1 ? 1 : 0;
    else
        p.level = direction == Bidi::Direction::RightToLeft ? 1 : 0;
    resolveExplicit(p);
    for (const Sequence& sequence : isolatingRunSequences(p))
    {
        resolveWeak(p, sequence);
        resolveBrackets(p, sequence);
        resolveNeutrals(p, sequence);
        resolveImplicit(p, sequence);
    }
    for (std::size_t i = 0; i < length; ++i)
        levels[i] = isRemovedByX9(p.original[i]) ? (i == 0 ? p.level : levels[i - 1]) : p.levels[i];
    return p.level;
}

// Whitespace and the controls that rule L1 moves with it (with the
// characters rule X9 removes, which sit among them).
bool resetsWithLineEnd(Kind kind)
{
    return kind == U_WHITE_SPACE_NEUTRAL || isIsolateInitiator(kind) || kind == U_POP_DIRECTIONAL_ISOLATE ||
           isRemovedByX9(kind);
}
} // namespace

void Bidi::resolveLevels(const char32_t* text, std::size_t length, Direction direction,
                         std::vector<std::uint8_t>& levels, std::vector<Paragraph>& paragraphs)
{
    levels.assign(length, 0);
    paragraphs.clear();
    std::size_t first = 0;
    do
    {
        // A paragraph ends after its separator (rule P1).
        std::size_t end = first;
        while (end < length && u_charDirection(static_cast<UChar32>(text[end])) != U_BLOCK_SEPARATOR)
            ++end;
        end = std::min(end + 1, length);
        const std::uint8_t level = resolveParagraph(text + first, end - first, direction, levels.data() + first);
        paragraphs.push_back(Paragraph{end, level});
        first = end;
    } while (first < length);
}

void Bidi::resetLineEnd(const char32_t* line, std::size_t length, std::uint8_t paragraphLevel, std::uint8_t* levels)
{
    bool trailing = true; // before the line's end or a separator
    for (std::size_t i = length; i-- > 0;)
    {
        const Kind kind = u_charDirection(static_cast<UChar32>(line[i]));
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
