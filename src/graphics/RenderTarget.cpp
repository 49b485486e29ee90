#include <qova/graphics/Drawable.hpp>
#include <qova/graphics/RenderTarget.hpp>
#include <qova/graphics/Shader.hpp>
#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/Texture.hpp>
#include <qova/system/Err.hpp>
#include <qova/system/ThreadLocal.hpp>

#include "graphics/GlExtensionLoader.hpp"
#include "graphics/HostGlStates.hpp"
#include "window/ActivationGeneration.hpp"
#include "window/GlContext.hpp"
#include "window/GlHeaders.hpp"
#include "window/win32/PlatformContext.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <limits>
#include <typeinfo>
#include <vector>

namespace qv
{
namespace
{
using namespace priv::GlExtensions;

// OpenGL's mode for each PrimitiveType, in enumeration order.
constexpr GLenum primitiveModes[] = {GL_POINTS,         GL_LINES,        GL_LINE_STRIP, GL_TRIANGLES,
                                     GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_QUADS};
constexpr unsigned int primitiveModeCount = sizeof(primitiveModes) / sizeof(primitiveModes[0]);

// A sprite batch's sprites are four vertices each, drawn as two indexed
// triangles: on a driver that shades each vertex once (llvmpipe), a third
// fewer vertices than six per sprite, and faster than GL_QUADS. 16-bit
// indices reach one chunk of batchChunkSprites sprites at a time.
constexpr std::uint64_t batchChunkSprites = 65536 / 4;

// The triangles of each sprite's strip (0 1 2, then 2 1 3), for a whole
// chunk; built once, on the first batch draw, and never changed.
const GLushort* batchIndices()
{
    static const std::vector<GLushort> indices = [] {
        std::vector<GLushort> list;
        list.reserve(batchChunkSprites * 6);
        for (std::uint64_t sprite = 0; sprite < batchChunkSprites; ++sprite)
        {
            const auto first = static_cast<GLushort>(sprite * 4);
            for (GLushort corner : {0, 1, 2, 2, 1, 3})
                list.push_back(static_cast<GLushort>(first + corner));
        }
        return list;
    }();
    return indices.data();
}

// Set once the missing blend-equation extensions have been reported; render
// targets on any thread may find them missing, so it is atomic.
std::atomic<bool> blendEquationWarningGiven(false);

// Per thread, written by the thread itself: the target whose operation on
// the thread borrowed a context, or null.
ThreadLocal borrowingTarget(nullptr);

// Lock-free: the last render target id handed out.
std::atomic<std::uint64_t> lastTargetId(0);

GLenum factorToGl(BlendMode::Factor factor)
{
    // clang-format off
    switch (factor)
    {
        case BlendMode::Zero:             return GL_ZERO;
        case BlendMode::One:              return GL_ONE;
        case BlendMode::SrcColor:         return GL_SRC_COLOR;
        case BlendMode::OneMinusSrcColor: return GL_ONE_MINUS_SRC_COLOR;
        case BlendMode::DstColor:         return GL_DST_COLOR;
        case BlendMode::OneMinusDstColor: return GL_ONE_MINUS_DST_COLOR;
        case BlendMode::SrcAlpha:         return GL_SRC_ALPHA;
        case BlendMode::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case BlendMode::DstAlpha:         return GL_DST_ALPHA;
        case BlendMode::OneMinusDstAlpha: return GL_ONE_MINUS_DST_ALPHA;
    }
    // clang-format on
    err() << "Invalid value for qv::BlendMode::Factor! Fallback to qv::BlendMode::Zero." << std::endl;
    return GL_ZERO;
}

GLenum equationToGl(BlendMode::Equation equation)
{
    // clang-format off
    switch (equation)
    {
        case BlendMode::Add:             return GL_FUNC_ADD_EXT;
        case BlendMode::Subtract:        return GL_FUNC_SUBTRACT_EXT;
        case BlendMode::ReverseSubtract: return GL_FUNC_REVERSE_SUBTRACT_EXT;
        case BlendMode::Min:             return GL_MIN_EXT;
        case BlendMode::Max:             return GL_MAX_EXT;
    }
    // clang-format on
    err() << "Invalid value for qv::BlendMode::Equation! Fallback to qv::BlendMode::Add." << std::endl;
    return GL_FUNC_ADD_EXT;
}

#if defined(__GNUC__)
__attribute__((noinline))
#endif
bool isIdentityTransform(const Transform& transform)
{
    return transform == Transform::Identity;
}

// Set once an unbalanced popClip() has been reported.
std::atomic<bool> unbalancedPopReported(false);

// The rectangle both cover; empty (0 wide or high) when they do not meet.
IntRect intersection(const IntRect& a, const IntRect& b)
{
    const std::int64_t left = std::max(a.left, b.left);
    const std::int64_t top = std::max(a.top, b.top);
    const std::int64_t right = std::min(std::int64_t(a.left) + a.width, std::int64_t(b.left) + b.width);
    const std::int64_t bottom = std::min(std::int64_t(a.top) + a.height, std::int64_t(b.top) + b.height);
    return IntRect(static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                   static_cast<std::int32_t>(std::max<std::int64_t>(right - left, 0)),
                   static_cast<std::int32_t>(std::max<std::int64_t>(bottom - top, 0)));
}

// Truncates toward zero like a cast, but saturates at the ends of the 32-bit
// range (and takes NaN to 0), where a cast would be undefined.
std::int32_t toPixels(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.f)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.f)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// Maps a pixel offset into a viewport extent to OpenGL's range 0 to 2; a
// viewport of extent 0 maps everything to its start.
float toUnitRange(std::int64_t offset, std::int32_t extent)
{
    return extent != 0 ? 2.f * static_cast<float>(offset) / static_cast<float>(extent) : 0.f;
}

static_assert(offsetof(Vertex, position) == 0 && offsetof(Vertex, color) == 8 && offsetof(Vertex, texCoords) == 12,
              "the vertex pointers assume position, colour and texture coordinates at bytes 0, 8 and 12");
} // namespace

