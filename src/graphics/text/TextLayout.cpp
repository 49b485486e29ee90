#include "TextLayout.hpp"

#include "Bidi.hpp"
#include "FontFace.hpp"

#include <hb.h>

#include <algorithm>
#include <cmath>

namespace qv::priv
{
namespace
{
bool isSpace(char32_t c)
{
    return c == U' ' || c == U'\t' || c == 0x3000;
}

bool isIdeographic(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Between words, and on either side of an ideograph. Scripts written without
// spaces between words (Thai, Lao, Khmer) break only at spaces.
bool canBreakBefore(const std::u32string& text, std::size_t i)
{
    return (isSpace(text[i - 1]) && !isSpace(text[i])) || isIdeographic(text[i]) || isIdeographic(text[i - 1]);
}

// Characters that belong to whatever run the character before them is in.
bool followsPrevious(char32_t c, hb_script_t script)
{
    return script == HB_SCRIPT_INHERITED || c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xE0100 && c <= 0xE01EF);
}

bool isNeutralScript(hb_script_t script)
{
    return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}
} // namespace

void TextLayout::build(const std::u32string& text, const std::shared_ptr<FontFace>& face, const Settings& settings)
{
    m_settings = settings;
    m_glyphs.clear();
    m_lines.clear();
    m_faces.clear();
    m_chain.clear();
    m_text = text;
    m_boxes.assign(text.size(), Box());
    m_size = Vector2f();
    if (!face)
        return;
    m_chain.push_back(face);
    m_fallbackGeneration = face->fallbackGeneration;
    for (const std::weak_ptr<FontFace>& fallback : face->fallbacks)
        if (std::shared_ptr<FontFace> locked = fallback.lock())
            m_chain.push_back(std::move(locked));
    for (const std::shared_ptr<FontFace>& member : m_chain)
        m_faces.push_back(member);

    const FontFace::Metrics metrics = face->getMetrics(settings.pixels);
    m_ascent = metrics.ascent;
    m_descent = metrics.descent;
    m_lineStep = metrics.lineSpacing * settings.lineSpacingFactor;

    std::size_t first = 0;
    for (;;)
    {
        const std::size_t end = std::min(text.find(U'\n', first), text.size());
        layParagraph(text, first, end);
        if (end == text.size())
            break;
        m_boxes[end] = Box{m_lines.back().width, m_lines.back().width, std::uint32_t(m_lines.size() - 1), false};
        first = end + 1;
    }
    for (const Line& line : m_lines)
        m_size.x = std::max(m_size.x, line.width);
    m_size.y = m_lines.back().baseline + m_descent;
    m_chain.clear();
}

bool TextLayout::isStale() const
{
    for (const std::weak_ptr<FontFace>& face : m_faces)
        if (face.expired())
            return true;
    const std::shared_ptr<FontFace> own = m_faces.empty() ? nullptr : m_faces.front().lock();
    return own && own->fallbackGeneration != m_fallbackGeneration;
}

void TextLayout::layParagraph(const std::u32string& text, std::size_t first, std::size_t end)
{
    std::uint8_t paragraphLevel = 0; // lines start at the left whatever the paragraph's direction
    const std::vector<std::uint8_t> levels = Bidi::resolveLevels(text.data() + first, end - first, paragraphLevel);
    std::vector<Run> runs = itemise(text, first, end, levels);
    for (Run& run : runs)
        shape(text, first, end, run);
    std::size_t lineStart = first;
    for (std::size_t lineEnd : breakLines(text, first, end, runs))
    {
        placeLine(runs, lineStart, lineEnd);
        lineStart = lineEnd;
    }
}

// Runs of one level, script and face. Characters of no script of their own
// (spaces, digits, marks) join the script around them.
std::vector<TextLayout::Run> TextLayout::itemise(const std::u32string& text, std::size_t first, std::size_t end,
                                                 const std::vector<std::uint8_t>& levels)
{
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    std::vector<hb_script_t> scripts(end - first);
    hb_script_t last = HB_SCRIPT_UNKNOWN;
    for (std::size_t i = first; i < end; ++i)
    {
        const hb_script_t script = hb_unicode_script(unicode, text[i]);
        if (!isNeutralScript(script))
            last = script;
        scripts[i - first] = isNeutralScript(script) ? last : script;
    }
    // Neutrals at the start take the first script after them.
    for (std::size_t i = end - first; i-- > 0;)
        if (scripts[i] == HB_SCRIPT_UNKNOWN)
            scripts[i] = i + 1 < scripts.size() ? scripts[i + 1] : HB_SCRIPT_COMMON;

    std::vector<Run> runs;
    std::uint32_t face = 0;
    for (std::size_t i = first; i < end; ++i)
    {
        const hb_script_t ownScript = hb_unicode_script(unicode, text[i]);
        const bool follows = i > first && followsPrevious(text[i], ownScript);
        if (!follows)
        {
            const bool keepFace = i > first && isNeutralScript(ownScript) && m_chain[face]->getGlyphIndex(text[i]) != 0;
            face = keepFace ? face : chooseFace(text[i]);
        }
        const std::uint8_t level = follows ? runs.back().level : levels[i - first];
        const std::uint32_t script = follows ? runs.back().script : static_cast<std::uint32_t>(scripts[i - first]);
        if (runs.empty() || runs.back().level != level || runs.back().face != face || runs.back().script != script)
            runs.push_back(Run{i, i, level, face, script, {}});
        runs.back().end = i + 1;
    }
    return runs;
}

// The first face of the chain that has the character; the text's own when none has.
std::uint32_t TextLayout::chooseFace(char32_t c) const
{
    for (std::uint32_t i = 0; i < m_chain.size(); ++i)
        if (m_chain[i]->getGlyphIndex(c) != 0)
            return i;
    return 0;
}

// The run shaped with the rest of its paragraph as context, so that letters
// join across runs.
void TextLayout::shape(const std::u32string& text, std::size_t paragraph, std::size_t paragraphEnd, Run& run)
{
    FontFace& face = *m_chain[run.face];
    hb_buffer_t* buffer = face.getShapingBuffer();
    hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(text.data() + paragraph),
                        static_cast<int>(paragraphEnd - paragraph), static_cast<unsigned>(run.first - paragraph),
                        static_cast<int>(run.end - run.first));
    hb_buffer_set_direction(buffer, run.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, static_cast<hb_script_t>(run.script));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(face.getShapingFont(m_settings.pixels), buffer, nullptr, 0);

    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    run.glyphs.resize(count);
    for (unsigned i = 0; i < count; ++i)
    {
        Glyph& glyph = run.glyphs[i];
        glyph.face = run.face;
        glyph.index = infos[i].codepoint;
        glyph.cluster = static_cast<std::uint32_t>(paragraph + infos[i].cluster);
        glyph.x64 = positions[i].x_offset; // from its own pen position until the line is placed
        glyph.y64 = -positions[i].y_offset;
        glyph.advance64 = positions[i].x_advance;
    }
}

