#pragma once

#include <qova/graphics/Rect.hpp>
#include <qova/system/NonCopyable.hpp>
#include <qova/system/UnicodeString.hpp>
#include <qova/system/Vector2.hpp>
#include <qova/window/Event.hpp>
#include <qova/window/Joystick.hpp>
#include <qova/window/WindowHandle.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <queue>
#include <string>
#include <vector>

namespace qv
{
namespace priv
{
// Platform-independent base of the native window implementations: the event
// queue, a joystick baseline taken at construction, and the operations that
// each platform supplies.
class WindowImpl : NonCopyable
{
public:
    // Adopts an existing native window.
    static WindowImpl* create(WindowHandle handle);

    // Called when the last resource goes: no window procedure of a module
    // that may be unloaded next stays in a window's chain.
    static void leaveWindowChains();

    virtual ~WindowImpl();

    // A queue that nobody polls stays bounded. From MouseMoveMergeCount
    // queued events on, a mouse move replaces a mouse move at the end of the
    // queue; at EventQueueLimit events the oldest one makes room for the new
    // one, and the first event dropped so is reported on err(). Below these
    // counts every event is kept, in order.
    static constexpr std::size_t MouseMoveMergeCount = 4096;
    static constexpr std::size_t EventQueueLimit = 65536;

    void pushEvent(const Event& event);

    // Takes the oldest queued event; false when the queue is empty.
    bool popEvent(Event& event);

    // The function that draws a frame from inside the window procedure; empty for none.
    void setRefreshCallback(std::function<void()> callback);

    std::size_t getEventCount() const { return m_events.size(); }
    const JoystickState& getJoystickBaseline(unsigned int index) const { return m_joystickBaseline[index]; }
    float getJoystickThreshold() const { return m_joystickThreshold; }

    // True while the native window can be drawn into: it was adopted (or
    // found usable) and has not been destroyed since.
    virtual bool isOpen() const = 0;
    virtual WindowHandle getNativeHandle() const = 0;
    virtual Vector2i getPosition() const = 0;
    virtual void setPosition(const Vector2i& position) = 0;
    virtual Vector2u getSize() const = 0;
    virtual void setSize(const Vector2u& size) = 0;
    virtual void setTitle(const UnicodeString& title) = 0;
    virtual void setIcon(std::uint32_t width, std::uint32_t height, const std::uint8_t* pixels) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setMouseCursorVisible(bool visible) = 0;
    virtual void setMouseCursorGrabbed(bool grabbed) = 0;
    virtual void setKeyRepeatEnabled(bool enabled) = 0;
    virtual void requestFocus() = 0;
    virtual bool hasFocus() const = 0;
    virtual void processEvents() = 0;

    // Opt-in input manners; an implementation without them keeps these.
    virtual float getDpiScale() const { return 1.f; }
    virtual void setFocusOnClick(bool /*enabled*/) {}
    virtual void setWantedKeys(unsigned int /*keys*/) {}
    virtual void setKeysBeforeHost(bool /*enabled*/) {}
    virtual void setAcceptsDroppedFiles(bool /*accepts*/) {}

    // The files of the last FilesDropped event that popEvent handed out.
    const std::vector<std::string>& getDroppedFiles() const { return m_lastDroppedFiles; }

    // Text input through the input method; see Window::setTextInput. An
    // implementation without an input method keeps to WM_CHAR's kind of
    // typing and never composes.
    virtual void setTextInput(bool /*enabled*/, const IntRect& /*caretArea*/) {}
    virtual void setTextInputArea(const IntRect& /*caretArea*/) {}
    virtual void setDrawsComposition(bool /*draws*/) {}
    virtual std::string getCompositionString() const { return std::string(); }
    virtual std::vector<std::size_t> getCompositionClauses() const { return {}; }

protected:
    WindowImpl();

    // Queues a FilesDropped event with its files.
    void pushFilesDropped(std::vector<std::string> paths, std::int32_t x, std::int32_t y);

    bool hasRefreshCallback() const { return static_cast<bool>(m_refreshCallback); }

    // Runs the refresh callback unless it is already running; what it throws
    // is caught and reported here, since the caller is a window procedure.
    void refresh();

private:
    bool replaceLastMouseMove(const Event& event);
    void dropOldestEvent();

    std::queue<Event> m_events;
    std::queue<std::vector<std::string>> m_droppedFiles; // one list per queued FilesDropped
    std::vector<std::string> m_lastDroppedFiles;
    std::function<void()> m_refreshCallback;
    bool m_refreshing = false;
    bool m_droppedEvents = false;
    JoystickState m_joystickBaseline[JoystickCount];
    float m_joystickThreshold = 0.1f;
};
} // namespace priv
} // namespace qv
