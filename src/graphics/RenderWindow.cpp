#include <qova/graphics/RenderWindow.hpp>
#include <qova/system/Err.hpp>

#include "window/GlContext.hpp"
#include "window/GlHeaders.hpp"
#include "window/win32/HostContext.hpp"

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

// NOTE: a pane cleared while another of the library's contexts is current
// here is cleared when it is next activated (for its draw or its display),
// so that a frame of two panes switches contexts once per pane. A clip
// rectangle in force is sent at that activation only by a draw, so a clipped
// clear is made now. With the program's own context current, the program may
// draw into the pane before the library's next activation: the clear is made
// now, and the program's context made current again.
bool RenderWindow::clearWhileInactive(const Color& color)
{
    priv::GlContext* context = getContext();
    const Vector2u size = getSize();
    if (!context || size.x == 0 || size.y == 0)
        return false;

    const priv::GlContext* active = priv::GlContext::getActiveContext();
    if (!active)
    {
        if (!priv::HostContext::isAnyCurrent())
            return false;
        const priv::HostContext host;
        clearNow(color);
        return true;
    }
    if (active == context || getClipDepth() != 0)
        return false;
    if (!context->clearWhenActivated(color.r / 255.f, color.g / 255.f, color.b / 255.f, color.a / 255.f,
                                     mayHaveScissorOn(*context)))
        return false;
    noteWaitingClear(*context);
    return true;
}

// A clip pushed in one frame and never popped would clip every later frame.
void RenderWindow::onDisplay()
{
    const std::size_t depth = getClipDepth();
    if (depth == 0 || m_pushedClipsReported)
        return;
    m_pushedClipsReported = true;
    err() << "RenderWindow: " << depth << " clip rectangles were still pushed at display()" << std::endl;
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

void presentAll(std::initializer_list<RenderWindow*> windows)
{
    std::vector<Window*> bases(windows.begin(), windows.end());
    Window::displayTogether(bases.data(), bases.size());
}
} // namespace qv