// NOTE: forced inline: the sprite path and the vertex path each get the whole
// draw in one function, with no call between the steps.
#if defined(__GNUC__)
#define QOVA_DRAW_INLINE inline __attribute__((always_inline))
#define QOVA_RARELY(condition) __builtin_expect(!!(condition), 0)
#elif defined(_MSC_VER)
#define QOVA_DRAW_INLINE __forceinline
#define QOVA_RARELY(condition) (condition)
#else
#define QOVA_DRAW_INLINE inline
#define QOVA_RARELY(condition) (condition)
#endif

QOVA_DRAW_INLINE bool RenderTarget::StateValidity::holdsHere() const
{
    return priv::ActivationGeneration::current() == m_generation &&
           priv::PlatformContext::current() == m_platformContext;
}

RenderTarget::StateValidity::Claim RenderTarget::StateValidity::claim(priv::GlContext* context, std::uint64_t target,
                                                                      bool borrowed)
{
    Claim claim = Claim::Kept;
    if (context && (context->getTarget() != target || m_context != context->getId()))
    {
        // Only a new target's first use of a new context finds nothing there.
        claim = context->getTarget() != 0 || m_context != 0 ? Claim::Taken : Claim::Fresh;
        context->setTarget(target);
        m_context = context->getId();
        priv::ActivationGeneration::advance();
    }
    m_generation = borrowed ? priv::ActivationGeneration::None : priv::ActivationGeneration::current();
    m_platformContext = priv::PlatformContext::current();
    return claim;
}

bool RenderTarget::StateValidity::drawsFor(const priv::GlContext& context, std::uint64_t target)
{
    return context.getTarget() == target;
}

void RenderTarget::StateValidity::disown(priv::GlContext& context, std::uint64_t target)
{
    if (context.getTarget() != target)
        context.setTarget(0);
}

QOVA_DRAW_INLINE bool RenderTarget::isActiveHere() const
{
    return m_validity.holdsHere();
}

// NOTE: per thread, not per target: two threads may draw one render texture
// at once (outside what the guide allows, but it must not break the shared
// context): each gives back only what its own operation borrowed. An
// operation never starts another on the same thread, so one slot serves.
void RenderTarget::setContextBorrowed(bool borrowed)
{
    if (!borrowed)
        return;
    borrowingTarget.setValue(this);
    ++m_borrowers;
}

