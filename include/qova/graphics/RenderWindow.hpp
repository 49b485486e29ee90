#pragma once

#include <qova/Config.hpp>
#include <qova/graphics/Image.hpp>
#include <qova/graphics/RenderTarget.hpp>
#include <qova/window/ContextSettings.hpp>
#include <qova/window/Window.hpp>
#include <qova/window/WindowHandle.hpp>

#include <initializer_list>

namespace qv
{
/// A window adopted from the application whose surface is a render target:
/// clear it, draw into it, then display().
class QOVA_GRAPHICS_API RenderWindow : public Window, public RenderTarget
{
public:
    /// Adopts the native window (see Window::create) with a context of the given settings.
    explicit RenderWindow(WindowHandle handle, const ContextSettings& settings = ContextSettings());
    /// Releases the context and gives the native window back; it is not destroyed.
    ~RenderWindow() override;

    /// The client size read when the window was created, or the size of the
    /// last Resized event that pollEvent() handed out.
    Vector2u getSize() const override;

    /// The frame drawn so far (call it before display()), rows top to bottom;
    /// an empty image when the context cannot be activated.
    Image capture();

protected:
    /// Makes the window's context current on this thread, or releases it.
    /// Fails silently for a window of no pixels (a collapsed pane), so that
    /// clearing and drawing into it do nothing.
    bool activate(bool active) override;
    /// Lets the window's context clear itself at its next activation when it
    /// is current on no thread, another of the library's contexts is current
    /// here and no clip is in force; with a context of the program's own
    /// current here, clears now and makes the program's context current again.
    bool clearWhileInactive(const Color& color) override;
    /// Sizes the views to the window.
    void onCreate() override;
    /// Writes one line, once per window, when clip rectangles are still
    /// pushed as a frame is presented.
    void onDisplay() override;

    /// After a polled resize: the default view shows (0, 0, width, height) of
    /// the new size; a current view equal to the old default view follows it,
    /// any other view keeps its world rectangle over the new viewport.
    void onResize() override;

private:
    bool m_pushedClipsReported = false;
};

/// Presents the frames of several render windows with one wait for the
/// screen's refresh in all, where display() on each would wait once per
/// window with vertical synchronisation on: every window swaps without
/// waiting, then the desktop compositor's next frame is waited for (DwmFlush),
/// or, without a compositor, the last window's swap waits for the vertical
/// blank. Null entries are skipped; see Window::displayTogether.
QOVA_GRAPHICS_API void presentAll(std::initializer_list<RenderWindow*> windows);
} // namespace qv
