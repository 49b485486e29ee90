/*
 * Opens a font's bytes with both FreeType and HarfBuzz, and turns glyphs into cached pictures in
 * an atlas. getGlyph looks a picture up by glyph, size and outline; on a miss, rasterise draws it
 * and adds it to an atlas page, and the page records which glyphs it holds. When a new page takes
 * the atlas past its limit, trim drops the least recently used pages together with their glyph
 * entries. The FreeType size, the shaping font's scale and the shaping buffer are shared by
 * successive calls, so each call may change what an earlier one set.
 */
#include "FontFace.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H
#include FT_SFNT_NAMES_H
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace qv::priv
{
namespace
{
// Light hinting: crisp baselines and x-heights, with the advances unchanged,
// so that pictures sit where the shaper puts them.
constexpr FT_Int32 LoadFlags = FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;

// A picture's outline in 1/64 pixel, within what the stroker takes.
std::uint32_t outline64(float outline)
{
    // Thicknesses are rounded to whole 1/64 steps, so 1.5 and 1.501 pixels both give 96 and share
    // one cached picture. Below 1/128 pixel the result is 0, which means a filled glyph.
    return static_cast<std::uint32_t>(std::lround(std::clamp(outline, 0.f, FontFace::MaxOutline) * 64.f));
}

// Whether the bytes start as a font file does (a TrueType or OpenType font,
// a collection, a PostScript font), so that a failure to open them is a
// damaged font rather than a file of another kind.
bool looksLikeAFont(const std::vector<std::uint8_t>& bytes)
{
    struct Signature
    {
        const char* bytes;
        std::size_t length;
    };
    static const Signature signatures[] = {{"\x00\x01\x00\x00", 4}, {"OTTO", 4}, {"true", 4}, {"typ1", 4},
                                           {"ttcf", 4}, {"wOFF", 4}, {"%!PS-AdobeFont", 14}, {"%!FontType1", 11},
                                           {"\x80\x01", 2}};
    for (const Signature& signature : signatures)
        if (bytes.size() >= signature.length && std::memcmp(bytes.data(), signature.bytes, signature.length) == 0)
            return true;
    return false;
}

// FreeType's faces of one file are numbered below 2^16; above, the index
// also names a variable font's instance.
constexpr unsigned MaxFaceIndex = 0xFFFF;

std::string noSuchFace(FT_Library library, const std::vector<std::uint8_t>& bytes, unsigned faceIndex)
{
    // Index -1 asks FreeType only to recognise the format and count the faces. Asking for face 5
    // of a collection of 4 thus gives "the file has no face 5 (it has 4)".
    FT_Face probe = nullptr;
    if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), -1, &probe) != 0)
        return "the font file is damaged";
    const std::string reason = "the file has no face " + std::to_string(faceIndex) + " (it has " +
                               std::to_string(probe->num_faces) + ")";
    FT_Done_Face(probe);
    return reason;
}
} // namespace

