// A plugin as a host loads it: QOVA linked in statically, with a texture at
// namespace scope and one as a function-local static. Loading the DLL builds
// the first (and with it the shared context) under the loader lock, and
// unloading destroys both there.

#include <qova/graphics/Color.hpp>
#include <qova/graphics/Image.hpp>
#include <qova/graphics/RenderWindow.hpp>
#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/Texture.hpp>

#include <windows.h>

#include <cstdint>

namespace
{
qv::Texture namespaceTexture;

qv::Texture& localTexture()
{
    static qv::Texture texture;
    return texture;
}

bool fill(qv::Texture& texture, const qv::Color& color)
{
    if (texture.getSize().x != 0)
        return true;
    qv::Image image;
    image.create(2, 2, color);
    return texture.loadFromImage(image);
}

// The pixel at (x, y) as 0xRRGGBB.
std::uint32_t pixelAt(const qv::Image& image, unsigned int x, unsigned int y)
{
    if (x >= image.getSize().x || y >= image.getSize().y)
        return 0xFFFFFFFFu;
    const std::uint8_t* pixel = image.getPixels() + (y * image.getSize().x + x) * 4;
    return (std::uint32_t(pixel[0]) << 16) | (std::uint32_t(pixel[1]) << 8) | pixel[2];
}
} // namespace

// Adopts pane (at least 64 x 64), clears it blue, draws the namespace-scope
// texture red over its top-left quarter and the local one green over the
// bottom-right quarter, and reads back the centres of those quarters and of
// the top-right one. Returns false when a texture could not be made.
extern "C" __declspec(dllexport) bool probeDraw(HWND pane, std::uint32_t* topLeft, std::uint32_t* bottomRight,
                                                std::uint32_t* topRight)
{
    if (!fill(namespaceTexture, qv::Color(255, 0, 0)) || !fill(localTexture(), qv::Color(0, 255, 0)))
        return false;

    qv::RenderWindow window(pane);
    const qv::Vector2u size = window.getSize();
    const float half = static_cast<float>(size.x / 2);
    window.clear(qv::Color(0, 0, 255));
    qv::Sprite red(namespaceTexture);
    red.setScale(half / 2, half / 2);
    window.draw(red);
    qv::Sprite green(localTexture());
    green.setScale(half / 2, half / 2);
    green.setPosition(half, half);
    window.draw(green);
    const qv::Image shot = window.capture();
    window.display();

    *topLeft = pixelAt(shot, size.x / 4, size.x / 4);
    *bottomRight = pixelAt(shot, size.x * 3 / 4, size.x * 3 / 4);
    *topRight = pixelAt(shot, size.x * 3 / 4, size.x / 4);
    return true;
}