// The ends of the paragraph's lines: greedy, at the last break opportunity
// before the width is exceeded. Spaces at a line's end hang past it, and a
// word wider than the width stays whole on its own line.
std::vector<std::size_t> TextLayout::breakLines(const std::u32string& text, std::size_t first, std::size_t end,
                                                const std::vector<Run>& runs) const
{
    std::vector<std::size_t> ends;
    if (m_settings.wrapWidth > 0.f)
    {
        std::vector<float> advance(end - first + 1, 0.f);
        for (const Run& run : runs)
            for (const Glyph& glyph : run.glyphs)
                advance[glyph.cluster - first] += static_cast<float>(glyph.advance64) / 64.f;
        std::size_t lineStart = first;
        std::size_t lastBreak = first;
        float width = 0.f;
        for (std::size_t i = first; i < end; ++i)
        {
            if (i > lineStart && canBreakBefore(text, i))
                lastBreak = i;
            width += advance[i - first];
            if (width > m_settings.wrapWidth && !isSpace(text[i]) && lastBreak > lineStart)
            {
                ends.push_back(lastBreak);
                lineStart = lastBreak;
                width = 0.f;
                for (std::size_t j = lineStart; j <= i; ++j)
                    width += advance[j - first];
            }
        }
    }
    ends.push_back(end);
    return ends;
}

// The line's pieces of runs in visual order, their glyphs placed one after
// the other, and the boxes of the line's characters.
void TextLayout::placeLine(const std::vector<Run>& runs, std::size_t first, std::size_t end)
{
    addLine(first, end);
    const auto lineIndex = static_cast<std::uint32_t>(m_lines.size() - 1);
    std::vector<const Run*> pieces;
    std::vector<std::uint8_t> levels;
    for (const Run& run : runs)
        if (run.first < end && run.end > first)
        {
            pieces.push_back(&run);
            levels.push_back(run.level);
        }
    std::int64_t pen = 0;
    for (std::size_t piece : Bidi::visualOrder(levels))
        pen = placePiece(*pieces[piece], std::max(first, pieces[piece]->first), std::min(end, pieces[piece]->end),
                         lineIndex, pen);
    m_lines.back().width = static_cast<float>(pen) / 64.f;
}

