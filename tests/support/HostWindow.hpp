#pragma once

#include <qova/window/WindowHandle.hpp>

#include <vector>

namespace qv
{
namespace test
{
// A visible top-level popup of class "STATIC" with panes for the library to
// adopt, made as an application would make them. Creating and destroying
// windows pumps the calling thread's messages, as a message loop would.
class HostWindow
{
public:
    // Which CreateWindowEx makes a pane, and so whether its procedure is a
    // Unicode or an ANSI one.
    enum Api
    {
        Unicode,
        Ansi
    };

    // A pane is a child of the host, or a top-level popup of its own at
    // (x, y) on the screen, whose OpenGL surface under Wine follows its size.
    enum Kind
    {
        Child,
        Popup
    };

    explicit HostWindow(int width = 640, int height = 480);
    ~HostWindow();

    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    WindowHandle handle() const { return m_window; }

    // A visible "STATIC" pane; the host destroys it with itself.
    WindowHandle addPane(int x, int y, int width, int height, Api api = Ansi, Kind kind = Child);

    // Removes the pending messages of the calling thread, as a message loop does.
    static void pump();

private:
    WindowHandle m_window = nullptr;
    std::vector<WindowHandle> m_popups;
};
} // namespace test
} // namespace qv
