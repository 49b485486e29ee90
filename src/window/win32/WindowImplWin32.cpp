#include "window/win32/WindowImplWin32.hpp"

#include "window/ActivationGeneration.hpp"
#include "window/win32/AdoptionChain.hpp"
#include "window/win32/DpiAwareness.hpp"
#include "window/win32/DroppedFiles.hpp"
#include "window/win32/InputTranslation.hpp"
#include "window/win32/KeyHook.hpp"

#include <qova/system/Err.hpp>
#include <qova/window/Window.hpp>

#include <cstdint>
#include <utility>
#include <vector>

namespace qv
{
namespace priv
{
namespace
{
// The class of windows that the implementation would own; it registers none
// itself, since it only adopts the application's windows.
const wchar_t* const className = L"QOVA_Window";
int windowCount = 0;

// Named here, since older headers name them only for newer Windows versions.
constexpr UINT dpiChangedMessage = 0x02E0;            // WM_DPICHANGED
constexpr UINT dpiChangedAfterParentMessage = 0x02E3; // WM_DPICHANGED_AFTERPARENT

// Coordinates and wheel deltas are signed 16-bit halves of a parameter.
std::int16_t lowWord(LPARAM value)
{
    return static_cast<std::int16_t>(value & 0xFFFF);
}

std::int16_t highWord(LPARAM value)
{
    return static_cast<std::int16_t>((value >> 16) & 0xFFFF);
}

// Windows wants icon pixels as B, G, R, A.
HICON createIcon(std::uint32_t width, std::uint32_t height, const std::uint8_t* pixels)
{
    std::vector<std::uint8_t> iconPixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < iconPixels.size(); i += 4)
    {
        iconPixels[i + 0] = pixels[i + 2];
        iconPixels[i + 1] = pixels[i + 1];
        iconPixels[i + 2] = pixels[i + 0];
        iconPixels[i + 3] = pixels[i + 3];
    }
    return CreateIcon(GetModuleHandleW(nullptr), static_cast<int>(width), static_cast<int>(height), 1, 32, nullptr,
                      iconPixels.data());
}

} // namespace

WindowImplWin32::WindowImplWin32(WindowHandle handle)
    : m_handle(handle), m_adoption(nullptr), m_usable(false), m_ownsWindow(false), m_cursor(nullptr),
      m_cursorVisible(true), m_icon(nullptr), m_iconsReplaced(false), m_originalBigIcon(nullptr),
      m_originalSmallIcon(nullptr), m_keyRepeatEnabled(true), m_lastSize(0, 0), m_resizing(false),
      m_pendingHighSurrogate(0), m_mouseInside(false), m_cursorGrabbed(false), m_inputMethod(handle, *this)
{
    applyDpiAwarenessChoice();

    if (m_handle && isAdoptable())
    {
        m_usable = true;
        adopt();
    }
}

// The window gets back what it had: its cursor freedom, its icons and the
// procedure this adoption found.
WindowImplWin32::~WindowImplWin32()
{
    stopRefreshTimer();
    releaseCursorConfinement();
    releaseInputManners();
    restoreOriginalIcons();
    if (m_icon)
        DestroyIcon(m_icon);
    releaseAdoption();
    destroyOwnedWindow();
}

void WindowImplWin32::destroyOwnedWindow()
{
    if (!m_ownsWindow)
        return;
    DestroyWindow(m_handle);
    if (windowCount > 0 && --windowCount == 0)
        UnregisterClassW(className, GetModuleHandleW(nullptr));
}

// A window destroyed without a word to this adoption (its procedure was
// taken out of the chain) is told by its handle.
bool WindowImplWin32::isOpen() const
{
    return m_usable && IsWindow(m_handle) != FALSE;
}

WindowHandle WindowImplWin32::getNativeHandle() const
{
    return m_handle;
}

Vector2i WindowImplWin32::getPosition() const
{
    RECT rect{};
    GetWindowRect(m_handle, &rect);
    return Vector2i(rect.left, rect.top);
}

void WindowImplWin32::setPosition(const Vector2i& position)
{
    SetWindowPos(m_handle, nullptr, position.x, position.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    if (m_cursorGrabbed)
        grabCursor(true);
}

Vector2u WindowImplWin32::getSize() const
{
    RECT rect{};
    GetClientRect(m_handle, &rect);
    return Vector2u(static_cast<std::uint32_t>(rect.right - rect.left),
                    static_cast<std::uint32_t>(rect.bottom - rect.top));
}

void WindowImplWin32::setSize(const Vector2u& size)
{
    RECT rect = {0, 0, static_cast<LONG>(size.x), static_cast<LONG>(size.y)};
    AdjustWindowRect(&rect, static_cast<DWORD>(GetWindowLongW(m_handle, GWL_STYLE)), FALSE);
    SetWindowPos(m_handle, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top, SWP_NOMOVE | SWP_NOZORDER);
}

void WindowImplWin32::setTitle(const UnicodeString& title)
{
    SetWindowTextW(m_handle, title.toWideString().c_str());
}

void WindowImplWin32::setIcon(std::uint32_t width, std::uint32_t height, const std::uint8_t* pixels)
{
    const HICON icon = createIcon(width, height, pixels);
    if (!icon)
    {
        err() << "Failed to set the window's icon" << std::endl;
        return;
    }

    // The window shows the new icon before the one it replaces is destroyed.
    const auto previousBig =
        reinterpret_cast<HICON>(SendMessageW(m_handle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)));
    const auto previousSmall =
        reinterpret_cast<HICON>(SendMessageW(m_handle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
    rememberOriginalIcons(previousBig, previousSmall);
    if (m_icon)
        DestroyIcon(m_icon);
    m_icon = icon;
}

void WindowImplWin32::setVisible(bool visible)
{
    ShowWindow(m_handle, visible ? SW_SHOW : SW_HIDE);
}

void WindowImplWin32::setMouseCursorVisible(bool visible)
{
    m_cursorVisible = visible;
    // NOTE: IDC_ARROW follows the build's character set; the wide call needs
    // the wide form of the same resource id.
    const LPCWSTR arrow = MAKEINTRESOURCEW(32512);
    m_cursor = visible ? LoadCursorW(nullptr, arrow) : nullptr;
    SetCursor(m_cursor);
}

void WindowImplWin32::setMouseCursorGrabbed(bool grabbed)
{
    m_cursorGrabbed = grabbed;
    grabCursor(grabbed);
}

void WindowImplWin32::setKeyRepeatEnabled(bool enabled)
{
    m_keyRepeatEnabled = enabled;
}

void WindowImplWin32::requestFocus()
{
    // Windows lets a thread take the foreground only from itself; any other
    // caller gets the taskbar button flashed instead. A child pane takes the
    // keyboard focus of its own thread in either case.
    const HWND root = GetAncestor(m_handle, GA_ROOT);
    const bool ownsForeground =
        GetWindowThreadProcessId(m_handle, nullptr) == GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
    if (root != m_handle && root)
        SetFocus(m_handle);
    if (ownsForeground)
    {
        SetForegroundWindow(root == m_handle || !root ? m_handle : root);
        return;
    }
    FLASHWINFO info{};
    info.cbSize = sizeof(info);
    info.hwnd = root ? root : m_handle;
    info.dwFlags = FLASHW_TRAY;
    info.uCount = 3;
    info.dwTimeout = 0;
    FlashWindowEx(&info);
}

// A top-level window has the focus when it is the foreground window; a child
// pane when it has its thread's keyboard focus.
bool WindowImplWin32::hasFocus() const
{
    if (GetWindowLongPtrW(m_handle, GWL_STYLE) & WS_CHILD)
        return GetFocus() == m_handle;
    return m_handle == GetForegroundWindow();
}

void WindowImplWin32::processEvents()
{
    // The application's window is pumped by the application's own loop,
    // whether or not the adoption succeeded.
    if (m_handle && !m_ownsWindow)
        return;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

float WindowImplWin32::getDpiScale() const
{
    return m_usable ? dpiScaleOf(m_handle) : 1.f;
}

void WindowImplWin32::setFocusOnClick(bool enabled)
{
    m_focusOnClick = enabled;
}

void WindowImplWin32::setWantedKeys(unsigned int keys)
{
    m_wantedKeys = keys;
}

void WindowImplWin32::setKeysBeforeHost(bool enabled)
{
    if (!m_usable || enabled == m_keysBeforeHost)
        return;
    if (enabled)
        m_keysBeforeHost = KeyHook::attach(m_handle);
    else
        KeyHook::detach(m_handle);
    m_keysBeforeHost = m_keysBeforeHost && enabled;
}

// The window's own style is set only when it lacks it, and cleared at
// release only when this adoption set it.
void WindowImplWin32::setAcceptsDroppedFiles(bool accepts)
{
    if (!m_usable || accepts == m_acceptsFiles)
        return;
    m_acceptsFiles = accepts;
    if (accepts && !acceptsDroppedFiles(m_handle))
    {
        priv::setAcceptsDroppedFiles(m_handle, true);
        m_setAcceptFilesStyle = true;
    }
    else if (!accepts && m_setAcceptFilesStyle)
    {
        priv::setAcceptsDroppedFiles(m_handle, false);
        m_setAcceptFilesStyle = false;
    }
}

// The hook and the style go with the adoption (or the window).
void WindowImplWin32::releaseInputManners()
{
    setKeysBeforeHost(false);
    if (IsWindow(m_handle))
        setAcceptsDroppedFiles(false);
    m_acceptsFiles = false;
    m_setAcceptFilesStyle = false;
}

void WindowImplWin32::setTextInput(bool enabled, const IntRect& caretArea)
{
    if (m_usable)
        m_inputMethod.setEnabled(enabled, caretArea);
}

void WindowImplWin32::setTextInputArea(const IntRect& caretArea)
{
    m_inputMethod.setCaretArea(caretArea);
}

void WindowImplWin32::setDrawsComposition(bool draws)
{
    m_inputMethod.setDrawsComposition(draws);
}

std::string WindowImplWin32::getCompositionString() const
{
    return m_inputMethod.getComposition();
}

std::vector<std::size_t> WindowImplWin32::getCompositionClauses() const
{
    return m_inputMethod.getClauses();
}

void WindowImplWin32::grabCursor(bool grabbed)
{
    if (!grabbed)
    {
        ClipCursor(nullptr);
        return;
    }
    RECT rect{};
    GetClientRect(m_handle, &rect);
    MapWindowPoints(m_handle, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    ClipCursor(&rect);
}

void WindowImplWin32::cleanup()
{
    // Targets that are active on this thread activate again before their
    // next draw, and so find out that the window is gone.
    ActivationGeneration::advance();
    setMouseCursorVisible(true);
    trackMouseLeave(false);
    ReleaseCapture();
    releaseCursorConfinement();
    setKeysBeforeHost(false);
}

void WindowImplWin32::releaseCursorConfinement()
{
    if (!m_cursorGrabbed)
        return;
    m_cursorGrabbed = false;
    ClipCursor(nullptr);
}

// The icons the window had before the first setIcon, given back at release.
void WindowImplWin32::rememberOriginalIcons(HICON previousBig, HICON previousSmall)
{
    if (m_iconsReplaced)
        return;
    m_iconsReplaced = true;
    m_originalBigIcon = previousBig;
    m_originalSmallIcon = previousSmall;
}

// Only where the window still shows the library's icon: one that the
// application set since is its own business.
void WindowImplWin32::restoreOriginalIcons()
{
    if (!m_iconsReplaced || !IsWindow(m_handle))
        return;
    const std::pair<WPARAM, HICON> originals[] = {{ICON_BIG, m_originalBigIcon}, {ICON_SMALL, m_originalSmallIcon}};
    for (const auto& original : originals)
    {
        if (reinterpret_cast<HICON>(SendMessageW(m_handle, WM_GETICON, original.first, 0)) == m_icon)
            SendMessageW(m_handle, WM_SETICON, original.first, reinterpret_cast<LPARAM>(original.second));
    }
}

LRESULT CALLBACK WindowImplWin32::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return AdoptionChain::routeMessage(0, window, message, wParam, lParam);
}

// NOTE: the window's messages, and so its events, arrive on the thread that
// owns it; an adoption from any other thread would push events there while
// this thread polls them, with no lock between the two.
bool WindowImplWin32::isAdoptable() const
{
    if (!IsWindow(m_handle))
    {
        err() << "Failed to adopt the window: the handle is not a window" << std::endl;
        return false;
    }
    if (GetWindowThreadProcessId(m_handle, nullptr) != GetCurrentThreadId())
    {
        err() << "Failed to adopt the window: it belongs to another thread" << std::endl;
        return false;
    }
    return true;
}

void WindowImplWin32::adopt()
{
    m_adoption = AdoptionChain::adopt(m_handle, *this);
}

void WindowImplWin32::releaseAdoption()
{
    if (!m_adoption)
        return;
    AdoptionChain::release(m_handle, m_adoption);
    m_adoption = nullptr;
}

void WindowImplWin32::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_handle)
        return;

    // clang-format off
    switch (message)
    {
        case WM_DESTROY:       cleanup(); break;
        case WM_SIZE:          onSize(wParam); refreshOnSize(wParam); break;
        case WM_PAINT:         refreshOnPaint(); break;
        case WM_TIMER:         refreshOnTimer(wParam); break;
        case WM_SETFOCUS:      onFocus(true); break;
        case WM_KILLFOCUS:     onFocus(false); break;
        case WM_CLOSE:         pushSimpleEvent(Event::Closed); break;
        case WM_SETCURSOR:     onSetCursor(lParam); break;
        case WM_GETMINMAXINFO: onGetMinMaxInfo(lParam); break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:    onKey(Event::KeyPressed, wParam, lParam); break;
        case WM_KEYUP:
        case WM_SYSKEYUP:      onKey(Event::KeyReleased, wParam, lParam); break;
        case WM_CHAR:          onCharacter(wParam, lParam); break;
        case WM_MOUSEMOVE:     onMouseMove(wParam, lParam); break;
        case WM_LBUTTONDOWN:   onMouseButton(Event::MouseButtonPressed, MouseButton::Left, lParam); break;
        case WM_LBUTTONUP:     onMouseButton(Event::MouseButtonReleased, MouseButton::Left, lParam); break;
        case WM_RBUTTONDOWN:   onMouseButton(Event::MouseButtonPressed, MouseButton::Right, lParam); break;
        case WM_RBUTTONUP:     onMouseButton(Event::MouseButtonReleased, MouseButton::Right, lParam); break;
        case WM_MBUTTONDOWN:   onMouseButton(Event::MouseButtonPressed, MouseButton::Middle, lParam); break;
        case WM_MBUTTONUP:     onMouseButton(Event::MouseButtonReleased, MouseButton::Middle, lParam); break;
        case WM_XBUTTONDOWN:   onMouseButton(Event::MouseButtonPressed, xButtonFromWParam(wParam), lParam); break;
        case WM_XBUTTONUP:     onMouseButton(Event::MouseButtonReleased, xButtonFromWParam(wParam), lParam); break;
        case WM_MOUSEWHEEL:    onVerticalWheel(wParam, lParam); break;
        case WM_MOUSEHWHEEL:   onHorizontalWheel(wParam, lParam); break;
        case WM_ENTERSIZEMOVE: onSizeMove(true); startRefreshTimer(); break;
        case WM_EXITSIZEMOVE:  onSizeMove(false); stopRefreshTimer(); break;
        case WM_MOUSELEAVE:    onMouseLeave(); break;
        case dpiChangedMessage: onDpiChanged(wParam, lParam); break;
        case dpiChangedAfterParentMessage: onDpiChangedAfterParent(); break;
        case WM_DROPFILES:     onDropFiles(wParam); break;
        case WM_IME_STARTCOMPOSITION: m_inputMethod.onStartComposition(); break;
        case WM_IME_COMPOSITION:      m_inputMethod.onComposition(lParam); break;
        case WM_IME_ENDCOMPOSITION:   m_inputMethod.onEndComposition(); break;
        case WM_IME_CHAR:             onImeCharacter(wParam); break;
        default:               break;
    }
    // clang-format on
}

void WindowImplWin32::onSize(WPARAM wParam)
{
    // Minimising and dragging report sizes that the application should not
    // see; a drag reports its final size when it ends.
    if (wParam == SIZE_MINIMIZED || m_resizing)
        return;
    const Vector2u size = getSize();
    if (size == m_lastSize)
        return;
    pushResized(size);
    grabCursor(m_cursorGrabbed);
}

void WindowImplWin32::onFocus(bool gained)
{
    grabCursor(gained && m_cursorGrabbed);
    pushSimpleEvent(gained ? Event::GainedFocus : Event::LostFocus);
}

void WindowImplWin32::onSetCursor(LPARAM lParam)
{
    if (LOWORD(lParam) == HTCLIENT)
        SetCursor(m_cursor);
}

// While the cursor is hidden over its client area, the window's class must
// not set its own cursor again. A click on a pane that takes the focus both
// activates the window and reaches the pane, whatever the host would answer.
// A drop read here was freed here: the procedure found must not read it. A
// character of a result string that became TextEntered must not reach
// DefWindowProc, which would post it as WM_CHAR.
bool WindowImplWin32::answersItself(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer) const
{
    switch (message)
    {
        case WM_SETCURSOR:
            answer = TRUE;
            return !m_cursorVisible && reinterpret_cast<HWND>(wParam) == m_handle && LOWORD(lParam) == HTCLIENT;
        case WM_MOUSEACTIVATE: answer = MA_ACTIVATE; return m_focusOnClick;
        case WM_DROPFILES: answer = 0; return m_acceptsFiles;
        case WM_IME_CHAR: answer = 0; return m_imeCharacterDelivered;
        default: return false;
    }
}

LRESULT WindowImplWin32::addsToAnswer(UINT message, WPARAM, LPARAM lParam) const
{
    if (message != WM_GETDLGCODE || m_wantedKeys == 0)
        return 0;
    LRESULT code = 0;
    if (m_wantedKeys & Window::WantArrows)
        code |= DLGC_WANTARROWS;
    if (m_wantedKeys & Window::WantTab)
        code |= DLGC_WANTTAB;
    if (m_wantedKeys & Window::WantChars)
        code |= DLGC_WANTCHARS;
    if ((m_wantedKeys & Window::WantAll) == Window::WantAll)
        code |= DLGC_WANTALLKEYS;
    // NOTE: Enter has no flag of its own: the dialog asks about the message
    // itself, whose MSG comes in lParam.
    const auto* const asked = reinterpret_cast<const MSG*>(lParam);
    if ((m_wantedKeys & Window::WantEnter) && asked && asked->wParam == VK_RETURN &&
        (asked->message == WM_KEYDOWN || asked->message == WM_KEYUP || asked->message == WM_CHAR))
        code |= DLGC_WANTMESSAGE;
    return code;
}

LPARAM WindowImplWin32::forwardedParameter(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return message == WM_IME_SETCONTEXT ? m_inputMethod.contextFlags(wParam, lParam) : lParam;
}

// Lets the user drag the window larger than the screen, up to 50000 pixels.
void WindowImplWin32::onGetMinMaxInfo(LPARAM lParam)
{
    reinterpret_cast<MINMAXINFO*>(lParam)->ptMaxTrackSize = POINT{50000, 50000};
}

void WindowImplWin32::onKey(Event::EventType type, WPARAM wParam, LPARAM lParam)
{
    if (type == Event::KeyPressed && isIgnoredRepeat(m_keyRepeatEnabled, lParam))
        return;
    // A key that the input method takes is part of a composition, not a key of the program's.
    if (wParam == VK_PROCESSKEY && m_inputMethod.isEnabled())
        return;

    const KeyModifiers modifiers = readModifiers(&GetAsyncKeyState);
    Event event;
    event.type = type;
    event.key.alt = modifiers.alt;
    event.key.control = modifiers.control;
    event.key.shift = modifiers.shift;
    event.key.system = modifiers.system;
    event.key.code = virtualKeyToKey(wParam, lParam);
    pushEvent(event);
}

void WindowImplWin32::onCharacter(WPARAM wParam, LPARAM lParam)
{
    if (isIgnoredRepeat(m_keyRepeatEnabled, lParam))
        return;

    const CharacterDecision decision = decodeCharacter(static_cast<std::uint16_t>(wParam), m_pendingHighSurrogate);
    m_pendingHighSurrogate = decision.pendingHighSurrogate;
    for (unsigned int i = 0; i < decision.count; ++i)
    {
        Event event;
        event.type = Event::TextEntered;
        event.text.unicode = decision.codePoints[i];
        pushEvent(event);
    }
}

void WindowImplWin32::onImeCharacter(WPARAM wParam)
{
    m_imeCharacterDelivered = m_inputMethod.takeDeliveredUnit(wParam);
}

void WindowImplWin32::onMouseMove(WPARAM wParam, LPARAM lParam)
{
    const std::int32_t x = lowWord(lParam);
    const std::int32_t y = highWord(lParam);
    RECT client{};
    GetClientRect(m_handle, &client);

    updateCapture(wParam);

    const bool outside = isOutsideClient(x, y, client);
    if (outside && m_mouseInside)
    {
        m_mouseInside = false;
        trackMouseLeave(false);
        pushSimpleEvent(Event::MouseLeft);
    }
    else if (!outside && !m_mouseInside)
    {
        m_mouseInside = true;
        trackMouseLeave(true);
        pushSimpleEvent(Event::MouseEntered);
    }

    Event event;
    event.type = Event::MouseMoved;
    event.mouseMove.x = x;
    event.mouseMove.y = y;
    pushEvent(event);
}

void WindowImplWin32::onMouseButton(Event::EventType type, MouseButton button, LPARAM lParam)
{
    if (type == Event::MouseButtonPressed)
        takeFocusOnClick();
    Event event;
    event.type = type;
    event.mouseButton.button = button;
    event.mouseButton.x = lowWord(lParam);
    event.mouseButton.y = highWord(lParam);
    pushEvent(event);
}

void WindowImplWin32::onVerticalWheel(WPARAM wParam, LPARAM lParam)
{
    const std::int16_t delta = GET_WHEEL_DELTA_WPARAM(wParam);
    const POINT point = clientPointOfWheel(lParam);

    Event moved;
    moved.type = Event::MouseWheelMoved;
    moved.mouseWheel.delta = wheelNotches(delta);
    moved.mouseWheel.x = point.x;
    moved.mouseWheel.y = point.y;
    pushEvent(moved);

    Event scrolled;
    scrolled.type = Event::MouseWheelScrolled;
    scrolled.mouseWheelScroll.wheel = MouseWheel::VerticalWheel;
    scrolled.mouseWheelScroll.delta = verticalWheelScroll(delta);
    scrolled.mouseWheelScroll.x = point.x;
    scrolled.mouseWheelScroll.y = point.y;
    pushEvent(scrolled);
}

void WindowImplWin32::onHorizontalWheel(WPARAM wParam, LPARAM lParam)
{
    const std::int16_t delta = GET_WHEEL_DELTA_WPARAM(wParam);
    const POINT point = clientPointOfWheel(lParam);

    Event scrolled;
    scrolled.type = Event::MouseWheelScrolled;
    scrolled.mouseWheelScroll.wheel = MouseWheel::HorizontalWheel;
    scrolled.mouseWheelScroll.delta = horizontalWheelScroll(delta);
    scrolled.mouseWheelScroll.x = point.x;
    scrolled.mouseWheelScroll.y = point.y;
    pushEvent(scrolled);
}

void WindowImplWin32::onSizeMove(bool entering)
{
    m_resizing = entering;
    if (entering)
    {
        grabCursor(false);
        return;
    }
    const Vector2u size = getSize();
    if (size != m_lastSize)
        pushResized(size);
    grabCursor(m_cursorGrabbed);
}

void WindowImplWin32::onMouseLeave()
{
    if (!m_mouseInside)
        return;
    m_mouseInside = false;
    pushSimpleEvent(Event::MouseLeft);
}

void WindowImplWin32::takeFocusOnClick()
{
    if (m_focusOnClick && GetFocus() != m_handle)
        SetFocus(m_handle);
}

// Windows asks a top-level window to take the rectangle it suggests for the
// new DPI; a child pane hears of it after its parent has moved.
void WindowImplWin32::onDpiChanged(WPARAM wParam, LPARAM lParam)
{
    const auto* const suggested = reinterpret_cast<const RECT*>(lParam);
    if (suggested && !(GetWindowLongPtrW(m_handle, GWL_STYLE) & WS_CHILD))
        SetWindowPos(m_handle, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    Event event;
    event.type = Event::DpiChanged;
    event.dpiChanged.scale = static_cast<float>(LOWORD(wParam)) / 96.f;
    pushEvent(event);
}

void WindowImplWin32::onDpiChangedAfterParent()
{
    Event event;
    event.type = Event::DpiChanged;
    event.dpiChanged.scale = getDpiScale();
    pushEvent(event);
}

void WindowImplWin32::onDropFiles(WPARAM wParam)
{
    if (!m_acceptsFiles)
        return;
    DroppedFiles files = takeDroppedFiles(wParam);
    pushFilesDropped(std::move(files.paths), files.point.x, files.point.y);
}

// NOTE: the update region is validated before the callback draws, so that the
// previous procedure paints nothing over the frame and a region invalidated
// by the callback itself brings another WM_PAINT.
void WindowImplWin32::refreshOnPaint()
{
    if (!hasRefreshCallback())
        return;
    ValidateRect(m_handle, nullptr);
    refresh();
}

// Inside a drag of this window's own border the size changes are reported as
// they happen, so that the callback can draw at the size on the screen.
void WindowImplWin32::refreshOnSize(WPARAM wParam)
{
    if (!hasRefreshCallback() || wParam == SIZE_MINIMIZED)
        return;
    if (m_resizing)
    {
        const Vector2u size = getSize();
        if (size != m_lastSize)
            pushResized(size);
    }
    if (isInSizeMoveLoop())
        startRefreshTimer();
    refresh();
}

// The modal loop dispatches timer messages, which keeps an animation going
// while the pointer rests on a border being dragged.
void WindowImplWin32::refreshOnTimer(WPARAM wParam)
{
    if (!m_refreshTimerRunning || wParam != reinterpret_cast<UINT_PTR>(this))
        return;
    if (!hasRefreshCallback() || !isInSizeMoveLoop())
    {
        stopRefreshTimer();
        return;
    }
    refresh();
}

// A child window hears nothing of its host's size/move loop but what the
// thread's GUI state tells.
bool WindowImplWin32::isInSizeMoveLoop() const
{
    if (m_resizing)
        return true;
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(GetCurrentThreadId(), &info) && (info.flags & GUI_INMOVESIZE);
}

// The timer's id is this object's address, which no id of the application's
// own timers on the window is likely to equal.
void WindowImplWin32::startRefreshTimer()
{
    if (m_refreshTimerRunning || !hasRefreshCallback() || !m_handle)
        return;
    const UINT frameMilliseconds = 15;
    m_refreshTimerRunning = SetTimer(m_handle, reinterpret_cast<UINT_PTR>(this), frameMilliseconds, nullptr) != 0;
}

void WindowImplWin32::stopRefreshTimer()
{
    if (!m_refreshTimerRunning)
        return;
    KillTimer(m_handle, reinterpret_cast<UINT_PTR>(this));
    m_refreshTimerRunning = false;
}

void WindowImplWin32::pushSimpleEvent(Event::EventType type)
{
    Event event;
    event.type = type;
    pushEvent(event);
}

void WindowImplWin32::pushResized(const Vector2u& size)
{
    m_lastSize = size;
    Event event;
    event.type = Event::Resized;
    event.size.width = size.x;
    event.size.height = size.y;
    pushEvent(event);
}

// A drag that starts in the window keeps reporting moves outside it.
void WindowImplWin32::updateCapture(WPARAM wParam)
{
    if (isAnyButtonHeld(wParam))
    {
        if (GetCapture() != m_handle)
            SetCapture(m_handle);
    }
    else if (GetCapture() == m_handle)
    {
        ReleaseCapture();
    }
}

void WindowImplWin32::trackMouseLeave(bool track)
{
    TRACKMOUSEEVENT request{};
    request.cbSize = sizeof(request);
    request.dwFlags = track ? TME_LEAVE : (TME_CANCEL | TME_LEAVE);
    request.hwndTrack = m_handle;
    request.dwHoverTime = HOVER_DEFAULT;
    TrackMouseEvent(&request);
}

// Wheel messages carry the cursor in screen coordinates.
POINT WindowImplWin32::clientPointOfWheel(LPARAM lParam) const
{
    POINT point = {lowWord(lParam), highWord(lParam)};
    ScreenToClient(m_handle, &point);
    return point;
}
} // namespace priv
} // namespace qv
