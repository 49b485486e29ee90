#pragma once

#include "GlyphAtlas.hpp"
#include "TextBreaks.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_StrokerRec_;
struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;
struct hb_buffer_t;

namespace qv::priv
{
/// One loaded font: its bytes, a FreeType face that rasterises its glyphs, a
/// HarfBuzz font that shapes with it, and the atlas of its glyph pictures,
/// of every size and outline, within a bound of memory.
/// Fonts share these with the texts that use them; a text holds a weak
/// reference, so a text whose font is gone sees that and draws nothing.
/// A face is used from one thread at a time.
class FontFace
{
public:
    /// Sizes of one pixel size, in pixels: ascent above the baseline,
    /// descent below it (positive), and the distance between baselines.
    struct Metrics
    {
        float ascent, descent, lineSpacing;
    };

    /// A glyph's picture in the atlas, and where it sits: left from the pen
    /// position, top above the baseline, in pixels.
    struct Glyph
    {
        GlyphAtlas::Place place;
        int left = 0, top = 0;
    };

    /// The largest size, in pixels per em: FreeType sets no larger one.
    static constexpr unsigned MaxPixels = 65535;
    /// The thickest outline, in pixels; far past it the stroker's radius
    /// would overflow, and from half of it on no outlined glyph fits a page.
    static constexpr float MaxOutline = 1024.f;

    /// Face faceIndex of the font (or collection of fonts) in bytes, or null
    /// with reason set.
    static std::shared_ptr<FontFace> load(std::vector<std::uint8_t> bytes, unsigned faceIndex, std::string& reason);

    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    /// The font's glyph for character c, 0 when it has none.
    std::uint32_t getGlyphIndex(char32_t c) const;

    /// The shaping font at pixels per em, its positions in 1/64 pixel.
    hb_font_t* getShapingFont(unsigned pixels);

    /// A shaping buffer to reuse, cleared.
    hb_buffer_t* getShapingBuffer();

    Metrics getMetrics(unsigned pixels);

    /// The glyph's picture at pixels per em, filled or (outline > 0) as an
    /// outline that many pixels thick (clamped to MaxOutline); rasterised on
    /// first use, and again after its page was dropped. Its page is marked
    /// as used now.
    const Glyph& getGlyph(std::uint32_t index, unsigned pixels, float outline);

    const GlyphAtlas& getAtlas() const { return m_atlas; }

    /// Keeps the pages used from now on until the next pin: a text pins the
    /// faces it rasterises with, so that its glyphs do not drop each other's
    /// pages.
    void pin() { m_pinnedFrom = m_clock + 1; }
    /// Marks the atlas page as drawn now.
    void markPageUsed(std::uint32_t page);

    /// The bytes of atlas pages the face may hold: past them, at the next
    /// page opened, the pages drawn least recently (and not since the last
    /// pin()) are dropped with their glyphs. Dropped at once past a lower
    /// limit.
    void setCacheLimit(std::size_t bytes);
    /// The bytes of atlas pages the face holds.
    std::size_t getCacheSize() const { return m_atlas.getByteSize(); }
    /// Counts the pages dropped, so that texts whose triangles came from one
    /// see that they must be built again.
    std::uint64_t getDropCount() const { return m_drops; }

    /// The family name the font file gives.
    std::string getFamilyName() const;

    /// Fonts asked for glyphs this one lacks, in order. Weak, so that fonts
    /// may fall back on one another without keeping each other alive.
    std::vector<std::weak_ptr<FontFace>> fallbacks;
    /// Counts changes of the fallbacks, so that texts laid out before see them.
    std::uint32_t fallbackGeneration = 0;
    /// The break iterators of the texts laid out with this font (kept here
    /// since a font and its texts are used from one thread at a time).
    TextBreaks breaks;

private:
    FontFace() = default;

    bool setPixelSize(unsigned pixels);
    Glyph rasterise(std::uint32_t index, unsigned pixels, std::uint32_t outline64);
    void trim(std::uint32_t keep);

    std::vector<std::uint8_t> m_bytes; // FreeType and HarfBuzz read them in place
    FT_LibraryRec_* m_library = nullptr;
    FT_FaceRec_* m_face = nullptr;
    FT_StrokerRec_* m_stroker = nullptr;
    hb_blob_t* m_blob = nullptr;
    hb_face_t* m_shapingFace = nullptr;
    hb_font_t* m_shapingFont = nullptr;
    hb_buffer_t* m_buffer = nullptr;
    unsigned m_pixelSize = 0; // the size FreeType is set to

    // A glyph's picture at one size and outline (in 1/64 pixel), every bit kept.
    struct GlyphKey
    {
        std::uint32_t index, pixels, outline64;
        bool operator==(const GlyphKey& other) const
        {
            return index == other.index && pixels == other.pixels && outline64 == other.outline64;
        }
    };
    struct GlyphKeyHash
    {
        std::size_t operator()(const GlyphKey& key) const
        {
            return std::hash<std::uint64_t>()((std::uint64_t(key.pixels) << 32 | key.outline64) * 31 + key.index);
        }
    };
    // When a page was last used, and the glyphs on it, to forget them with it.
    struct PageUse
    {
        std::uint64_t lastUse = 0;
        std::vector<GlyphKey> glyphs;
    };

    std::unordered_map<GlyphKey, Glyph, GlyphKeyHash> m_glyphs;
    GlyphAtlas m_atlas;
    std::vector<PageUse> m_pageUses; // by page index of the atlas
    std::size_t m_cacheLimit = std::size_t(32) << 20;
    std::uint64_t m_clock = 0; // counts uses, for the pages' lastUse
    std::uint64_t m_pinnedFrom = std::numeric_limits<std::uint64_t>::max(); // none pinned yet
    std::uint64_t m_drops = 0;
};
} // namespace qv::priv
