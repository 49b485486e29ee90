#pragma once

#include <qova/system/NonCopyable.hpp>
#include <qova/window/ContextSettings.hpp>

#include <string>
#include <vector>

namespace qv
{
class Mutex;

namespace priv
{
class WindowImpl;

// An OpenGL context, and the process-wide machinery around it: the hidden
// shared context, the per-thread record of the current context, the extension
// list and entry-point lookup. The platform context derives from it.
class GlContext : NonCopyable
{
public:
    using GlFunctionPointer = void (*)();

    static void globalInit();
    static void globalCleanup();

    // Makes sure some context is current on the calling thread. Returns true
    // when it made the shared context current (and holds it locked); that
    // result goes back to the matching release, so nested acquisitions each
    // undo exactly what they did.
    static bool acquireTransientContext();
    static void releaseTransientContext(bool acquiredShared);

    // A new offscreen context sharing with the shared context, current on return; the caller owns it.
    static GlContext* create();

    // A new context drawing into owner's window, current on return; the caller owns it.
    static GlContext* create(const ContextSettings& settings, const WindowImpl* owner, unsigned int bitsPerPixel);

    static bool isExtensionAvailable(const char* name);
    static GlFunctionPointer getFunction(const char* name);

    // Score of a candidate pixel format for a request; lower is better.
    static int evaluateFormat(int bitsPerPixel, const ContextSettings& settings, int colorBits, int depthBits,
                              int stencilBits, int antialiasing, bool accelerated, bool sRgb);

    virtual ~GlContext();

    const ContextSettings& getSettings() const { return m_settings; }

    bool setActive(bool active);

    virtual void display() = 0;
    virtual void setVerticalSyncEnabled(bool enabled) = 0;

    // Whether the platform has this context current on the calling thread.
    virtual bool isCurrentOnPlatform() const = 0;

protected:
    GlContext();

    virtual bool makeCurrent(bool current) = 0;

    // The shared-context mutex, for the platform state written under it.
    static Mutex& getSharedContextMutex();

    void initialize(const ContextSettings& requested);

    ContextSettings m_settings;

private:
    void readVersion();
    void readProfileFlags();
    void checkSettings(const ContextSettings& requested);
};
} // namespace priv
} // namespace qv
