#pragma once

#include "window/GlContext.hpp"
#include "window/win32/HiddenWindow.hpp"
#include "window/win32/WglExtensions.hpp"

#include <qova/system/UnicodeString.hpp>

#include <windows.h>

#include <memory>

namespace qv
{
namespace priv
{
class WindowImpl;

// An OpenGL context on WGL, drawing into a window's device context or into an
// offscreen surface of its own (a pbuffer, or a hidden popup window).
class WglContext : public GlContext
{
public:
    // An offscreen context of 1 x 1 pixels; shared is null only for the
    // shared context itself.
    explicit WglContext(WglContext* shared);

    // A context drawing into owner's window.
    WglContext(WglContext* shared, const ContextSettings& settings, const WindowImpl* owner, unsigned int bitsPerPixel);

    ~WglContext() override;

    void display() override;
    void setVerticalSyncEnabled(bool enabled) override;
    bool isCurrentOnPlatform() const override;

    // The address of an OpenGL or WGL function; falls back to the exports of
    // the OpenGL system library, where the core 1.1 functions live.
    static GlFunctionPointer getFunction(const char* name);

    // The best-scoring pixel format of deviceContext for the request, 0 for none.
    static int selectBestPixelFormat(HDC deviceContext, unsigned int bitsPerPixel, const ContextSettings& settings,
                                     bool pbuffer);

    // The system's text for a Win32 error code; empty when it has none.
    static UnicodeString getErrorString(DWORD errorCode);

protected:
    bool makeCurrent(bool current) override;

private:
    void createSurface(WglContext* shared, unsigned int width, unsigned int height, unsigned int bitsPerPixel);
    void createSharedSurface(unsigned int bitsPerPixel);
    bool loadWglExtensionsThroughWindow();
    void replaceWindowWithPbuffer(unsigned int bitsPerPixel);
    void createPbuffer(HDC formatSource, unsigned int width, unsigned int height, unsigned int bitsPerPixel);
    void createHiddenWindow(unsigned int width, unsigned int height, unsigned int bitsPerPixel);
    bool replaceLostWindow();
    // False when the window has a pixel format already that cannot serve.
    bool setDevicePixelFormat(unsigned int bitsPerPixel);
    bool acceptExistingPixelFormat(int format);
    void readPixelFormatSettings();
    void createContext(WglContext* shared);
    bool createContextWithAttributes(HGLRC sharedHandle);
    void createLegacyContext(HGLRC sharedHandle);

    HWND m_window = nullptr;
    HPBUFFERARB m_pbuffer = nullptr;
    HDC m_deviceContext = nullptr;
    HGLRC m_context = nullptr;
    std::unique_ptr<HiddenWindow> m_ownWindow; // the hidden window made for this context, if any
    int m_windowFormat = 0;                    // the pixel format of m_ownWindow
};
} // namespace priv
} // namespace qv