bool RenderTarget::borrowedHere() const
{
    return m_borrowers.load(std::memory_order_relaxed) != 0 && borrowingTarget.getValue() == this;
}

void RenderTarget::giveBackBorrowed()
{
    if (borrowingTarget.getValue() != this)
        return;
    borrowingTarget.setValue(nullptr);
    --m_borrowers;
    activate(false);
}

bool RenderTarget::beginOperation()
{
    if (!activate(true))
    {
        endOperation();
        return false;
    }

    // The context's states are another target's (or the cache describes
    // another context): this target's cache is no longer what was sent last.
    const StateValidity::Claim claim = m_validity.claim(priv::GlContext::getActiveContext(), m_id, borrowedHere());
    if (claim == StateValidity::Claim::Taken)
    {
        // The scissor test belongs to the context: another target may have
        // left its clip on there, so it is sent at this target's next draw or
        // clear.
        m_cache.known.scissor = false;
        m_cache.clipChanged = true;
    }
    if (claim != StateValidity::Claim::Kept)
        m_cache.known.statesSet = false;
    return true;
}

QOVA_DRAW_INLINE void RenderTarget::bindTexture(const Texture* texture, bool force, bool normalized)
{
    // A bind made by anyone else since ours advanced the generation: what is
    // bound may not be what the cache says.
    const std::uint64_t textureId = texture ? texture->m_cacheId : 0;
    const bool boundElsewhere =
        Texture::s_bindGeneration.load(std::memory_order_relaxed) != m_cache.sent.bindGeneration;
    if (!force && !QOVA_RARELY(boundElsewhere) && textureId == m_cache.sent.textureId &&
        (textureId == 0 || normalized == m_cache.sent.textureNormalized))
        return;

    // Such a bind may have loaded a texture matrix too.
    if (boundElsewhere)
        m_cache.known.textureMatrixIdentity = false;
    const bool named = texture && texture->m_textureName;
    if (normalized && named && !m_cache.known.textureMatrixIdentity)
    {
        // A binding in texels left its scale in the texture matrix.
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
    }
    Texture::applyBinding(texture, normalized ? Texture::Normalized : Texture::Pixels);
    m_cache.sent.textureId = textureId;
    m_cache.sent.textureNormalized = normalized;
    m_cache.known.textureMatrixIdentity = !named || (normalized && !texture->m_pixelsFlipped);
    m_cache.sent.bindGeneration = Texture::s_bindGeneration.load(std::memory_order_relaxed);
}

Vector2f RenderTarget::texelScale(const Texture& texture)
{
    const Vector2u size = texture.m_actualSize;
    return Vector2f(size.x ? 1.f / static_cast<float>(size.x) : 0.f, size.y ? 1.f / static_cast<float>(size.y) : 0.f);
}

// Points OpenGL's three client arrays at packed vertices.
void RenderTarget::setVertexPointers(const Vertex* vertices)
{
    const char* base = reinterpret_cast<const char*>(vertices);
    constexpr GLsizei stride = sizeof(Vertex);
    glVertexPointer(2, GL_FLOAT, stride, base + offsetof(Vertex, position));
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, base + offsetof(Vertex, color));
    glTexCoordPointer(2, GL_FLOAT, stride, base + offsetof(Vertex, texCoords));
    m_cache.sent.vertexArray = vertices;
}

// NOTE: Transform::transformPoint's arithmetic, inlined: it runs for every
// vertex of every sprite.
QOVA_DRAW_INLINE void RenderTarget::transformIntoCache(const Vertex* vertices, std::uint64_t vertexCount,
                                                       const Transform& transform)
{
    const float* m = transform.getMatrix();
    for (std::uint64_t i = 0; i < vertexCount; ++i)
    {
        const Vector2f& position = vertices[i].position;
        Vertex& cached = m_cache.vertexCache[i];
        cached.position.x = (m[0] * position.x + m[4] * position.y) + m[12];
        cached.position.y = (m[1] * position.x + m[5] * position.y) + m[13];
        cached.color = vertices[i].color;
        cached.texCoords = vertices[i].texCoords;
    }
}

