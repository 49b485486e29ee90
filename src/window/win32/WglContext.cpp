#include "window/win32/WglContext.hpp"

#include "system/win32/Win32ErrorText.hpp"
#include "window/WindowImpl.hpp"

#include <qova/system/Err.hpp>
#include <qova/system/Lock.hpp>
#include <qova/system/Mutex.hpp>
#include <qova/window/DisplayMode.hpp>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

namespace
{
using qv::ContextSettings;
using qv::priv::WglContext;
using qv::priv::writeLastWin32Error;
namespace WglStatus = qv::priv::WglStatus;

constexpr int WGL_DRAW_TO_WINDOW_ARB = 0x2001;
constexpr int WGL_ACCELERATION_ARB = 0x2003;
constexpr int WGL_SUPPORT_OPENGL_ARB = 0x2010;
constexpr int WGL_DOUBLE_BUFFER_ARB = 0x2011;
constexpr int WGL_PIXEL_TYPE_ARB = 0x2013;
constexpr int WGL_RED_BITS_ARB = 0x2015;
constexpr int WGL_GREEN_BITS_ARB = 0x2017;
constexpr int WGL_BLUE_BITS_ARB = 0x2019;
constexpr int WGL_ALPHA_BITS_ARB = 0x201B;
constexpr int WGL_DEPTH_BITS_ARB = 0x2022;
constexpr int WGL_STENCIL_BITS_ARB = 0x2023;
constexpr int WGL_FULL_ACCELERATION_ARB = 0x2027;
constexpr int WGL_TYPE_RGBA_ARB = 0x202B;
constexpr int WGL_DRAW_TO_PBUFFER_ARB = 0x202D;
constexpr int WGL_SAMPLE_BUFFERS_ARB = 0x2041;
constexpr int WGL_SAMPLES_ARB = 0x2042;
constexpr int WGL_FRAMEBUFFER_SRGB_CAPABLE_ARB = 0x20A9;
constexpr int WGL_CONTEXT_MAJOR_VERSION_ARB = 0x2091;
constexpr int WGL_CONTEXT_MINOR_VERSION_ARB = 0x2092;
constexpr int WGL_CONTEXT_FLAGS_ARB = 0x2094;
constexpr int WGL_CONTEXT_PROFILE_MASK_ARB = 0x9126;
constexpr int WGL_CONTEXT_DEBUG_BIT_ARB = 0x0001;
constexpr int WGL_CONTEXT_CORE_PROFILE_BIT_ARB = 0x0001;
constexpr int WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB = 0x0002;

constexpr UINT maxPixelFormats = 512;

// Process-wide WGL state. The loaded flag, the extension status words and
// entry points it stands for (WglExtensions.cpp), and the OpenGL module are
// written only under the shared-context mutex (GlContext.cpp), as every
// constructor and getFunction run; setVerticalSyncEnabled takes it to load.
bool wglExtensionsLoaded = false;
HMODULE openGlModule = nullptr;
// Written by the windows of any thread, without a lock: atomic.
std::atomic<bool> vsyncUnsupportedReported(false);

// Built on first use: they serialise the deactivation that comes before
// sharing. Taken inside the shared-context mutex, and nothing inside them.
qv::Mutex& getAttribsSharingMutex()
{
    static qv::Mutex mutex;
    return mutex;
}

qv::Mutex& getShareListsMutex()
{
    static qv::Mutex mutex;
    return mutex;
}

bool isPresent(int status)
{
    return qv::priv::isWglExtensionPresent(status);
}

bool isSrgbQueryAvailable()
{
    return isPresent(WglStatus::ARB_framebuffer_sRGB) || isPresent(WglStatus::EXT_framebuffer_sRGB);
}

// Leaves the calling thread with no current context.
// NOTE: with nothing current, wglMakeCurrent(NULL, NULL) may report failure
// (ERROR_INVALID_HANDLE), although the thread is already in the wanted state.
bool releaseCurrentContext()
{
    return wglGetCurrentContext() == nullptr || wglMakeCurrent(nullptr, nullptr) == TRUE;
}

void loadWglExtensionsOnce(HDC deviceContext)
{
    if (wglExtensionsLoaded)
        return;
    // Set first, so that a failing load is not retried.
    wglExtensionsLoaded = true;
    qv::priv::loadWglExtensions(deviceContext);
}

PIXELFORMATDESCRIPTOR emptyDescriptor()
{
    PIXELFORMATDESCRIPTOR descriptor{};
    descriptor.nSize = sizeof(descriptor);
    descriptor.nVersion = 1;
    return descriptor;
}

// Asks for one value per attribute, in order; false, after writing the
// failure, when the driver refuses.
template <std::size_t count>
bool queryFormat(HDC deviceContext, int format, const int (&attributes)[count], int (&values)[count],
                 const char* failure)
{
    if (qv::priv::wglGetPixelFormatAttribivARB(deviceContext, format, PFD_MAIN_PLANE,
                                               static_cast<UINT>(std::size(attributes)), attributes, values) == TRUE)
        return true;
    writeLastWin32Error(failure, "wglGetPixelFormatAttribivARB failed without giving a reason");
    return false;
}

// What a candidate pixel format offers, in the terms of the scoring rule.
struct FormatCandidate
{
    int colorBits = 0;
    int depthBits = 0;
    int stencilBits = 0;
    int antialiasing = 0;
    bool accelerated = false;
    bool sRgb = false;
    bool drawsToPbuffer = false;
};

// The buffer attributes, and where each one's value lands.
enum BufferValue
{
    RedBits,
    GreenBits,
    BlueBits,
    AlphaBits,
    DepthBits,
    StencilBits,
    Acceleration
};
constexpr int bufferAttributes[] = {WGL_RED_BITS_ARB,   WGL_GREEN_BITS_ARB,   WGL_BLUE_BITS_ARB,   WGL_ALPHA_BITS_ARB,
                                    WGL_DEPTH_BITS_ARB, WGL_STENCIL_BITS_ARB, WGL_ACCELERATION_ARB};

bool readBuffers(HDC deviceContext, int format, FormatCandidate& candidate)
{
    int values[std::size(bufferAttributes)] = {};
    if (!queryFormat(deviceContext, format, bufferAttributes, values, "Failed to retrieve pixel format information: "))
        return false;
    candidate.colorBits = values[RedBits] + values[GreenBits] + values[BlueBits] + values[AlphaBits];
    candidate.depthBits = values[DepthBits];
    candidate.stencilBits = values[StencilBits];
    candidate.accelerated = values[Acceleration] == WGL_FULL_ACCELERATION_ARB;
    return true;
}

// Without the extension the format has no samples to ask about.
bool readAntialiasing(HDC deviceContext, int format, FormatCandidate& candidate)
{
    if (!isPresent(WglStatus::ARB_multisample))
        return true;
    const int attributes[] = {WGL_SAMPLE_BUFFERS_ARB, WGL_SAMPLES_ARB};
    int values[std::size(attributes)] = {};
    if (!queryFormat(deviceContext, format, attributes, values,
                     "Failed to retrieve pixel format multisampling information: "))
        return false;
    candidate.antialiasing = values[0] != 0 ? values[1] : 0;
    return true;
}

// Reads an attribute that is either 1 or not.
bool readFlag(HDC deviceContext, int format, int attribute, const char* failure, bool& flag)
{
    const int attributes[] = {attribute};
    int values[std::size(attributes)] = {};
    if (!queryFormat(deviceContext, format, attributes, values, failure))
        return false;
    flag = values[0] == 1;
    return true;
}

bool readSrgb(HDC deviceContext, int format, FormatCandidate& candidate)
{
    return !isSrgbQueryAvailable() ||
           readFlag(deviceContext, format, WGL_FRAMEBUFFER_SRGB_CAPABLE_ARB,
                    "Failed to retrieve pixel format sRGB capability information: ", candidate.sRgb);
}

bool readDrawsToPbuffer(HDC deviceContext, int format, FormatCandidate& candidate)
{
    return readFlag(deviceContext, format, WGL_DRAW_TO_PBUFFER_ARB,
                    "Failed to retrieve pixel format pbuffer information: ", candidate.drawsToPbuffer);
}

// Reads a candidate's values; false, after writing the failure, when a query fails.
bool readCandidate(HDC deviceContext, int format, bool pbuffer, FormatCandidate& candidate)
{
    return readBuffers(deviceContext, format, candidate) && readAntialiasing(deviceContext, format, candidate) &&
           readSrgb(deviceContext, format, candidate) &&
           (!pbuffer || readDrawsToPbuffer(deviceContext, format, candidate));
}

// The lowest-scoring format that the driver lists for windows; the earlier
// one wins a tie. 0 when the driver lists none.
int selectScoredPixelFormat(HDC deviceContext, unsigned int bitsPerPixel, const ContextSettings& settings, bool pbuffer)
{
    const int required[] = {WGL_DRAW_TO_WINDOW_ARB,
                            1,
                            WGL_SUPPORT_OPENGL_ARB,
                            1,
                            WGL_DOUBLE_BUFFER_ARB,
                            1,
                            WGL_PIXEL_TYPE_ARB,
                            WGL_TYPE_RGBA_ARB,
                            0,
                            0};
    int formats[maxPixelFormats] = {};
    UINT count = 0;
    if (!qv::priv::wglChoosePixelFormatARB(deviceContext, required, nullptr, maxPixelFormats, formats, &count))
        return 0;
    // NOTE: the count is the number of matching formats, which may exceed the room given.
    if (count > maxPixelFormats)
        count = maxPixelFormats;

    int bestFormat = 0;
    int bestScore = std::numeric_limits<int>::max();
    for (UINT i = 0; i < count; ++i)
    {
        FormatCandidate candidate;
        if (!readCandidate(deviceContext, formats[i], pbuffer, candidate))
            break;
        if (pbuffer && !candidate.drawsToPbuffer)
            continue;

        const int score =
            qv::priv::GlContext::evaluateFormat(static_cast<int>(bitsPerPixel), settings, candidate.colorBits,
                                                candidate.depthBits, candidate.stencilBits, candidate.antialiasing,
                                                candidate.accelerated, candidate.sRgb);
        if (score < bestScore)
        {
            bestScore = score;
            bestFormat = formats[i];
        }
    }
    return bestFormat;
}

int chooseClassicPixelFormat(HDC deviceContext, unsigned int bitsPerPixel, const ContextSettings& settings)
{
    PIXELFORMATDESCRIPTOR descriptor = emptyDescriptor();
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = static_cast<BYTE>(bitsPerPixel);
    descriptor.cAlphaBits = bitsPerPixel == 32 ? 8 : 0;
    descriptor.cDepthBits = static_cast<BYTE>(settings.depthBits);
    descriptor.cStencilBits = static_cast<BYTE>(settings.stencilBits);
    descriptor.iLayerType = PFD_MAIN_PLANE;
    return ChoosePixelFormat(deviceContext, &descriptor);
}

bool isAboveVersion11(const ContextSettings& settings)
{
    return settings.majorVersion > 1 || (settings.majorVersion == 1 && settings.minorVersion > 1);
}

// The attribute list of one versioned creation attempt. Without the profile
// extension the flags cannot be sent, so they are dropped from settings.
std::vector<int> buildContextAttributes(ContextSettings& settings)
{
    std::vector<int> attributes;
    if (isAboveVersion11(settings))
    {
        attributes.insert(attributes.end(), {WGL_CONTEXT_MAJOR_VERSION_ARB, static_cast<int>(settings.majorVersion),
                                             WGL_CONTEXT_MINOR_VERSION_ARB, static_cast<int>(settings.minorVersion)});
    }

    const bool core = (settings.attributeFlags & ContextSettings::Core) != 0;
    const bool debug = (settings.attributeFlags & ContextSettings::Debug) != 0;
    if (isPresent(WglStatus::ARB_create_context_profile))
    {
        attributes.insert(attributes.end(),
                          {WGL_CONTEXT_PROFILE_MASK_ARB,
                           core ? WGL_CONTEXT_CORE_PROFILE_BIT_ARB : WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB,
                           WGL_CONTEXT_FLAGS_ARB, debug ? WGL_CONTEXT_DEBUG_BIT_ARB : 0});
    }
    else
    {
        if (core || debug)
        {
            qv::err() << "Selecting a profile during context creation is not supported,"
                      << "disabling comptibility and debug" << std::endl;
        }
        settings.attributeFlags = ContextSettings::Default;
    }

    attributes.insert(attributes.end(), {0, 0});
    return attributes;
}

// The ladder of versions starts at the request, but never above the highest
// version the driver can offer: the one OpenGL defines last (4.6), or the
// shared context's when the driver reports a later one. Minors stop at 9, as
// when the ladder steps down a major. So a request of version 4294967295.x
// costs a few refusals, not billions.
void boundRequestedVersion(ContextSettings& settings, const ContextSettings* offered)
{
    std::uint32_t highestMajor = 4;
    std::uint32_t highestMinor = 6;
    if (offered && (offered->majorVersion > highestMajor ||
                    (offered->majorVersion == highestMajor && offered->minorVersion > highestMinor)))
    {
        highestMajor = offered->majorVersion;
        highestMinor = std::min<std::uint32_t>(offered->minorVersion, 9);
    }

    settings.minorVersion = std::min<std::uint32_t>(settings.minorVersion, 9);
    if (settings.majorVersion > highestMajor ||
        (settings.majorVersion == highestMajor && settings.minorVersion > highestMinor))
    {
        settings.majorVersion = highestMajor;
        settings.minorVersion = highestMinor;
    }
}

// The next request after a refusal: first the same version without flags,
// then the previous version with the flags asked for on entry.
void stepDown(ContextSettings& settings, std::uint32_t entryFlags)
{
    if (settings.attributeFlags != 0)
    {
        settings.attributeFlags = 0;
        return;
    }
    settings.attributeFlags = entryFlags;
    if (settings.minorVersion != 0)
    {
        --settings.minorVersion;
    }
    else
    {
        --settings.majorVersion;
        settings.minorVersion = 9;
    }
}
} // namespace

