#include <qova/window/Window.hpp>

#include <qova/system/Err.hpp>
#include <qova/system/Sleep.hpp>
#include <qova/window/DisplayMode.hpp>

#include "window/GlContext.hpp"
#include "window/WindowImpl.hpp"
#include "window/win32/Composition.hpp"
#include "window/win32/DpiAwareness.hpp"

#include <utility>

namespace qv
{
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
    m_contextUsable = false;
    m_activationFailing = false;
}

void Window::create(WindowHandle handle, const ContextSettings& settings)
{
    release();
    if (handle)
        adopt(handle, settings);
    else
        err() << "Failed to adopt the window: the handle is null" << std::endl;
    initialize();
}

// A window that the implementation refused (it said why) gets no context.
void Window::adopt(WindowHandle handle, const ContextSettings& settings)
{
    m_impl.reset(priv::WindowImpl::create(handle));
    if (!m_impl->isOpen())
    {
        m_impl.reset();
        return;
    }
    m_context.reset(priv::GlContext::create(settings, m_impl.get(), DisplayMode::getDesktopMode().bitsPerPixel));
    if (m_refreshCallback)
        m_impl->setRefreshCallback(m_refreshCallback);
    applyInputManners();
}

// What the program asked for before the window was adopted holds for it too.
void Window::applyInputManners()
{
    m_impl->setFocusOnClick(m_focusOnClick);
    m_impl->setWantedKeys(m_wantedKeys);
    m_impl->setKeysBeforeHost(m_keysBeforeHost);
    m_impl->setAcceptsDroppedFiles(m_acceptsDroppedFiles);
}

void Window::setDpiAwarenessPolicy(DpiAwarenessPolicy policy)
{
    priv::setDpiAwarenessChoice(static_cast<priv::DpiAwarenessChoice>(policy));
}

float Window::getDpiScale() const
{
    return m_impl ? m_impl->getDpiScale() : 1.f;
}

void Window::requestFocus()
{
    if (m_impl)
        m_impl->requestFocus();
}

bool Window::hasFocus() const
{
    return m_impl && m_impl->hasFocus();
}

void Window::setFocusOnClick(bool enabled)
{
    m_focusOnClick = enabled;
    if (m_impl)
        m_impl->setFocusOnClick(enabled);
}

void Window::setWantedKeys(unsigned int keys)
{
    m_wantedKeys = keys;
    if (m_impl)
        m_impl->setWantedKeys(keys);
}

void Window::setKeysBeforeHost(bool enabled)
{
    m_keysBeforeHost = enabled;
    if (m_impl)
        m_impl->setKeysBeforeHost(enabled);
}

void Window::setAcceptsDroppedFiles(bool accepts)
{
    m_acceptsDroppedFiles = accepts;
    if (m_impl)
        m_impl->setAcceptsDroppedFiles(accepts);
}

std::vector<std::string> Window::getDroppedFiles() const
{
    return m_impl ? m_impl->getDroppedFiles() : std::vector<std::string>();
}

bool Window::isOpen() const
{
    return m_impl && m_impl->isOpen() && m_context && m_contextUsable;
}

// A destroyed native window takes the context's drawing surface with it: the
// context is released rather than made current on it. The line is written
// once for a run of failures, so that a program drawing every frame into a
// dead window writes one line, not one a frame.
bool Window::activateContext(bool active)
{
    const bool paneAlive = m_impl && m_impl->isOpen();
    const bool succeeded = paneAlive ? m_context->setActive(active) : (m_context->setActive(false) && !active);
    if (succeeded)
    {
        // Only an activation ends a run of failures: a program that releases
        // the context at the end of each frame still hears of it once.
        if (active)
        {
            m_activationFailing = false;
            // A render texture may have left its framebuffer bound in this context.
            m_context->bindFramebuffer(0);
        }
        return true;
    }
    if (m_context->isUnusableAndReported())
        return false;
    // NOTE: a thread keeps the context it drew with last until it lets it go
    // (or ends): the hand-over is the other thread's setActive(false).
    if (!m_activationFailing && active && m_context->isCurrentOnAnotherThread())
        err() << "Failed to activate the window's context: it is current on another thread; call setActive(false) "
                 "there first"
              << std::endl;
    else if (!m_activationFailing)
        err() << "Failed to activate the window's context" << std::endl;
    m_activationFailing = true;
    return false;
}

