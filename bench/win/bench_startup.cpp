// Start-up to the first presented frame, run as a child of bench-launch.
//   <program> <event name> <result file>
// Runs from a folder holding resources/image1.jpg and resources/image2.jpg,
// builds what the demo builds (host window, button, two panes, one context
// per pane, both pictures), draws and presents the first frame on both panes,
// signals the event and writes its own timestamps (QueryPerformanceCounter
// seconds, comparable across processes) to the result file.
//
// Built three ways:
//   bench-startup-lib    the demo's path through the library
//   bench-startup-raw    a raw WGL program with the classic pixel-format chooser
//   bench-pixel-formats  the library's path with the import spy, which then
//                        times the pixel-format enumeration and scoring
//   bench-startup-raw-imports  the raw program importing winmm and advapi32
//                        as the library does, to show what loading them costs
#include "../common/bench.hpp"

#ifdef QVB_STARTUP_LIBRARY
#include <qova/graphics/RenderWindow.hpp>
#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/Texture.hpp>
#include <qova/window/Event.hpp>
#include <GL/gl.h>
#else
#include "stb_image_private.hpp"
#include "../common/raw_arms.hpp"
#include "raw_demo.hpp"
#endif

#ifdef QVB_EXTRA_IMPORTS
#include <mmsystem.h>
#endif

#ifdef QVB_PIXEL_FORMATS
#include "gl_spy.hpp"
#include "window/win32/WglContext.hpp"
#endif

#include <cmath>
#include <string>

namespace
{
double firstConstructor = 0;

__attribute__((constructor(101))) void markStart()
{
    firstConstructor = qvb::now();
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
#endif

#ifdef QVB_EXTRA_IMPORTS
void keepImports(volatile const void* const* p)
{
    qvb::keep(p);
}
#endif

// The demo's loop until its first frame is drawn: messages first, then a frame.
template <typename Frame>
void untilFirstFrame(Frame frame)
{
    MSG msg = {};
    for (;;)
    {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        else
        {
            frame(0.f);
            return;
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    const double mainEntry = qvb::now();
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s <event name> <result file>\n", argv[0]);
        return 2;
    }
    std::string extra;
#ifdef QVB_EXTRA_IMPORTS
    // Referenced, never called: the two DLLs are loaded with the program.
    volatile const void* imports[] = {reinterpret_cast<const void*>(&timeGetDevCaps),
                                      reinterpret_cast<const void*>(&RegCloseKey)};
    keepImports(imports);
#endif

#ifdef QVB_STARTUP_LIBRARY
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = hostProc;
    wc.hInstance = instance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_SCROLLBAR + 1);
    wc.lpszClassName = "QOVA App";
    RegisterClassA(&wc);
    HWND host = CreateWindowExA(0, "QOVA App", "QOVA Win32", WS_SYSMENU | WS_VISIBLE, 200, 200, 660, 520, nullptr,
                                nullptr, instance, nullptr);
    CreateWindowA("BUTTON", "Quit", WS_CHILD | WS_VISIBLE, 560, 440, 80, 40, host, nullptr, instance, nullptr);
    HWND pane1 = CreateWindowA("STATIC", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 20, 20, 300, 400, host,
                               nullptr, instance, nullptr);
    HWND pane2 = CreateWindowA("STATIC", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 340, 20, 300, 400, host,
                               nullptr, instance, nullptr);
    qv::ContextSettings settings;
    settings.majorVersion = 1;
    settings.minorVersion = 1;
    const double beforeContexts = qvb::now();
    qv::RenderWindow window1(pane1, settings);
    qv::RenderWindow window2(pane2, settings);
    const double afterContexts = qvb::now();
    qv::Texture texture1, texture2;
    if (!texture1.loadFromFile("resources/image1.jpg") || !texture2.loadFromFile("resources/image2.jpg"))
        return 1;
    const double afterTextures = qvb::now();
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
#else
    qvb::RawDemo raw;
    raw.createWindows();
    const double beforeContexts = qvb::now();
    // The raw program makes each pane's context and loads its picture in one go.
    if (!raw.createContexts("resources/image1.jpg", "resources/image2.jpg"))
        return 1;
    const double afterContexts = qvb::now();
    const double afterTextures = afterContexts;
    untilFirstFrame([&](float t) { raw.frame(t); });
#endif
    const double firstFrame = qvb::now();

    HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[1]);
    if (event)
    {
        SetEvent(event);
        CloseHandle(event);
    }

#ifdef QVB_PIXEL_FORMATS
    {
        // What the start-up spent in the pixel-format calls, then the library's
        // selection timed alone on a pane's device context, against the classic
        // chooser on the same device context.
        char buf[512];
        for (const qvb::spy::Timing& t : qvb::spy::timings())
        {
            std::snprintf(buf, sizeof buf, "timing %s %u %.6f\n", t.name.c_str(), t.calls, t.seconds * 1e3);
            extra += buf;
        }
        HDC dc = GetDC(pane1);
        std::vector<double> scored, classic;
        unsigned formats = 0, attribCalls = 0;
        for (int i = 0; i < 15; ++i)
        {
            qvb::spy::resetTimings();
            double t0 = qvb::now();
            qv::priv::WglContext::selectBestPixelFormat(dc, 32, settings, false);
            scored.push_back((qvb::now() - t0) * 1e3);
            formats = qvb::spy::lastChoosePixelFormatArbCount();
            for (const qvb::spy::Timing& t : qvb::spy::timings())
                if (t.name == "wglGetPixelFormatAttribivARB")
                    attribCalls = t.calls;
            PIXELFORMATDESCRIPTOR pfd = {};
            pfd.nSize = sizeof(pfd);
            pfd.nVersion = 1;
            pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
            pfd.iPixelType = PFD_TYPE_RGBA;
            pfd.cColorBits = 32;
            pfd.cAlphaBits = 8;
            t0 = qvb::now();
            ChoosePixelFormat(dc, &pfd);
            classic.push_back((qvb::now() - t0) * 1e3);
        }
        const int described = DescribePixelFormat(dc, 1, sizeof(PIXELFORMATDESCRIPTOR), nullptr);
        ReleaseDC(pane1, dc);
        std::snprintf(buf, sizeof buf, "pfformats %u %u %d\n", formats, attribCalls, described);
        extra += buf;
        const qvb::Stats s = qvb::summarize(scored), c = qvb::summarize(classic);
        std::snprintf(buf, sizeof buf, "pfselect %.6f %.6f %.6f %.6f\npfclassic %.6f %.6f %.6f %.6f\n", s.median, s.min,
                      s.max, s.p90, c.median, c.min, c.max, c.p90);
        extra += buf;
    }
#endif

    FILE* out = std::fopen(argv[2], "w");
    if (out)
    {
        std::fprintf(out, "times %.7f %.7f %.7f %.7f %.7f %.7f\n%s", firstConstructor, mainEntry, beforeContexts,
                     afterContexts, afterTextures, firstFrame, extra.c_str());
        std::fclose(out);
    }

#ifdef QVB_STARTUP_LIBRARY
    DestroyWindow(host);
#else
    raw.release();
    raw.destroy();
#endif
    return 0;
}
