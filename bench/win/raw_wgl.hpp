// Plain Win32 + WGL, written the way a program without the library sets up
// OpenGL: a window, the classic ChoosePixelFormat, wglCreateContext.
#pragma once

#include "../common/bench.hpp"

#include <GL/gl.h>

#include <cstring>
#include <string>

namespace qvb
{
inline LRESULT CALLBACK plainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE)
    {
        // Returning without DefWindowProcA keeps the window alive, as the default handling of
        // WM_CLOSE would destroy it; a message loop learns of the close through WM_QUIT.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A visible top-level window whose client area is width x height.
inline HWND createTopLevel(const char* title, int x, int y, int width, int height)
{
    static bool registered = false;
    if (!registered)
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = plainWindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "QovaBench";
        // Gives each window one device context for its lifetime, so the pixel format and the GL
        // context stay tied to the same one.
        wc.style = CS_OWNDC;
        RegisterClassA(&wc);
        registered = true;
    }
    RECT r = {0, 0, width, height};
    // Grows the rectangle outwards from the client area, so left and top turn negative: with
    // 8-pixel sides, a width of 300 becomes -8 to 308, and right - left gives 316.
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    return CreateWindowExA(0, "QovaBench", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, r.right - r.left,
                           r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

inline void pumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The classic chooser: 32-bit RGBA, 8 alpha bits, double-buffered, no depth.
inline bool setClassicPixelFormat(HDC dc)
{
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    // Returns the nearest format on offer, not necessarily the one asked for; the describing call
    // below overwrites pfd with what was really chosen.
    const int format = ChoosePixelFormat(dc, &pfd);
    if (!format)
        return false;
    DescribePixelFormat(dc, format, sizeof(pfd), &pfd);
    // Must come before wglCreateContext, and a window's pixel format cannot be changed once set.
    return SetPixelFormat(dc, format, &pfd) != FALSE;
}

inline void setSwapInterval(int interval)
{
    using SwapIntervalFn = BOOL(WINAPI*)(int);
    // Needs a current context, without which the lookup yields null and no interval is set.
    auto fn = reinterpret_cast<SwapIntervalFn>(reinterpret_cast<void*>(wglGetProcAddress("wglSwapIntervalEXT")));
    if (fn)
        fn(interval);
}

// Has no destructor: the owner calls destroy, also after a failed create, which may leave dc held.
// Copies share the same handles.
struct RawContext
{
    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC rc = nullptr;

    // Builds the context on an existing window and makes it current.
    bool create(HWND w)
    {
        window = w;
        dc = GetDC(window);
        if (!dc || !setClassicPixelFormat(dc))
            return false;
        rc = wglCreateContext(dc);
        if (!rc)
            return false;
        makeCurrent();
        setSwapInterval(0);
        return true;
    }
    bool makeCurrent() const { return wglMakeCurrent(dc, rc) != FALSE; }
    void swap() const { SwapBuffers(dc); }
    void destroy()
    {
        if (rc)
        {
            // Unbinds only its own context, so another one current on this thread stays current.
            if (wglGetCurrentContext() == rc)
                wglMakeCurrent(nullptr, nullptr);
            wglDeleteContext(rc);
        }
        if (dc)
            ReleaseDC(window, dc);
        // Cleared handles make a second destroy do nothing.
        rc = nullptr;
        dc = nullptr;
    }
};

inline std::string glString(GLenum name)
{
    const GLubyte* s = glGetString(name);
    // glGetString gives null when no context is current, and a std::string cannot be built from
    // null.
    return s ? reinterpret_cast<const char*>(s) : "(null)";
}

// The pixel format a window's device context was given, in a few words.
inline std::string describePixelFormat(HWND window)
{
    HDC dc = GetDC(window);
    const int format = GetPixelFormat(dc);
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    // A window with no format yet gives 0, and the zeroed bit counts are then printed as they are.
    if (format > 0)
        DescribePixelFormat(dc, format, sizeof(pfd), &pfd);
    ReleaseDC(window, dc);
    char buf[160];
    std::snprintf(buf, sizeof buf, "format %d: colour %d bits (alpha %d), depth %d, stencil %d%s", format,
                  pfd.cColorBits, pfd.cAlphaBits, pfd.cDepthBits, pfd.cStencilBits,
                  (pfd.dwFlags & PFD_DOUBLEBUFFER) ? ", double-buffered" : "");
    return buf;
}

// Reports the driver of the current context; false unless it is llvmpipe.
inline bool checkRenderer(const char* arm)
{
    const std::string renderer = glString(GL_RENDERER);
    info(std::string("GL_RENDERER (") + arm + ")", renderer);
    // A substring search, because the renderer string carries more than the bare name; with no
    // context current, the "(null)" text fails here too.
    if (renderer.find("llvmpipe") == std::string::npos)
    {
        std::fprintf(stderr, "%s: GL_RENDERER is \"%s\", not llvmpipe\n", arm, renderer.c_str());
        return false;
    }
    return true;
}
} // namespace qvb
