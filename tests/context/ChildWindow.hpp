#pragma once

#include "window/WindowImpl.hpp"

#include <windows.h>

namespace qv
{
namespace test
{
// A visible popup host with one "STATIC" child pane, the kind of window the
// library draws into.
class ChildWindow
{
public:
    explicit ChildWindow(int width = 32, int height = 32)
    {
        m_host = CreateWindowExA(0, "STATIC", "host", WS_POPUP | WS_VISIBLE, 0, 0, width + 16, height + 16, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        m_pane = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 8, 8, width, height, m_host, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    }

    ~ChildWindow()
    {
        DestroyWindow(m_host);
    }

    ChildWindow(const ChildWindow&) = delete;
    ChildWindow& operator=(const ChildWindow&) = delete;

    HWND pane() const { return m_pane; }

private:
    HWND m_host;
    HWND m_pane;
};

// A window implementation over an existing pane that does nothing but give
// its handle: the context only asks for that.
class PaneWindowImpl : public priv::WindowImpl
{
public:
    explicit PaneWindowImpl(HWND pane) : m_pane(pane) {}

    WindowHandle getNativeHandle() const override { return m_pane; }
    Vector2i getPosition() const override { return {}; }
    void setPosition(const Vector2i&) override {}
    Vector2u getSize() const override { return {}; }
    void setSize(const Vector2u&) override {}
    void setTitle(const UnicodeString&) override {}
    void setIcon(std::uint32_t, std::uint32_t, const std::uint8_t*) override {}
    void setVisible(bool) override {}
    void setMouseCursorVisible(bool) override {}
    void setMouseCursorGrabbed(bool) override {}
    void setKeyRepeatEnabled(bool) override {}
    void requestFocus() override {}
    bool hasFocus() const override { return false; }
    void processEvents() override {}

private:
    HWND m_pane;
};
} // namespace test
} // namespace qv
