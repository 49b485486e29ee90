#pragma once

#include <qova/graphics/Image.hpp>
#include <qova/graphics/RenderTarget.hpp>
#include <qova/window/ContextSettings.hpp>
#include <qova/window/Window.hpp>
#include <qova/window/WindowHandle.hpp>

namespace qv
{
// A window adopted from the application whose surface is a render target:
// clear it, draw into it, then display().
class RenderWindow : public Window, public RenderTarget
{
public:
    explicit RenderWindow(WindowHandle handle, const ContextSettings& settings = ContextSettings());
    ~RenderWindow() override;

    // The client size read when the window was created.
    Vector2u getSize() const override;

    // The frame drawn so far (call it before display()), rows top to bottom;
    // an empty image when the context cannot be activated.
    Image capture();

protected:
    bool activate(bool active) override;
    void onCreate() override;
    void onResize() override;
};
} // namespace qv
