// The demo's frame without the library: the same host window, button and two
// 300 x 400 panes, one WGL context per pane from the classic chooser, the two
// pictures decoded with stb_image and uploaded with glTexImage2D, and each
// frame drawn as the demo draws it (black, the first picture spinning about
// its centre, the second sliding), pane by pane: make current, clear, draw,
// swap. Include stb_image.h before this header.
#pragma once

#include "../common/raw_arms.hpp"
#include "../common/scene.hpp"
#include "raw_wgl.hpp"

#include <cmath>
#include <functional>

namespace qvb
{
class RawDemo
{
public:
    struct Pane
    {
        RawContext context;
        GLuint texture = 0;
        int width = 0, height = 0; // of the picture
    };

    // Builds the windows and contexts and loads the two pictures; false on failure.
    bool create(const char* image1, const char* image2, int x = 200, int y = 200)
    {
        createWindows(x, y);
        return createContexts(image1, image2);
    }

    // The host window, its button and the two panes.
    void createWindows(int x = 200, int y = 200)
    {
        HINSTANCE instance = GetModuleHandleA(nullptr);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = hostProc;
        wc.hInstance = instance;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_SCROLLBAR + 1);
        wc.lpszClassName = "QOVA Raw App";
        RegisterClassA(&wc);
        m_host = CreateWindowExA(0, "QOVA Raw App", "QOVA Raw", WS_SYSMENU | WS_VISIBLE, x, y, 660, 520, nullptr,
                                 nullptr, instance, nullptr);
        quitButton() = CreateWindowA("BUTTON", "Quit", WS_CHILD | WS_VISIBLE, 560, 440, 80, 40, m_host, nullptr,
                                     instance, nullptr);
        for (int i = 0; i < 2; ++i)
            m_paneWindows[i] = CreateWindowA("STATIC", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 20 + 320 * i,
                                             20, 300, 400, m_host, nullptr, instance, nullptr);
    }

    // One context per pane, each with its picture.
    bool createContexts(const char* image1, const char* image2)
    {
        const char* images[2] = {image1, image2};
        for (int i = 0; i < 2; ++i)
        {
            if (!m_panes[i].context.create(m_paneWindows[i]))
                return false;
            if (!load(m_panes[i], images[i]))
                return false;
        }
        return true;
    }

    // One frame at time t seconds: both panes cleared, drawn and presented.
    void frame(float t)
    {
        for (int i = 0; i < 2; ++i)
        {
            Pane& p = m_panes[i];
            p.context.makeCurrent();
            glViewport(0, 0, 300, 400);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            SpriteInstance s;
            if (i == 0)
            {
                // Origin and position at the picture's centre, turning t x 100 degrees.
                s.rotation = std::fmod(t * 100.f, 360.f);
                const float angle = s.rotation * -3.1415927f / 180.f;
                const float c = std::cos(angle), sn = std::sin(angle);
                const float ox = static_cast<float>(p.width) * 0.5f, oy = static_cast<float>(p.height) * 0.5f;
                s.m[0] = c;
                s.m[1] = sn;
                s.m[2] = ox - (ox * c + oy * sn);
                s.m[3] = -sn;
                s.m[4] = c;
                s.m[5] = ox * sn - oy * c + oy;
            }
            else
            {
                s.m[0] = 1;
                s.m[1] = 0;
                s.m[2] = std::cos(t) * 100.f;
                s.m[3] = 0;
                s.m[4] = 1;
                s.m[5] = 0;
            }
            const float w = static_cast<float>(p.width), h = static_cast<float>(p.height);
            const float lx[4] = {0, 0, w, w}, ly[4] = {0, h, 0, h};
            const float lu[4] = {0, 0, 1, 1}, lv[4] = {0, 1, 0, 1};
            RawVertex quad[4];
            for (int k = 0; k < 4; ++k)
            {
                RawVertex local{lx[k], ly[k], 255, 255, 255, 255, lu[k], lv[k]};
                quad[k] = local;
                RawArms::transform(s.m, local, quad[k]);
            }
            RawArms::pointAt(quad);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            p.context.swap();
        }
    }

    void release() { wglMakeCurrent(nullptr, nullptr); }

    void destroy()
    {
        for (Pane& p : m_panes)
        {
            if (p.texture && p.context.makeCurrent())
                glDeleteTextures(1, &p.texture);
            p.context.destroy();
        }
        if (m_host)
            DestroyWindow(m_host);
        m_host = nullptr;
    }

    HWND host() const { return m_host; }

private:
    static HWND& quitButton()
    {
        static HWND button = nullptr;
        return button;
    }

    static LRESULT CALLBACK hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_CLOSE || (message == WM_COMMAND && reinterpret_cast<HWND>(lParam) == quitButton()))
        {
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    // The pane's context is current. States that stay for the whole run are set here.
    static bool load(Pane& p, const char* path)
    {
        int channels = 0;
        stbi_uc* pixels = stbi_load(path, &p.width, &p.height, &channels, 4);
        if (!pixels)
        {
            std::fprintf(stderr, "cannot load %s\n", path);
            return false;
        }
        glGenTextures(1, &p.texture);
        glBindTexture(GL_TEXTURE_2D, p.texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, 0x812F);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, 0x812F);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, p.width, p.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        stbi_image_free(pixels);

        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 300, 400, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        return true;
    }

    HWND m_host = nullptr;
    HWND m_paneWindows[2] = {};
    Pane m_panes[2];
};
// The demo's loop for a while: a message if one is waiting, else a frame.
// Returns frames per second; quit is set when WM_QUIT arrives.
inline double runDemoLoop(const std::function<void(float)>& frame, double seconds, double clockStart, bool& quit)
{
    const double start = now();
    long frames = 0;
    MSG msg = {};
    while (now() - start < seconds)
    {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            if (msg.message == WM_QUIT)
            {
                quit = true;
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        else
        {
            frame(static_cast<float>(now() - clockStart));
            ++frames;
        }
    }
    return static_cast<double>(frames) / (now() - start);
}
} // namespace qvb
