#include <qova/graphics/RenderWindow.hpp>

#include "graphics/GlHeaders.hpp"

#include <cstring>
#include <vector>

namespace qv
{
// NOTE: both bases exist before create() runs, so the window's
// initialisation ends in this class's onCreate().
RenderWindow::RenderWindow(WindowHandle handle, const ContextSettings& settings)
{
    create(handle, settings);
}

RenderWindow::~RenderWindow() = default;

Vector2u RenderWindow::getSize() const
{
    return Window::getSize();
}

Image RenderWindow::capture()
{
    Image image;
    const Vector2u size = getSize();
    if (size.x == 0 || size.y == 0 || !activate(true))
        return image;

    // OpenGL reads rows from the bottom up; images hold them top to bottom.
    const std::size_t rowBytes = static_cast<std::size_t>(size.x) * 4;
    std::vector<std::uint8_t> bottomUp(rowBytes * size.y);
    glReadPixels(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y), GL_RGBA, GL_UNSIGNED_BYTE,
                 bottomUp.data());

    std::vector<std::uint8_t> topDown(bottomUp.size());
    for (std::uint32_t row = 0; row < size.y; ++row)
        std::memcpy(&topDown[row * rowBytes], &bottomUp[(size.y - 1 - row) * rowBytes], rowBytes);

    image.create(size.x, size.y, topDown.data());
    return image;
}

bool RenderWindow::activate(bool active)
{
    return setActive(active);
}

void RenderWindow::onCreate()
{
    RenderTarget::initialize();
}

// The view is applied again at the next draw, with a viewport computed from getSize().
void RenderWindow::onResize()
{
    setView(getView());
}
} // namespace qv
