// The raw OpenGL arms, written the way a program without the library would
// draw the scene through the OpenGL 1.1 fixed-function pipeline. They only
// use OpenGL 1.1, so the same code runs under Wine and natively.
//   R1: per sprite, four vertices transformed on the processor into one
//       client array and one triangle-strip glDrawArrays (the library's shape).
//   R2: every sprite's two triangles in one array and one glDrawArrays.
//   R2i: every sprite's four corners in one array, drawn as indexed
//       triangles with 16-bit indices in chunks of 16,384 sprites: the
//       library's batch layout, the best an OpenGL 1.1 program can do.
// All three blend as the library's default blend mode does (separate
// alpha factors where the driver has them), so they pay for the same
// blending as the library and SDL2.
#pragma once

#include "gl.hpp"
#include "scene.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qvb
{
// Looks an OpenGL entry point up by name in the current context.
using ProcLookup = void* (*)(const char* name);
class RawArms
{
public:
    // The sprites a 16-bit index can reach in one indexed draw.
    static constexpr std::size_t ChunkSprites = 16384;

    // Needs a current context; lookup finds glBlendFuncSeparate in it.
    void init(const std::vector<std::uint8_t>& pixels, ProcLookup lookup)
    {
        m_blendFuncSeparate = reinterpret_cast<BlendFuncSeparate>(lookup("glBlendFuncSeparate"));
        if (!m_blendFuncSeparate)
            m_blendFuncSeparate = reinterpret_cast<BlendFuncSeparate>(lookup("glBlendFuncSeparateEXT"));
        m_indices.clear();
        for (std::size_t sprite = 0; sprite < ChunkSprites; ++sprite)
            for (std::uint16_t corner : {0, 1, 2, 2, 1, 3})
                m_indices.push_back(static_cast<std::uint16_t>(sprite * 4 + corner));
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, 0x812F); // GL_CLAMP_TO_EDGE
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, 0x812F);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, TextureSize, TextureSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }

    // The states both arms rely on, set once per frame (not per sprite).
    void setStates(int width, int height)
    {
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, width, height, 0, -1, 1);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_CULL_FACE);
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_ALPHA_TEST);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        if (m_blendFuncSeparate)
            m_blendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        else
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }

    // The local quad of a sprite of that size, strip order TL, BL, TR, BR,
    // texture coordinates normalised.
    void setSize(float size)
    {
        int left, top;
        textureArea(size, left, top);
        const float scale = 1.f / TextureSize;
        const float u0 = static_cast<float>(left) * scale, v0 = static_cast<float>(top) * scale;
        const float u1 = (static_cast<float>(left) + size) * scale, v1 = (static_cast<float>(top) + size) * scale;
        const float lx[4] = {0, 0, size, size}, ly[4] = {0, size, 0, size};
        const float lu[4] = {u0, u0, u1, u1}, lv[4] = {v0, v1, v0, v1};
        for (int i = 0; i < 4; ++i)
        {
            m_local[i] = RawVertex{lx[i], ly[i], 255, 255, 255, 255, lu[i], lv[i]};
            m_quad[i] = m_local[i];
        }
    }

    static void pointAt(const RawVertex* base)
    {
        const char* b = reinterpret_cast<const char*>(base);
        glVertexPointer(2, GL_FLOAT, sizeof(RawVertex), b);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(RawVertex), b + 8);
        glTexCoordPointer(2, GL_FLOAT, sizeof(RawVertex), b + 12);
    }

    static void transform(const float* m, const RawVertex& in, RawVertex& out)
    {
        out.x = m[0] * in.x + m[1] * in.y + m[2];
        out.y = m[3] * in.x + m[4] * in.y + m[5];
    }

    // R1: the pointers are set once per frame to the four-vertex array;
    // each sprite rewrites it and draws one strip.
    void drawR1(const std::vector<SpriteInstance>& sprites)
    {
        pointAt(m_quad);
        for (const SpriteInstance& s : sprites)
        {
            for (int i = 0; i < 4; ++i)
                transform(s.m, m_local[i], m_quad[i]);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
    }

    // R2: all sprites as triangles in one array, one draw call.
    void drawR2(const std::vector<SpriteInstance>& sprites)
    {
        m_batch.resize(sprites.size() * 6);
        RawVertex* out = m_batch.data();
        for (const SpriteInstance& s : sprites)
        {
            RawVertex q[4];
            for (int i = 0; i < 4; ++i)
            {
                q[i] = m_local[i];
                transform(s.m, m_local[i], q[i]);
            }
            out[0] = q[0];
            out[1] = q[1];
            out[2] = q[2];
            out[3] = q[2];
            out[4] = q[1];
            out[5] = q[3];
            out += 6;
        }
        pointAt(m_batch.data());
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_batch.size()));
    }

    // R2i: all sprites' corners in one array, indexed draws of up to
    // ChunkSprites sprites each.
    void drawR2i(const std::vector<SpriteInstance>& sprites)
    {
        m_batch.resize(sprites.size() * 4);
        RawVertex* out = m_batch.data();
        for (const SpriteInstance& s : sprites)
            for (int i = 0; i < 4; ++i)
            {
                *out = m_local[i];
                transform(s.m, m_local[i], *out);
                ++out;
            }
        for (std::size_t first = 0; first < sprites.size(); first += ChunkSprites)
        {
            const std::size_t count = std::min(ChunkSprites, sprites.size() - first);
            pointAt(m_batch.data() + first * 4);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT, m_indices.data());
        }
    }

    // Whether the blend matches the library's (separate alpha factors).
    bool blendsAsTheLibrary() const { return m_blendFuncSeparate != nullptr; }

    void destroy()
    {
        if (m_texture)
            glDeleteTextures(1, &m_texture);
        m_texture = 0;
    }

private:
    using BlendFuncSeparate = void(APIENTRY*)(GLenum, GLenum, GLenum, GLenum);

    GLuint m_texture = 0;
    BlendFuncSeparate m_blendFuncSeparate = nullptr;
    std::vector<std::uint16_t> m_indices;
    RawVertex m_local[4] = {};
    RawVertex m_quad[4] = {};
    std::vector<RawVertex> m_batch;
};
} // namespace qvb
