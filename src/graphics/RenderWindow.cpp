#include <qova/graphics/RenderWindow.hpp>

#include "window/GlContext.hpp"
#include "window/GlHeaders.hpp"

#include <cstring>
#include <vector>

namespace qv
{
namespace
{
bool sameView(const View& a, const View& b)
{
    return a.getCenter() == b.getCenter() && a.getSize() == b.getSize() && a.getRotation() == b.getRotation() &&
           a.getViewport() == b.getViewport();
}
} // namespace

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
    if (size.x == 0 || size.y == 0 || !beginOperation())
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
    const Vector2u size = getSize();
    if (active && (size.x == 0 || size.y == 0))
        return false;
    return setActive(active);
}

// NOTE: a pane cleared while another one is current is cleared when it is
// next activated (for its draw or its display), so that a frame of two panes
// switches contexts once per pane.
bool RenderWindow::deferClear(const Color& color)
{
    priv::GlContext* context = getContext();
    const Vector2u size = getSize();
    if (!context || size.x == 0 || size.y == 0 || context == priv::GlContext::getActiveContext())
        return false;
    return context->clearWhenActivated(color.r / 255.f, color.g / 255.f, color.b / 255.f, color.a / 255.f);
}

void RenderWindow::onCreate()
{
    RenderTarget::initialize();
}

// initialize() sizes the default view and makes the next draw set the
// OpenGL states again, which applies the view with the new viewport.
void RenderWindow::onResize()
{
    const bool followsDefault = sameView(getView(), getDefaultView());
    const View current = getView();
    RenderTarget::initialize();
    setView(followsDefault ? getDefaultView() : current);
}
} // namespace qv
