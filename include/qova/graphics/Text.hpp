#pragma once

#include <qova/Config.hpp>
#include <qova/graphics/Color.hpp>
#include <qova/graphics/Drawable.hpp>
#include <qova/graphics/Rect.hpp>
#include <qova/graphics/TextAlignment.hpp>
#include <qova/graphics/TextDirection.hpp>
#include <qova/graphics/Transformable.hpp>
#include <qova/graphics/Vertex.hpp>
#include <qova/system/UnicodeString.hpp>
#include <qova/system/Vector2.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv
{
class Font;
class SpriteBatch;
class Texture;

namespace priv
{
class FontFace;
class TextLayout;
} // namespace priv

/// A string drawn with a font: shaped for its scripts (joined Arabic, Indic
/// conjuncts, ligatures, kerning, marks), in right-to-left order where the
/// text says so, with the font's fallbacks for characters it lacks, and
/// optionally wrapped. Glyphs sit on whole pixels of the text's own
/// coordinates, so a text at an integer position under the identity is
/// sharp; rotated or scaled it stays smooth. It draws with one OpenGL draw
/// per atlas page it uses (twice that with an outline), or goes into a
/// SpriteBatch.
/// Part of QOVA::text.
///
/// The order of right-to-left and left-to-right runs, line breaking and
/// caret stops follow Unicode's algorithms (UAX #9, UAX #14 and UAX #29, by
/// ICU, with dictionaries for Thai, Lao, Khmer, Burmese and CJK words).
/// Lines end after each line ending (LF, CR, CRLF, VT, FF, NEL, U+2028,
/// U+2029) and, with a wrap width, at the break opportunities; spaces at a
/// line's end hang past it. Controls and default-ignorable characters
/// (joiners, variation selectors, bidirectional marks) draw nothing; a tab
/// advances to the next tab stop. Vertical text is not supported.
class QOVA_TEXT_API Text : public Drawable, public Transformable
{
public:
    /// An empty text without a font, 30 pixels high, white.
    Text();
    /// utf8 (as setString takes it) with font at pixels per em.
    Text(const std::string& utf8, const Font& font, unsigned pixels = 30);
    ~Text() override;

    /// @{
    /// Copies or moves the string, font, size, colours and layout settings.
    Text(const Text& other);
    Text& operator=(const Text& other);
    Text(Text&& other) noexcept;
    Text& operator=(Text&& other) noexcept;
    /// @}

    /// The string as UTF-8; each ill-formed sequence shows as U+FFFD.
    void setString(const std::string& utf8);
    /// The same for a null-terminated string; null is the empty string.
    void setString(const char* utf8) { setString(std::string(utf8 ? utf8 : "")); }
    /// The string as characters.
    void setString(const UnicodeString& string);
    /// The characters, in logical order.
    const UnicodeString& getString() const { return m_string; }

    /// The font the text is drawn with, which must outlive the text's draws
    /// (a text whose font is gone draws nothing).
    void setFont(const Font& font);
    /// Pixels per em, 1 to 65535; a size outside is clamped to that range,
    /// with a line on err() (once per text).
    void setCharacterSize(unsigned pixels);
    /// Pixels per em.
    unsigned getCharacterSize() const { return m_pixels; }
    /// The fill colour.
    void setColor(const Color& color);
    /// The fill colour.
    const Color& getColor() const { return m_color; }
    /// An outline of thickness pixels around each glyph, drawn below the fill
    /// so that the text reads over any picture; 0 for none, at most 1024.
    void setOutline(const Color& color, float thickness);
    /// The distance between baselines as a factor of the font's line
    /// spacing, 0 to 1000 (1 by default).
    void setLineSpacing(float factor);
    /// Lines wrap to stay within pixels of the text's own coordinates; 0 for
    /// no wrapping.
    ///
    /// These three setters clamp a value out of their range, and keep the
    /// setting as it was for a value that is not finite (NaN or infinite),
    /// with a line on err() once per text and setting.
    void setWrapWidth(float pixels);
    /// The distance between tab stops in spaces of the font (8 by default;
    /// 0 or less: a tab is as wide as a space).
    void setTabWidth(float spaces);
    /// The distance between tab stops in spaces.
    float getTabWidth() const { return m_tabWidth; }
    /// The paragraphs' direction (TextDirection::Auto by default: each
    /// paragraph's first strong character).
    void setDirection(TextDirection direction);
    /// The paragraphs' direction.
    TextDirection getDirection() const { return m_direction; }
    /// Where lines sit within the wrap width, or the widest line without one
    /// (TextAlignment::Start by default: a right-to-left paragraph is flush
    /// right).
    void setAlignment(TextAlignment alignment);
    /// Where lines sit.
    TextAlignment getAlignment() const { return m_alignment; }

    /// The layout box in the text's own coordinates: from the top of the
    /// first line to the last line's descent, around what the lines show
    /// (spaces hanging at their ends left out); from x = 0 for left-aligned
    /// lines.
    FloatRect getLocalBounds() const;
    /// The layout box through the text's transform (its axis-aligned bounds).
    FloatRect getGlobalBounds() const;

    /// Where the caret before character index stands, through the transform:
    /// the top of its line, at the character's left when it runs left to
    /// right and at its right when it runs right to left. Index getString()
    /// .getSize() (or more) is the end of the text.
    Vector2f getCaretPosition(std::size_t index) const;
    /// The character index (0 to the string's size) whose caret is nearest
    /// to point, given through the transform like getCaretPosition(), on the
    /// line under it. It is always a caret stop (see getNextCaretIndex()). An
    /// infinite coordinate stands for a point far on that side (the nearest
    /// end of a line, or of the text); a NaN gives 0.
    std::size_t getIndexAt(Vector2f point) const;

    /// The caret stop after index: the next boundary of a grapheme cluster
    /// (a letter with its marks, a conjunct, an emoji sequence, CRLF), or
    /// the string's size.
    std::size_t getNextCaretIndex(std::size_t index) const;
    /// The caret stop before index, or 0.
    std::size_t getPreviousCaretIndex(std::size_t index) const;
    /// The start of the next word after index (letters, digits or ideographs,
    /// with the dictionaries for scripts written without spaces), or the
    /// string's size.
    std::size_t getNextWordIndex(std::size_t index) const;
    /// The start of the word before index (the word index is inside, or the
    /// one before), or 0.
    std::size_t getPreviousWordIndex(std::size_t index) const;

    /// The caret before character index in the text's own coordinates (draw
    /// it with the text's transform): one pixel wide and as high as its line,
    /// right of the caret position in a left-to-right run, left of it in a
    /// right-to-left one.
    FloatRect getCaretRect(std::size_t index) const;
    /// The rectangles that characters begin to end (logical order) cover, in
    /// the text's own coordinates, as high as their lines: one per stretch
    /// that touches on a line, so a line that mixes directions may give
    /// several. Top to bottom, left to right.
    std::vector<FloatRect> getSelectionRects(std::size_t begin, std::size_t end) const;

private:
    friend class SpriteBatch;

    // The triangles of glyphs on one atlas page, in texels. The page is
    // shared with the font, which may drop it.
    struct PageVertices
    {
        std::shared_ptr<Texture> texture;
        std::uint32_t face; // of the layout's faces
        std::uint32_t page; // of that face's atlas
        std::vector<Vertex> vertices;
    };

    void draw(RenderTarget& target, RenderStates states) const override;

    // Lays out and builds the triangles when something changed; false
    // (and nothing to draw) without a live font.
    bool update() const;
    void buildVertices(const std::shared_ptr<priv::FontFace>& font) const;
    void appendGlyphs(float outline, const Color& color, std::vector<PageVertices>& pages) const;
    void markDrawn() const;
    bool picturesDropped() const;
    void invalidate();
    bool reportOnce(unsigned mistake) const;
    void reportNoFont() const;
    float checkedSetting(unsigned mistake, const char* setting, float value, float previous, float low,
                         float high) const;

    UnicodeString m_string;
    std::weak_ptr<priv::FontFace> m_font;
    unsigned m_pixels = 30;
    Color m_color = Color(255, 255, 255, 255);
    Color m_outlineColor = Color(0, 0, 0, 255);
    float m_outlineThickness = 0.f;
    float m_lineSpacing = 1.f;
    float m_wrapWidth = 0.f;
    float m_tabWidth = 8.f;
    TextDirection m_direction = TextDirection::Auto;
    TextAlignment m_alignment = TextAlignment::Start;

    mutable unsigned m_reported = 0; // the mistakes that wrote their line, one bit each

    mutable std::unique_ptr<priv::TextLayout> m_layout;
    mutable bool m_needsLayout = true;
    mutable bool m_needsVertices = true;
    mutable std::vector<PageVertices> m_pages; // outline pages first, then fill pages
    mutable std::vector<std::uint64_t> m_dropCounts; // of the layout's faces when m_pages were built
};
} // namespace qv
