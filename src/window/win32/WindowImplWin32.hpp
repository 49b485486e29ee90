#pragma once

#include "window/WindowImpl.hpp"
#include "window/win32/InputMethod.hpp"

#include <windows.h>

#include <cstdint>

namespace qv
{
namespace priv
{
struct AdoptionRecord;

// The Win32 window implementation. It adopts a window that the application
// created: its procedure is replaced by windowProc, which translates each
// message into queued events and then hands it, unchanged, to the procedure
// the window had before.
//
// An adoption takes nothing the application owns: its record (this object
// and the procedure it found) lives in a window property of the library's
// own, never in GWLP_USERDATA. AdoptionChain keeps the library's procedures
// in the window's subclass chain.
class WindowImplWin32 : public WindowImpl
{
public:
    explicit WindowImplWin32(WindowHandle handle);
    ~WindowImplWin32() override;

    bool isOpen() const override;
    WindowHandle getNativeHandle() const override;
    Vector2i getPosition() const override;
    void setPosition(const Vector2i& position) override;
    Vector2u getSize() const override;
    void setSize(const Vector2u& size) override;
    void setTitle(const UnicodeString& title) override;
    void setIcon(std::uint32_t width, std::uint32_t height, const std::uint8_t* pixels) override;
    void setVisible(bool visible) override;
    void setMouseCursorVisible(bool visible) override;
    void setMouseCursorGrabbed(bool grabbed) override;
    void setKeyRepeatEnabled(bool enabled) override;
    void requestFocus() override;
    bool hasFocus() const override;
    void processEvents() override;
    void setTextInput(bool enabled, const IntRect& caretArea) override;
    void setTextInputArea(const IntRect& caretArea) override;
    void setDrawsComposition(bool draws) override;
    std::string getCompositionString() const override;
    std::vector<std::size_t> getCompositionClauses() const override;

    float getDpiScale() const override;
    void setFocusOnClick(bool enabled) override;
    void setWantedKeys(unsigned int keys) override;
    void setKeysBeforeHost(bool enabled) override;
    void setAcceptsDroppedFiles(bool accepts) override;

    // The procedure installed by the first adoption of a window.
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    friend class AdoptionChain; // hands the messages over and forgets a destroyed window

    // False, after writing why, for a handle that names no window of the calling thread.
    bool isAdoptable() const;
    void adopt();
    void releaseAdoption();
    void destroyOwnedWindow();

    void handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // True, with the answer, for the messages that the library answers
    // itself instead of handing them on.
    bool answersItself(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer) const;

    // What the library adds to the answer of the procedure it found: the
    // keys it asks a dialog for (WM_GETDLGCODE), 0 for other messages.
    LRESULT addsToAnswer(UINT message, WPARAM wParam, LPARAM lParam) const;

    // The lParam that the previous procedure gets with the message.
    LPARAM forwardedParameter(UINT message, WPARAM wParam, LPARAM lParam) const;

    // Confines the cursor to the client area, or frees it; cursorGrabbed is untouched.
    void grabCursor(bool grabbed);

    // The window is going away: give the cursor back.
    void cleanup();

    // Frees the cursor when this window confined it.
    void releaseCursorConfinement();

    void rememberOriginalIcons(HICON previousBig, HICON previousSmall);
    void restoreOriginalIcons();

    void onSize(WPARAM wParam);
    void onFocus(bool gained);
    void onSetCursor(LPARAM lParam);
    void onGetMinMaxInfo(LPARAM lParam);
    void onKey(Event::EventType type, WPARAM wParam, LPARAM lParam);
    void onCharacter(WPARAM wParam, LPARAM lParam);
    void onMouseMove(WPARAM wParam, LPARAM lParam);
    void onMouseButton(Event::EventType type, MouseButton button, LPARAM lParam);
    void onVerticalWheel(WPARAM wParam, LPARAM lParam);
    void onHorizontalWheel(WPARAM wParam, LPARAM lParam);
    void onSizeMove(bool entering);
    void onMouseLeave();
    void onDpiChanged(WPARAM wParam, LPARAM lParam);
    void onDpiChangedAfterParent();
    void onDropFiles(WPARAM wParam);
    void takeFocusOnClick();
    void releaseInputManners();
    void onImeCharacter(WPARAM wParam);

    // The refresh callback's occasions: a paint, a size change, and a timer
    // that keeps frames coming while Windows runs its modal size/move loop.
    void refreshOnPaint();
    void refreshOnSize(WPARAM wParam);
    void refreshOnTimer(WPARAM wParam);
    bool isInSizeMoveLoop() const;
    void startRefreshTimer();
    void stopRefreshTimer();

    void pushSimpleEvent(Event::EventType type);
    void pushResized(const Vector2u& size);
    void updateCapture(WPARAM wParam);
    void trackMouseLeave(bool track);
    POINT clientPointOfWheel(LPARAM lParam) const;

    HWND m_handle;
    AdoptionRecord* m_adoption;
    bool m_usable; // the handle named a window of the creating thread
    bool m_ownsWindow;
    HCURSOR m_cursor;
    bool m_cursorVisible;
    HICON m_icon;
    bool m_iconsReplaced;
    HICON m_originalBigIcon;
    HICON m_originalSmallIcon;
    bool m_keyRepeatEnabled;
    Vector2u m_lastSize;
    bool m_resizing;
    std::uint16_t m_pendingHighSurrogate;
    bool m_mouseInside;
    bool m_cursorGrabbed;
    bool m_refreshTimerRunning = false;
    bool m_focusOnClick = false;
    unsigned int m_wantedKeys = 0;      // Window::WantArrows, ... for WM_GETDLGCODE
    bool m_keysBeforeHost = false;      // registered with KeyHook
    bool m_acceptsFiles = false;        // WM_DROPFILES read and answered here
    bool m_setAcceptFilesStyle = false; // WS_EX_ACCEPTFILES was set by this adoption
    InputMethod m_inputMethod;
    bool m_imeCharacterDelivered = false; // the current WM_IME_CHAR came as TextEntered already
};
} // namespace priv
} // namespace qv
