// Start-up to the first presented frame, run as a child of bench-launch.
//   <program> <event name> <result file>
// Runs from a folder holding resources/image1.jpg and resources/image2.jpg,
// builds what the demo builds (host window, button, two panes, one context
// per pane, both pictures), draws and presents the first frame on both panes,
// signals the event and writes its own timestamps (QueryPerformanceCounter
// seconds, comparable across processes) to the result file.
//
// Built two ways:
//   bench-startup-lib    the demo's path through the library
//   bench-startup-raw    a raw WGL program with the classic pixel-format chooser
#include "../common/bench.hpp"

#ifdef QVB_STARTUP_LIBRARY
#include <qova/graphics/RenderWindow.hpp>
#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/Texture.hpp>
#include <qova/window/Event.hpp>
#else
#include "stb_image_private.hpp"
#include "raw_demo.hpp"
#endif

#include <cmath>

namespace
{
double firstConstructor = 0;

__attribute__((constructor(101))) void markStart()
{
    firstConstructor = qvb::now();
}

// The demo's loop until its first frame is drawn: messages first, then a frame.
template <typename Frame>
void untilFirstFrame(Frame frame)
{
    MSG msg = {};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    frame(0.f);
}

#ifdef QVB_STARTUP_LIBRARY
LRESULT CALLBACK hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE)
    {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND createChild(const char* className, const char* title, int x, int y, int width, int height, HWND parent)
{
    return CreateWindowA(className, title, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, x, y, width, height, parent,
                         nullptr, GetModuleHandleA(nullptr), nullptr);
}

// The demo's path through the library; the time of its first presented frame, or 0.
double runToFirstFrame()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = hostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_SCROLLBAR + 1);
    wc.lpszClassName = "QOVA App";
    RegisterClassA(&wc);
    HWND host = CreateWindowExA(0, "QOVA App", "QOVA Win32", WS_SYSMENU | WS_VISIBLE, 200, 200, 660, 520, nullptr,
                                nullptr, wc.hInstance, nullptr);
    createChild("BUTTON", "Quit", 560, 440, 80, 40, host);
    HWND pane1 = createChild("STATIC", nullptr, 20, 20, 300, 400, host);
    HWND pane2 = createChild("STATIC", nullptr, 340, 20, 300, 400, host);
    qv::ContextSettings settings;
    settings.majorVersion = 1;
    settings.minorVersion = 1;
    qv::RenderWindow window1(pane1, settings);
    qv::RenderWindow window2(pane2, settings);
    qv::Texture texture1, texture2;
    if (!texture1.loadFromFile("resources/image1.jpg") || !texture2.loadFromFile("resources/image2.jpg"))
        return 0;
    qv::Sprite sprite1(texture1);
    qv::Sprite sprite2(texture2);
    const qv::Vector2u size = texture1.getSize();
    sprite1.setOrigin(static_cast<float>(size.x) * 0.5f, static_cast<float>(size.y) * 0.5f);
    sprite1.setPosition(sprite1.getOrigin());
    untilFirstFrame([&](float t) {
        qv::Event event;
        while (window1.pollEvent(event))
        {
        }
        while (window2.pollEvent(event))
        {
        }
        const qv::Color black(0, 0, 0, 255);
        window1.clear(black);
        window2.clear(black);
        sprite1.setRotation(t * 100.f);
        window1.draw(sprite1, qv::RenderStates::Default);
        sprite2.setPosition(std::cos(t) * 100.f, 0.f);
        window2.draw(sprite2, qv::RenderStates::Default);
        window1.display();
        window2.display();
    });
    const double firstFrame = qvb::now();
    DestroyWindow(host);
    return firstFrame;
}
#else
// The raw program makes each pane's context and loads its picture in one go.
double runToFirstFrame()
{
    qvb::RawDemo raw;
    if (!raw.create("resources/image1.jpg", "resources/image2.jpg"))
        return 0;
    untilFirstFrame([&](float t) { raw.frame(t); });
    const double firstFrame = qvb::now();
    raw.release();
    raw.destroy();
    return firstFrame;
}
#endif
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s <event name> <result file>\n", argv[0]);
        return 2;
    }
    const double firstFrame = runToFirstFrame();
    if (firstFrame == 0)
        return 1;
    HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[1]);
    if (event)
    {
        SetEvent(event);
        CloseHandle(event);
    }
    FILE* out = std::fopen(argv[2], "w");
    if (out)
    {
        std::fprintf(out, "times %.7f %.7f\n", firstConstructor, firstFrame);
        std::fclose(out);
    }
    return 0;
}
