// The demo: a plain Win32 host window with a "Quit" button and two panes,
// each pane turned into a render window. The first image spins about its
// centre in the left pane, the second slides left and right in the right one.

#include <qova/graphics/Color.hpp>
#include <qova/graphics/Rect.hpp>
#include <qova/graphics/RenderStates.hpp>
#include <qova/graphics/RenderWindow.hpp>
#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/Texture.hpp>
#include <qova/system/Clock.hpp>
#include <qova/window/ContextSettings.hpp>
#include <qova/window/Event.hpp>

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

// Drivers of hybrid-GPU laptops read these from the executable and then run
// it on the discrete GPU.
extern "C" {
__declspec(dllexport) std::uint32_t NvOptimusEnablement = 1;
__declspec(dllexport) std::uint32_t AmdPowerXpressRequestHighPerformance = 1;
}

namespace
{
const char* const hostClassName = "QOVA App";

// Written once by main, read by the window procedure.
HWND quitButton = nullptr;

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Closing only asks the loop to stop; main destroys the window after it.
    if (message == WM_CLOSE)
    {
        PostQuitMessage(0);
        return 0;
    }
    if (message == WM_COMMAND && reinterpret_cast<HWND>(lParam) == quitButton)
    {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The results of these creation calls are not examined: set-up goes on regardless.
void registerHostClass(HINSTANCE instance)
{
    WNDCLASSA windowClass = {};
    windowClass.style = 0;
    windowClass.lpfnWndProc = &hostWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = nullptr;
    windowClass.hCursor = nullptr;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_SCROLLBAR + 1);
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = hostClassName;
    RegisterClassA(&windowClass);
}

// No minimise or maximise box and no sizing border: only the system menu.
HWND createHostWindow(HINSTANCE instance)
{
    return CreateWindowExA(0, hostClassName, "QOVA Win32", WS_SYSMENU | WS_VISIBLE, 200, 200, 660, 520, nullptr,
                           nullptr, instance, nullptr);
}

HWND createQuitButton(HWND host, HINSTANCE instance)
{
    return CreateWindowA("BUTTON", "Quit", WS_CHILD | WS_VISIBLE, 560, 440, 80, 40, host, nullptr, instance, nullptr);
}

HWND createPane(HWND host, HINSTANCE instance, int left)
{
    return CreateWindowA("STATIC", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, left, 20, 300, 400, host, nullptr,
                         instance, nullptr);
}

// Plain 2D drawing: no depth, stencil, multisampling or sRGB, any context from 1.1 up.
qv::ContextSettings paneContextSettings()
{
    qv::ContextSettings settings;
    settings.depthBits = 0;
    settings.stencilBits = 0;
    settings.antialiasingLevel = 0;
    settings.majorVersion = 1;
    settings.minorVersion = 1;
    settings.attributeFlags = qv::ContextSettings::Default;
    settings.sRgbCapable = false;
    return settings;
}

// Turns about its centre, which stays where it is when the image is unrotated.
void placeForSpinning(qv::Sprite& sprite, const qv::Texture& texture)
{
    const qv::Vector2u size = texture.getSize();
    sprite.setOrigin(static_cast<float>(size.x) * 0.5f, static_cast<float>(size.y) * 0.5f);
    sprite.setPosition(sprite.getOrigin());
}

// Nothing here reads the events, but the queue grows with every mouse move
// over a pane until someone takes them out.
void discardEvents(qv::RenderWindow& window)
{
    qv::Event event;
    while (window.pollEvent(event))
    {
    }
}

void drawFrame(qv::RenderWindow& window1, qv::RenderWindow& window2, qv::Sprite& sprite1, qv::Sprite& sprite2, float t)
{
    discardEvents(window1);
    discardEvents(window2);

    const qv::Color black(0, 0, 0, 255);
    window1.clear(black);
    window2.clear(black);

    sprite1.setRotation(t * 100.f);
    window1.draw(sprite1, qv::RenderStates::Default);

    sprite2.setPosition(std::cos(t) * 100.f, 0.f);
    window2.draw(sprite2, qv::RenderStates::Default);

    // Both panes at once, with one wait for the screen's refresh between them.
    qv::presentAll({&window1, &window2});
}

// Whenever no message is pending it draws a frame; presenting waits for the
// screen's refresh where the system has one (vertical synchronisation is off
// after adoption, so only where a compositor paces presentAll).
void runMessageLoop(qv::RenderWindow& window1, qv::RenderWindow& window2, qv::Sprite& sprite1, qv::Sprite& sprite2)
{
    qv::Clock clock;
    MSG message = {};
    message.message = ~static_cast<UINT>(WM_QUIT);
    while (message.message != WM_QUIT)
    {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        else
        {
            drawFrame(window1, window2, sprite1, sprite2, clock.getElapsedTime().asSeconds());
        }
    }
}
} // namespace

int main(int, char**)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    registerHostClass(instance);
    HWND host = createHostWindow(instance);
    quitButton = createQuitButton(host, instance);
    HWND pane1 = createPane(host, instance, 20);
    HWND pane2 = createPane(host, instance, 340);

    // Locals are destroyed in reverse: sprites, textures, then the render
    // windows, after the panes they were built on are gone.
    qv::RenderWindow window1(pane1, paneContextSettings());
    qv::RenderWindow window2(pane2, paneContextSettings());

    // The loaders write their own line; the second image is tried only when
    // the first one loaded. The host window is left to the process exit.
    qv::Texture texture1;
    qv::Texture texture2;
    if (!texture1.loadFromFile("resources/image1.jpg", qv::IntRect()) ||
        !texture2.loadFromFile("resources/image2.jpg", qv::IntRect()))
        return 1;

    qv::Sprite sprite1(texture1);
    qv::Sprite sprite2(texture2);
    placeForSpinning(sprite1, texture1);

    runMessageLoop(window1, window2, sprite1, sprite2);

    DestroyWindow(host);
    UnregisterClassA(hostClassName, instance);
    return 0;
}

// The GUI entry point hands over to main. NOTE: mingw-w64's start-up code
// calls main itself when the program defines one, so this runs only with
// toolchains that enter through WinMain (MSVC); both paths pass the same
// argument count and vector.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return main(__argc, __argv);
}
