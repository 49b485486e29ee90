#pragma once

#include <qova/graphics/Drawable.hpp>
#include <qova/graphics/Vertex.hpp>
#include <qova/system/Vector2.hpp>

#include <cstddef>
#include <vector>

namespace qv
{
class Sprite;
class Texture;

// Many sprites drawn with one OpenGL draw per run of consecutive sprites that
// share a texture. add() takes a sprite as it is at that moment: its corners
// go through its transform on the processor, so later changes to the sprite
// show only once it is added again (clear() and refill each frame). The
// picture is the one the same sprites drawn one by one would give, in order.
// Textures are not owned and must outlive the batch's draws.
class SpriteBatch : public Drawable
{
public:
    SpriteBatch() = default;

    // A sprite without a texture draws nothing, and is not added.
    void add(const Sprite& sprite);

    // Forgets the sprites, keeping the storage for the next fill.
    void clear();

    std::size_t getSpriteCount() const { return m_used / 6; }

private:
    void draw(RenderTarget& target, RenderStates states) const override;

    void startRun(const Texture* texture);
    void grow();

    // Consecutive sprites with one texture: their triangles, six vertices
    // each, from first up to the next run's first.
    struct Run
    {
        const Texture* texture;
        std::size_t first;
    };

    std::vector<Vertex> m_vertices; // m_used of them hold sprites, the rest is room
    std::size_t m_used = 0;
    std::vector<Run> m_runs;
    const Texture* m_runTexture = nullptr;
    Vector2f m_texelScale; // of the current run's texture
};
} // namespace qv
