#pragma once

#include <qova/Config.hpp>
#include <qova/graphics/Drawable.hpp>
#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/Vertex.hpp>
#include <qova/system/Vector2.hpp>

#include <cstddef>
#include <memory>
#include <vector>

namespace qv
{
class Text;
class Texture;
class Transform;

/// Many sprites drawn with one OpenGL draw per run of consecutive sprites that
/// share a texture. add() takes a sprite as it is at that moment: its corners
/// go through its transform on the processor, so later changes to the sprite
/// show only once it is added again (clear() and refill each frame). The
/// picture is the one the same sprites drawn one by one would give, in order,
/// with the same render states, pixel for pixel: under a caller's transform
/// other than the identity the batch combines it with each sprite's transform
/// on the processor, as a sprite drawn alone does, at a cost per sprite at
/// each such draw. Textures are not owned and must outlive the batch's draws (the
/// pages of texts' fonts are kept by the batch until clear()).
/// Draw it with target.draw(batch), or target.draw(batch, states), on a
/// render window or render texture.
class QOVA_GRAPHICS_API SpriteBatch : public Drawable
{
public:
    /// An empty batch.
    SpriteBatch() = default;

    /// Adds the sprite as it is now, after those added before; a sprite
    /// without a texture draws nothing, and is not added.
    void add(const Sprite& sprite);

    /// Adds the text's glyphs as the text is now, after what was added
    /// before, in as few runs as the text has atlas pages; nothing for a text
    /// without a live font. Programs that call it link QOVA::text.
    void add(const Text& text);

    /// Forgets the sprites, keeping the storage for the next fill.
    void clear();

    /// How many quads (sprites, and glyphs of texts) were added since the last clear().
    std::size_t getSpriteCount() const { return m_used / 4; }

private:
    void draw(RenderTarget& target, RenderStates states) const override;

    void startRun(const Texture* texture);
    // Quads given as the two triangles of their strip (six vertices each, in
    // the order a strip makes them), texture coordinates in texels, through
    // transform; each axis-aligned in its local space, its first vertex the
    // top-left corner and its last the bottom-right.
    void addQuads(const Texture& texture, const Vertex* triangles, std::size_t quadCount, const Transform& transform);
    void grow();

    // The sprites' vertices with each sprite's transform combined with
    // transform, as drawing the sprite alone combines them.
    const Vertex* combinedVertices(const Transform& transform) const;

    // What a quad's corners need besides their vertices to be transformed
    // again: its drawable's transform's six affine values (matrix elements
    // 0, 1, 4, 5, 12 and 13) and its local corners, top-left and
    // bottom-right (a sprite's are (0, 0) and (w, h), a glyph's where the
    // text placed it).
    struct Placement
    {
        float m0, m1, m4, m5, m12, m13;
        Vector2f low, high;
    };

    // Consecutive sprites with one texture: their four corners each, from
    // first up to the next run's first.
    struct Run
    {
        const Texture* texture;
        std::size_t first;
    };

    std::vector<Vertex> m_vertices; // m_used of them hold sprites, the rest is room
    std::size_t m_used = 0;
    std::vector<Placement> m_placements;    // one per quad, m_used / 4 of them in use
    mutable std::vector<Vertex> m_combined; // combinedVertices' result, kept for its storage
    std::vector<Run> m_runs;
    const Texture* m_runTexture = nullptr;
    Vector2f m_texelScale; // of the current run's texture
    std::vector<std::shared_ptr<Texture>> m_fontPages; // the texts' atlas pages added since clear(), kept alive
};

// Inline: a program adds every sprite of every frame.
// The sprite's strip (top-left, bottom-left, top-right, bottom-right) goes in
// as it is, four vertices; the target draws it as the two triangles OpenGL
// makes of a strip, in the same vertex order. Texture coordinates are
// divided here by the storage size, as the texture matrix does for a single
// sprite, so the batch needs no texture matrix.
inline void SpriteBatch::add(const Sprite& sprite)
{
    const Texture* texture = sprite.m_texture;
    if (!texture)
        return;
    if (texture != m_runTexture)
        startRun(texture);
    if (m_used + 4 > m_vertices.size())
        grow();

    const float* m = sprite.getTransform().getMatrix();
    const float scaleX = m_texelScale.x;
    const float scaleY = m_texelScale.y;
    m_placements[m_used / 4] =
        Placement{m[0], m[1], m[4], m[5], m[12], m[13], sprite.m_vertices[0].position, sprite.m_vertices[3].position};
    Vertex* out = m_vertices.data() + m_used;
    for (int i = 0; i < 4; ++i)
    {
        const Vertex& local = sprite.m_vertices[i];
        out[i].position.x = (m[0] * local.position.x + m[4] * local.position.y) + m[12];
        out[i].position.y = (m[1] * local.position.x + m[5] * local.position.y) + m[13];
        out[i].color = local.color;
        out[i].texCoords.x = local.texCoords.x * scaleX;
        out[i].texCoords.y = local.texCoords.y * scaleY;
    }
    m_used += 4;
}
} // namespace qv
