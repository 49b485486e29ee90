#pragma once

#include "window/WindowImpl.hpp"

#include <windows.h>

namespace qv
{
namespace test
{
// A window implementation over an existing pane that does nothing but give
// its handle: the context only asks for that.
class PaneWindowImpl : public priv::WindowImpl
{
public:
    explicit PaneWindowImpl(HWND pane) : m_pane(pane) {}

    bool isOpen() const override { return true; }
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
