#include "TextLayout.hpp"

#include "FontFace.hpp"
#include "TextBreaks.hpp"

#include <hb.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

namespace qv::priv
{
namespace
{
// What ends a line: LF, VT, FF, CR, NEL, the line and paragraph separators.
bool isLineEnding(char32_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// What may hang past the end of a line rather than wrap it.
bool isHanging(char32_t c)
{
    return c == U' ' || c == U'\t' || c == 0x3000 || c == 0x200B || isLineEnding(c);
}

// What the shaper is given: a tab is a space until its advance is set to
// the next tab stop, and a control character or line ending a zero width
// space, which HarfBuzz, like every default-ignorable character (joiners,
// variation selectors, bidirectional marks and controls), never draws.
char32_t shapingCharacter(char32_t c)
{
    if (c == U'\t')
        return U' ';
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029)
        return 0x200B;
    return c;
}

bool isInvisible(char32_t c)
{
    return c == 0x200B || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

// Characters that belong to whatever run the character before them is in.
bool followsPrevious(char32_t c, hb_script_t script)
{
    // Shaping sees one run and one face at a time, so a mark or joiner split from its base could
    // not combine with it.
    return script == HB_SCRIPT_INHERITED || c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xE0100 && c <= 0xE01EF);
}

bool isNeutralScript(hb_script_t script)
{
    return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

// Gives back the slack of a large vector grown by appending (up to half of
// it), and leaves small ones as they are, so that a text laid out every
// frame keeps its storage.
template <typename T>
void shrinkLarge(std::vector<T>& items)
{
    if (items.size() > 4096 && items.capacity() - items.size() > items.size() / 4)
        items.shrink_to_fit();
}

// Pens take 64 bits (a long line at a large size passes 2^31 / 64 pixels);
// llround, since long has 32 bits on Windows.
std::int64_t toUnits(float pixels)
{
    return static_cast<std::int64_t>(std::llround(pixels * 64.f));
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
    m_flags.assign(text.size() + 1, TextBreaks::Cluster);
    m_bounds = FloatRect();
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
    const hb_position_t space =
        hb_font_get_glyph_h_advance(face->getShapingFont(settings.pixels), face->getGlyphIndex(U' '));
    m_tabStop64 = static_cast<std::int32_t>(std::clamp(static_cast<float>(space) * settings.tabWidth, 0.f, 1e9f));

    face->breaks.analyse(text.data(), text.size(), m_flags);
    std::vector<Bidi::Paragraph> paragraphs;
    Bidi::resolveLevels(text.data(), text.size(), settings.direction, m_levels, paragraphs);
    m_shaped.resize(text.size());
    std::transform(text.begin(), text.end(), m_shaped.begin(), shapingCharacter);

    // A line ends after each mandatory break; a paragraph of the
    // bidirectional algorithm holds one or more of them.
    std::size_t first = 0, paragraph = 0;
    do
    {
        std::size_t end = first + 1;
        while (end < text.size() && !(m_flags[end] & TextBreaks::MandatoryBreak))
            ++end;
        end = std::min(end, text.size());
        while (paragraph + 1 < paragraphs.size() && paragraphs[paragraph].end <= first)
            ++paragraph;
        layParagraph(first, end, paragraphs[paragraph].level);
        first = end;
    } while (first < text.size());
    if (!text.empty() && (m_flags[text.size()] & TextBreaks::MandatoryBreak))
        addLine(text.size(), text.size(), paragraphs.back().level % 2 == 1);
    alignLines();
    shrinkLarge(m_glyphs);
    shrinkLarge(m_lines);
    m_chain.clear();
    m_levels = {};
    m_shaped = {};
}

bool TextLayout::isStale() const
{
    for (const std::weak_ptr<FontFace>& face : m_faces)
        if (face.expired())
            return true;
    // The chain came from this face's fallbacks alone, so only its generation matters. Without
    // faces own is null and the layout does not count as stale.
    const std::shared_ptr<FontFace> own = m_faces.empty() ? nullptr : m_faces.front().lock();
    return own && own->fallbackGeneration != m_fallbackGeneration;
}

// Characters first to end: the lines between two mandatory breaks, with
// the line ending at the end.
void TextLayout::layParagraph(std::size_t first, std::size_t end, std::uint8_t paragraphLevel)
{
    if (first == end)
    {
        addLine(first, end, paragraphLevel % 2 == 1);
        return;
    }
    std::size_t visibleEnd = end;
    while (visibleEnd > first && isLineEnding(m_text[visibleEnd - 1]))
        --visibleEnd;
    std::vector<Run> runs = itemise(first, end);
    for (Run& run : runs)
        shape(first, end, run.first, run.end, run.face, run.level, run.script, run.glyphs, &run.unsafe);
    std::size_t lineStart = first, run = 0;
    for (std::size_t lineEnd : breakLines(first, visibleEnd, runs))
    {
        const std::size_t next = lineEnd == visibleEnd ? end : lineEnd;
        placeLine(runs, run, lineStart, lineEnd, next, paragraphLevel);
        lineStart = next;
    }
}

// Runs of one level, script and face. Characters of no script of their own
// (spaces, digits, marks) join the script around them; invisible ones keep
// the face before them.
std::vector<TextLayout::Run> TextLayout::itemise(std::size_t first, std::size_t end) const
{
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    std::vector<hb_script_t> scripts(end - first);
    hb_script_t last = HB_SCRIPT_UNKNOWN;
    for (std::size_t i = first; i < end; ++i)
    {
        const hb_script_t script = hb_unicode_script(unicode, m_shaped[i]);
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
        const char32_t c = m_shaped[i];
        const hb_script_t ownScript = hb_unicode_script(unicode, c);
        const bool follows = i > first && followsPrevious(c, ownScript);
        if (!follows)
        {
            const bool keepFace =
                i > first && (isInvisible(c) || (isNeutralScript(ownScript) && m_chain[face]->getGlyphIndex(c) != 0));
            face = keepFace ? face : chooseFace(c);
        }
        const std::uint8_t level = follows ? runs.back().level : m_levels[i];
        const std::uint32_t script = follows ? runs.back().script : static_cast<std::uint32_t>(scripts[i - first]);
        if (runs.empty() || runs.back().level != level || runs.back().face != face || runs.back().script != script)
            runs.push_back(Run{i, i, level, face, script, {}, {}});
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

// Characters first to end shaped with contextFirst to contextEnd around
// them, so that letters join across runs. Notes the characters before which
// HarfBuzz says a break would change the glyphs.
void TextLayout::shape(std::size_t contextFirst, std::size_t contextEnd, std::size_t first, std::size_t end,
                       std::uint32_t faceIndex, std::uint8_t level, std::uint32_t script, std::vector<Glyph>& glyphs,
                       std::vector<std::uint32_t>* unsafe)
{
    FontFace& face = *m_chain[faceIndex];
    hb_buffer_t* buffer = face.getShapingBuffer();
    hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(m_shaped.data() + contextFirst),
                        static_cast<int>(contextEnd - contextFirst), static_cast<unsigned>(first - contextFirst),
                        static_cast<int>(end - first));
    hb_buffer_set_direction(buffer, level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, static_cast<hb_script_t>(script));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(face.getShapingFont(m_settings.pixels), buffer, nullptr, 0);

    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    glyphs.resize(count);
    for (unsigned i = 0; i < count; ++i)
    {
        Glyph& glyph = glyphs[i];
        glyph.face = faceIndex;
        glyph.index = infos[i].codepoint;
        glyph.cluster = static_cast<std::uint32_t>(contextFirst + infos[i].cluster);
        glyph.x64 = positions[i].x_offset; // from its own pen position until the line is placed
        glyph.y64 = -positions[i].y_offset;
        glyph.advance64 = positions[i].x_advance;
        glyph.line = 0;
        if (unsafe && (hb_glyph_info_get_glyph_flags(&infos[i]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK))
            unsafe->push_back(glyph.cluster);
    }
    if (unsafe)
    {
        std::sort(unsafe->begin(), unsafe->end());
        unsafe->erase(std::unique(unsafe->begin(), unsafe->end()), unsafe->end());
    }
}

// The ends of the paragraph's lines: greedy, at the last break opportunity
// before the width is exceeded. Spaces at a line's end hang past it, and a
// word wider than the width stays whole on its own line. Each character is
// measured once, and again only when a break moves its line's start past it.
std::vector<std::size_t> TextLayout::breakLines(std::size_t first, std::size_t end, const std::vector<Run>& runs) const
{
    std::vector<std::size_t> ends;
    if (m_settings.wrapWidth > 0.f)
    {
        std::vector<float> advance(end - first + 1, 0.f);
        for (const Run& run : runs)
            for (const Glyph& glyph : run.glyphs)
                if (glyph.cluster < end)
                    advance[glyph.cluster - first] += static_cast<float>(glyph.advance64) / 64.f;
        for (std::size_t i = first; i < end; ++i)
            if (m_text[i] == U'\t')
                advance[i - first] = static_cast<float>(m_tabStop64) / 64.f;
        std::size_t lineStart = first;
        std::size_t lastBreak = first;
        float width = 0.f;
        for (std::size_t i = first; i < end; ++i)
        {
            // Only between grapheme clusters: a mark after a space stays with it.
            const std::uint8_t both = TextBreaks::LineBreak | TextBreaks::Cluster;
            if (i > lineStart && (m_flags[i] & both) == both)
                lastBreak = i;
            width += advance[i - first];
            if (width > m_settings.wrapWidth && !isHanging(m_text[i]) && lastBreak > lineStart)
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

// The line of characters first to next (end: before its line ending): its
// pieces in visual order, their glyphs placed one after the other, the
// boxes of its characters, and the width of what it shows.
void TextLayout::placeLine(const std::vector<Run>& runs, std::size_t& run, std::size_t first, std::size_t end,
                           std::size_t next, std::uint8_t paragraphLevel)
{
    addLine(first, end, paragraphLevel % 2 == 1);
    const std::vector<Piece> pieces = cutPieces(runs, run, first, next, paragraphLevel);
    std::vector<std::uint8_t> levels(pieces.size());
    std::transform(pieces.begin(), pieces.end(), levels.begin(), [](const Piece& piece) { return piece.level; });
    std::int64_t pen = 0;
    std::vector<Glyph> reshaped;
    for (std::size_t index : Bidi::visualOrder(levels))
    {
        const Piece& piece = pieces[index];
        if (needsReshaping(piece))
        {
            shape(first, next, piece.first, piece.end, piece.run->face, piece.run->level, piece.run->script, reshaped,
                  nullptr);
            pen = placePiece(piece, reshaped, pen);
        }
        else
            pen = placePiece(piece, piece.run->glyphs, pen);
    }
    joinClusters(first, next);

    // Spaces at the logical end hang at the paragraph's end edge.
    std::size_t hanging = next;
    while (hanging > first && isHanging(m_text[hanging - 1]))
        --hanging;
    float hangingWidth = 0.f;
    for (std::size_t i = hanging; i < next; ++i)
        if (m_flags[i] & TextBreaks::Cluster)
            hangingWidth += m_boxes[i].right - m_boxes[i].left;
    Line& line = m_lines.back();
    line.endGlyph = m_glyphs.size();
    line.width = std::max(static_cast<float>(pen) / 64.f - hangingWidth, 0.f);
    line.left = line.rightToLeft ? hangingWidth : 0.f;
}

// The line's parts of runs, cut where rule L1 gives the line's trailing
// spaces and tabs the paragraph's level. run is the first run that may
// reach into the line, and is left at the first that may reach past it.
std::vector<TextLayout::Piece> TextLayout::cutPieces(const std::vector<Run>& runs, std::size_t& run, std::size_t first,
                                                     std::size_t end, std::uint8_t paragraphLevel) const
{
    while (run < runs.size() && runs[run].end <= first)
        ++run;
    std::vector<std::uint8_t> levels(end - first);
    for (std::size_t r = run; r < runs.size() && runs[r].first < end; ++r)
        for (std::size_t i = std::max(first, runs[r].first); i < std::min(end, runs[r].end); ++i)
            levels[i - first] = runs[r].level;
    Bidi::resetLineEnd(m_text.data() + first, end - first, paragraphLevel, levels.data());
    std::vector<Piece> pieces;
    for (std::size_t r = run; r < runs.size() && runs[r].first < end; ++r)
    {
        const std::size_t from = std::max(first, runs[r].first), to = std::min(end, runs[r].end);
        for (std::size_t i = from; i < to; ++i)
            if (i == from || levels[i - first] != levels[i - first - 1])
                pieces.push_back(Piece{&runs[r], i, i + 1, levels[i - first]});
            else
                pieces.back().end = i + 1;
    }
    while (run < runs.size() && runs[run].end <= end)
        ++run;
    return pieces;
}

// Whether the piece is cut from its run where HarfBuzz says the glyphs
// depend on both sides (an Arabic word split by a wrap takes its final and
// initial forms only when each part is shaped alone).
bool TextLayout::needsReshaping(const Piece& piece) const
{
    const std::vector<std::uint32_t>& unsafe = piece.run->unsafe;
    const auto cutAt = [&unsafe](std::size_t at) {
        return std::binary_search(unsafe.begin(), unsafe.end(), static_cast<std::uint32_t>(at));
    };
    return (piece.first > piece.run->first && cutAt(piece.first)) || (piece.end < piece.run->end && cutAt(piece.end));
}

// Places the glyphs of the piece's characters from pen on, and returns the
// pen after them. glyphs are in visual order, their clusters rising left
// to right (or falling, right to left), so the piece's are found by halving.
// A tab's advance reaches the next tab stop from the line's start.
std::int64_t TextLayout::placePiece(const Piece& piece, const std::vector<Glyph>& glyphs, std::int64_t pen)
{
    const bool rightToLeft = piece.run->level % 2 == 1;
    const auto clusterOf = [](const Glyph& glyph) { return static_cast<std::size_t>(glyph.cluster); };
    const auto from = std::partition_point(glyphs.begin(), glyphs.end(), [&](const Glyph& glyph) {
        return rightToLeft ? clusterOf(glyph) >= piece.end : clusterOf(glyph) < piece.first;
    });
    const auto to = std::partition_point(from, glyphs.end(), [&](const Glyph& glyph) {
        return rightToLeft ? clusterOf(glyph) >= piece.first : clusterOf(glyph) < piece.end;
    });
    const auto line = static_cast<std::uint32_t>(m_lines.size() - 1);
    const float start = static_cast<float>(pen) / 64.f;
    // Characters before the piece's first cluster (a cluster that began in
    // the run before the cut) stand at its start edge, without width.
    const std::size_t firstCluster = from == to ? piece.end : clusterOf(rightToLeft ? *(to - 1) : *from);
    placeCluster(piece.first, firstCluster, start, start, rightToLeft);
    for (auto glyph = from; glyph != to;)
    {
        const std::size_t cluster = clusterOf(*glyph);
        const std::int64_t left = pen;
        const auto previous = glyph;
        for (; glyph != to && clusterOf(*glyph) == cluster; ++glyph)
        {
            Glyph placed = *glyph;
            if (m_text[cluster] == U'\t' && m_tabStop64 > 0)
                placed.advance64 = static_cast<std::int32_t>(m_tabStop64 - pen % m_tabStop64);
            placed.x64 += pen;
            placed.line = line;
            m_glyphs.push_back(placed);
            pen += placed.advance64;
        }
        const std::size_t last = rightToLeft ? (previous == from ? piece.end : clusterOf(*(previous - 1)))
                                             : (glyph == to ? piece.end : clusterOf(*glyph));
        placeCluster(cluster, std::max(last, cluster + 1), static_cast<float>(left) / 64.f,
                     static_cast<float>(pen) / 64.f, rightToLeft);
    }
    return pen;
}

// The box from left to right holds the characters cluster to last: shared
// evenly by the grapheme clusters that start among them (the letters of a
// ligature), in the run's direction.
void TextLayout::placeCluster(std::size_t cluster, std::size_t last, float left, float right, bool rightToLeft)
{
    if (cluster >= last)
        return;
    std::size_t count = 1;
    for (std::size_t c = cluster + 1; c < last; ++c)
        count += (m_flags[c] & TextBreaks::Cluster) ? 1 : 0;
    const float width = (right - left) / static_cast<float>(count);
    const auto line = static_cast<std::uint32_t>(m_lines.size() - 1);
    std::size_t k = 0;
    for (std::size_t c = cluster; c < last; ++c)
    {
        if (c > cluster && (m_flags[c] & TextBreaks::Cluster))
            ++k;
        const float offset = static_cast<float>(k) * width;
        const float from = rightToLeft ? right - offset - width : left + offset;
        m_boxes[c] = Box{from, from + width, line, rightToLeft};
    }
}

// A grapheme cluster that the shaper gave several clusters of its own (a
// base and a mark it did not merge) gets the box around all of them.
void TextLayout::joinClusters(std::size_t first, std::size_t end)
{
    std::size_t start = first;
    while (start < end)
    {
        std::size_t stop = start + 1;
        while (stop < end && !(m_flags[stop] & TextBreaks::Cluster))
            ++stop;
        Box joined = m_boxes[start];
        for (std::size_t c = start + 1; c < stop; ++c)
        {
            joined.left = std::min(joined.left, m_boxes[c].left);
            joined.right = std::max(joined.right, m_boxes[c].right);
        }
        for (std::size_t c = start; c < stop; ++c)
            m_boxes[c] = joined;
        start = stop;
    }
}

void TextLayout::addLine(std::size_t first, std::size_t end, bool rightToLeft)
{
    const float top = static_cast<float>(m_lines.size()) * m_lineStep;
    m_lines.push_back(Line{first, end, top, top + m_ascent, 0.f, 0.f, m_glyphs.size(), m_glyphs.size(), rightToLeft});
}

// Moves each line to its place within the wrap width (or the widest line):
// at its paragraph's start, its end or centred; what it shows is aligned,
// its hanging spaces stay past its end edge.
void TextLayout::alignLines()
{
    float width = m_settings.wrapWidth;
    if (width <= 0.f)
        for (const Line& line : m_lines)
            width = std::max(width, line.width);
    float left = 0.f, right = 0.f;
    bool any = false;
    for (std::size_t i = 0; i < m_lines.size(); ++i)
    {
        Line& line = m_lines[i];
        const float start = line.rightToLeft ? width - line.width : 0.f;
        const float end = line.rightToLeft ? 0.f : width - line.width;
        const float target = m_settings.alignment == Alignment::Start ? start
                             : m_settings.alignment == Alignment::End ? end
                                                                      : std::round((width - line.width) / 2.f);
        const std::int64_t shift64 = toUnits(target - line.left);
        const float shift = static_cast<float>(shift64) / 64.f;
        for (std::size_t g = line.firstGlyph; g < line.endGlyph; ++g)
            m_glyphs[g].x64 += shift64;
        const std::size_t next = i + 1 < m_lines.size() ? m_lines[i + 1].first : m_text.size();
        for (std::size_t c = line.first; c < next; ++c)
        {
            m_boxes[c].left += shift;
            m_boxes[c].right += shift;
        }
        line.left += shift;
        if (line.width > 0.f || (!any && i + 1 == m_lines.size()))
        {
            left = any ? std::min(left, line.left) : line.left;
            right = any ? std::max(right, line.left + line.width) : line.left + line.width;
            any = true;
        }
    }
    const float height = m_lines.empty() ? 0.f : m_lines.back().baseline + m_descent;
    m_bounds = FloatRect(left, 0.f, right - left, height);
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
    // After a final line ending, the start of the empty line after it.
    const Line& lastLine = m_lines.back();
    if (m_boxes.empty() || lastLine.first == m_text.size())
        return Vector2f(lastLine.rightToLeft ? lastLine.left + lastLine.width : lastLine.left, lastLine.top);
    const Box& last = m_boxes.back();
    return Vector2f(last.rightToLeft ? last.left : last.right, m_lines[last.line].top);
}

FloatRect TextLayout::getCaretRect(std::size_t index) const
{
    const Vector2f caret = getCaretPosition(index);
    bool rightToLeft = false;
    if (index < m_boxes.size())
        rightToLeft = m_boxes[index].rightToLeft;
    else if (!m_boxes.empty() && !m_lines.empty() && m_lines.back().first != m_text.size())
        rightToLeft = m_boxes.back().rightToLeft;
    else if (!m_lines.empty())
        rightToLeft = m_lines.back().rightToLeft;
    const float height = m_lineStep > 0.f ? m_lineStep : m_ascent + m_descent;
    return FloatRect(rightToLeft ? caret.x - 1.f : caret.x, caret.y, 1.f, height);
}

std::size_t TextLayout::getIndexAt(Vector2f point) const
{
    if (m_lines.empty() || m_lineStep <= 0.f || std::isnan(point.x) || std::isnan(point.y))
        return 0;
    float row = std::floor(point.y / m_lineStep);
    if (!(row >= 0.f)) // above the first line, or not a number
        row = 0.f;
    const auto lineIndex = static_cast<std::size_t>(std::min(row, static_cast<float>(m_lines.size() - 1)));
    const Line& line = m_lines[lineIndex];
    std::size_t leftmost = line.end, rightmost = line.end;
    for (std::size_t i = line.first; i < line.end; ++i)
    {
        if (!(m_flags[i] & TextBreaks::Cluster))
            continue;
        const Box& box = m_boxes[i];
        if (point.x >= box.left && point.x < box.right)
        {
            const bool leadingHalf = (point.x < (box.left + box.right) / 2.f) != box.rightToLeft;
            return leadingHalf ? i : getNextStop(i, TextBreaks::Cluster);
        }
        if (leftmost == line.end || box.left < m_boxes[leftmost].left)
            leftmost = i;
        if (rightmost == line.end || box.right > m_boxes[rightmost].right)
            rightmost = i;
    }
    if (leftmost == line.end)
        return line.first;
    const auto after = [this](std::size_t i) { return getNextStop(i, TextBreaks::Cluster); };
    if (point.x < m_boxes[leftmost].left)
        return m_boxes[leftmost].rightToLeft ? after(leftmost) : leftmost;
    return m_boxes[rightmost].rightToLeft ? rightmost : after(rightmost);
}

std::size_t TextLayout::getNextStop(std::size_t index, std::uint8_t flag) const
{
    const std::size_t length = m_text.size();
    for (std::size_t i = index + 1; i < length; ++i)
        if (m_flags[i] & flag)
            return i;
    return length;
}

std::size_t TextLayout::getPreviousStop(std::size_t index, std::uint8_t flag) const
{
    for (std::size_t i = std::min(index, m_text.size()); i-- > 0;)
        if (m_flags[i] & flag)
            return i;
    return 0;
}

std::vector<FloatRect> TextLayout::getSelectionRects(std::size_t begin, std::size_t end) const
{
    std::vector<FloatRect> rects;
    end = std::min(end, m_text.size());
    if (begin >= end || m_lines.empty())
        return rects;
    const float height = m_lineStep > 0.f ? m_lineStep : m_ascent + m_descent;
    // The line that holds begin: the last one starting at or before it.
    auto line =
        std::partition_point(m_lines.begin(), m_lines.end(), [begin](const Line& each) { return each.first <= begin; });
    line = line == m_lines.begin() ? line : line - 1;
    for (; line != m_lines.end() && line->first < end; ++line)
    {
        const std::size_t next = line + 1 != m_lines.end() ? (line + 1)->first : m_text.size();
        std::vector<std::pair<float, float>> spans;
        for (std::size_t i = std::max(begin, line->first); i < std::min(end, next); ++i)
            if ((i == begin || (m_flags[i] & TextBreaks::Cluster)) && m_boxes[i].right > m_boxes[i].left)
                spans.emplace_back(m_boxes[i].left, m_boxes[i].right);
        std::sort(spans.begin(), spans.end());
        const std::size_t firstRect = rects.size();
        for (const auto& span : spans)
        {
            if (rects.size() > firstRect && span.first <= rects.back().left + rects.back().width + 0.01f)
                rects.back().width = std::max(rects.back().width, span.second - rects.back().left);
            else
                rects.emplace_back(span.first, line->top, span.second - span.first, height);
        }
    }
    return rects;
}
} // namespace qv::priv