// The identity for the vertex cache (already there while the pointers
// address it), the draw's transform for its own vertices, and for a batch
// its transform unless both it and what is there are the identity.
QOVA_DRAW_INLINE void RenderTarget::applyModelView(const Transform& transform, DrawPath path)
{
    switch (path)
    {
        case DrawPath::ViaCache:
            if (QOVA_RARELY(m_cache.sent.vertexArray != m_cache.vertexCache))
            {
                glLoadMatrixf(Transform::Identity.getMatrix());
                m_cache.known.modelViewIdentity = true;
            }
            break;
        case DrawPath::Direct:
            glLoadMatrixf(transform.getMatrix());
            m_cache.known.modelViewIdentity = false;
            break;
        case DrawPath::Batch:
        {
            const bool identity = transform == Transform::Identity;
            if (!identity || !m_cache.known.modelViewIdentity)
                glLoadMatrixf(transform.getMatrix());
            m_cache.known.modelViewIdentity = identity;
            break;
        }
    }
}

// The cache's pointers stay as long as small draws follow each other; a
// direct draw always points at its own vertices; a batch unless already there.
QOVA_DRAW_INLINE void RenderTarget::applyVertexPointers(const Vertex* vertices, DrawPath path)
{
    const Vertex* array = path == DrawPath::ViaCache ? m_cache.vertexCache : vertices;
    if (path == DrawPath::Direct || m_cache.sent.vertexArray != array)
        setVertexPointers(array);
}

// The hot path: a run of sprite draws with one texture costs, after the
// first, a transform of four points here and one glDrawArrays.
QOVA_DRAW_INLINE void RenderTarget::drawPrimitives(const Vertex* vertices, std::uint64_t vertexCount,
                                                   PrimitiveType type, const Transform& transform,
                                                   const BlendMode& blendMode, const Texture* texture,
                                                   const Shader* shader, bool batch)
{
    if (QOVA_RARELY(!isActiveHere()) && !beginOperation())
        return;

    if (QOVA_RARELY(!m_cache.known.statesSet))
        resetStates(Shader::isAvailable());

    // Small draws are transformed here, so the model-view matrix stays the
    // identity and the array pointers keep addressing the cache.
    const DrawPath path = batch                                         ? DrawPath::Batch
                          : vertexCount <= StatesCache::VertexCacheSize ? DrawPath::ViaCache
                                                                        : DrawPath::Direct;
    if (path == DrawPath::ViaCache)
        transformIntoCache(vertices, vertexCount, transform);
    applyModelView(transform, path);

    if (QOVA_RARELY(m_cache.viewChanged))
        applyCurrentView();

    if (QOVA_RARELY(m_cache.clipChanged))
        applyClip();

    if (QOVA_RARELY(blendMode != m_cache.sent.blendMode))
        applyBlendMode(blendMode);

    bindTexture(texture, false, batch);

    if (QOVA_RARELY(shader != nullptr))
        Shader::bind(shader);

    applyVertexPointers(vertices, path);

    if (batch)
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(vertexCount / 4 * 6), GL_UNSIGNED_SHORT, batchIndices());
    else
        glDrawArrays(primitiveModes[type], 0, static_cast<GLsizei>(vertexCount));

    if (QOVA_RARELY(shader != nullptr))
        Shader::bind(nullptr);

    if (QOVA_RARELY(texture && texture->m_unbindAfterDraw))
        bindTexture(nullptr, true);
    endOperation();
}

RenderTarget::RenderTarget() : m_id(++lastTargetId)
{
}

RenderTarget::~RenderTarget() = default;

void RenderTarget::initialize()
{
    const Vector2u size = getSize();
    m_defaultView.reset(FloatRect(0.f, 0.f, static_cast<float>(size.x), static_cast<float>(size.y)));
    m_view = m_defaultView;
    m_cache.known.statesSet = false;
    // The size, and so whether the target can be activated at all, may have changed.
    m_validity.forget();
    // OpenGL counts scissor rows from the bottom: a new height moves them.
    m_cache.clipChanged = !m_clips.empty();
}

void RenderTarget::pushClip(const IntRect& pixels)
{
    IntRect clip(pixels.left, pixels.top, std::max(pixels.width, 0), std::max(pixels.height, 0));
    if (!m_clips.empty())
        clip = intersection(m_clips.back(), clip);
    m_clips.push_back(clip);
    m_cache.clipChanged = true;
}

