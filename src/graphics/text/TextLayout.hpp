#pragma once

#include <qova/system/Vector2.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv::priv
{
class FontFace;

/// Lines of shaped glyphs for a text: characters split into runs of one
/// direction, script and font (the first of the font and its fallbacks that
/// has the character), each run shaped, lines broken at the script's break
/// opportunities, and the runs of each line put in visual order. Keeps where
/// every character sits, for carets and hit tests.
class TextLayout
{
public:
    struct Settings
    {
        unsigned pixels = 30;
        float lineSpacingFactor = 1.f;
        float wrapWidth = 0.f; // 0: lines break only at line feeds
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
        std::size_t first, end; // its characters
        float top, baseline, width;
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

    /// Width of the widest line and height from the first line's top to the
    /// last line's descent.
    Vector2f getSize() const { return m_size; }

    /// Where the caret before character index stands (at the left of a
    /// left-to-right character, at the right of a right-to-left one; after
    /// the last character for the text's length), at the top of its line.
    Vector2f getCaretPosition(std::size_t index) const;

    /// The character index whose caret is nearest to point, on the line under it.
    std::size_t getIndexAt(Vector2f point) const;

private:
    struct Run
    {
        std::size_t first, end;
        std::uint8_t level;
        std::uint32_t face;
        std::uint32_t script;      // hb_script_t
        std::vector<Glyph> glyphs; // in visual order, positions relative to the run
    };

    // Where a character was drawn, for carets and hit tests.
    struct Box
    {
        float left = 0.f, right = 0.f;
        std::uint32_t line = 0;
        bool rightToLeft = false;
    };

    void layParagraph(const std::u32string& text, std::size_t first, std::size_t end);
    std::vector<Run> itemise(const std::u32string& text, std::size_t first, std::size_t end,
                             const std::vector<std::uint8_t>& levels);
    std::uint32_t chooseFace(char32_t c) const;
    void shape(const std::u32string& text, std::size_t paragraph, std::size_t paragraphEnd, Run& run);
    std::vector<std::size_t> breakLines(const std::u32string& text, std::size_t first, std::size_t end,
                                        const std::vector<Run>& runs) const;
    void placeLine(const std::vector<Run>& runs, std::size_t first, std::size_t end);
    std::int64_t placePiece(const Run& run, std::size_t first, std::size_t end, std::uint32_t line, std::int64_t pen);
    void addLine(std::size_t first, std::size_t end);

    Settings m_settings;
    std::vector<std::shared_ptr<FontFace>> m_chain; // while building
    std::vector<std::weak_ptr<FontFace>> m_faces;
    std::uint32_t m_fallbackGeneration = 0; // of the text's font when built
    float m_ascent = 0.f, m_descent = 0.f, m_lineStep = 0.f;
    std::vector<Glyph> m_glyphs;
    std::vector<Line> m_lines;
    std::vector<Box> m_boxes;
    std::u32string m_text;
    Vector2f m_size;
};
} // namespace qv::priv
