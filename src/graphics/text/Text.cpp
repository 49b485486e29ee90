/*
 * Turns a string, a font and a few settings into textured triangles, and answers caret, selection
 * and bounds questions about them. Setters only store a value and mark work as due; the drawing
 * and query functions call update first, which redoes the layout, the triangles or both, as
 * needed. The font is held weakly, so each use has to cope with its having gone. Layout, triangles
 * and drop counts are caches that const functions rewrite, so const calls on one text from several
 * threads at once are not independent.
 */
#include <qova/graphics/Font.hpp>
#include <qova/graphics/RenderTarget.hpp>
#include <qova/graphics/SpriteBatch.hpp>
#include <qova/graphics/Text.hpp>

#include "FontFace.hpp"
#include "TextLayout.hpp"

#include <qova/system/Err.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace qv
{
namespace
{
// Auto leaves the switch by break and shares the return below it, which also serves a value
// outside the enumeration.
priv::Bidi::Direction layoutDirection(TextDirection direction)
{
    switch (direction)
    {
        case TextDirection::LeftToRight: return priv::Bidi::Direction::LeftToRight;
        case TextDirection::RightToLeft: return priv::Bidi::Direction::RightToLeft;
        case TextDirection::Auto: break;
    }
    return priv::Bidi::Direction::Auto;
}

priv::TextLayout::Alignment layoutAlignment(TextAlignment alignment)
{
    switch (alignment)
    {
        case TextAlignment::End: return priv::TextLayout::Alignment::End;
        case TextAlignment::Center: return priv::TextLayout::Alignment::Center;
        case TextAlignment::Start: break;
    }
    return priv::TextLayout::Alignment::Start;
}

// The mistakes a text writes a line for, once each.
enum Mistake : unsigned
{
    // Each mistake is a bit of its own in m_reported, so one being reported does not silence the
    // others.
    DrawnWithoutFont = 1u << 0,
    CharacterSizeOutOfRange = 1u << 1,
    OutlineOutOfRange = 1u << 2,
    LineSpacingOutOfRange = 1u << 3,
    WrapWidthOutOfRange = 1u << 4,
};

constexpr float MaxLineSpacing = 1000.f;

// The same words on every C runtime, whose own spellings of NaN differ.
const char* nonFinite(float value)
{
    // NaN has to be asked for first: it compares false with 0 and would come out as "-inf" below.
    if (std::isnan(value))
        return "NaN";
    return value > 0.f ? "inf" : "-inf";
}

// " to high", or " or more" for a range without one.
std::string upperEnd(float high)
{
    if (std::isinf(high))
        return " or more";
    std::ostringstream text;
    text << " to " << high;
    return text.str();
}

// Whether the weak pointer never pointed to anything, rather than to
// something now gone.
template <typename T>
bool neverSet(const std::weak_ptr<T>& pointer)
{
    // Two weak pointers share an owner when neither orders before the other. An expired pointer
    // still refers to its control block and so differs from an empty one, a difference that
    // expired() or lock() would not show.
    const std::weak_ptr<T> empty;
    return !pointer.owner_before(empty) && !empty.owner_before(pointer);
}
} // namespace

Text::Text() : m_layout(std::make_unique<priv::TextLayout>())
{
}

// Delegates so that the layout object exists, then goes through the setters, so the size gets the
// same range check as a later change. Nothing is laid out here.
Text::Text(const std::string& utf8, const Font& font, unsigned pixels) : Text()
{
    setString(utf8);
    setFont(font);
    setCharacterSize(pixels);
}

// Defined here, where TextLayout is a complete type, as the unique_ptr needs to delete it.
Text::~Text() = default;

// A copy lays itself out again on first use.
Text::Text(const Text& other)
    : Drawable(other), Transformable(other), m_string(other.m_string), m_font(other.m_font), m_pixels(other.m_pixels),
      m_color(other.m_color), m_outlineColor(other.m_outlineColor), m_outlineThickness(other.m_outlineThickness),
      m_lineSpacing(other.m_lineSpacing), m_wrapWidth(other.m_wrapWidth), m_tabWidth(other.m_tabWidth),
      m_direction(other.m_direction), m_alignment(other.m_alignment), m_layout(std::make_unique<priv::TextLayout>())
{
}

Text& Text::operator=(const Text& other)
{
    if (this != &other)
    {
        // All copying that can throw happens on the side, so a failure leaves this text as it was;
        // the move then takes over the finished copy.
        Text copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// The source gives its layout away and is left with a null m_layout and an empty font pointer;
// update makes a new layout and takes the path without a font, so the source can still be used.
Text::Text(Text&& other) noexcept = default;
Text& Text::operator=(Text&& other) noexcept = default;

void Text::setString(const std::string& utf8)
{
    m_string = UnicodeString::fromUtf8(utf8);
    invalidate();
}

void Text::setString(const UnicodeString& string)
{
    m_string = string;
    invalidate();
}

void Text::setFont(const Font& font)
{
    m_font = font.m_face;
    m_reported &= ~DrawnWithoutFont; // a font that goes later is a mistake of its own
    invalidate();
}

void Text::setCharacterSize(unsigned pixels)
{
    // Both ends count as out of range: 0 becomes 1, and anything above MaxPixels becomes
    // MaxPixels. Only the first such call writes a line, but each one is clamped.
    const unsigned clamped = std::clamp(pixels, 1u, priv::FontFace::MaxPixels);
    if (clamped != pixels && reportOnce(CharacterSizeOutOfRange))
        err() << "Text: character size " << pixels << " is out of range (1 to " << priv::FontFace::MaxPixels
              << "); " << clamped << " is used" << std::endl;
    m_pixels = clamped;
    invalidate();
}

void Text::setColor(const Color& color)
{
    // Colour is stored in the vertices only, so the line breaks and glyph positions stay valid and
    // no new layout is asked for.
    m_color = color;
    m_needsVertices = true;
}

void Text::setOutline(const Color& color, float thickness)
{
    m_outlineColor = color;
    // A thickness that is not finite keeps the previous one, while the new colour is taken all the
    // same. The outline does not enter the layout settings, so only the triangles are rebuilt.
    m_outlineThickness = checkedSetting(OutlineOutOfRange, "outline thickness", thickness, m_outlineThickness, 0.f,
                                        priv::FontFace::MaxOutline);
    m_needsVertices = true;
}

void Text::setLineSpacing(float factor)
{
    m_lineSpacing = checkedSetting(LineSpacingOutOfRange, "line spacing", factor, m_lineSpacing, 0.f, MaxLineSpacing);
    invalidate();
}

void Text::setWrapWidth(float pixels)
{
    // The infinite upper end just leaves the range open. An infinite width itself is turned down
    // by checkedSetting and the old width stays.
    m_wrapWidth = checkedSetting(WrapWidthOutOfRange, "wrap width", pixels, m_wrapWidth, 0.f,
                                 std::numeric_limits<float>::infinity());
    invalidate();
}

void Text::setTabWidth(float spaces)
{
    m_tabWidth = spaces > 0.f ? spaces : 0.f; // not a number: 0 as well
    invalidate();
}

void Text::setDirection(TextDirection direction)
{
    m_direction = direction;
    invalidate();
}

void Text::setAlignment(TextAlignment alignment)
{
    m_alignment = alignment;
    invalidate();
}

void Text::invalidate()
{
    // New positions need new triangles, so the two marks are set together; the colour setters set
    // the second one alone.
    m_needsLayout = true;
    m_needsVertices = true;
}

// True the first time the text makes this mistake.
bool Text::reportOnce(unsigned mistake) const
{
    const bool first = (m_reported & mistake) == 0;
    m_reported |= mistake;
    return first;
}

// value within low to high; previous for a value that is not finite, which
// no clamp can place (NaN), or whose clamped value would not be what was
// meant (an infinite width).
float Text::checkedSetting(unsigned mistake, const char* setting, float value, float previous, float low,
                           float high) const
{
    // Has to come before the clamp. With a previous line spacing of 1.5, NaN returns 1.5 again.
    if (!std::isfinite(value))
    {
        if (reportOnce(mistake))
            err() << "Text: " << setting << " " << nonFinite(value) << " is not finite; the setting is unchanged"
                  << std::endl;
        return previous;
    }
    const float clamped = std::clamp(value, low, high);
    // The comparison comes first, so a value in range does not use up the one report. A line
    // spacing of 1500 gives 1000 and the message "(0 to 1000)"; a wrap width of -5 gives 0 and "(0
    // or more)".
    if (clamped == value || !reportOnce(mistake))
        return clamped;
    err() << "Text: " << setting << " " << value << " is out of range (" << low << upperEnd(high) << "); " << clamped
          << " is used" << std::endl;
    return clamped;
}

// Brings the caches up to date and returns whether there is a font. The functions here that read
// the glyphs, m_pages or carets rely on it having run first and returned true.
bool Text::update() const
{
    const std::shared_ptr<priv::FontFace> font = m_font.lock();
    if (!m_layout)
        m_layout = std::make_unique<priv::TextLayout>();
    if (!font)
    {
        // Without a font the layout is rebuilt with none and the pages are cleared, which also
        // lets go of their textures. Both marks stay set, so a font given later starts from a full
        // layout.
        m_layout->build(m_string.toUtf32(), nullptr, {});
        m_pages.clear();
        m_needsLayout = m_needsVertices = true;
        return false;
    }
    if (m_needsLayout || m_layout->isStale())
    {
        priv::TextLayout::Settings settings;
        settings.pixels = m_pixels;
        settings.lineSpacingFactor = m_lineSpacing;
        settings.wrapWidth = m_wrapWidth;
        // The layout gets a tab of at least something: a stored 0, which is also what negative
        // widths and NaN became, is passed on as 1.
        settings.tabWidth = m_tabWidth > 0.f ? m_tabWidth : 1.f;
        settings.direction = layoutDirection(m_direction);
        settings.alignment = layoutAlignment(m_alignment);
        m_layout->build(m_string.toUtf32(), font, settings);
        m_needsLayout = false;
        m_needsVertices = true;
    }
    // The triangles can go out of date while the layout is still good, when a font has dropped
    // pictures whose texture coordinates they hold.
    if (m_needsVertices || picturesDropped())
    {
        buildVertices(font);
        m_needsVertices = false;
    }
    return true;
}

void Text::buildVertices(const std::shared_ptr<priv::FontFace>&) const
{
    const auto& faces = m_layout->getFaces();
    for (const auto& face : faces)
        if (const std::shared_ptr<priv::FontFace> locked = face.lock())
            locked->pin();
    // Outline and fill are collected in separate lists even when they share a texture, and the
    // outline's pages go first. Pages are drawn in list order, so no glyph's outline covers a
    // neighbour's fill.
    std::vector<PageVertices> outline;
    if (m_outlineThickness > 0.f)
        appendGlyphs(m_outlineThickness, m_outlineColor, outline);
    std::vector<PageVertices> fill;
    appendGlyphs(0.f, m_color, fill);
    m_pages = std::move(outline);
    m_pages.insert(m_pages.end(), std::make_move_iterator(fill.begin()), std::make_move_iterator(fill.end()));
    // A long text's vertices without the slack of growing (a short one keeps
    // its storage from frame to frame).
    for (PageVertices& page : m_pages)
        if (page.vertices.size() > 4096 && page.vertices.capacity() - page.vertices.size() > page.vertices.size() / 4)
            page.vertices.shrink_to_fit();
    // Counted after the glyphs were fetched, so later comparisons start from the finished
    // triangles. A face that is gone adds a 0 to keep the indices in step with the layout's faces.
    m_dropCounts.clear();
    for (const auto& face : faces)
    {
        const std::shared_ptr<priv::FontFace> locked = face.lock();
        m_dropCounts.push_back(locked ? locked->getDropCount() : 0);
    }
}

// Two triangles per glyph, on the page that holds its picture. The pen
// position is rounded to a whole pixel, so glyphs are sharp at integer
// positions.
void Text::appendGlyphs(float outline, const Color& color, std::vector<PageVertices>& pages) const
{
    // The locked pointers keep the faces alive for the whole loop, which holds references into
    // them and their atlases.
    const auto& faces = m_layout->getFaces();
    std::vector<std::shared_ptr<priv::FontFace>> locked;
    for (const auto& face : faces)
        locked.push_back(face.lock());
    const auto& lines = m_layout->getLines();
    for (const priv::TextLayout::Glyph& glyph : m_layout->getGlyphs())
    {
        priv::FontFace& face = *locked[glyph.face];
        const priv::FontFace::Glyph& picture = face.getGlyph(glyph.index, m_pixels, outline);
        const IntRect& rect = picture.place.rect;
        // The atlas gives an empty rectangle to pictures without pixels or too large for a page.
        // Their page index is a default 0 that may not exist, and getPage does not check, so they
        // are skipped before it is used.
        if (rect.width == 0 || rect.height == 0)
            continue;
        // A reference into the atlas's page list, which can move when a page opens; it is used
        // within this pass of the loop only.
        const std::shared_ptr<Texture>& texture = face.getAtlas().getPage(picture.place.page);
        auto page = std::find_if(pages.begin(), pages.end(),
                                 [&texture](const PageVertices& each) { return each.texture == texture; });
        if (page == pages.end())
            page = pages.insert(pages.end(), PageVertices{texture, glyph.face, picture.place.page, {}});

        // Layout positions are in 64ths of a pixel: an x64 of 200 is 3.125 and rounds to 3.
        const float penX = std::round(static_cast<float>(glyph.x64) / 64.f);
        const float penY = std::round(lines[glyph.line].baseline + static_cast<float>(glyph.y64) / 64.f);
        const float left = penX + static_cast<float>(picture.left);
        // picture.top counts upwards from the baseline while y grows downwards, hence the
        // subtraction: a pen at 20 with a top of 15 starts the picture at row 5.
        const float top = penY - static_cast<float>(picture.top);
        const float right = left + static_cast<float>(rect.width);
        const float bottom = top + static_cast<float>(rect.height);
        // Texture coordinates are in texels, taken from the picture's rectangle without its clear
        // border.
        const auto u0 = static_cast<float>(rect.left), v0 = static_cast<float>(rect.top);
        const auto u1 = static_cast<float>(rect.left + rect.width), v1 = static_cast<float>(rect.top + rect.height);
        const Vertex corners[4] = {{{left, top}, color, {u0, v0}},
                                   {{left, bottom}, color, {u0, v1}},
                                   {{right, top}, color, {u1, v0}},
                                   {{right, bottom}, color, {u1, v1}}};
        // The two triangles share the diagonal from bottom left to top right. SpriteBatch::add
        // counts on exactly six vertices per glyph.
        page->vertices.insert(page->vertices.end(),
                              {corners[0], corners[1], corners[2], corners[2], corners[1], corners[3]});
    }
}

// The pages the text draws from become the most recently drawn of their fonts.
void Text::markDrawn() const
{
    // The face and page numbers in m_pages were recorded when the triangles were built, so this is
    // valid only right after an update that returned true.
    const auto& faces = m_layout->getFaces();
    for (const PageVertices& page : m_pages)
        if (const std::shared_ptr<priv::FontFace> face = faces[page.face].lock())
            face->markPageUsed(page.page);
}

// Whether a font of the text dropped pictures since its triangles were
// built: they may be from a dropped page.
bool Text::picturesDropped() const
{
    const auto& faces = m_layout->getFaces();
    // A different number of faces means the counts belong to another layout. Below, a face that is
    // gone is passed over and does not cause a rebuild.
    if (faces.size() != m_dropCounts.size())
        return true;
    for (std::size_t i = 0; i < faces.size(); ++i)
    {
        const std::shared_ptr<priv::FontFace> face = faces[i].lock();
        if (face && face->getDropCount() != m_dropCounts[i])
            return true;
    }
    return false;
}

void Text::draw(RenderTarget& target, RenderStates states) const
{
    if (!update())
    {
        reportNoFont();
        return;
    }
    markDrawn();
    // The states came by value, so the caller's transform is left alone; the text's own applies
    // first, then the caller's.
    states.transform *= getTransform();
    for (const PageVertices& page : m_pages)
    {
        states.texture = page.texture.get();
        target.draw(page.vertices.data(), page.vertices.size(), Triangles, states);
    }
}

FloatRect Text::getLocalBounds() const
{
    if (!update())
        return FloatRect();
    return m_layout->getBounds();
}

FloatRect Text::getGlobalBounds() const
{
    return getTransform().transformRect(getLocalBounds());
}

// Nothing drawn is a mistake only when there is something to draw.
void Text::reportNoFont() const
{
    // The string is checked first, so that drawing an empty text does not use up the single
    // report.
    if (m_string.isEmpty() || !reportOnce(DrawnWithoutFont))
        return;
    if (neverSet(m_font))
        err() << "Text: nothing drawn, the text has no font (give it one with setFont)" << std::endl;
    else
        err() << "Text: nothing drawn, its font was destroyed or loaded again" << std::endl;
}

Vector2f Text::getCaretPosition(std::size_t index) const
{
    // The result is in the coordinates outside the text's transform; without a font it is where
    // the text's origin lands. getCaretRect and getSelectionRects, by contrast, return the
    // layout's rectangles untransformed.
    if (!update())
        return getTransform().transformPoint(Vector2f());
    return getTransform().transformPoint(m_layout->getCaretPosition(index));
}

std::size_t Text::getIndexAt(Vector2f point) const
{
    if (!update() || std::isnan(point.x) || std::isnan(point.y))
        return 0;
    // An infinite coordinate would come out of the transform as NaN (times
    // 0); a point far on its side stands for it.
    constexpr float Far = 1e30f;
    // 1e30 is well short of float's largest value, about 3.4e38, which leaves room for the
    // transform to scale it up.
    point.x = std::clamp(point.x, -Far, Far);
    point.y = std::clamp(point.y, -Far, Far);
    return m_layout->getIndexAt(getInverseTransform().transformPoint(point));
}

std::size_t Text::getNextCaretIndex(std::size_t index) const
{
    // Without a font the step is one index instead of one grapheme cluster, held at the end: in a
    // string of 5, index 5 stays 5.
    if (!update())
        return std::min(index + 1, m_string.getSize());
    return m_layout->getNextStop(index, priv::TextBreaks::Cluster);
}

std::size_t Text::getPreviousCaretIndex(std::size_t index) const
{
    // The test for 0 keeps the unsigned subtraction from wrapping. An index past the end comes
    // back inside: 9 in a string of 5 gives 5.
    if (!update())
        return index == 0 ? 0 : std::min(index - 1, m_string.getSize());
    return m_layout->getPreviousStop(index, priv::TextBreaks::Cluster);
}

std::size_t Text::getNextWordIndex(std::size_t index) const
{
    // Without a font the whole string counts as one word: next goes to its end, previous to its
    // start.
    if (!update())
        return m_string.getSize();
    return m_layout->getNextStop(index, priv::TextBreaks::WordStart);
}

std::size_t Text::getPreviousWordIndex(std::size_t index) const
{
    if (!update())
        return 0;
    return m_layout->getPreviousStop(index, priv::TextBreaks::WordStart);
}

FloatRect Text::getCaretRect(std::size_t index) const
{
    if (!update())
        return FloatRect();
    return m_layout->getCaretRect(index);
}

std::vector<FloatRect> Text::getSelectionRects(std::size_t begin, std::size_t end) const
{
    if (!update())
        return {};
    return m_layout->getSelectionRects(begin, end);
}

void SpriteBatch::add(const Text& text)
{
    if (!text.update())
    {
        text.reportNoFont();
        return;
    }
    text.markDrawn();
    for (const Text::PageVertices& page : text.m_pages)
    {
        // Until the batch is cleared: the font may drop the page before the batch is drawn.
        if (m_fontPages.empty() || m_fontPages.back() != page.texture)
            m_fontPages.push_back(page.texture);
        // Six vertices make one quad here. The transform is handed over with them, since the
        // stored vertices are in the text's own coordinates.
        addQuads(*page.texture, page.vertices.data(), page.vertices.size() / 6, text.getTransform());
    }
}
} // namespace qv
