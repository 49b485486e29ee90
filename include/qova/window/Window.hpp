#pragma once

#include <qova/Config.hpp>
#include <qova/system/Clock.hpp>
#include <qova/system/NonCopyable.hpp>
#include <qova/system/Time.hpp>
#include <qova/system/Vector2.hpp>
#include <qova/window/ContextSettings.hpp>
#include <qova/window/Event.hpp>
#include <qova/window/GlResource.hpp>
#include <qova/window/WindowHandle.hpp>

#include <cstddef>
#include <functional>
#include <memory>

namespace qv
{
namespace priv
{
class GlContext;
class WindowImpl;
} // namespace priv

/// A native window, adopted from the application, that carries an OpenGL context.
class QOVA_WINDOW_API Window : GlResource, NonCopyable
{
public:
    /// An empty window: no native window, no context.
    Window();
    /// Releases the context, then gives the native window back; it is not destroyed.
    virtual ~Window();

    /// Adopts the native window and gives it a context; replaces what was held before.
    ///
    /// The library's window procedure goes in front of the window's and hands
    /// every message on. The window's GWLP_USERDATA stays the application's,
    /// and up to 8 windows may adopt one native window at once. Destruction
    /// gives the native window back its procedure (or, when the application
    /// subclassed it since, leaves a procedure that only passes messages on),
    /// its earlier icons and a cursor free of confinement.
    ///
    /// A handle that cannot be adopted (null, not a window, or a window of
    /// another thread) is refused with one line on err(): the window is then
    /// left empty, with no context, and isOpen() is false.
    void create(WindowHandle handle, const ContextSettings& settings = ContextSettings());

    /// True while the window has a usable native window and context: after a
    /// successful create, until the native window is destroyed.
    bool isOpen() const;

    /// Presents the frame drawn so far (swaps the buffers), then waits out
    /// the frame rate limit when one is set.
    void display();
    /// Makes the window's context current on the calling thread, or releases
    /// it; false when that fails, also once the native window is destroyed.
    /// A failure writes one line on err(); failures that follow it write
    /// nothing more until an activation succeeds again. The context stays
    /// current on the thread that drew last until that thread calls
    /// setActive(false) (the hand-over to another thread) or ends.
    bool setActive(bool active = true);
    /// The client size read when the window was created, or the size of the
    /// last Resized event that pollEvent() handed out.
    Vector2u getSize() const;

    /// Takes the oldest queued event; false when there is none. A Resized
    /// event first becomes the window's size (getSize()), then onResize() runs.
    ///
    /// Events wait in the window's queue until they are polled. A program
    /// that never polls keeps a bounded queue: once 4096 events wait, a new
    /// mouse move replaces a mouse move at the end of the queue, and once
    /// 65536 wait, the oldest event is dropped for each new one (the first
    /// drop writes one line on err()). A program that polls at every frame
    /// stays far below these counts and sees every event.
    bool pollEvent(Event& event);

    /// Sets the function that draws a frame when the application's own loop
    /// cannot: the library calls it when the native window needs repainting
    /// (WM_PAINT) and while it is being resized, also inside the modal loops
    /// that Windows runs while the user drags a border, or while a dialog or a
    /// menu is open. An empty function removes it.
    ///
    /// It runs on the window's thread, inside the window procedure. It may draw
    /// into this and other render windows, call display() and pollEvent() (a
    /// Resized event it takes is handled as above). It must not destroy the
    /// window it is set on. A call that would start while it is already running
    /// for this window is skipped, and an exception it throws is caught before
    /// it reaches Windows and reported with a line on the error stream.
    ///
    /// While a callback is set, the size changes of a drag on this window's own
    /// border are reported as Resized events as they happen, not only when the
    /// drag ends, so that the callback can draw at the size shown.
    void setRefreshCallback(std::function<void()> callback);

    /// Synchronises display() with the screen's refresh; off after create.
    void setVerticalSyncEnabled(bool enabled);

    /// Presents the frames of count windows (null entries are skipped) with
    /// one wait for the screen's refresh in all: each swaps its buffers
    /// without waiting, then the desktop compositor's next frame is waited
    /// for, or, without a compositor, the last window's swap waits for the
    /// vertical blank. It sets the windows' vertical synchronisation to what
    /// that needs (a later display() keeps it), and waits out no frame rate
    /// limit. qv::presentAll() is the same for render windows.
    static void displayTogether(Window* const* windows, std::size_t count);
    /// Makes display() wait so that at most limit frames a second are shown; 0 for no limit.
    void setFramerateLimit(unsigned int limit); // 0: no limit

protected:
    /// Called at the end of every create, for derived classes.
    virtual void onCreate();
    /// Called by pollEvent() once a Resized event has become the window's
    /// size, for derived classes.
    virtual void onResize();
    /// Called by display() (and presentAll()) before the frame is presented,
    /// for derived classes.
    virtual void onDisplay();

    /// The window's context, null before create, for derived classes.
    priv::GlContext* getContext() const { return m_context.get(); }

private:
    void adopt(WindowHandle handle, const ContextSettings& settings);
    void initialize();
    void release();
    bool activateContext(bool active);
    // display() without the frame rate limit.
    void present();
    // Sends the swap interval (0 or 1) unless it is the one sent last.
    void setSwapInterval(int interval);

    std::unique_ptr<priv::WindowImpl> m_impl;
    std::unique_ptr<priv::GlContext> m_context;
    Clock m_clock;
    Time m_frameTimeLimit;
    Vector2u m_size;
    std::function<void()> m_refreshCallback;
    bool m_contextUsable = false;     // the context could be activated at creation
    bool m_activationFailing = false; // the last activation failed, and said so
    int m_swapInterval = -1;          // the swap interval sent last, -1 before any
};
} // namespace qv
