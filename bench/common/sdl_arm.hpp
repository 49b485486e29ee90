// The peer: the benchmark scene drawn by SDL2's renderer with its OpenGL
// driver and vertical sync off, either one SDL_RenderCopyExF per sprite (the
// call most SDL programs make, which turns each sprite with its own sine and
// cosine) or SDL's best path, every sprite's corners transformed as the raw
// arms do and handed over in one SDL_RenderGeometry call. Natively it
// makes its own window; under Windows it adopts a top-level window made by
// the benchmark (SDL_CreateWindowFrom), as the library adopts its pane.
#pragma once

#include "bench.hpp"
#include "gl.hpp"
#include "scene.hpp"

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qvb
{
struct SdlArm
{
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;

    // A window of SDL's own at x, or, with a native handle, that window adopted.
    bool create(const char* title, bool batching, int x, const std::vector<std::uint8_t>& pixels,
                const void* nativeWindow = nullptr)
    {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, batching ? "1" : "0");
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
        window = nativeWindow ? SDL_CreateWindowFrom(nativeWindow)
                              : SDL_CreateWindow(title, x, 0, SceneWidth, SceneHeight, SDL_WINDOW_SHOWN);
        if (!window)
            return false;
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer)
            return false;
        SDL_RendererInfo rinfo;
        SDL_GetRendererInfo(renderer, &rinfo);
        info(std::string("SDL renderer (") + title + ")",
             std::string(rinfo.name) + ((rinfo.flags & SDL_RENDERER_PRESENTVSYNC) ? ", vsync on" : ", vsync off"));
        if (std::string(rinfo.name) != "opengl")
            return false;
        texture =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, TextureSize, TextureSize);
        if (!texture)
            return false;
        SDL_UpdateTexture(texture, nullptr, pixels.data(), TextureSize * 4);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        // One flush makes the renderer's context current, to name its driver.
        SDL_RenderClear(renderer);
        SDL_RenderFlush(renderer);
        const GLubyte* r = glGetString(GL_RENDERER);
        const std::string rendererName = r ? reinterpret_cast<const char*>(r) : "(null)";
        info(std::string("GL_RENDERER (") + title + ")", rendererName);
        release();
        return rendererName.find("llvmpipe") != std::string::npos;
    }

    // SDL remembers which context it made current; other arms switch
    // contexts behind its back, so each frame starts and ends with none.
    void release() { SDL_GL_MakeCurrent(window, nullptr); }

    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;

    // One timed frame of SDL_RenderGeometry: the corners made, one call, the
    // flush plus glFinish, in seconds.
    double geometryFrame(const std::vector<SpriteInstance>& sprites, float size)
    {
        int left, top;
        textureArea(size, left, top);
        const float scale = 1.f / TextureSize;
        const float u0 = static_cast<float>(left) * scale, v0 = static_cast<float>(top) * scale;
        const float u1 = (static_cast<float>(left) + size) * scale, v1 = (static_cast<float>(top) + size) * scale;
        const float lx[4] = {0, 0, size, size}, ly[4] = {0, size, 0, size};
        const float lu[4] = {u0, u0, u1, u1}, lv[4] = {v0, v1, v0, v1};
        startFrame();
        const double t0 = now();
        vertices.resize(sprites.size() * 4);
        if (indices.size() < sprites.size() * 6)
        {
            indices.clear();
            for (std::size_t sprite = 0; sprite < sprites.size(); ++sprite)
                for (int corner : {0, 1, 2, 2, 1, 3})
                    indices.push_back(static_cast<int>(sprite * 4) + corner);
        }
        SDL_Vertex* out = vertices.data();
        for (const SpriteInstance& sp : sprites)
            for (int i = 0; i < 4; ++i)
            {
                out->position.x = sp.m[0] * lx[i] + sp.m[1] * ly[i] + sp.m[2];
                out->position.y = sp.m[3] * lx[i] + sp.m[4] * ly[i] + sp.m[5];
                out->color = SDL_Color{255, 255, 255, 255};
                out->tex_coord.x = lu[i];
                out->tex_coord.y = lv[i];
                ++out;
            }
        SDL_RenderGeometry(renderer, texture, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                           static_cast<int>(sprites.size() * 6));
        return endFrame(t0);
    }

    // The clear and its flush, before the clock.
    void startFrame()
    {
        release();
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderFlush(renderer);
        glFinish();
    }

    double endFrame(double t0)
    {
        SDL_RenderFlush(renderer);
        glFinish();
        const double t = now() - t0;
        release();
        return t;
    }

    // What the last frame left: the pixels that are not black. SDL reads its
    // target top down, so only the count is compared with the others.
    std::size_t litPixels()
    {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(SceneWidth) * SceneHeight * 4);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, pixels.data(), SceneWidth * 4);
        release();
        std::size_t lit = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4)
            lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0;
        return lit;
    }

    // One timed frame of SDL_RenderCopyExF: the draw loop and the renderer's flush plus glFinish, in seconds.
    double frame(const std::vector<SpriteInstance>& sprites, float size)
    {
        int left, top;
        textureArea(size, left, top);
        const int s = static_cast<int>(size);
        const SDL_Rect src = {left, top, s, s};
        startFrame();
        const double t0 = now();
        for (const SpriteInstance& sp : sprites)
        {
            const SDL_FRect dst = {sp.x - size * 0.5f, sp.y - size * 0.5f, size, size};
            SDL_RenderCopyExF(renderer, texture, &src, &dst, sp.rotation, nullptr, SDL_FLIP_NONE);
        }
        return endFrame(t0);
    }

    void destroy()
    {
        if (texture)
            SDL_DestroyTexture(texture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        texture = nullptr;
        renderer = nullptr;
        window = nullptr;
    }
};
} // namespace qvb
