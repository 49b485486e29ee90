#include "window/WindowImpl.hpp"

#include "window/JoystickManager.hpp"
#include "window/win32/WindowImplWin32.hpp"

namespace qv
{
namespace priv
{
WindowImpl* WindowImpl::create(WindowHandle handle)
{
    return new WindowImplWin32(handle);
}

// Every window that is built polls the joysticks once and keeps what it saw.
WindowImpl::WindowImpl()
{
    JoystickManager& joysticks = JoystickManager::getInstance();
    joysticks.update();
    for (unsigned int index = 0; index < JoystickCount; ++index)
        m_joystickBaseline[index] = joysticks.getState(index);
}

WindowImpl::~WindowImpl() = default;

void WindowImpl::pushEvent(const Event& event)
{
    m_events.push(event);
}

bool WindowImpl::popEvent(Event& event)
{
    if (m_events.empty())
        return false;
    event = m_events.front();
    m_events.pop();
    return true;
}
} // namespace priv
} // namespace qv
