#pragma once

#include <qova/Config.hpp>
#include <qova/graphics/Rect.hpp>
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
#include <string>
#include <vector>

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
    /// What adopting a window does to the process's DPI awareness.
    enum class DpiAwarenessPolicy
    {
        /// SystemAware when QOVA is linked into the program (the .exe), Leave
        /// when it lives in a DLL: the awareness belongs to the program.
        Automatic,
        /// No DPI awareness call at all.
        Leave,
        /// Every adoption asks for system DPI awareness (SetProcessDpiAwareness,
        /// else SetProcessDPIAware).
        SystemAware,
        /// Every adoption asks for per-monitor awareness, version 2
        /// (SetProcessDpiAwarenessContext), falling back to per-monitor
        /// awareness and then to system awareness where Windows lacks it.
        PerMonitorAwareV2
    };

    /// The keys that a pane inside a dialog asks for (WM_GETDLGCODE), so that
    /// IsDialogMessage hands them to it instead of using them to move the
    /// focus or press the default button; see setWantedKeys().
    enum WantedKeys : unsigned int
    {
        WantArrows = 1u << 0,                                  ///< The arrow keys.
        WantTab = 1u << 1,                                     ///< Tab (and Shift+Tab).
        WantEnter = 1u << 2,                                   ///< Enter.
        WantChars = 1u << 3,                                   ///< The characters (WM_CHAR).
        WantAll = WantArrows | WantTab | WantEnter | WantChars ///< Every key, Escape included.
    };

    /// Sets the DPI policy of every later adoption, process-wide; call it
    /// before the first window is created. Automatic by default.
    static void setDpiAwarenessPolicy(DpiAwarenessPolicy policy);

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

    /// The window's DPI over 96 (1.5 at 144 DPI), read now; 1 for an empty
    /// window. Sizes stay in pixels: scale fonts and views by it.
    /// A DpiChanged event tells of a change.
    float getDpiScale() const;

    /// Gives the window the keyboard focus: a child pane takes its thread's
    /// focus; the foreground moves only when this thread has it, otherwise
    /// the taskbar button flashes.
    void requestFocus();
    /// True while the window has the keyboard focus (a top-level window: while
    /// it is the foreground window).
    bool hasFocus() const;
    /// Makes a mouse button pressed over the window give it the keyboard
    /// focus, and a click on it while its host is inactive both activate the
    /// host and reach the window (WM_MOUSEACTIVATE is answered MA_ACTIVATE).
    /// Off by default.
    void setFocusOnClick(bool enabled);
    /// The keys the window asks a dialog for: a combination of WantedKeys;
    /// 0 (the default) adds nothing to the answer of the window's own procedure.
    void setWantedKeys(unsigned int keys);
    /// Hands the window its keys before the host's message loop sees them:
    /// a hook on the thread's queue (WH_GETMESSAGE) dispatches each key
    /// message for this window as it is taken from the queue, so that the
    /// host's accelerators and dialog navigation never take them; the host's
    /// loop gets WM_NULL in its place. Off by default; the hook is removed
    /// with the last window that uses it.
    void setKeysBeforeHost(bool enabled);

    /// Lets files be dropped on the window (it gets WS_EX_ACCEPTFILES while
    /// it accepts, unless it had it), each drop giving a FilesDropped event.
    /// The drop is read and freed by the library: the window's own procedure
    /// no longer sees WM_DROPFILES. Off by default.
    void setAcceptsDroppedFiles(bool accepts);
    /// The paths, as UTF-8, of the last FilesDropped event that pollEvent()
    /// handed out; empty before the first.
    std::vector<std::string> getDroppedFiles() const;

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
    /// Takes typed text from the window through the system's input method
    /// (the way Chinese, Japanese and Korean are typed), or stops; off after
    /// create. caretArea is the caret's rectangle in the client area: the
    /// input method's composition window is placed inside it and its list of
    /// candidates below it, never over it.
    ///
    /// While it is on, the composition being typed arrives as TextComposition
    /// events (see getCompositionString()), the text that the user commits as
    /// TextEntered events, each character once, and the keys that the input
    /// method takes give no KeyPressed or KeyReleased. A window without an
    /// input context (the application turned the input method off for it)
    /// gets one for the time text input is on. Turned off, the window's input
    /// context is the application's again and typing works as before: the
    /// system composes in its own window and the committed text arrives as
    /// TextEntered events through WM_CHAR.
    void setTextInput(bool enabled, const IntRect& caretArea = IntRect());
    /// Moves the caret's rectangle of setTextInput, as the caret moves.
    void setTextInputArea(const IntRect& caretArea);
    /// Whether the program draws the composition itself (off after create):
    /// then the system's composition window is hidden while text input is
    /// on, and the list of candidates still shows.
    void setDrawsComposition(bool draws);
    /// The input method's composition, as UTF-8, as of the latest message
    /// that changed it; empty when nothing is being composed. It has no
    /// length limit.
    std::string getCompositionString() const;
    /// The boundaries of the composition's clauses, as byte offsets into
    /// getCompositionString(): 0, the end of each clause in order, the last
    /// being the string's size; empty for an empty composition.
    std::vector<std::size_t> getCompositionClauses() const;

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
    void applyInputManners();

    std::function<void()> m_refreshCallback;
    bool m_focusOnClick = false;
    unsigned int m_wantedKeys = 0;
    bool m_keysBeforeHost = false;
    bool m_acceptsDroppedFiles = false;
    bool m_contextUsable = false;     // the context could be activated at creation
    bool m_activationFailing = false; // the last activation failed, and said so
    int m_swapInterval = -1;          // the swap interval sent last, -1 before any
};
} // namespace qv
