#pragma once

#include <qova/system/NonCopyable.hpp>
#include <qova/window/ContextSettings.hpp>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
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

    // Destroys context now, or, when it is current on another thread (which
    // the system refuses to delete), marks it abandoned: that thread destroys
    // it at its next activation or transient lock, or at its exit, so that no
    // thread's record ever points at a destroyed context. Null is ignored.
    static void destroy(GlContext* context);

    // The context the library made current on the calling thread, or null
    // (also for one that was abandoned meanwhile).
    static GlContext* getActiveContext();

    // Deletes the framebuffer object name of the context whose id is
    // contextId: at once when that context is current on the calling thread,
    // otherwise at its next activation (or with the context, whichever comes
    // first). Nothing when that context no longer exists.
    static void releaseFramebuffer(std::uint64_t contextId, unsigned int name);

    static bool isExtensionAvailable(const char* name);
    static GlFunctionPointer getFunction(const char* name);

    // Score of a candidate pixel format for a request; lower is better.
    static int evaluateFormat(int bitsPerPixel, const ContextSettings& settings, int colorBits, int depthBits,
                              int stencilBits, int antialiasing, bool accelerated, bool sRgb);

    virtual ~GlContext();

    const ContextSettings& getSettings() const { return m_settings; }

    // Never the same for two contexts of the process.
    std::uint64_t getId() const { return m_id; }

    bool setActive(bool active);

    // Whether the context is current on a thread other than the calling one,
    // which must let it go (setActive(false)) before any other may use it.
    bool isCurrentOnAnotherThread() const;

    // Binds the framebuffer object name (0: the context's own surface) unless
    // it is bound already. The context must be current on the calling thread.
    void bindFramebuffer(unsigned int name);

    // Deletes the framebuffers that render textures left to this context.
    // The context must be current on the calling thread.
    void deleteLeftoverFramebuffers();

    // Clears the context's own surface to (r, g, b, a) the next time the
    // library makes it current, with the scissor test turned off first when
    // it may be on (scissorMayBeOn), and true; or false, doing nothing, when
    // it is current on a thread now (the caller then clears it itself).
    bool clearWhenActivated(float r, float g, float b, float a, bool scissorMayBeOn);

    // Whether display() may present this context's surface from the calling
    // thread as things are: with it current here, or, with no clear waiting
    // and current on no thread, while another of the library's contexts is
    // current here (presenting needs a current context, not this one).
    bool canDisplayFromHere() const;

    // The render target whose states the context holds now, 0 for none; set
    // by the target that activates itself in it. Read and written only by the
    // thread the context is current on (or, while it is current nowhere, by
    // the thread that uses its window).
    std::uint64_t getTarget() const { return m_target; }
    void setTarget(std::uint64_t target) { m_target = target; }

    virtual void display() = 0;
    virtual void setVerticalSyncEnabled(bool enabled) = 0;

    // Whether the platform has this context current on the calling thread.
    virtual bool isCurrentOnPlatform() const = 0;

    // Whether the context could not be made at all and its line said why
    // already: activating it fails, and needs no line of its own.
    bool isUnusableAndReported() const { return m_unusableReported; }

protected:
    GlContext();

    virtual bool makeCurrent(bool current) = 0;

    // The shared-context mutex, for the platform state written under it.
    static Mutex& getSharedContextMutex();

    void initialize(const ContextSettings& requested);

    ContextSettings m_settings;
    bool m_unusableReported = false; // see isUnusableAndReported()

private:
    // Under the shared-context mutex: the calling thread's record becomes
    // context, and the contexts concerned learn which thread holds them.
    // Returns the abandoned context that the thread let go, which the caller
    // deletes once it has let the mutex go; null for none.
    static GlContext* recordCurrent(GlContext* context);
    static GlContext* getConfirmedRecord();
    // At the exit of a thread that had a context of the library current.
    static void releaseEndingThread();

    // Under the shared-context mutex, just made current: the framebuffers
    // and the clear left to the context meanwhile.
    void catchUp();

    void readVersion();
    void readProfileFlags();
    void checkSettings(const ContextSettings& requested);

    const std::uint64_t m_id;
    std::thread::id m_holder;             // the thread it is current on; guarded by the shared-context mutex
    std::atomic<bool> m_abandoned{false}; // destroyed by another thread while current on m_holder
    std::uint64_t m_target = 0;           // see getTarget()
    std::vector<unsigned int> m_leftovers; // framebuffers left by render textures; guarded by the shared-context mutex
    std::atomic<bool> m_hasLeftovers{false}; // m_leftovers is not empty, readable without the mutex
    unsigned int m_framebuffer = 0;       // the framebuffer object bound now, 0 for the surface
    bool m_pendingClear = false;          // guarded by the shared-context mutex, with m_clearColor
    float m_clearColor[4] = {};
    bool m_pendingClearScissor = false; // with m_pendingClear: the scissor test is turned off first
};
} // namespace priv
} // namespace qv