// Places the run's glyphs of characters first to end from pen on, and
// returns the pen after them. A cluster's width is shared evenly by its
// characters (the letters of a ligature), in the run's direction.
std::int64_t TextLayout::placePiece(const Run& run, std::size_t first, std::size_t end, std::uint32_t line,
                                    std::int64_t pen)
{
    std::vector<std::uint32_t> starts;
    for (const Glyph& glyph : run.glyphs)
        if (glyph.cluster >= first && glyph.cluster < end)
            starts.push_back(glyph.cluster);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());

    const bool rightToLeft = run.level % 2 == 1;
    std::size_t i = 0;
    while (i < run.glyphs.size())
    {
        const std::uint32_t cluster = run.glyphs[i].cluster;
        if (cluster < first || cluster >= end)
        {
            ++i;
            continue;
        }
        const std::int64_t left = pen;
        for (; i < run.glyphs.size() && run.glyphs[i].cluster == cluster; ++i)
        {
            Glyph placed = run.glyphs[i];
            placed.x64 += pen;
            placed.line = line;
            m_glyphs.push_back(placed);
            pen += placed.advance64;
        }
        const auto next = std::upper_bound(starts.begin(), starts.end(), cluster);
        const std::size_t last = next == starts.end() ? end : *next;
        const float width = static_cast<float>(pen - left) / 64.f / static_cast<float>(last - cluster);
        for (std::size_t c = cluster; c < last; ++c)
        {
            const auto k = static_cast<float>(c - cluster);
            const float from = rightToLeft ? static_cast<float>(pen) / 64.f - (k + 1.f) * width
                                           : static_cast<float>(left) / 64.f + k * width;
            m_boxes[c] = Box{from, from + width, line, rightToLeft};
        }
    }
    return pen;
}

void TextLayout::addLine(std::size_t first, std::size_t end)
{
    const float top = static_cast<float>(m_lines.size()) * m_lineStep;
    m_lines.push_back(Line{first, end, top, top + m_ascent, 0.f});
}
} // namespace qv::priv

namespace qv::priv
{
Vector2f TextLayout::getCaretPosition(std::size_t index) const
{
    if (m_lines.empty())
        return Vector2f();
    if (index < m_boxes.size())
    {
        const Box& box = m_boxes[index];
        return Vector2f(box.rightToLeft ? box.right : box.left, m_lines[box.line].top);
    }
    if (m_boxes.empty() || m_text.back() == U'\n')
        return Vector2f(0.f, m_lines.back().top);
    const Box& last = m_boxes.back();
    return Vector2f(last.rightToLeft ? last.left : last.right, m_lines[last.line].top);
}

std::size_t TextLayout::getIndexAt(Vector2f point) const
{
    if (m_lines.empty() || m_lineStep <= 0.f || std::isnan(point.x) || std::isnan(point.y))
        return 0;
    const float row = std::floor(point.y / m_lineStep);
    const auto lineIndex = static_cast<std::size_t>(std::clamp(row, 0.f, static_cast<float>(m_lines.size() - 1)));
    const Line& line = m_lines[lineIndex];
    std::size_t leftmost = line.end, rightmost = line.end;
    for (std::size_t i = line.first; i < line.end; ++i)
    {
        const Box& box = m_boxes[i];
        if (point.x >= box.left && point.x < box.right)
        {
            const bool leadingHalf = (point.x < (box.left + box.right) / 2.f) != box.rightToLeft;
            return leadingHalf ? i : i + 1;
        }
        if (leftmost == line.end || box.left < m_boxes[leftmost].left)
            leftmost = i;
        if (rightmost == line.end || box.right > m_boxes[rightmost].right)
            rightmost = i;
    }
    if (leftmost == line.end)
        return line.first;
    if (point.x < m_boxes[leftmost].left)
        return m_boxes[leftmost].rightToLeft ? leftmost + 1 : leftmost;
    return m_boxes[rightmost].rightToLeft ? rightmost : rightmost + 1;
}
} // namespace qv::priv
