// The benchmark scene: N sprites of one 32 x 32 RGBA texture, positions and
// rotations from a fixed seed, drawn 8 px or 32 px wide into an 800 x 600
// target. Every arm (the library, the raw arms, the peer) draws exactly
// these quads.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qvb
{
constexpr int SceneWidth = 800;
constexpr int SceneHeight = 600;
constexpr int TextureSize = 32;

// The sprite counts and sizes every draw benchmark walks.
constexpr std::size_t Counts[] = {1000, 10000, 50000};
constexpr float Sizes[] = {8.f, 32.f};

// "N=1000 8px": names a point of the scene in result lines.
inline std::string label(std::size_t n, float size)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "N=%zu %gpx", n, static_cast<double>(size));
    return buf;
}

struct SpriteInstance
{
    float x, y;     // position of the sprite's centre
    float rotation; // degrees, clockwise on a y-down screen
    float m[6];     // local -> target: x' = m0 x + m1 y + m2, y' = m3 x + m4 y + m5
};

// Same layout as the library's vertex: position, colour, texture coordinates.
struct RawVertex
{
    float x, y;
    std::uint8_t r, g, b, a;
    float u, v;
};
static_assert(sizeof(RawVertex) == 20, "vertices are packed");

class Rng
{
public:
    explicit Rng(std::uint32_t seed) : m_state(seed ? seed : 1) {}
    std::uint32_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    float uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(next() >> 8) / 16777216.0f; }

private:
    std::uint32_t m_state;
};

// The sprite's local quad: (0,0) to (size,size), rotating about its centre.
// The transform is computed exactly as a transformable with origin
// (size/2, size/2), the instance's position and rotation and unit scale.
inline void computeMatrix(SpriteInstance& s, float size)
{
    const float angle = s.rotation * -3.1415927f / 180.f;
    const float c = std::cos(angle);
    const float sn = std::sin(angle);
    const float ox = size * 0.5f;
    const float oy = size * 0.5f;
    s.m[0] = c;
    s.m[1] = sn;
    s.m[2] = s.x - (ox * c + oy * sn);
    s.m[3] = -sn;
    s.m[4] = c;
    s.m[5] = ox * sn - oy * c + s.y;
}

inline std::vector<SpriteInstance> makeScene(std::size_t count, float size, std::uint32_t seed = 0x2545F491u)
{
    Rng rng(seed);
    std::vector<SpriteInstance> sprites(count);
    for (SpriteInstance& s : sprites)
    {
        s.x = rng.uniform(0.f, static_cast<float>(SceneWidth));
        s.y = rng.uniform(0.f, static_cast<float>(SceneHeight));
        s.rotation = rng.uniform(0.f, 360.f);
        computeMatrix(s, size);
    }
    return sprites;
}

// The area of the texture a sprite of that size shows, in texels: the whole
// texture at 32 px, its centre at 8 px (sprites keep their texels' size).
inline void textureArea(float size, int& left, int& top)
{
    left = (TextureSize - static_cast<int>(size)) / 2;
    top = left;
}

// A 32 x 32 RGBA disc with a soft edge: opaque in the middle, transparent in
// the corners, so blending does real work.
inline std::vector<std::uint8_t> makeSpritePixels()
{
    std::vector<std::uint8_t> p(TextureSize * TextureSize * 4);
    for (int y = 0; y < TextureSize; ++y)
        for (int x = 0; x < TextureSize; ++x)
        {
            const float dx = (static_cast<float>(x) + 0.5f) / TextureSize * 2.f - 1.f;
            const float dy = (static_cast<float>(y) + 0.5f) / TextureSize * 2.f - 1.f;
            const float d = std::sqrt(dx * dx + dy * dy);
            float alpha = (1.15f - d) * 4.f;
            alpha = alpha < 0.f ? 0.f : (alpha > 1.f ? 1.f : alpha);
            std::uint8_t* px = &p[(y * TextureSize + x) * 4];
            px[0] = static_cast<std::uint8_t>(64 + x * 6);
            px[1] = static_cast<std::uint8_t>(64 + y * 6);
            px[2] = static_cast<std::uint8_t>(200);
            px[3] = static_cast<std::uint8_t>(alpha * 255.f + 0.5f);
        }
    return p;
}
} // namespace qvb
