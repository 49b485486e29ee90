// A plugin: a DLL with a small C interface that a host program loads, hands
// its window and later unloads. It makes a child pane in the host's window
// and draws into it with QOVA, which is linked into the DLL.
//
//   int attach(HWND parent)  makes the pane and its render window; 0 on failure
//   void frame()             draws one frame
//   void detach()            destroys everything attach made
//
// Everything the plugin makes lives between attach and detach, so unloading
// it leaves nothing behind. Call all three from the thread that owns the
// parent window.

#include <qova/graphics/Color.hpp>
#include <qova/graphics/Image.hpp>
#include <qova/graphics/RenderWindow.hpp>
#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/Texture.hpp>
#include <qova/system/Clock.hpp>

#include <windows.h>

#include <cmath>
#include <memory>

namespace
{
// A second build of the plugin (QOVA_PLUGIN_SECOND) puts its pane lower down.
#ifdef QOVA_PLUGIN_SECOND
constexpr int PaneY = 150;
#else
constexpr int PaneY = 30;
#endif
constexpr int PaneX = 40;
constexpr int PaneWidth = 320;
constexpr int PaneHeight = 240;
constexpr unsigned int SquareSize = 64;

// What one attachment owns.
struct Attachment
{
    HWND pane = nullptr;
    std::unique_ptr<qv::RenderWindow> window;
    qv::Texture square;
    qv::Clock clock;
};

std::unique_ptr<Attachment> attachment;

HWND makePane(HWND parent)
{
    HINSTANCE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&makePane), &module);
    return CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_NOTIFY, PaneX, PaneY, PaneWidth, PaneHeight,
                           parent, nullptr, module, nullptr);
}

bool makeSquare(qv::Texture& texture)
{
    qv::Image image;
    image.create(SquareSize, SquareSize, qv::Color(255, 140, 0));
    return texture.loadFromImage(image);
}
} // namespace

extern "C" __declspec(dllexport) int attach(HWND parent)
{
    if (attachment || !IsWindow(parent))
        return 0;
    auto made = std::make_unique<Attachment>();
    made->pane = makePane(parent);
    if (!made->pane)
        return 0;
    if (!makeSquare(made->square))
    {
        DestroyWindow(made->pane);
        return 0;
    }
    made->window = std::make_unique<qv::RenderWindow>(made->pane);
    made->window->setFocusOnClick(true);
    attachment = std::move(made);
    return 1;
}

// A dark blue pane with the orange square at its centre, turning slowly.
extern "C" __declspec(dllexport) void frame()
{
    if (!attachment)
        return;
    qv::RenderWindow& window = *attachment->window;
    const float seconds = attachment->clock.getElapsedTime().asSeconds();

    qv::Sprite square(attachment->square);
    square.setOrigin(SquareSize / 2.0f, SquareSize / 2.0f);
    square.setPosition(PaneWidth / 2.0f, PaneHeight / 2.0f);
    square.setRotation(std::fmod(seconds * 20.0f, 360.0f));

    window.clear(qv::Color(20, 30, 90));
    window.draw(square);
    window.display();
}

// The render window goes before its pane, and the texture with them.
extern "C" __declspec(dllexport) void detach()
{
    if (!attachment)
        return;
    attachment->window.reset();
    DestroyWindow(attachment->pane);
    attachment.reset();
}
