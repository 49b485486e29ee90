#pragma once

#include "Bidi.hpp"

#include <qova/graphics/Rect.hpp>
#include <qova/system/Vector2.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv::priv
{
class FontFace;

/// Lines of shaped glyphs for a text: the bidirectional levels and the
/// grapheme, word and line breaks of the Unicode algorithms, characters
/// split into runs of one level, script and font (the first of the font and
/// its fallbacks that has the character), each run shaped, lines broken at
/// the break opportunities (and always after a line ending), the pieces of
/// runs a break cuts where shaping depends on both sides shaped again, and
/// the pieces of each line put in visual order and aligned. Keeps where
/// every character sits, for carets, selections and hit tests.
class TextLayout
{
public:
    enum class Alignment : std::uint8_t
    {
        Start, // the paragraph's own start: left when it runs left to right
        End,
        Center
    };

    struct Settings
    {
        unsigned pixels = 30;
        float lineSpacingFactor = 1.f;
        float wrapWidth = 0.f; // 0: lines break only after line endings
        float tabWidth = 8.f;  // in spaces of the text's font
        Bidi::Direction direction = Bidi::Direction::Auto;
        Alignment alignment = Alignment::Start;
    };

    /// A glyph of one of the faces: its pen position in 1/64 pixel, from the
    /// left of its line and down from its baseline, and its first character.
    /// The pen's x takes 64 bits: a line of 2^31 / 64 pixels is a few
    /// thousand glyphs at the largest size.
    struct Glyph
    {
        std::int64_t x64;
        std::uint32_t face; // index into getFaces()
        std::uint32_t index;
        std::int32_t y64;
        std::int32_t advance64;
        std::uint32_t line;
        std::uint32_t cluster;
    };

    struct Line
    {
        std::size_t first, end; // its characters, without its line ending
        float top, baseline;
        float left, width; // what it shows, without the spaces hanging at its end
        std::size_t firstGlyph, endGlyph;
        bool rightToLeft; // its paragraph's direction
    };

    /// Lays text out with the face and its fallbacks; a layout of nothing
    /// without a face.
    void build(const std::u32string& text, const std::shared_ptr<FontFace>& face, const Settings& settings);

    /// Whether a face used when building is gone, or the text's font has
    /// fallbacks it had not then, so the layout must be built again.
    bool isStale() const;

    const std::vector<Glyph>& getGlyphs() const { return m_glyphs; }
    const std::vector<Line>& getLines() const { return m_lines; }
    /// The faces that glyphs refer to; the first is the text's own font.
    const std::vector<std::weak_ptr<FontFace>>& getFaces() const { return m_faces; }

    /// The box of what the lines show (hanging spaces left out), from the
    /// first line's top to the last line's descent.
    FloatRect getBounds() const { return m_bounds; }
    Vector2f getSize() const { return Vector2f(m_bounds.width, m_bounds.height); }

    /// Where the caret before character index stands (at the left of a
    /// left-to-right character, at the right of a right-to-left one; after
    /// the last character for the text's length), at the top of its line.
    Vector2f getCaretPosition(std::size_t index) const;
    /// The caret as a box one pixel wide and as high as its line, inside
    /// the character's edge.
    FloatRect getCaretRect(std::size_t index) const;

    /// The character index whose caret is nearest to point, on the line
    /// under it; always the start of a grapheme cluster (or the end).
    std::size_t getIndexAt(Vector2f point) const;

    /// The next and previous caret stops (grapheme cluster boundaries) and
    /// word starts from index, within 0 and the text's length.
    std::size_t getNextStop(std::size_t index, std::uint8_t flag) const;
    std::size_t getPreviousStop(std::size_t index, std::uint8_t flag) const;

    /// The boxes, as high as their lines, that the characters begin to end
    /// cover, one per stretch of touching characters on a line, top to
    /// bottom and left to right.
    std::vector<FloatRect> getSelectionRects(std::size_t begin, std::size_t end) const;

private:
    struct Run
    {
        std::size_t first, end;
        std::uint8_t level;
        std::uint32_t face;
        std::uint32_t script;              // hb_script_t
        std::vector<Glyph> glyphs;         // in visual order, positions relative to the run
        std::vector<std::uint32_t> unsafe; // characters before which a break changes the shaping
    };

    // A part of a run on one line, at one level after the line's end is reset.
    struct Piece
    {
        const Run* run;
        std::size_t first, end;
        std::uint8_t level;
    };

    // Where a grapheme cluster was drawn (every character of it the same),
    // for carets and hit tests.
    struct Box
    {
        float left = 0.f, right = 0.f;
        std::uint32_t line = 0;
        bool rightToLeft = false;
    };

    void layParagraph(std::size_t first, std::size_t end, std::uint8_t paragraphLevel);
    std::vector<Run> itemise(std::size_t first, std::size_t end) const;
    std::uint32_t chooseFace(char32_t c) const;
    void shape(std::size_t contextFirst, std::size_t contextEnd, std::size_t first, std::size_t end, std::uint32_t face,
               std::uint8_t level, std::uint32_t script, std::vector<Glyph>& glyphs,
               std::vector<std::uint32_t>* unsafe);
    std::vector<std::size_t> breakLines(std::size_t first, std::size_t end, const std::vector<Run>& runs) const;
    void placeLine(const std::vector<Run>& runs, std::size_t& run, std::size_t first, std::size_t end, std::size_t next,
                   std::uint8_t paragraphLevel);
    std::vector<Piece> cutPieces(const std::vector<Run>& runs, std::size_t& run, std::size_t first, std::size_t end,
                                 std::uint8_t paragraphLevel) const;
    bool needsReshaping(const Piece& piece) const;
    std::int64_t placePiece(const Piece& piece, const std::vector<Glyph>& glyphs, std::int64_t pen);
    void placeCluster(std::size_t cluster, std::size_t last, float left, float right, bool rightToLeft);
    void joinClusters(std::size_t first, std::size_t end);
    void addLine(std::size_t first, std::size_t end, bool rightToLeft);
    void alignLines();

    Settings m_settings;
    std::vector<std::shared_ptr<FontFace>> m_chain; // while building
    std::vector<std::weak_ptr<FontFace>> m_faces;
    std::uint32_t m_fallbackGeneration = 0; // of the text's font when built
    float m_ascent = 0.f, m_descent = 0.f, m_lineStep = 0.f;
    std::int32_t m_tabStop64 = 0;
    std::vector<Glyph> m_glyphs;
    std::vector<Line> m_lines;
    std::vector<Box> m_boxes;
    std::vector<std::uint8_t> m_flags;  // TextBreaks flags, one per position and one for the end
    std::vector<std::uint8_t> m_levels; // while building
    std::u32string m_shaped;            // while building: controls made invisible, tabs spaces
    std::u32string m_text;
    FloatRect m_bounds;
};
} // namespace qv::priv
