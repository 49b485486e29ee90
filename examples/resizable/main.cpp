// A resizable host window (WS_OVERLAPPEDWINDOW) with one pane that always
// fills its client area. The pane is a render window showing a turning green
// square at its centre. While the user drags the host's border, Windows runs
// its own modal loop and this program's loop stands still; the pane keeps
// drawing through the window's refresh callback.
//
// For its test the program writes to standard output the host's handle, one
// line for each frame of the refresh callback, and one for each frame of its
// own loop drawn at a size other than that of the loop's frame before it:
//   host <handle>
//   frame <number> <loop|refresh> <width>x<height> sprite <x> <y> sizemove <0|1>
// where (x, y) is the centre of the green pixels read back from that frame,
// and sizemove tells whether the host was inside its size/move loop.

#include <qova/graphics/Color.hpp>
#include <qova/graphics/Image.hpp>
#include <qova/graphics/RenderWindow.hpp>
#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/Texture.hpp>
#include <qova/system/Clock.hpp>
#include <qova/window/Event.hpp>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
const char* const hostClassName = "QOVA Resizable";
const int initialWidth = 640;
const int initialHeight = 480;
const unsigned int squareSize = 64;

// Written by main, read by the host's window procedure.
HWND pane = nullptr;
bool inSizeMove = false;

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
        case WM_CLOSE: PostQuitMessage(0); return 0;
        // The pane covers the whole client area: nothing of the host shows.
        case WM_ERASEBKGND: return 1;
        case WM_SIZE:
            if (pane && wParam != SIZE_MINIMIZED)
                MoveWindow(pane, 0, 0, LOWORD(lParam), HIWORD(lParam), FALSE);
            return 0;
        case WM_ENTERSIZEMOVE: inSizeMove = true; break;
        case WM_EXITSIZEMOVE: inSizeMove = false; break;
        default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND createHost(HINSTANCE instance)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &hostWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    windowClass.lpszClassName = hostClassName;
    RegisterClassA(&windowClass);

    RECT outer = {0, 0, initialWidth, initialHeight};
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
    return CreateWindowExA(0, hostClassName, "QOVA Resizable", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                           outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr, instance, nullptr);
}

bool isSquarePixel(const std::uint8_t* pixel)
{
    return pixel[0] < 64 && pixel[1] > 192 && pixel[2] < 64;
}

// The centre of the square's pixels in a frame read back, or (-1, -1).
void findSquare(const qv::Image& frame, double& x, double& y)
{
    double sumX = 0, sumY = 0, count = 0;
    const qv::Vector2u size = frame.getSize();
    for (unsigned int row = 0; row < size.y; ++row)
        for (unsigned int column = 0; column < size.x; ++column)
            if (isSquarePixel(frame.getPixels() + 4 * (row * size.x + column)))
            {
                sumX += column + 0.5;
                sumY += row + 0.5;
                ++count;
            }
    x = count > 0 ? sumX / count : -1;
    y = count > 0 ? sumY / count : -1;
}

class Scene
{
public:
    Scene(HWND paneHandle) : m_window(paneHandle)
    {
        m_window.setFocusOnClick(true);
        std::vector<std::uint8_t> green(squareSize * squareSize * 4, 255);
        for (std::size_t i = 0; i < green.size(); i += 4)
            green[i] = green[i + 2] = 0;
        m_texture.create(squareSize, squareSize);
        m_texture.update(green.data(), squareSize, squareSize, 0, 0);
        m_square.setTexture(m_texture, true);
        m_square.setOrigin(squareSize / 2.f, squareSize / 2.f);
        m_window.setRefreshCallback([this] { drawFrame(Refresh); });
    }

    bool running() const { return m_running; }

    enum Source
    {
        Loop,
        Refresh
    };

    void drawFrame(Source source)
    {
        qv::Event event;
        while (m_window.pollEvent(event))
            if (event.type == qv::Event::Closed)
                m_running = false;

        const qv::Vector2u size = m_window.getSize();
        m_square.setPosition(size.x / 2.f, size.y / 2.f);
        m_square.setRotation(m_clock.getElapsedTime().asSeconds() * 45.f);
        m_window.clear(qv::Color(0, 0, 64, 255));
        m_window.draw(m_square);
        ++m_frames;
        if (source == Refresh || size != m_loopSize)
            report(source, size);
        m_window.display();
    }

private:
    void report(Source source, const qv::Vector2u& size)
    {
        if (source == Loop)
            m_loopSize = size;
        double x = -1, y = -1;
        findSquare(m_window.capture(), x, y);
        std::printf("frame %lu %s %ux%u sprite %.1f %.1f sizemove %d\n", m_frames, source == Loop ? "loop" : "refresh",
                    size.x, size.y, x, y, inSizeMove ? 1 : 0);
        std::fflush(stdout);
    }

    qv::RenderWindow m_window;
    qv::Texture m_texture;
    qv::Sprite m_square;
    qv::Clock m_clock;
    unsigned long m_frames = 0;
    qv::Vector2u m_loopSize;
    bool m_running = true;
};
} // namespace

int main()
{
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    const HWND host = createHost(instance);
    RECT client{};
    GetClientRect(host, &client);
    pane = CreateWindowA("STATIC", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SS_NOTIFY, 0, 0, client.right,
                         client.bottom, host, nullptr, instance, nullptr);
    std::printf("host %p\n", static_cast<void*>(host));
    std::fflush(stdout);

    {
        Scene scene(pane);
        MSG message;
        while (scene.running())
        {
            if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            {
                if (message.message == WM_QUIT)
                    break;
                TranslateMessage(&message);
                DispatchMessageA(&message);
                continue;
            }
            scene.drawFrame(Scene::Loop);
        }
    }

    DestroyWindow(host);
    UnregisterClassA(hostClassName, instance);
    return 0;
}

// The GUI entry point hands over to main with the C runtime's arguments.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return main();
}