namespace qv
{
namespace priv
{
WglContext::WglContext(WglContext* shared)
{
    m_settings = ContextSettings();
    const unsigned int bitsPerPixel = DisplayMode::getDesktopMode().bitsPerPixel;

    if (shared)
    {
        // The caller has made the shared context current.
        if (shared->m_deviceContext)
            loadWglExtensionsOnce(shared->m_deviceContext);
        createSurface(shared, 1, 1, bitsPerPixel);
    }
    else
    {
        createSharedSurface(bitsPerPixel);
    }

    if (m_deviceContext)
        createContext(shared);
}

WglContext::WglContext(WglContext* shared, const ContextSettings& settings, const WindowImpl* owner,
                       unsigned int bitsPerPixel)
{
    m_settings = settings;

    if (shared && shared->m_deviceContext)
        loadWglExtensionsOnce(shared->m_deviceContext);

    // NOTE: GetDC(NULL) would give the whole screen's device context; a
    // missing window must give no device context at all.
    m_window = owner ? owner->getNativeHandle() : nullptr;
    if (m_window)
        m_deviceContext = GetDC(m_window);

    if (!setDevicePixelFormat(bitsPerPixel))
    {
        // Its one line said why; the window stays without a context.
        m_unusableReported = true;
        return;
    }
    readPixelFormatSettings();

    if (m_deviceContext)
        createContext(shared);
}

WglContext::~WglContext()
{
    if (m_context)
    {
        if (wglGetCurrentContext() == m_context)
            wglMakeCurrent(nullptr, nullptr);
        if (wglDeleteContext(m_context) == FALSE)
            writeLastWin32Error("Failed to delete the OpenGL context: ",
                                "wglDeleteContext failed without giving a reason");
    }

    if (m_deviceContext)
    {
        if (m_pbuffer)
        {
            if (wglReleasePbufferDCARB(m_pbuffer, m_deviceContext) == 0)
                writeLastWin32Error("Failed to release the pbuffer's device context: ",
                                    "wglReleasePbufferDCARB failed without giving a reason");
            if (wglDestroyPbufferARB(m_pbuffer) == FALSE)
                writeLastWin32Error("Failed to destroy the pbuffer: ",
                                    "wglDestroyPbufferARB failed without giving a reason");
        }
        else
        {
            // NOTE: not checked: an application may destroy its window before
            // the window's context, and the device context goes with it.
            ReleaseDC(m_window, m_deviceContext);
        }
    }

    m_ownWindow.reset();
}

void WglContext::display()
{
    if (m_deviceContext && m_context)
        SwapBuffers(m_deviceContext);
}

void WglContext::setVerticalSyncEnabled(bool enabled)
{
    bool swapControl = false;
    {
        Lock lock(getSharedContextMutex());
        loadWglExtensionsOnce(m_deviceContext);
        swapControl = isPresent(WglStatus::EXT_swap_control);
    }

    if (swapControl)
    {
        if (wglSwapIntervalEXT(enabled ? 1 : 0) == FALSE)
            err() << "Setting vertical sync failed" << std::endl;
    }
    else if (!vsyncUnsupportedReported.exchange(true))
    {
        err() << "Setting vertical sync not supported" << std::endl;
    }
}

bool WglContext::makeCurrent(bool current)
{
    if (!m_deviceContext || !m_context)
        return false;
    if (!current)
        return releaseCurrentContext();
    if (m_ownWindow && !IsWindow(m_window) && !replaceLostWindow())
        return false;
    return wglMakeCurrent(m_deviceContext, m_context) == TRUE;
}

// NOTE: Windows destroys a thread's windows when the thread ends, and a
// hidden window's context (the shared context, without pbuffers) must
// outlive the thread that happened to make it. The context itself belongs to
// no thread: it moves to a new hidden window of the same pixel format, made
// on the calling thread (under the shared-context mutex, as every
// activation). False, with one line, when that cannot be done.
bool WglContext::replaceLostWindow()
{
    ReleaseDC(m_window, m_deviceContext);
    m_ownWindow.reset();
    m_window = nullptr;
    m_deviceContext = nullptr;
    m_ownWindow = std::make_unique<HiddenWindow>(1, 1);
    m_window = m_ownWindow->getHandle();
    if (!m_window)
        return false;
    m_deviceContext = GetDC(m_window);
    PIXELFORMATDESCRIPTOR descriptor = emptyDescriptor();
    DescribePixelFormat(m_deviceContext, m_windowFormat, sizeof(descriptor), &descriptor);
    if (SetPixelFormat(m_deviceContext, m_windowFormat, &descriptor) == TRUE)
        return true;
    writeLastWin32Error("Failed to move the OpenGL context to a new hidden window, its own having ended with its "
                        "thread: ",
                        "SetPixelFormat failed without giving a reason");
    ReleaseDC(m_window, m_deviceContext);
    m_deviceContext = nullptr;
    return false;
}

bool WglContext::isCurrentOnPlatform() const
{
    return m_context && wglGetCurrentContext() == m_context;
}

GlContext::GlFunctionPointer WglContext::getFunction(const char* name)
{
    const PROC address = wglGetProcAddress(name);
    const auto value = reinterpret_cast<std::intptr_t>(address);
    // NOTE: some drivers answer 1, 2, 3 or -1 instead of null for what they do not offer.
    if (value == 0 || value == 1 || value == 2 || value == 3 || value == -1)
    {
        if (!openGlModule)
            openGlModule = GetModuleHandleA("OpenGL32.dll");
        if (!openGlModule)
            return nullptr;
        return reinterpret_cast<GlFunctionPointer>(GetProcAddress(openGlModule, name));
    }
    return reinterpret_cast<GlFunctionPointer>(address);
}

int WglContext::selectBestPixelFormat(HDC deviceContext, unsigned int bitsPerPixel, const ContextSettings& settings,
                                      bool pbuffer)
{
    int bestFormat = 0;
    if (isPresent(WglStatus::ARB_pixel_format))
        bestFormat = selectScoredPixelFormat(deviceContext, bitsPerPixel, settings, pbuffer);

    // A pbuffer needs a format that draws to pbuffers, which the classic chooser cannot ask for.
    if (!pbuffer && bestFormat == 0)
        bestFormat = chooseClassicPixelFormat(deviceContext, bitsPerPixel, settings);
    return bestFormat;
}

UnicodeString WglContext::getErrorString(DWORD errorCode)
{
    return getWin32ErrorText(errorCode, Win32TextLines::AsGiven);
}

void WglContext::createSurface(WglContext* shared, unsigned int width, unsigned int height, unsigned int bitsPerPixel)
{
    if (shared && shared->m_deviceContext && isPresent(WglStatus::ARB_pbuffer))
    {
        createPbuffer(shared->m_deviceContext, width, height, bitsPerPixel);
        // The pbuffer borrows the shared context's window, if it has one; it never destroys it.
        if (m_pbuffer)
            m_window = shared->m_window;
    }

    if (!m_deviceContext)
        createHiddenWindow(width, height, bitsPerPixel);

    readPixelFormatSettings();
}

// NOTE: the shared context lives on a pbuffer of its own, not on a window:
// Windows destroys a window with the thread that made it, and the shared
// context must stay usable after the thread that happened to build it has
// ended, which may be any thread, inside a DLL's load. A pbuffer needs a
// window only to be created (for the WGL extensions and a pixel format), so
// the window is made on the calling thread and destroyed again at once. No
// thread is started or waited for: the first resource, and with it this,
// may be built under the loader lock, where threads can neither start nor
// end. Only without pbuffers does the shared context stay on the hidden
// window, which then lives as long as its thread.
void WglContext::createSharedSurface(unsigned int bitsPerPixel)
{
    createHiddenWindow(1, 1, bitsPerPixel);
    if (m_deviceContext && loadWglExtensionsThroughWindow() && isPresent(WglStatus::ARB_pbuffer))
        replaceWindowWithPbuffer(bitsPerPixel);
    readPixelFormatSettings();
}

// Loads the WGL extensions, once per process, through a plain context on the
// hidden window that lives only for that. False when no context can be made.
bool WglContext::loadWglExtensionsThroughWindow()
{
    if (wglExtensionsLoaded)
        return true;
    const HGLRC context = wglCreateContext(m_deviceContext);
    if (!context)
        return false;
    if (wglMakeCurrent(m_deviceContext, context) == TRUE)
    {
        loadWglExtensionsOnce(m_deviceContext);
        releaseCurrentContext();
    }
    if (wglDeleteContext(context) == FALSE)
        writeLastWin32Error("Failed to delete the OpenGL context: ", "wglDeleteContext failed without giving a reason");
    return true;
}

// Keeps the hidden window when no pbuffer can be made.
void WglContext::replaceWindowWithPbuffer(unsigned int bitsPerPixel)
{
    const HDC windowDeviceContext = m_deviceContext;
    m_deviceContext = nullptr;
    createPbuffer(windowDeviceContext, 1, 1, bitsPerPixel);
    if (!m_deviceContext)
    {
        m_deviceContext = windowDeviceContext;
        return;
    }
    ReleaseDC(m_window, windowDeviceContext);
    m_window = nullptr;
    m_ownWindow.reset();
}

void WglContext::createPbuffer(HDC formatSource, unsigned int width, unsigned int height, unsigned int bitsPerPixel)
{
    const int format = selectBestPixelFormat(formatSource, bitsPerPixel, m_settings, true);
    if (format <= 0)
        return;

    const int attributes[] = {0};
    m_pbuffer =
        wglCreatePbufferARB(formatSource, format, static_cast<int>(width), static_cast<int>(height), attributes);
    if (!m_pbuffer)
        return;

    m_deviceContext = wglGetPbufferDCARB(m_pbuffer);
    if (!m_deviceContext)
    {
        wglDestroyPbufferARB(m_pbuffer);
        m_pbuffer = nullptr;
    }
}

void WglContext::createHiddenWindow(unsigned int width, unsigned int height, unsigned int bitsPerPixel)
{
    m_ownWindow = std::make_unique<HiddenWindow>(width, height);
    m_window = m_ownWindow->getHandle();
    if (!m_window)
        return;
    m_deviceContext = GetDC(m_window);
    setDevicePixelFormat(bitsPerPixel);
    m_windowFormat = GetPixelFormat(m_deviceContext);
}

bool WglContext::setDevicePixelFormat(unsigned int bitsPerPixel)
{
    // A window's pixel format can be set only once: one the host (or an
    // earlier context) set serves as it is, if OpenGL can draw with it.
    if (const int existing = m_deviceContext ? GetPixelFormat(m_deviceContext) : 0)
        return acceptExistingPixelFormat(existing);

    const int format = selectBestPixelFormat(m_deviceContext, bitsPerPixel, m_settings, false);
    if (format == 0)
    {
        writeLastWin32Error("Failed to find a suitable pixel format for device context: ",
                            "no pixel format of the driver matches");
        err() << "Cannot create OpenGL context" << std::endl;
        return true;
    }

    PIXELFORMATDESCRIPTOR descriptor = emptyDescriptor();
    DescribePixelFormat(m_deviceContext, format, sizeof(descriptor), &descriptor);
    if (SetPixelFormat(m_deviceContext, format, &descriptor) == FALSE)
    {
        writeLastWin32Error("Failed to set pixel format for device context: ",
                            "SetPixelFormat failed without giving a reason");
        err() << "Cannot create OpenGL context" << std::endl;
    }
    return true;
}

// False, with one line that says what the host set and why it cannot serve,
// for a format OpenGL cannot draw into the window with.
bool WglContext::acceptExistingPixelFormat(int format)
{
    PIXELFORMATDESCRIPTOR descriptor = emptyDescriptor();
    DescribePixelFormat(m_deviceContext, format, sizeof(descriptor), &descriptor);
    const char* reason = nullptr;
    if ((descriptor.dwFlags & PFD_SUPPORT_OPENGL) == 0)
        reason = "it does not support OpenGL";
    else if ((descriptor.dwFlags & PFD_DRAW_TO_WINDOW) == 0)
        reason = "it cannot draw to a window";
    else if (descriptor.iPixelType != PFD_TYPE_RGBA)
        reason = "it is not an RGBA format";
    if (!reason)
        return true;
    err() << "Failed to use the window's pixel format: the host set format " << format << " ("
          << static_cast<int>(descriptor.cColorBits) << " colour bits), and " << reason
          << "; the window gets no OpenGL context" << std::endl;
    return false;
}

void WglContext::readPixelFormatSettings()
{
    const int format = GetPixelFormat(m_deviceContext);
    PIXELFORMATDESCRIPTOR descriptor = emptyDescriptor();
    DescribePixelFormat(m_deviceContext, format, sizeof(descriptor), &descriptor);
    if (format == 0)
    {
        err() << "Failed to get selected pixel format" << std::endl;
        return;
    }

    if (!isPresent(WglStatus::ARB_pixel_format))
    {
        // sRgbCapable keeps the request: initialize tries to enable it and reports the failure.
        m_settings.depthBits = descriptor.cDepthBits;
        m_settings.stencilBits = descriptor.cStencilBits;
        m_settings.antialiasingLevel = 0;
        return;
    }

    // Each query stands alone here. After a failed one, depth and stencil come
    // from the descriptor, and the format counts as without samples or sRGB.
    FormatCandidate candidate;
    if (readBuffers(m_deviceContext, format, candidate))
    {
        m_settings.depthBits = static_cast<std::uint32_t>(candidate.depthBits);
        m_settings.stencilBits = static_cast<std::uint32_t>(candidate.stencilBits);
    }
    else
    {
        m_settings.depthBits = descriptor.cDepthBits;
        m_settings.stencilBits = descriptor.cStencilBits;
    }
    readAntialiasing(m_deviceContext, format, candidate);
    m_settings.antialiasingLevel = static_cast<std::uint32_t>(candidate.antialiasing);
    readSrgb(m_deviceContext, format, candidate);
    m_settings.sRgbCapable = candidate.sRgb;
}

void WglContext::createContext(WglContext* shared)
{
    if (m_context)
        return;

    const HGLRC sharedHandle = shared ? shared->m_context : nullptr;
    boundRequestedVersion(m_settings, shared ? &shared->getSettings() : nullptr);
    if (!createContextWithAttributes(sharedHandle))
        return;
    if (!m_context)
        createLegacyContext(sharedHandle);
}

// Tries the requested version, then every lower one. Returns false when
// creation must stop without the fallback.
bool WglContext::createContextWithAttributes(HGLRC sharedHandle)
{
    const std::uint32_t entryFlags = m_settings.attributeFlags;
    while (m_settings.majorVersion != 0 && isPresent(WglStatus::ARB_create_context))
    {
        const std::vector<int> attributes = buildContextAttributes(m_settings);

        if (sharedHandle)
        {
            // NOTE: the shared context must not be current while another context is created to share with it.
            // After a refused attempt nothing is current any more.
            Lock lock(getAttribsSharingMutex());
            if (!releaseCurrentContext())
            {
                writeLastWin32Error("Failed to deactivate shared context before sharing: ",
                                    "wglMakeCurrent failed without giving a reason");
                return false;
            }
        }

        m_context = wglCreateContextAttribsARB(m_deviceContext, sharedHandle, attributes.data());
        if (m_context)
            return true;

        stepDown(m_settings, entryFlags);
    }
    return true;
}

// The plain 1.1 creation, sharing through wglShareLists.
void WglContext::createLegacyContext(HGLRC sharedHandle)
{
    m_settings.majorVersion = 1;
    m_settings.minorVersion = 1;
    m_settings.attributeFlags = ContextSettings::Default;

    m_context = wglCreateContext(m_deviceContext);
    if (!m_context)
    {
        writeLastWin32Error("Failed to create an OpenGL context for this window: ",
                            "wglCreateContext failed without giving a reason");
        return;
    }
    if (!sharedHandle)
        return;

    // A context that cannot be shared stays in use, unshared.
    Lock lock(getShareListsMutex());
    if (!releaseCurrentContext())
    {
        writeLastWin32Error("Failed to deactivate shared context before sharing: ",
                            "wglMakeCurrent failed without giving a reason");
        return;
    }
    if (wglShareLists(sharedHandle, m_context) == FALSE)
        writeLastWin32Error("Failed to share the OpenGL context: ", "wglShareLists failed without giving a reason");
}
} // namespace priv
} // namespace qv