void Window::display()
{
    present();
    if (m_frameTimeLimit != Time::Zero)
    {
        sleep(m_frameTimeLimit - m_clock.getElapsedTime());
        m_clock.restart();
    }
}

// NOTE: a window drawn while another was current has finished drawing when
// that other one became current again (the switch flushes it), so it is
// presented without switching back: two windows drawn in turn switch once
// each per frame.
void Window::present()
{
    onDisplay();
    if (!m_context)
        return;
    const bool paneAlive = m_impl && m_impl->isOpen();
    if ((paneAlive && m_context->canDisplayFromHere()) || activateContext(true))
        m_context->display();
    // Once a frame: what render textures left to this context goes.
    if (priv::GlContext::getActiveContext() == m_context.get())
        m_context->deleteLeftoverFramebuffers();
}

// One wait a frame: every window swaps without waiting, and then the
// compositor's next frame is waited for; without a compositor, the last
// window's swap waits for the vertical blank. Intervals are sent only when
// they change, so a steady frame makes no interval call.
void Window::displayTogether(Window* const* windows, std::size_t count)
{
    const bool composed = priv::Composition::isEnabled();
    Window* last = nullptr;
    for (std::size_t i = 0; i < count; ++i)
        last = windows[i] && windows[i]->m_context ? windows[i] : last;
    if (!last)
        return;

    for (std::size_t i = 0; i < count; ++i)
    {
        Window* window = windows[i];
        if (!window || !window->m_context)
            continue;
        window->setSwapInterval(!composed && window == last ? 1 : 0);
        window->present();
    }
    if (composed)
        priv::Composition::waitForFrame();
}

void Window::setSwapInterval(int interval)
{
    if (m_swapInterval == interval || !activateContext(true))
        return;
    m_context->setVerticalSyncEnabled(interval != 0);
    m_swapInterval = interval;
}

bool Window::setActive(bool active)
{
    return m_context && activateContext(active);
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

void Window::setTextInput(bool enabled, const IntRect& caretArea)
{
    if (m_impl)
        m_impl->setTextInput(enabled, caretArea);
}

void Window::setTextInputArea(const IntRect& caretArea)
{
    if (m_impl)
        m_impl->setTextInputArea(caretArea);
}

void Window::setDrawsComposition(bool draws)
{
    if (m_impl)
        m_impl->setDrawsComposition(draws);
}

std::string Window::getCompositionString() const
{
    return m_impl ? m_impl->getCompositionString() : std::string();
}

std::vector<std::size_t> Window::getCompositionClauses() const
{
    return m_impl ? m_impl->getCompositionClauses() : std::vector<std::size_t>();
}

void Window::setVerticalSyncEnabled(bool enabled)
{
    if (!setActive(true))
        return;
    m_context->setVerticalSyncEnabled(enabled);
    m_swapInterval = enabled ? 1 : 0;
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

void Window::onDisplay()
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
        m_contextUsable = activateContext(true);
        if (m_contextUsable)
        {
            m_context->setVerticalSyncEnabled(false);
            m_swapInterval = 0;
        }
    }

    if (m_impl)
        m_impl->setKeyRepeatEnabled(true);

    m_frameTimeLimit = Time::Zero;
    m_size = m_impl ? m_impl->getSize() : Vector2u(0, 0);
    m_clock.restart();

    if (m_context)
        activateContext(true);

    onCreate();
}
} // namespace qv
