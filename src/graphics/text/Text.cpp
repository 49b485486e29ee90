#include <qova/graphics/Font.hpp>
#include <qova/graphics/RenderTarget.hpp>
#include <qova/graphics/SpriteBatch.hpp>
#include <qova/graphics/Text.hpp>

#include "FontFace.hpp"
#include "TextLayout.hpp"
#include "Utf8.hpp"

#include <algorithm>
#include <cmath>

namespace qv
{
namespace
{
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
} // namespace

Text::Text() : m_layout(std::make_unique<priv::TextLayout>())
{
}

Text::Text(const std::string& utf8, const Font& font, unsigned pixels) : Text()
{
    setString(utf8);
    setFont(font);
    setCharacterSize(pixels);
}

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
        Text copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Text::Text(Text&& other) noexcept = default;
Text& Text::operator=(Text&& other) noexcept = default;

void Text::setString(const std::string& utf8)
{
    m_string = UnicodeString(priv::decodeUtf8(utf8));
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
    invalidate();
}

void Text::setCharacterSize(unsigned pixels)
{
    m_pixels = std::max(pixels, 1u);
    invalidate();
}

void Text::setColor(const Color& color)
{
    m_color = color;
    m_needsVertices = true;
}

void Text::setOutline(const Color& color, float thickness)
{
    m_outlineColor = color;
    m_outlineThickness = std::max(thickness, 0.f);
    m_needsVertices = true;
}

void Text::setLineSpacing(float factor)
{
    m_lineSpacing = factor;
    invalidate();
}

void Text::setWrapWidth(float pixels)
{
    m_wrapWidth = std::max(pixels, 0.f);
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
    m_needsLayout = true;
    m_needsVertices = true;
}

bool Text::update() const
{
    const std::shared_ptr<priv::FontFace> font = m_font.lock();
    if (!m_layout)
        m_layout = std::make_unique<priv::TextLayout>();
    if (!font)
    {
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
        settings.tabWidth = m_tabWidth > 0.f ? m_tabWidth : 1.f;
        settings.direction = layoutDirection(m_direction);
        settings.alignment = layoutAlignment(m_alignment);
        m_layout->build(m_string.toUtf32(), font, settings);
        m_needsLayout = false;
        m_needsVertices = true;
    }
    if (m_needsVertices)
    {
        buildVertices(font);
        m_needsVertices = false;
    }
    return true;
}

void Text::buildVertices(const std::shared_ptr<priv::FontFace>&) const
{
    for (PageVertices& page : m_pages)
        page.vertices.clear();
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
}

// Two triangles per glyph, on the page that holds its picture. The pen
// position is rounded to a whole pixel, so glyphs are sharp at integer
// positions.
void Text::appendGlyphs(float outline, const Color& color, std::vector<PageVertices>& pages) const
{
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
        if (rect.width == 0 || rect.height == 0)
            continue;
        const Texture* texture = &face.getAtlas().getPage(picture.place.page);
        auto page = std::find_if(pages.begin(), pages.end(),
                                 [texture](const PageVertices& each) { return each.texture == texture; });
        if (page == pages.end())
            page = pages.insert(pages.end(), PageVertices{texture, {}});

        const float penX = std::round(static_cast<float>(glyph.x64) / 64.f);
        const float penY = std::round(lines[glyph.line].baseline + static_cast<float>(glyph.y64) / 64.f);
        const float left = penX + static_cast<float>(picture.left);
        const float top = penY - static_cast<float>(picture.top);
        const float right = left + static_cast<float>(rect.width);
        const float bottom = top + static_cast<float>(rect.height);
        const auto u0 = static_cast<float>(rect.left), v0 = static_cast<float>(rect.top);
        const auto u1 = static_cast<float>(rect.left + rect.width), v1 = static_cast<float>(rect.top + rect.height);
        const Vertex corners[4] = {{{left, top}, color, {u0, v0}},
                                   {{left, bottom}, color, {u0, v1}},
                                   {{right, top}, color, {u1, v0}},
                                   {{right, bottom}, color, {u1, v1}}};
        page->vertices.insert(page->vertices.end(),
                              {corners[0], corners[1], corners[2], corners[2], corners[1], corners[3]});
    }
}

void Text::draw(RenderTarget& target, RenderStates states) const
{
    if (!update())
        return;
    states.transform *= getTransform();
    for (const PageVertices& page : m_pages)
    {
        states.texture = page.texture;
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

Vector2f Text::getCaretPosition(std::size_t index) const
{
    if (!update())
        return getTransform().transformPoint(Vector2f());
    return getTransform().transformPoint(m_layout->getCaretPosition(index));
}

std::size_t Text::getIndexAt(Vector2f point) const
{
    if (!update())
        return 0;
    return m_layout->getIndexAt(getInverseTransform().transformPoint(point));
}

std::size_t Text::getNextCaretIndex(std::size_t index) const
{
    if (!update())
        return std::min(index + 1, m_string.getSize());
    return m_layout->getNextStop(index, priv::TextBreaks::Cluster);
}

std::size_t Text::getPreviousCaretIndex(std::size_t index) const
{
    if (!update())
        return index == 0 ? 0 : std::min(index - 1, m_string.getSize());
    return m_layout->getPreviousStop(index, priv::TextBreaks::Cluster);
}

std::size_t Text::getNextWordIndex(std::size_t index) const
{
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
        return;
    for (const Text::PageVertices& page : text.m_pages)
        addQuads(*page.texture, page.vertices.data(), page.vertices.size() / 6, text.getTransform());
}
} // namespace qv
