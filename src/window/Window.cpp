#include <qova/window/Window.hpp>

#include <qova/system/Err.hpp>
#include <qova/system/Sleep.hpp>
#include <qova/window/DisplayMode.hpp>

#include "window/GlContext.hpp"
#include "window/WindowImpl.hpp"

#include <utility>

namespace qv
{
namespace
{
void writeActivationFailure()
{
    err() << "Failed to activate the window's context" << std::endl;
}
} // namespace

Window::Window() : m_frameTimeLimit(Time::Zero), m_size(0, 0)
{
}

Window::~Window()
{
    release();
}

// The context goes before the window it draws into. One current on another
// thread goes when that thread lets it go.
void Window::release()
{
    priv::GlContext::destroy(m_context.release());
    m_impl.reset();
}

void Window::create(WindowHandle handle, const ContextSettings& settings)
{
    release();

    m_impl.reset(priv::WindowImpl::create(handle));
    m_context.reset(priv::GlContext::create(settings, m_impl.get(), DisplayMode::getDesktopMode().bitsPerPixel));
    if (m_refreshCallback)
        m_impl->setRefreshCallback(m_refreshCallback);

    initialize();
}

void Window::display()
{
    // NOTE: a window drawn while another was current has finished drawing
    // when that other one became current again (the switch flushes it), so
    // it is presented without switching back: two windows drawn in turn
    // switch once each per frame.
    if (m_context)
    {
        if (m_context->canDisplayFromHere() || m_context->setActive(true))
            m_context->display();
        else
            writeActivationFailure();
        // Once a frame: what render textures left to this context goes.
        if (priv::GlContext::getActiveContext() == m_context.get())
            m_context->deleteLeftoverFramebuffers();
    }

    if (m_frameTimeLimit != Time::Zero)
    {
        sleep(m_frameTimeLimit - m_clock.getElapsedTime());
        m_clock.restart();
    }
}

bool Window::setActive(bool active)
{
    if (!m_context)
        return false;
    if (m_context->setActive(active))
    {
        // A render texture may have left its framebuffer bound in this context.
        if (active)
            m_context->bindFramebuffer(0);
        return true;
    }
    writeActivationFailure();
    return false;
}

Vector2u Window::getSize() const
{
    return m_size;
}

bool Window::pollEvent(Event& event)
{
    if (!m_impl)
        return false;
    m_impl->processEvents();
    if (!m_impl->popEvent(event))
        return false;

    if (event.type == Event::Resized)
    {
        m_size = Vector2u(event.size.width, event.size.height);
        onResize();
    }
    return true;
}

void Window::setRefreshCallback(std::function<void()> callback)
{
    m_refreshCallback = std::move(callback);
    if (m_impl)
        m_impl->setRefreshCallback(m_refreshCallback);
}

void Window::setVerticalSyncEnabled(bool enabled)
{
    if (setActive(true))
        m_context->setVerticalSyncEnabled(enabled);
}

void Window::setFramerateLimit(unsigned int limit)
{
    m_frameTimeLimit = limit > 0 ? microseconds(1000000 / limit) : Time::Zero;
}

void Window::onCreate()
{
}

void Window::onResize()
{
}

void Window::initialize()
{
    if (m_impl)
    {
        m_impl->setVisible(true);
        m_impl->setMouseCursorVisible(true);
    }

    if (m_context)
    {
        if (m_context->setActive(true))
            m_context->setVerticalSyncEnabled(false);
        else
            writeActivationFailure();
    }

    if (m_impl)
        m_impl->setKeyRepeatEnabled(true);

    m_frameTimeLimit = Time::Zero;
    m_size = m_impl ? m_impl->getSize() : Vector2u(0, 0);
    m_clock.restart();

    if (m_context && !m_context->setActive(true))
        writeActivationFailure();

    onCreate();
}
} // namespace qv
