#include "window/WindowImpl.hpp"

#include "window/JoystickManager.hpp"
#include "window/win32/AdoptionChain.hpp"
#include "window/win32/WindowImplWin32.hpp"

#include <qova/system/Err.hpp>
#include <qova/system/Lock.hpp>

#include <exception>
#include <utility>

namespace qv
{
namespace priv
{
WindowImpl* WindowImpl::create(WindowHandle handle)
{
    return new WindowImplWin32(handle);
}

void WindowImpl::leaveWindowChains()
{
    AdoptionChain::leaveEveryChain();
}

// Every window that is built polls the joysticks once and keeps what it saw.
WindowImpl::WindowImpl()
{
    JoystickManager& joysticks = JoystickManager::getInstance();
    Lock lock(joysticks.getMutex());
    joysticks.update();
    for (unsigned int index = 0; index < JoystickCount; ++index)
        m_joystickBaseline[index] = joysticks.getState(index);
}

WindowImpl::~WindowImpl() = default;

void WindowImpl::pushEvent(const Event& event)
{
    if (m_events.size() >= MouseMoveMergeCount && replaceLastMouseMove(event))
        return;
    if (m_events.size() >= EventQueueLimit)
        dropOldestEvent();
    m_events.push(event);
}

void WindowImpl::setRefreshCallback(std::function<void()> callback)
{
    m_refreshCallback = std::move(callback);
}

void WindowImpl::refresh()
{
    if (!m_refreshCallback || m_refreshing)
        return;

    // A copy, so that the callback may replace or remove itself while it runs.
    const std::function<void()> callback = m_refreshCallback;
    m_refreshing = true;
    try
    {
        callback();
    }
    catch (const std::exception& exception)
    {
        err() << "The window's refresh callback threw an exception: " << exception.what() << std::endl;
    }
    catch (...)
    {
        err() << "The window's refresh callback threw an exception" << std::endl;
    }
    m_refreshing = false;
}

// Only the newest position of a run of moves matters to a program that has
// fallen this far behind.
bool WindowImpl::replaceLastMouseMove(const Event& event)
{
    if (event.type != Event::MouseMoved || m_events.back().type != Event::MouseMoved)
        return false;
    m_events.back() = event;
    return true;
}

void WindowImpl::dropOldestEvent()
{
    if (!m_droppedEvents)
    {
        err() << "Too many events are waiting to be polled; the oldest are dropped" << std::endl;
        m_droppedEvents = true;
    }
    if (m_events.front().type == Event::FilesDropped && !m_droppedFiles.empty())
        m_droppedFiles.pop();
    m_events.pop();
}

bool WindowImpl::popEvent(Event& event)
{
    if (m_events.empty())
        return false;
    event = m_events.front();
    m_events.pop();
    if (event.type == Event::FilesDropped && !m_droppedFiles.empty())
    {
        m_lastDroppedFiles = std::move(m_droppedFiles.front());
        m_droppedFiles.pop();
    }
    return true;
}

void WindowImpl::pushFilesDropped(std::vector<std::string> paths, std::int32_t x, std::int32_t y)
{
    Event event;
    event.type = Event::FilesDropped;
    event.filesDropped.x = x;
    event.filesDropped.y = y;
    event.filesDropped.count = static_cast<std::uint32_t>(paths.size());
    // A full queue drops its oldest event, with that event's files.
    if (m_events.size() >= EventQueueLimit)
        dropOldestEvent();
    m_droppedFiles.push(std::move(paths));
    m_events.push(event);
}
} // namespace priv
} // namespace qv