std::shared_ptr<FontFace> FontFace::load(std::vector<std::uint8_t> bytes, unsigned faceIndex, std::string& reason)
{
    // An early return below destroys this object, and the destructor copes with whatever has not
    // been created yet.
    std::shared_ptr<FontFace> face(new FontFace);
    // The bytes reach their final place before the libraries take pointers into them; m_bytes must
    // not be changed or resized afterwards.
    face->m_bytes = std::move(bytes);
    if (face->m_bytes.empty())
    {
        reason = "no data";
        return nullptr;
    }
    if (FT_Init_FreeType(&face->m_library) != 0)
    {
        reason = "FreeType could not start";
        return nullptr;
    }
    // Unclamped, 65536 would be read as face 0 with its first named instance. Such an index is
    // refused below even if the clamped one opens.
    const FT_Long index = static_cast<FT_Long>(std::min(faceIndex, MaxFaceIndex));
    const FT_Error error = FT_New_Memory_Face(face->m_library, face->m_bytes.data(),
                                              static_cast<FT_Long>(face->m_bytes.size()), index, &face->m_face);
    if (error != 0 || faceIndex > MaxFaceIndex)
    {
        if (!looksLikeAFont(face->m_bytes))
            reason = "not a font file";
        else if (faceIndex > 0 && (error == FT_Err_Invalid_Argument || faceIndex > MaxFaceIndex))
            reason = noSuchFace(face->m_library, face->m_bytes, faceIndex);
        else
            reason = "the font file is damaged";
        return nullptr;
    }
    if (!FT_IS_SCALABLE(face->m_face))
    {
        reason = "the font has no outlines";
        return nullptr;
    }
    // With this map selected, getGlyphIndex can pass Unicode code points straight to FreeType.
    if (FT_Select_Charmap(face->m_face, FT_ENCODING_UNICODE) != 0)
    {
        reason = "the font has no Unicode character map";
        return nullptr;
    }
    FT_Stroker_New(face->m_library, &face->m_stroker);
    // The blob only refers to m_bytes and has no release callback, so it must not outlive them.
    face->m_blob =
        hb_blob_create(reinterpret_cast<const char*>(face->m_bytes.data()), static_cast<unsigned>(face->m_bytes.size()),
                       HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    // Both libraries open the same face of the file, so the glyph indices that shaping yields are
    // the ones FreeType rasterises.
    face->m_shapingFace = hb_face_create(face->m_blob, faceIndex);
    face->m_shapingFont = hb_font_create(face->m_shapingFace);
    face->m_buffer = hb_buffer_create();
    return face;
}

// HarfBuzz's destroy functions accept null, while the FreeType handles are checked because a
// failed load may leave them unset. The stroker and the face go before the library they belong to,
// and m_bytes is freed only after this body has run.
FontFace::~FontFace()
{
    hb_buffer_destroy(m_buffer);
    hb_font_destroy(m_shapingFont);
    hb_face_destroy(m_shapingFace);
    hb_blob_destroy(m_blob);
    if (m_stroker)
        FT_Stroker_Done(m_stroker);
    if (m_face)
        FT_Done_Face(m_face);
    if (m_library)
        FT_Done_FreeType(m_library);
}

std::uint32_t FontFace::getGlyphIndex(char32_t c) const
{
    return FT_Get_Char_Index(m_face, c);
}

hb_font_t* FontFace::getShapingFont(unsigned pixels)
{
    // At 16 pixels the scale is 1024, so positions come out in 1/64 pixel. The clamp also keeps
    // the product within int. One font serves every size, so shape with it before asking for
    // another size.
    const int scale = static_cast<int>(std::min(pixels, MaxPixels)) * 64;
    hb_font_set_scale(m_shapingFont, scale, scale);
    return m_shapingFont;
}

hb_buffer_t* FontFace::getShapingBuffer()
{
    // The same buffer is handed out each time, so results of the previous shaping must be read
    // before this call.
    hb_buffer_clear_contents(m_buffer);
    return m_buffer;
}

bool FontFace::setPixelSize(unsigned pixels)
{
    // FreeType keeps one size per face, and setting it again for each glyph would be wasted work.
    // m_pixelSize changes only on success, so a refused size is tried again next time.
    if (pixels == m_pixelSize)
        return true;
    if (FT_Set_Pixel_Sizes(m_face, 0, pixels) != 0)
        return false;
    m_pixelSize = pixels;
    return true;
}

FontFace::Metrics FontFace::getMetrics(unsigned pixels)
{
    if (!setPixelSize(pixels))
        return {0.f, 0.f, 0.f};
    // Scaled from the font's units rather than FreeType's rounded size
    // metrics, so that lines sit the same at every hinting.
    const float scale = static_cast<float>(pixels) / static_cast<float>(m_face->units_per_EM);
    // FreeType's descender is normally negative, hence the sign change. With 1000 units per em,
    // ascender 800 and descender -200, 20 pixels give an ascent of 16 and a descent of 4; a font
    // whose height is 0 then gets a line spacing of 20.
    const float ascent = static_cast<float>(m_face->ascender) * scale;
    const float descent = -static_cast<float>(m_face->descender) * scale;
    const float height = static_cast<float>(m_face->height) * scale;
    return {ascent, descent, height > 0.f ? height : ascent + descent};
}

const FontFace::Glyph& FontFace::getGlyph(std::uint32_t index, unsigned pixels, float outline)
{
    const GlyphKey key{index, pixels, outline64(outline)};
    auto found = m_glyphs.find(key);
    if (found == m_glyphs.end())
    {
        const std::size_t before = m_atlas.getByteSize();
        // A glyph with no picture, such as a space or one that failed to load, is stored too, so
        // it is not rasterised at each use. Having no page, it is not removed by trim.
        found = m_glyphs.emplace(key, rasterise(index, pixels, key.outline64)).first;
        const GlyphAtlas::Place& place = found->second.place;
        if (place.rect.width > 0)
        {
            // The atlas may just have opened a page. The key must be listed on its page, or
            // dropping the page would leave a glyph entry pointing at it.
            m_pageUses.resize(m_atlas.getPageCount());
            m_pageUses[place.page].glyphs.push_back(key);
        }
        // Trimming is tried only when this glyph opened a page. That page has not been marked as
        // used yet and would look like the oldest, so it is passed as the one to keep; this also
        // keeps found valid, as erasing other entries does not disturb it.
        if (m_atlas.getByteSize() > before && m_atlas.getByteSize() > m_cacheLimit)
            trim(place.page);
    }
    if (found->second.place.rect.width > 0)
        markPageUsed(found->second.place.page);
    return found->second;
}

void FontFace::markPageUsed(std::uint32_t page)
{
    // The clock grows with every use, so a larger lastUse means a later one. If pin() is called at
    // clock 7, m_pinnedFrom is 8, and the next page marked gets 8 and is kept.
    if (page < m_pageUses.size())
        m_pageUses[page].lastUse = ++m_clock;
}

void FontFace::setCacheLimit(std::size_t bytes)
{
    m_cacheLimit = bytes;
    // Lifts the pin, and the value passed to trim matches no page, so even pages in recent use may
    // be dropped to meet the new limit.
    m_pinnedFrom = std::numeric_limits<std::uint64_t>::max();
    trim(std::numeric_limits<std::uint32_t>::max());
}

// Drops the pages drawn least recently, other than keep and those used since
// the last pin, until the atlas is within the limit (or only those are left).
void FontFace::trim(std::uint32_t keep)
{
    while (m_atlas.getByteSize() > m_cacheLimit)
    {
        // The page count serves as "none found". Slots whose page is already dropped are passed
        // over.
        std::size_t oldest = m_pageUses.size();
        for (std::size_t page = 0; page < m_pageUses.size(); ++page)
        {
            const bool kept = page == keep || !m_atlas.getPage(static_cast<std::uint32_t>(page)) ||
                              m_pageUses[page].lastUse >= m_pinnedFrom;
            if (!kept && (oldest == m_pageUses.size() || m_pageUses[page].lastUse < m_pageUses[oldest].lastUse))
                oldest = page;
        }
        if (oldest == m_pageUses.size())
            return;
        // The glyph entries go before their page, so a later getGlyph misses and rasterises them
        // again.
        for (const GlyphKey& key : m_pageUses[oldest].glyphs)
            m_glyphs.erase(key);
        // The slot is emptied rather than removed, since the other pages are known by their index.
        m_pageUses[oldest] = PageUse();
        m_atlas.dropPage(static_cast<std::uint32_t>(oldest));
        ++m_drops;
    }
}

FontFace::Glyph FontFace::rasterise(std::uint32_t index, unsigned pixels, std::uint32_t outline64)
{
    Glyph result;
    // On failure the default Glyph is returned, and getGlyph caches it like any other.
    if (!setPixelSize(pixels) || FT_Load_Glyph(m_face, index, LoadFlags) != 0)
        return result;
    FT_Glyph glyph = nullptr;
    // This takes a copy out of the face's glyph slot, which the stroker can replace and which must
    // be released with FT_Done_Glyph.
    if (FT_Get_Glyph(m_face->glyph, &glyph) != 0)
        return result;
    if (outline64 > 0 && glyph->format == FT_GLYPH_FORMAT_OUTLINE && m_stroker)
    {
        FT_Stroker_Set(m_stroker, static_cast<FT_Fixed>(outline64), FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
        // The last argument frees the filled outline once the stroked one has replaced it in
        // glyph.
        FT_Glyph_Stroke(&glyph, m_stroker, 1);
    }
    // A picture that no page could hold is not drawn, and never allocated.
    FT_BBox box;
    // Measured after stroking, since the stroke enlarges the box.
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_PIXELS, &box);
    const FT_Pos limit = GlyphAtlas::PageSize - 2;
    const bool fits = box.xMax - box.xMin <= limit && box.yMax - box.yMin <= limit;
    // On success glyph becomes the bitmap and the outline is freed; on failure it is left as it
    // was. Either way one glyph remains for the FT_Done_Glyph below.
    if (fits && FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0)
    {
        const auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
        const FT_Bitmap& bitmap = bitmapGlyph->bitmap;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
            result.place = m_atlas.add(bitmap.buffer, bitmap.width, bitmap.rows, bitmap.pitch);
        result.left = bitmapGlyph->left;
        result.top = bitmapGlyph->top;
    }
    FT_Done_Glyph(glyph);
    return result;
}

std::string FontFace::getFamilyName() const
{
    // FreeType leaves the name null when the file gives none, and a std::string must not be built
    // from null.
    return m_face->family_name ? m_face->family_name : "";
}
} // namespace qv::priv
