// The peer: the benchmark scene drawn by SDL2's renderer with its OpenGL
// driver and vertical sync off, one SDL_RenderCopyExF per sprite. Natively it
// makes its own window; under Windows it adopts a top-level window made by
// the benchmark (SDL_CreateWindowFrom), as the library adopts its pane.
#pragma once

#include "bench.hpp"
#include "gl.hpp"
#include "scene.hpp"

#include <SDL.h>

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

    // One timed frame: the draw loop and the renderer's flush plus glFinish, in seconds.
    double frame(const std::vector<SpriteInstance>& sprites, float size)
    {
        int left, top;
        textureArea(size, left, top);
        const int s = static_cast<int>(size);
        const SDL_Rect src = {left, top, s, s};
        release();
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderFlush(renderer);
        glFinish();
        const double t0 = now();
        for (const SpriteInstance& sp : sprites)
        {
            const SDL_FRect dst = {sp.x - size * 0.5f, sp.y - size * 0.5f, size, size};
            SDL_RenderCopyExF(renderer, texture, &src, &dst, sp.rotation, nullptr, SDL_FLIP_NONE);
        }
        SDL_RenderFlush(renderer);
        glFinish();
        const double t = now() - t0;
        release();
        return t;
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