void RenderTarget::popClip()
{
    if (m_clips.empty())
    {
        if (!unbalancedPopReported.exchange(true))
            err() << "RenderTarget::popClip ignored: no clip rectangle was pushed" << std::endl;
        return;
    }
    m_clips.pop_back();
    m_cache.clipChanged = true;
}

IntRect RenderTarget::getClip() const
{
    if (!m_clips.empty())
        return m_clips.back();
    const Vector2u size = getSize();
    return IntRect(0, 0, static_cast<std::int32_t>(size.x), static_cast<std::int32_t>(size.y));
}

// The scissor test is sent only when clips are in use, and each of its
// states only when it differs from what was sent last.
void RenderTarget::applyClip()
{
    m_cache.clipChanged = false;
    if (m_clips.empty())
    {
        if (m_cache.sent.scissorEnabled || !m_cache.known.scissor)
            glDisable(GL_SCISSOR_TEST);
        m_cache.sent.scissorEnabled = false;
        m_cache.known.scissor = true;
        return;
    }

    // Rows from the bottom, unless the target's first row is its top one.
    const IntRect& clip = m_clips.back();
    IntRect scissor = clip;
    if (!m_topRowFirst)
    {
        const std::int64_t bottom = std::int64_t(getSize().y) - (std::int64_t(clip.top) + clip.height);
        const std::int64_t limit = std::numeric_limits<std::int32_t>::max();
        scissor.top = static_cast<std::int32_t>(std::max(-limit - 1, std::min(bottom, limit)));
    }
    if (!m_cache.sent.scissorEnabled || !m_cache.known.scissor)
        glEnable(GL_SCISSOR_TEST);
    if (!(scissor == m_cache.sent.scissor) || !m_cache.known.scissor)
        glScissor(scissor.left, scissor.top, scissor.width, scissor.height);
    m_cache.sent.scissorEnabled = true;
    m_cache.sent.scissor = scissor;
    m_cache.known.scissor = true;
}

void RenderTarget::clear(const Color& color)
{
    if (!isActiveHere() && clearWhileInactive(color))
        return;
    clearNow(color);
}

void RenderTarget::clearNow(const Color& color)
{
    if (!isActiveHere() && !beginOperation())
        return;

    bindTexture(nullptr, true);
    if (m_cache.clipChanged)
        applyClip();

    glClearColor(color.r / 255.f, color.g / 255.f, color.b / 255.f, color.a / 255.f);
    glClear(GL_COLOR_BUFFER_BIT);
    endOperation();
}

bool RenderTarget::clearWhileInactive(const Color&)
{
    return false;
}

bool RenderTarget::mayHaveScissorOn(const priv::GlContext& context) const
{
    return !StateValidity::drawsFor(context, m_id) || m_cache.sent.scissorEnabled || !m_cache.known.scissor;
}

// The texture the clear would unbind is bound again by the next draw, and
// the scissor test is off after it (the rectangle stays as it was). Another
// target that holds its states in the context learns it at its next use.
void RenderTarget::noteWaitingClear(priv::GlContext& context)
{
    m_cache.sent.bindGeneration = ~std::uint64_t(0);
    m_cache.sent.scissorEnabled = false;
    StateValidity::disown(context, m_id);
}

void RenderTarget::setView(const View& view)
{
    m_view = view;
    m_cache.viewChanged = true;
}

IntRect RenderTarget::getViewport(const View& view) const
{
    const float width = static_cast<float>(getSize().x);
    const float height = static_cast<float>(getSize().y);
    const FloatRect& viewport = view.getViewport();

    return IntRect(toPixels(width * viewport.left + 0.5f), toPixels(height * viewport.top + 0.5f),
                   toPixels(width * viewport.width + 0.5f), toPixels(height * viewport.height + 0.5f));
}

Vector2f RenderTarget::mapPixelToCoords(const Vector2i& point) const
{
    return mapPixelToCoords(point, getView());
}

