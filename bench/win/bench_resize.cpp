// The cost of a pane's first frame after its size changed, against a frame
// at an unchanged size: one render window over a child pane of a resizable
// host, one sprite, vertical sync off. A frame is: take the events, clear,
// draw the sprite at the centre, display, glFinish. Three arms, sampled in
// turn: a normal frame; the pane resized, then the first frame, which polls
// the Resized event; the pane resized, then create() again and the first
// frame (the only way to follow a size before windows polled their resizes).
//   bench-resize.exe [--quick]
#include "../common/bench.hpp"
#include "raw_wgl.hpp"

#include <qova/graphics/RenderWindow.hpp>
#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/Texture.hpp>
#include <qova/window/Event.hpp>

#include <cstring>
#include <vector>

namespace
{
using namespace qvb;

const char* const section = "9 resize";

HWND pane = nullptr;

// The pane fills the host's client area, as in examples/resizable.
LRESULT CALLBACK hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE && pane)
        MoveWindow(pane, 0, 0, LOWORD(lParam), HIWORD(lParam), FALSE);
    return DefWindowProcA(window, message, wParam, lParam);
}

struct Scene
{
    HWND host = nullptr;
    qv::RenderWindow* window = nullptr;
    qv::Texture texture;
    qv::Sprite sprite;

    bool create()
    {
        const HINSTANCE instance = GetModuleHandleA(nullptr);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = hostProc;
        wc.hInstance = instance;
        wc.lpszClassName = "QOVA bench resize";
        RegisterClassA(&wc);
        RECT outer = {0, 0, 640, 480};
        AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
        host = CreateWindowExA(0, wc.lpszClassName, "QOVA bench resize", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                               outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr, instance, nullptr);
        pane = CreateWindowA("STATIC", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 640, 480, host, nullptr,
                             instance, nullptr);
        window = new qv::RenderWindow(pane);
        if (window->getSize() != qv::Vector2u(640, 480))
            return false;
        std::vector<std::uint8_t> pixels(64 * 64 * 4, 255);
        if (!texture.create(64, 64))
            return false;
        texture.update(pixels.data(), 64, 64, 0, 0);
        sprite.setTexture(texture, true);
        sprite.setOrigin(32.f, 32.f);
        return true;
    }

    void frame()
    {
        qv::Event event;
        while (window->pollEvent(event))
        {
        }
        const qv::Vector2u size = window->getSize();
        window->clear(qv::Color(0, 0, 64, 255));
        sprite.setPosition(size.x / 2.f, size.y / 2.f);
        window->draw(sprite);
        window->display();
        glFinish();
    }

    // The host's client area, and with it the pane.
    void resize(int width, int height)
    {
        RECT outer = {0, 0, width, height};
        AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
        SetWindowPos(host, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void destroy()
    {
        delete window;
        DestroyWindow(host);
    }
};

void pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

double timed(Scene& scene, bool recreate)
{
    const double start = now();
    if (recreate)
        scene.window->create(pane);
    scene.frame();
    return (now() - start) * 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int rounds = quick ? 20 : 100;

    Scene scene;
    if (!scene.create())
        return 1;
    if (!checkRenderer("resize, library"))
        return 1;
    for (int i = 0; i < 20; ++i)
        scene.frame();

    // Each round: a normal frame, then a resize and its first frame, then a
    // resize followed by create() and its first frame; sizes alternate so
    // that every resize changes the size.
    std::vector<double> normal, afterResize, afterCreate;
    for (int i = 0; i < rounds; ++i)
    {
        pump();
        scene.frame();
        normal.push_back(timed(scene, false));

        scene.resize(i % 2 ? 640 : 600, i % 2 ? 480 : 450);
        afterResize.push_back(timed(scene, false));
        scene.frame();

        scene.resize(i % 2 ? 600 : 640, i % 2 ? 450 : 480);
        afterCreate.push_back(timed(scene, true));
        scene.frame();
    }

    row(section, "normal frame, 640x480 pane, 1 sprite", normal, "us");
    row(section, "first frame after a polled resize (640x480 <-> 600x450)", afterResize, "us");
    row(section, "create() again after a resize, then the first frame", afterCreate, "us");
    ratio(section, "first frame after a polled resize / normal frame", ratios(afterResize, normal), Goal::AtMost, 2.0);
    ratio(section, "create() again + first frame / normal frame", ratios(afterCreate, normal));
    note(section, "frame = poll events, clear, draw one sprite, display, glFinish; the resize itself "
                  "(SetWindowPos and its messages) is outside the timed part");
    // The measured frames were drawn at the sizes asked for.
    scene.resize(600, 450);
    scene.frame();
    const bool followed = scene.window->getSize() == qv::Vector2u(600, 450) &&
                          scene.window->capture().getSize() == qv::Vector2u(600, 450);
    note(section, followed ? "checked: after a resize to 600x450 the pane's size and capture are 600x450"
                           : "CHECK FAILED: the pane did not follow the host's size");
    scene.destroy();
    return followed ? 0 : 1;
}
