// A plugin for the unload cases: QOVA linked in statically, everything made
// by calls of its host and nothing at load.
//
//   int decodeTexture()          decodes a PNG into a texture and reads it back
//   int attach(HWND pane)        a render window on the pane, and a texture kept beside it
//   int frame(uint32_t* centre)  draws the texture over the pane, reads back its centre
//   void detach()                destroys the render window (the texture stays)
//   void shutdown()              destroys the texture, the last resource
//
// A texture still kept when the DLL unloads is destroyed there.

#include <qova/graphics/Color.hpp>
#include <qova/graphics/Image.hpp>
#include <qova/graphics/RenderWindow.hpp>
#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/Texture.hpp>

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
std::unique_ptr<qv::RenderWindow> window;
std::unique_ptr<qv::Texture> kept;

const qv::Color Teal(0, 128, 128);

// The pixel at (x, y) as 0xRRGGBB.
std::uint32_t pixelAt(const qv::Image& image, unsigned int x, unsigned int y)
{
    if (x >= image.getSize().x || y >= image.getSize().y)
        return 0xFFFFFFFFu;
    const std::uint8_t* pixel = image.getPixels() + (y * image.getSize().x + x) * 4;
    return (std::uint32_t(pixel[0]) << 16) | (std::uint32_t(pixel[1]) << 8) | pixel[2];
}
} // namespace

extern "C" __declspec(dllexport) int decodeTexture()
{
    qv::Image source;
    source.create(4, 4, Teal);
    const std::vector<std::uint8_t> png = source.saveToMemory("png");
    qv::Texture texture;
    if (png.empty() || !texture.loadFromMemory(png.data(), png.size()))
        return 0;
    return pixelAt(texture.copyToImage(), 1, 1) == 0x008080 ? 1 : 0;
}

extern "C" __declspec(dllexport) int attach(HWND pane)
{
    qv::Image image;
    image.create(2, 2, Teal);
    kept = std::make_unique<qv::Texture>();
    if (!kept->loadFromImage(image))
        return 0;
    window = std::make_unique<qv::RenderWindow>(pane);
    return window->isOpen() ? 1 : 0;
}

extern "C" __declspec(dllexport) int frame(std::uint32_t* centre)
{
    if (!window || !kept)
        return 0;
    const qv::Vector2u size = window->getSize();
    window->clear(qv::Color(0, 0, 255));
    qv::Sprite sprite(*kept);
    sprite.setScale(size.x / 2.0f, size.y / 2.0f);
    window->draw(sprite);
    const qv::Image shot = window->capture();
    window->display();
    *centre = pixelAt(shot, size.x / 2 - 1, size.y / 2 - 1);
    return 1;
}

extern "C" __declspec(dllexport) void detach()
{
    window.reset();
}

extern "C" __declspec(dllexport) void shutdown()
{
    kept.reset();
}