// The pixel goes to OpenGL's normalised range over the viewport, then back
// through the inverse projection into the world.
Vector2f RenderTarget::mapPixelToCoords(const Vector2i& point, const View& view) const
{
    const IntRect viewport = getViewport(view);
    const Vector2f normalized(-1.f + toUnitRange(std::int64_t(point.x) - viewport.left, viewport.width),
                              1.f - toUnitRange(std::int64_t(point.y) - viewport.top, viewport.height));
    return view.getInverseTransform().transformPoint(normalized);
}

Vector2i RenderTarget::mapCoordsToPixel(const Vector2f& point) const
{
    return mapCoordsToPixel(point, getView());
}

// The pixel that contains the point. The floor is taken a small tolerance
// to the right of the point, so that a pixel's top-left corner mapped to the
// world and back (with the projection's rounding) gives that pixel again.
Vector2i RenderTarget::mapCoordsToPixel(const Vector2f& point, const View& view) const
{
    // A 256th of a pixel: far below any hit test's precision, far above the
    // float error of a round trip through the view's matrices.
    constexpr float tolerance = 1.f / 256.f;
    const Vector2f normalized = view.getTransform().transformPoint(point);
    const IntRect viewport = getViewport(view);
    const float x = (normalized.x + 1.f) / 2.f * static_cast<float>(viewport.width) + static_cast<float>(viewport.left);
    const float y = (1.f - normalized.y) / 2.f * static_cast<float>(viewport.height) + static_cast<float>(viewport.top);
    return Vector2i(toPixels(std::floor(x + tolerance)), toPixels(std::floor(y + tolerance)));
}

void RenderTarget::draw(const Drawable& drawable, const RenderStates& states)
{
    drawable.draw(*this, states);
}

// NOTE: the type check compares type_info addresses, not names: a miss only
// sends the sprite down the general path. The cases other than a plain sprite
// with the caller's identity transform leave through calls of their own, so
// that the common one keeps few registers to save.
void RenderTarget::draw(const Sprite& sprite, const RenderStates& states)
{
    if (&typeid(sprite) != &typeid(Sprite))
    {
        drawDerivedSprite(sprite, states);
        return;
    }
    if (!sprite.m_texture)
        return;
    if (&states != &RenderStates::Default && !isIdentityTransform(states.transform))
    {
        drawCombinedSprite(sprite, states);
        return;
    }
    drawPrimitives(sprite.m_vertices, 4, TriangleStrip, sprite.getTransform(), states.blendMode, sprite.m_texture,
                   states.shader, false);
}

// A class derived from Sprite may draw itself otherwise.
void RenderTarget::drawDerivedSprite(const Sprite& sprite, const RenderStates& states)
{
    draw(static_cast<const Drawable&>(sprite), states);
}

// The sprite's transform applies first, then the caller's.
void RenderTarget::drawCombinedSprite(const Sprite& sprite, const RenderStates& states)
{
    Transform combined = states.transform;
    combined *= sprite.getTransform();
    drawPrimitives(sprite.m_vertices, 4, TriangleStrip, combined, states.blendMode, sprite.m_texture, states.shader,
                   false);
}

void RenderTarget::draw(const Vertex* vertices, std::uint64_t vertexCount, PrimitiveType type,
                        const RenderStates& states)
{
    if (!vertices || vertexCount == 0)
        return;
    if (static_cast<unsigned int>(type) >= primitiveModeCount)
    {
        err() << "Invalid value for qv::PrimitiveType! Nothing is drawn." << std::endl;
        return;
    }
    drawPrimitives(vertices, vertexCount, type, states.transform, states.blendMode, states.texture, states.shader,
                   false);
}

void RenderTarget::drawBatch(const Vertex* vertices, std::uint64_t vertexCount, const RenderStates& states)
{
    if (!vertices)
        return;
    for (std::uint64_t first = 0; first < vertexCount; first += batchChunkSprites * 4)
        drawPrimitives(vertices + first, std::min(vertexCount - first, batchChunkSprites * 4), Triangles,
                       states.transform, states.blendMode, states.texture, states.shader, true);
}

void RenderTarget::resetGLStates()
{
    // NOTE: asked before activating: the first answer may borrow a transient context.
    const bool shadersAvailable = Shader::isAvailable();

    if (!isActiveHere() && !beginOperation())
        return;
    // The states no draw sends, once they are known to be loaded.
    priv::GlExtensionLoader::ensureLoaded();
    priv::HostGlStates::reset();
    m_cache.sent.scissorEnabled = false;
    m_cache.known.scissor = true;
    resetStates(shadersAvailable);
    endOperation();
}

