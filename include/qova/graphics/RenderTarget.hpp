#pragma once

#include <qova/Config.hpp>
#include <qova/graphics/BlendMode.hpp>
#include <qova/graphics/Color.hpp>
#include <qova/graphics/PrimitiveType.hpp>
#include <qova/graphics/Rect.hpp>
#include <qova/graphics/RenderStates.hpp>
#include <qova/graphics/Vertex.hpp>
#include <qova/graphics/View.hpp>
#include <qova/system/NonCopyable.hpp>
#include <qova/system/Vector2.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv
{
namespace priv
{
class GlContext;
}

class Drawable;
class Shader;
class Sprite;
class SpriteBatch;
class Texture;

/// A 2D surface with an OpenGL context that vertex arrays are drawn into
/// through the fixed-function pipeline. It remembers the OpenGL state it sent
/// last and sends a state again only when it changes.
class QOVA_GRAPHICS_API RenderTarget : NonCopyable
{
public:
    virtual ~RenderTarget();

    /// The size of the surface in pixels.
    virtual Vector2u getSize() const = 0;

    /// Fills the surface, or the clip in force, with color. A render window
    /// cleared with no clip in force, while another render window's context
    /// is current on this thread and its own is current on no thread, is
    /// filled at its next activation instead (its next draw, display() or
    /// setActive(true)), so that clearing switches no context. With an OpenGL
    /// context of the program's own current on this thread, a render window
    /// is cleared at once and the program's context is made current again.
    void clear(const Color& color = Color(0, 0, 0, 255));

    /// Draws through a copy of view from the next draw on.
    void setView(const View& view);
    /// The view that draws go through.
    const View& getView() const { return m_view; }
    /// The view that shows the surface one world unit per pixel, from (0, 0) at the top left.
    const View& getDefaultView() const { return m_defaultView; }

    /// The view's viewport in pixels of this target.
    IntRect getViewport(const View& view) const;

    /// @{
    /// A pixel of the target to the world point at its top-left corner, and
    /// a world point to the pixel that contains it; by the current view or by
    /// the one given. A pixel mapped to the world and back is the same pixel.
    /// A point within 1/256 of a pixel left of (or above) a pixel's edge
    /// counts as inside that pixel.
    Vector2f mapPixelToCoords(const Vector2i& point) const;
    Vector2f mapPixelToCoords(const Vector2i& point, const View& view) const;
    Vector2i mapCoordsToPixel(const Vector2f& point) const;
    Vector2i mapCoordsToPixel(const Vector2f& point, const View& view) const;
    /// @}

    /// Limits every later draw and clear() to the rectangle of pixels given,
    /// from the top-left corner of the target, intersected with the clip in
    /// force (so a nested clip never widens its parent's). The clip does not
    /// follow the view, and stays on the same pixels when the target's size
    /// changes. An empty rectangle (or an empty intersection) clips away
    /// everything.
    void pushClip(const IntRect& pixels);
    /// Puts back the clip in force before the last pushClip(); a pop without
    /// a push is ignored, with a line on err() (once per process).
    void popClip();
    /// The clip in force, in pixels; the whole target when none is.
    IntRect getClip() const;

    /// Lets drawable draw itself into this target with states.
    void draw(const Drawable& drawable, const RenderStates& states = RenderStates::Default);
    /// Draws sprite, as drawing it as a Drawable does and with the same OpenGL
    /// calls, through a shorter path: no copy of the states, and no combine
    /// when the caller's transform is the identity.
    void draw(const Sprite& sprite, const RenderStates& states = RenderStates::Default);
    /// Draws vertexCount vertices assembled as type, with states.
    void draw(const Vertex* vertices, std::uint64_t vertexCount, PrimitiveType type,
              const RenderStates& states = RenderStates::Default);

    /// Sets every OpenGL state the target relies on. Call it after OpenGL
    /// calls of your own that changed them: besides what each draw sends
    /// (blending, texture, matrices, view, arrays), it turns the stencil,
    /// scissor (the clip in force is sent again), alpha and depth tests,
    /// culling and logic op off, fills polygons, turns the normal, index,
    /// edge-flag, secondary-colour and fog-coordinate arrays off, unbinds
    /// buffer objects, leaves texture unit 0 active and modulating with the
    /// other units' textures and coordinate arrays off, and packs pixel rows
    /// as OpenGL does by default (no row length or skips, alignment 4). No
    /// draw sends these; the first draw sends only what draws send.
    void resetGLStates();

protected:
    /// A target with default views; call initialize() once the size is known.
    RenderTarget();

    /// Make the target's context current on this thread, or release it.
    virtual bool activate(bool active) = 0;

    /// Makes the target ready for OpenGL calls on this thread: activates it
    /// unless it is known to be active here already, and, when another target
    /// drew in the same context since, makes the next draw set the OpenGL
    /// states again. False when the target cannot be activated. Pair it with
    /// endOperation().
    bool beginOperation();
    /// Gives back a context that activate() borrowed for the calling
    /// thread's operation; nothing when this thread's operation borrowed
    /// none (another thread's may have).
    void endOperation()
    {
        if (m_borrowers.load(std::memory_order_relaxed) != 0)
            giveBackBorrowed();
    }
    /// For activate(): true when the context it made current is only lent to
    /// the calling thread's operation, which endOperation() then gives back.
    void setContextBorrowed(bool borrowed);

    /// Called by clear() when the target is not active on this thread: true
    /// when the derived class took care of the clear (its context clears the
    /// surface at its next activation, see noteWaitingClear(), or it cleared
    /// through clearNow() itself); false for clear() to activate the target
    /// and clear now (the default).
    virtual bool clearWhileInactive(const Color& color);

    /// clear() with the target activated for it (and given back afterwards).
    void clearNow(const Color& color);

    /// For clearWhileInactive(): whether the scissor test may be on in
    /// context, the target's own (this target's clip, or another target's
    /// that drew in it last).
    bool mayHaveScissorOn(const priv::GlContext& context) const;
    /// For clearWhileInactive(): context, the target's own, current on no
    /// thread, will clear its whole surface, scissor test off, before
    /// anything else is drawn in it.
    void noteWaitingClear(priv::GlContext& context);

    /// How many clip rectangles are pushed (0 when no clip is in force).
    std::size_t getClipDepth() const { return m_clips.size(); }

    /// For derived classes, once their size is known: sizes the views and
    /// makes the next draw reset the OpenGL states.
    void initialize();

    /// For targets whose first row of pixels is the top one (a texture drawn
    /// into through a framebuffer): views are applied upside down for them.
    void setTopRowFirst(bool topRowFirst) { m_topRowFirst = topRowFirst; }

private:
    friend class SpriteBatch;

    // Whether the calling thread's operation on this target borrowed its context.
    bool borrowedHere() const;
    void giveBackBorrowed();

    // What the target last sent to its OpenGL context, and what it knows to
    // hold there. Between two draws:
    // - while known.statesSet is false nothing else is trusted: the next draw
    //   resets every state (resetGLStates) before it sends anything;
    // - sent.vertexArray is what the three client-array pointers address, and
    //   when that is vertexCache the model-view matrix is the identity;
    // - sent.textureId, sent.textureNormalized and known.textureMatrixIdentity
    //   hold only while Texture's bind generation equals sent.bindGeneration
    //   (anyone else's bind advances it);
    // - sent.scissorEnabled and sent.scissor hold while known.scissor is set;
    //   a reset clears it when clips are in use, and the scissor state is
    //   then sent whole at the next draw or clear.
    struct StatesCache
    {
        static constexpr std::uint64_t VertexCacheSize = 4;

        struct Sent
        {
            BlendMode blendMode;                 // BlendAlpha until something else is applied
            std::uint64_t textureId = 0;         // cacheId of the texture bound last, 0 for none
            bool textureNormalized = false;      // that texture was bound for 0-to-1 coordinates
            std::uint64_t bindGeneration = 0;    // Texture's bind generation after the target's own bind
            const Vertex* vertexArray = nullptr; // what the vertex pointers address
            bool scissorEnabled = false;         // GL_SCISSOR_TEST (OpenGL's default is off)
            IntRect scissor;                     // the glScissor rectangle, rows from the bottom
        };

        struct Known
        {
            bool statesSet = false;             // the persistent states have been set
            bool modelViewIdentity = false;     // the model-view matrix is the identity
            bool textureMatrixIdentity = false; // the texture matrix is the identity
            bool scissor = true;                // sent.scissorEnabled and sent.scissor hold
        };

        Sent sent;
        Known known;
        bool viewChanged = false;            // the view must be applied before the next draw
        bool clipChanged = false;            // the clip must be sent before the next draw or clear
        Vertex vertexCache[VertexCacheSize]; // the last small draw, pre-transformed
    };

    // Whether m_cache still describes what the OpenGL context current on the
    // calling thread holds for the target. The one owner of that question:
    // the thread's activation generation, the platform's current context and
    // which target the context last drew for (so which framebuffer is bound)
    // all meet here. A new kind of cached state needs its field in
    // StatesCache and, when something outside the target can make it untrue,
    // its check in claim().
    class StateValidity
    {
    public:
        // What claim() found in the context.
        enum class Claim
        {
            Kept,  // the context still holds this target's states
            Fresh, // the context held nobody's states, nor did the cache describe one
            Taken  // another target drew in the context, or the cache described another context
        };

        // True while the target is active on this thread as its last
        // activation left it (inline on the draw path: one thread-local read
        // and one platform call).
        bool holdsHere() const;
        // After an activation in context (or none): records the context as
        // drawing for target, and the thread's state after it. A borrowed
        // context goes back at the end of the operation, so it is not kept.
        Claim claim(priv::GlContext* context, std::uint64_t target, bool borrowed);
        // The next operation activates the target again.
        void forget() { m_generation = ~std::uintptr_t(0); }
        // Whether target's states are what context holds.
        static bool drawsFor(const priv::GlContext& context, std::uint64_t target);
        // Something other than target changed context's states: a target
        // other than target must set its states again there.
        static void disown(priv::GlContext& context, std::uint64_t target);

    private:
        // The thread's activation generation after the last activation, or
        // all ones while the target is not known to be active anywhere.
        std::uintptr_t m_generation = ~std::uintptr_t(0);
        const void* m_platformContext = nullptr; // the platform's current context after the last activation
        std::uint64_t m_context = 0;             // the id of the context that the cache describes
    };

    // How a draw's vertices reach OpenGL: a few transformed here into the
    // vertex cache (the model-view matrix stays the identity), all of them as
    // they are under the draw's transform, or a sprite batch's, whose matrix
    // and pointers are sent only when they differ from what was sent last.
    enum class DrawPath
    {
        ViaCache,
        Direct,
        Batch
    };

    // The whole of a vertex draw. With batch, the model-view matrix and the
    // vertex pointers are sent only when they differ from what was sent last.
    void drawPrimitives(const Vertex* vertices, std::uint64_t vertexCount, PrimitiveType type,
                        const Transform& transform, const BlendMode& blendMode, const Texture* texture,
                        const Shader* shader, bool batch);

    // Whether the target is active on this thread, as its last activation left it.
    bool isActiveHere() const;
    // resetGLStates() with the target active.
    void resetStates(bool shadersAvailable);

    void drawDerivedSprite(const Sprite& sprite, const RenderStates& states);
    void drawCombinedSprite(const Sprite& sprite, const RenderStates& states);

    // Pre-transformed sprites of a sprite batch, four vertices each in strip
    // order, their texture coordinates already divided by the texture's
    // storage size; each is drawn as the two triangles of its strip.
    void drawBatch(const Vertex* vertices, std::uint64_t vertexCount, const RenderStates& states);

    // What a sprite batch multiplies texel coordinates by: one over the
    // texture's storage size (0 for a texture without storage).
    static Vector2f texelScale(const Texture& texture);

    // Binds texture unless the cache says it is bound already (or always, with
    // force), and records what is bound. normalized binds it for coordinates
    // from 0 to 1, with the identity as texture matrix.
    void bindTexture(const Texture* texture, bool force, bool normalized = false);
    void setVertexPointers(const Vertex* vertices);
    void transformIntoCache(const Vertex* vertices, std::uint64_t vertexCount, const Transform& transform);
    void applyModelView(const Transform& transform, DrawPath path);
    void applyVertexPointers(const Vertex* vertices, DrawPath path);
    void applyCurrentView();
    void applyClip();
    void applyBlendMode(const BlendMode& mode);

    View m_defaultView;
    View m_view;
    StatesCache m_cache;
    std::vector<IntRect> m_clips; // the clips in force, each inside the one before
    bool m_topRowFirst = false;
    StateValidity m_validity; // whether m_cache still holds
    std::uint64_t m_id;       // never the same for two targets of the process
    // How many threads' operations on the target borrowed a context now;
    // which ones, a per-thread slot says (RenderTarget.cpp).
    std::atomic<int> m_borrowers{0};
};
} // namespace qv
