#pragma once

#include <qova/Config.hpp>

#include <cstddef>
#include <memory>
#include <string>

namespace qv
{
namespace priv
{
class FontFace;
}

/// A scalable font (TrueType, OpenType, a face of a collection of them)
/// with fallbacks for the characters it lacks. Glyphs are rasterised once per
/// size into atlas textures that the font keeps, within a limit of memory. Part of QOVA::text.
///
/// A font must outlive the texts that use it. A text whose font was
/// destroyed, or loaded again, sees that and draws nothing until it is given
/// a font again. A font and its texts are used from one thread at a time.
class QOVA_TEXT_API Font
{
public:
    /// A font with nothing loaded.
    Font();
    ~Font();

    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    /// @{
    /// Takes other's face, fallbacks and glyphs; texts that used other use
    /// this font from now on. other is left with nothing loaded.
    Font(Font&& other) noexcept;
    Font& operator=(Font&& other) noexcept;
    /// @}

    /// Loads the font file at the UTF-8 path; false (with a line on err())
    /// when it cannot be read or is no font. faceIndex picks a face of a
    /// collection (a .ttc file, from 0), and must be 0 for a single font.
    bool loadFromFile(const std::string& utf8Path, unsigned faceIndex = 0);
    /// Loads a font file's bytes, which are copied, as loadFromFile does.
    bool loadFromMemory(const void* data, std::size_t size, unsigned faceIndex = 0);
    /// Loads an installed font by family name ("Segoe UI", "Arial"), in the
    /// nearest weight and slant the family has; false when no installed
    /// family has that name. A family that lives in a collection with
    /// others ("MS Gothic" beside "MS PGothic") is that family's face.
    bool loadFromSystem(const std::string& family, bool bold = false, bool italic = false);

    /// Makes characters this font lacks come from other, after the
    /// fallbacks added before. other is taken as it is loaded now, and is
    /// skipped once it is destroyed or loaded again; fallbacks of other are
    /// not searched.
    void addFallback(const Font& other);

    /// Whether a font is loaded.
    bool isLoaded() const { return m_face != nullptr; }
    /// The family name the font file gives; empty when nothing is loaded.
    std::string getFamilyName() const;
    /// Whether the font itself (not its fallbacks) has a glyph for c.
    bool hasGlyph(char32_t c) const;

    /// @{
    /// At a size of pixels per em, in pixels: the distance between two
    /// baselines, the height above the baseline and the depth below it
    /// (positive); 0 when nothing is loaded.
    float getLineSpacing(unsigned pixels) const;
    float getAscent(unsigned pixels) const;
    float getDescent(unsigned pixels) const;
    /// @}

    /// The texture memory the font's glyph pictures may take, in bytes
    /// (32 MiB by default): past it, the pictures of the sizes (and
    /// outlines) drawn least recently are dropped, and rasterised again when
    /// a text draws them. The sizes being rasterised for one text are never
    /// dropped for each other, so a single text that needs more than the
    /// limit still draws whole. A lower limit drops at once what is above
    /// it. Fallbacks keep limits of their own.
    void setCacheLimit(std::size_t bytes);
    /// The limit set with setCacheLimit().
    std::size_t getCacheLimit() const { return m_cacheLimit; }
    /// The texture memory the glyph pictures take now, in bytes (the
    /// font's own, not its fallbacks').
    std::size_t getCacheSize() const;

private:
    friend class Text;

    std::shared_ptr<priv::FontFace> m_face;
    std::size_t m_cacheLimit = std::size_t(32) << 20;
};
} // namespace qv