void RenderTarget::resetStates(bool shadersAvailable)
{
    priv::GlExtensionLoader::ensureLoaded();

    if (ARB_multitexture && glClientActiveTextureARB && glActiveTextureARB)
    {
        glClientActiveTextureARB(GL_TEXTURE0_ARB);
        glActiveTextureARB(GL_TEXTURE0_ARB);
    }

    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glMatrixMode(GL_MODELVIEW);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    m_cache.known.statesSet = true;

    applyBlendMode(BlendAlpha);
    glLoadMatrixf(Transform::Identity.getMatrix());
    m_cache.known.modelViewIdentity = true;
    bindTexture(nullptr, true);

    if (shadersAvailable)
        Shader::bind(nullptr);

    m_cache.sent.vertexArray = nullptr;
    // Code of the caller's may have changed the scissor test: with clips in
    // use, it is sent again at the next draw.
    if (!m_clips.empty() || m_cache.sent.scissorEnabled)
    {
        m_cache.known.scissor = false;
        m_cache.clipChanged = true;
    }
    setView(getView());
}

// OpenGL counts viewport rows from the bottom, views from the top.
void RenderTarget::applyCurrentView()
{
    const IntRect viewport = getViewport(m_view);
    if (m_topRowFirst)
    {
        // Rows count from the top here, as in the view: the projection is
        // turned upside down instead.
        glViewport(viewport.left, viewport.top, viewport.width, viewport.height);
        float projection[16];
        const float* matrix = m_view.getTransform().getMatrix();
        for (int i = 0; i < 16; ++i)
            projection[i] = (i % 4 == 1) ? -matrix[i] : matrix[i];
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection);
        glMatrixMode(GL_MODELVIEW);
        m_cache.viewChanged = false;
        return;
    }

    // In 64 bits: a viewport far outside the target must not wrap around.
    const std::int64_t top = std::int64_t(getSize().y) - (std::int64_t(viewport.top) + viewport.height);
    const std::int64_t limit = std::numeric_limits<std::int32_t>::max();
    glViewport(viewport.left, static_cast<GLint>(std::max(-limit - 1, std::min(top, limit))), viewport.width,
               viewport.height);

    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(m_view.getTransform().getMatrix());
    glMatrixMode(GL_MODELVIEW);

    m_cache.viewChanged = false;
}

void RenderTarget::applyBlendMode(const BlendMode& mode)
{
    if (EXT_blend_func_separate && glBlendFuncSeparateEXT)
    {
        glBlendFuncSeparateEXT(factorToGl(mode.colorSrcFactor), factorToGl(mode.colorDstFactor),
                               factorToGl(mode.alphaSrcFactor), factorToGl(mode.alphaDstFactor));
    }
    else
    {
        // Without separate factors, alpha is blended with the colour factors.
        glBlendFunc(factorToGl(mode.colorSrcFactor), factorToGl(mode.colorDstFactor));
    }

    const bool equationsAvailable = EXT_blend_minmax && EXT_blend_subtract;
    if (equationsAvailable && EXT_blend_equation_separate && glBlendEquationSeparateEXT)
    {
        glBlendEquationSeparateEXT(equationToGl(mode.colorEquation), equationToGl(mode.alphaEquation));
    }
    else if (equationsAvailable && glBlendEquationEXT)
    {
        glBlendEquationEXT(equationToGl(mode.colorEquation));
    }
    else if ((mode.colorEquation != BlendMode::Add || mode.alphaEquation != BlendMode::Add) &&
             !blendEquationWarningGiven.exchange(true))
    {
        // OpenGL keeps adding: the equation cannot be selected.
        err() << "OpenGL extension EXT_blend_minmax and/or EXT_blend_subtract unavailable" << std::endl;
        err() << "Selecting a blend equation not possible" << std::endl;
        err() << "Ensure that hardware acceleration is enabled if available" << std::endl;
    }

    m_cache.sent.blendMode = mode;
}
} // namespace qv
