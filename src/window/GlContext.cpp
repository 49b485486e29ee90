#include "window/GlContext.hpp"

#include "window/ActivationGeneration.hpp"
#include "window/FramebufferFunctions.hpp"
#include "window/GlExtensionList.hpp"
#include "window/GlHeaders.hpp"
#include "window/GlVersion.hpp"
#include "window/win32/ThreadExitNotice.hpp"
#include "window/win32/WglContext.hpp"

#include <qova/system/Err.hpp>
#include <qova/system/Lock.hpp>
#include <qova/system/Mutex.hpp>
#include <qova/system/ThreadLocal.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <ios>
#include <limits>

namespace
{
using GlGetStringiFunction = const GLubyte*(APIENTRY*)(GLenum name, GLuint index);

// Process-wide context state, and the locks that guard process-wide state.
// Lock order: the resource mutex (GlResource.cpp: the resource count), then
// the shared-context mutex below, then WGL's two sharing mutexes
// (WglContext.cpp); the mutexes of textures, shaders and the graphics
// extension table (Texture.cpp, Shader.cpp, GlExtensionLoader.cpp) are taken
// inside a transient context lock and hold nothing else, as is a render
// texture's list of framebuffers (RenderTexture.cpp); the joystick
// manager's (JoystickManager.hpp) is taken alone. Once-only warnings are
// atomic flags.
//
// The shared-context mutex guards the shared context, its creation and
// destruction, every platform activation, context creation, entry-point
// lookup and the WGL state (WglContext.cpp). The extension list and the
// framebuffer entry points (FramebufferFunctions.cpp) are written by
// globalInit under it and read without it, so that no one-time
// initialisation ever waits for it. No context is deleted inside a switch of
// the record: the switch hands the abandoned context it let go back to its
// caller, which deletes it after the switch.
// A thread's exit notice (ThreadExitNotice.cpp) takes it, and the system may
// hold its own fibre-local storage lock meanwhile, which comes first then: so
// nothing calls the fibre-local functions (the slot's creation and removal,
// a thread's first arming) while holding the shared-context mutex; they are
// called before it is taken, or after it is let go.
qv::Mutex sharedContextMutex;
// Per thread: written only by the thread itself.
qv::ThreadLocal currentContext(nullptr);
std::vector<std::string> extensions;

// Guarded by sharedContextMutex: every context of the process (a render
// texture's framebuffer may be left to any of them by id). What each one
// holds, the thread it is current on and the framebuffers left to it, is
// kept in the context itself, under the same mutex.
// Built on first use and never destroyed: a context may outlive the statics
// (a resource the application never released goes, if at all, after them).
std::vector<qv::priv::GlContext*>& liveContexts()
{
    static std::vector<qv::priv::GlContext*>* const contexts = new std::vector<qv::priv::GlContext*>;
    return *contexts;
}

// Lock-free: the last context id handed out.
std::atomic<std::uint64_t> lastContextId(0);

// Set once, by the first failed borrow.
std::atomic<bool> borrowFailureReported(false);

// Created and destroyed by globalInit and globalCleanup, neither at start-up
// nor at exit: a resource the application never released keeps it to the end.
qv::priv::WglContext* sharedContext = nullptr;

qv::priv::GlContext* getCurrentContext()
{
    return static_cast<qv::priv::GlContext*>(currentContext.getValue());
}

GlGetStringiFunction lookUpGetStringi()
{
    return reinterpret_cast<GlGetStringiFunction>(qv::priv::GlContext::getFunction("glGetStringi"));
}

const char* toText(const GLubyte* text)
{
    return reinterpret_cast<const char*>(text);
}

// The indexed extension list of the current context, or an empty list.
std::vector<std::string> readIndexedExtensions(GlGetStringiFunction getStringi)
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    if (count <= 0)
        return {};
    return qv::priv::collectIndexedExtensions(static_cast<std::size_t>(count), [getStringi](std::size_t i) {
        return toText(getStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    });
}

template <typename T>
void eraseValue(std::vector<T>& values, const T& value)
{
    values.erase(std::remove(values.begin(), values.end(), value), values.end());
}

void writeSettingsLine(const char* label, const qv::ContextSettings& settings)
{
    qv::err() << std::boolalpha << label << "version = " << settings.majorVersion << "." << settings.minorVersion
              << " ; depth bits = " << settings.depthBits << " ; stencil bits = " << settings.stencilBits
              << " ; AA level = " << settings.antialiasingLevel
              << " ; core = " << ((settings.attributeFlags & qv::ContextSettings::Core) != 0)
              << " ; debug = " << ((settings.attributeFlags & qv::ContextSettings::Debug) != 0)
              << " ; sRGB = " << settings.sRgbCapable << std::endl;
    qv::err() << std::noboolalpha;
}

// Differences of absurd requests (a 30000-bit depth buffer) would overflow a
// 32-bit score: the penalties are summed in 64 bits and the score saturates.
std::int64_t penalty(std::int64_t difference)
{
    return difference > 0 ? difference * 100000 : -difference;
}

// major.minor as one comparable number, for any 32-bit fields.
std::int64_t versionNumber(const qv::ContextSettings& settings)
{
    return static_cast<std::int64_t>(settings.majorVersion) * 10 + settings.minorVersion;
}
} // namespace

namespace qv
{
namespace priv
{
void GlContext::globalInit()
{
    // Before the lock: see the lock order above.
    ThreadExitNotice::install(releaseEndingThread);
    ThreadExitNotice::arm();
    Lock lock(sharedContextMutex);
    if (sharedContext)
        return;

    sharedContext = new WglContext(nullptr);
    sharedContext->initialize(ContextSettings());

    extensions.clear();
    GLint majorVersion = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &majorVersion);
    if (glGetError() == GL_INVALID_ENUM)
    {
        // Before 3.0 the names come as one string.
        extensions = splitExtensionString(toText(glGetString(GL_EXTENSIONS)));
    }
    else if (const GlGetStringiFunction getStringi = lookUpGetStringi())
    {
        extensions = readIndexedExtensions(getStringi);
    }

    // Here, and not at a first use: the lookup takes this lock, which a
    // first use may already hold (a render texture's creation).
    FramebufferFunctions::load();
    sharedContext->setActive(false);
}

void GlContext::globalCleanup()
{
    {
        Lock lock(sharedContextMutex);
        delete sharedContext;
        sharedContext = nullptr;
    }
    // Outside the lock: an ending thread's notice takes it, and freeing the
    // slot may wait for a notice under way.
    ThreadExitNotice::uninstall();
}

bool GlContext::acquireTransientContext()
{
    // The thread's own current context serves as it is.
    if (getActiveContext())
        return false;

    ThreadExitNotice::arm();
    // NOTE: held until the matching release, so one thread at a time borrows the shared context.
    sharedContextMutex.lock();
    if (sharedContext)
    {
        // Switching away from an abandoned context destroys it.
        if (!sharedContext->setActive(true) && !borrowFailureReported.exchange(true))
            err() << "Failed to borrow the shared context: it cannot be made current on this thread" << std::endl;
    }
    else if (GlContext* abandoned = getCurrentContext())
    {
        abandoned->makeCurrent(false);
        delete recordCurrent(nullptr);
    }
    return true;
}

void GlContext::releaseTransientContext(bool acquiredShared)
{
    if (!acquiredShared)
        return;

    if (sharedContext)
        sharedContext->setActive(false);
    sharedContextMutex.unlock();
}

GlContext* GlContext::create()
{
    ThreadExitNotice::arm();
    Lock lock(sharedContextMutex);
    if (sharedContext)
        sharedContext->setActive(true);

    GlContext* context = new WglContext(sharedContext);
    if (sharedContext)
        sharedContext->setActive(false);

    context->initialize(ContextSettings());
    return context;
}

GlContext* GlContext::create(const ContextSettings& settings, const WindowImpl* owner, unsigned int bitsPerPixel)
{
    ThreadExitNotice::arm();
    Lock lock(sharedContextMutex);
    if (sharedContext)
        sharedContext->setActive(true);

    GlContext* context = new WglContext(sharedContext, settings, owner, bitsPerPixel);
    if (sharedContext)
        sharedContext->setActive(false);

    // One line said why there is no context; there is nothing to read back.
    if (context->isUnusableAndReported())
        return context;
    context->initialize(settings);
    context->checkSettings(settings);
    return context;
}

void GlContext::destroy(GlContext* context)
{
    if (!context)
        return;
    {
        Lock lock(sharedContextMutex);
        // NOTE: the system refuses to delete a context current on another
        // thread, and that thread's record must not be left pointing at
        // freed memory.
        if (context->m_holder != std::thread::id() && context->m_holder != std::this_thread::get_id())
        {
            context->m_abandoned = true;
            return;
        }
    }
    delete context;
}

GlContext* GlContext::getActiveContext()
{
    GlContext* context = getConfirmedRecord();
    return context && !context->m_abandoned ? context : nullptr;
}

// The record, believed only while the platform agrees. NOTE: a host that
// draws with OpenGL itself, or a plugin with a copy of this library of its
// own, changes the thread's current context behind the record; the record is
// then dropped, so the next activation calls the platform again.
GlContext* GlContext::getConfirmedRecord()
{
    GlContext* const context = getCurrentContext();
    if (context && !context->isCurrentOnPlatform())
    {
        GlContext* released = nullptr;
        {
            Lock lock(sharedContextMutex);
            released = recordCurrent(nullptr);
        }
        delete released;
        return nullptr;
    }
    return context;
}

// The thread ends: the system would keep its current context current on it
// for good (Windows, Wine): no other thread could make it current again, and
// the thread's own copy of driver state would stay. So it is let go, and
// deleted when it was abandoned.
void GlContext::releaseEndingThread()
{
    GlContext* released = nullptr;
    {
        Lock lock(sharedContextMutex);
        GlContext* const context = getCurrentContext();
        if (!context)
            return;
        if (context->isCurrentOnPlatform())
            context->makeCurrent(false);
        released = recordCurrent(nullptr);
    }
    delete released;
}

void GlContext::releaseFramebuffer(std::uint64_t contextId, unsigned int name)
{
    GlContext* current = getActiveContext();
    if (current && current->m_id == contextId)
    {
        const GLuint names[] = {name};
        FramebufferFunctions::get()->deleteFramebuffers(1, names);
        if (current->m_framebuffer == name)
            current->m_framebuffer = 0;
        return;
    }

    // An abandoned context takes its framebuffers with it.
    Lock lock(sharedContextMutex);
    for (GlContext* context : liveContexts())
    {
        if (context->m_id == contextId && !context->m_abandoned)
        {
            context->m_leftovers.push_back(name);
            context->m_hasLeftovers = true;
            return;
        }
    }
}

void GlContext::deleteLeftoverFramebuffers()
{
    if (!m_hasLeftovers.load())
        return;
    Lock lock(sharedContextMutex);
    for (const unsigned int name : m_leftovers)
    {
        const GLuint names[] = {name};
        FramebufferFunctions::get()->deleteFramebuffers(1, names);
        if (m_framebuffer == name)
            m_framebuffer = 0;
    }
    m_leftovers.clear();
    m_hasLeftovers = false;
}

bool GlContext::clearWhenActivated(float r, float g, float b, float a, bool scissorMayBeOn)
{
    Lock lock(sharedContextMutex);
    if (m_holder != std::thread::id())
        return false;
    m_pendingClearScissor = scissorMayBeOn || (m_pendingClear && m_pendingClearScissor);
    m_pendingClear = true;
    m_clearColor[0] = r;
    m_clearColor[1] = g;
    m_clearColor[2] = b;
    m_clearColor[3] = a;
    return true;
}

bool GlContext::canDisplayFromHere() const
{
    const GlContext* current = getActiveContext();
    if (current == this)
        return true;
    if (!current)
        return false;
    Lock lock(sharedContextMutex);
    return m_holder == std::thread::id() && !m_pendingClear;
}

void GlContext::bindFramebuffer(unsigned int name)
{
    if (m_framebuffer == name)
        return;
    if (const FramebufferFunctions* functions = FramebufferFunctions::get())
    {
        functions->bindFramebuffer(GL_FRAMEBUFFER_EXT, name);
        m_framebuffer = name;
    }
}

bool GlContext::isExtensionAvailable(const char* name)
{
    if (!name)
        return false;
    for (const std::string& extension : extensions)
    {
        if (extension == name)
            return true;
    }
    return false;
}

GlContext::GlFunctionPointer GlContext::getFunction(const char* name)
{
    Lock lock(sharedContextMutex);
    return WglContext::getFunction(name);
}

int GlContext::evaluateFormat(int bitsPerPixel, const ContextSettings& settings, int colorBits, int depthBits,
                              int stencilBits, int antialiasing, bool accelerated, bool sRgb)
{
    std::int64_t score = penalty(static_cast<std::int64_t>(bitsPerPixel) - colorBits) +
                         penalty(static_cast<std::int64_t>(settings.depthBits) - depthBits) +
                         penalty(static_cast<std::int64_t>(settings.stencilBits) - stencilBits) +
                         penalty(static_cast<std::int64_t>(settings.antialiasingLevel) - antialiasing);
    if (settings.sRgbCapable && !sRgb)
        score += 10000000;
    if (!accelerated)
        score += 100000000;
    return static_cast<int>(std::min<std::int64_t>(score, std::numeric_limits<int>::max()));
}

Mutex& GlContext::getSharedContextMutex()
{
    return sharedContextMutex;
}

GlContext::GlContext() : m_id(++lastContextId)
{
    Lock lock(sharedContextMutex);
    liveContexts().push_back(this);
}

GlContext::~GlContext()
{
    Lock lock(sharedContextMutex);
    eraseValue(liveContexts(), this);

    // The platform destructor has released the platform context already; the
    // record must not keep pointing at a dead context, shared one or not.
    if (getCurrentContext() == this)
    {
        currentContext.setValue(nullptr);
        ActivationGeneration::advance();
    }
}

bool GlContext::setActive(bool active)
{
    const GlContext* const recorded = getConfirmedRecord();
    if (active ? recorded == this : recorded != this)
        return true;

    if (active)
        ThreadExitNotice::arm();
    GlContext* released = nullptr;
    {
        Lock lock(sharedContextMutex);
        if (!makeCurrent(active))
            return false;
        released = recordCurrent(active ? this : nullptr);
        if (active)
            catchUp();
    }
    // Outside the lock, which its destructor takes again.
    delete released;
    return true;
}

bool GlContext::isCurrentOnAnotherThread() const
{
    Lock lock(sharedContextMutex);
    return m_holder != std::thread::id() && m_holder != std::this_thread::get_id();
}

GlContext* GlContext::recordCurrent(GlContext* context)
{
    GlContext* const previous = getCurrentContext();
    currentContext.setValue(context);
    ActivationGeneration::advance();
    if (context)
        context->m_holder = std::this_thread::get_id();
    if (!previous || previous == context)
        return nullptr;
    previous->m_holder = std::thread::id();
    // The thread has let an abandoned context go: now it can be deleted.
    return previous->m_abandoned ? previous : nullptr;
}

// What was left to the context while it was current on no thread.
void GlContext::catchUp()
{
    deleteLeftoverFramebuffers();
    if (m_pendingClear)
    {
        // The clear was meant for the context's own surface, all of it.
        m_pendingClear = false;
        bindFramebuffer(0);
        if (m_pendingClearScissor)
            glDisable(GL_SCISSOR_TEST);
        glClearColor(m_clearColor[0], m_clearColor[1], m_clearColor[2], m_clearColor[3]);
        glClear(GL_COLOR_BUFFER_BIT);
    }
}

void GlContext::initialize(const ContextSettings& requested)
{
    setActive(true);

    readVersion();
    readProfileFlags();

    if (requested.antialiasingLevel != 0 && m_settings.antialiasingLevel != 0)
        glEnable(GL_MULTISAMPLE);
    else
        m_settings.antialiasingLevel = 0;

    if (requested.sRgbCapable && m_settings.sRgbCapable)
    {
        glEnable(GL_FRAMEBUFFER_SRGB);
        if (glIsEnabled(GL_FRAMEBUFFER_SRGB) == GL_TRUE)
            return;
        err() << "Warning: Failed to enable GL_FRAMEBUFFER_SRGB" << std::endl;
    }
    m_settings.sRgbCapable = false;
}

void GlContext::readVersion()
{
    GLint majorVersion = 0;
    GLint minorVersion = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &majorVersion);
    glGetIntegerv(GL_MINOR_VERSION, &minorVersion);
    if (glGetError() != GL_INVALID_ENUM)
    {
        m_settings.majorVersion = static_cast<unsigned int>(majorVersion);
        m_settings.minorVersion = static_cast<unsigned int>(minorVersion);
        return;
    }

    // Before 3.0 only the version string tells; one that cannot be read counts as 1.1.
    GlVersion version{1, 1};
    parseGlVersion(toText(glGetString(GL_VERSION)), version);
    m_settings.majorVersion = version.major;
    m_settings.minorVersion = version.minor;
}

void GlContext::readProfileFlags()
{
    m_settings.attributeFlags = ContextSettings::Default;
    if (m_settings.majorVersion < 3)
        return;

    GLint flags = 0;
    glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    if (flags & GL_CONTEXT_FLAG_DEBUG_BIT)
        m_settings.attributeFlags |= ContextSettings::Debug;

    if (m_settings.majorVersion == 3 && m_settings.minorVersion == 1)
    {
        // A 3.1 context is core unless it offers the compatibility extension.
        m_settings.attributeFlags |= ContextSettings::Core;
        if (const GlGetStringiFunction getStringi = lookUpGetStringi())
        {
            for (const std::string& name : readIndexedExtensions(getStringi))
            {
                if (name.find("GL_ARB_compatibility") != std::string::npos)
                {
                    m_settings.attributeFlags &= ~static_cast<std::uint32_t>(ContextSettings::Core);
                    break;
                }
            }
        }
    }
    else if (m_settings.majorVersion > 3 || m_settings.minorVersion >= 2)
    {
        GLint profile = 0;
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
        if (profile & GL_CONTEXT_CORE_PROFILE_BIT)
            m_settings.attributeFlags |= ContextSettings::Core;
    }
}

void GlContext::checkSettings(const ContextSettings& requested)
{
    const char* vendor = toText(glGetString(GL_VENDOR));
    const char* renderer = toText(glGetString(GL_RENDERER));
    if (vendor && renderer && std::strcmp(vendor, "Microsoft Corporation") == 0 &&
        std::strcmp(renderer, "GDI Generic") == 0)
    {
        err() << "Warning: Detected \"Microsoft Corporation GDI Generic\" OpenGL implementation" << std::endl;
        err() << "The current OpenGL implementation is not hardware-accelerated" << std::endl;
    }

    const bool meetsRequest =
        m_settings.attributeFlags == requested.attributeFlags &&
        versionNumber(m_settings) >= versionNumber(requested) && m_settings.stencilBits >= requested.stencilBits &&
        m_settings.antialiasingLevel >= requested.antialiasingLevel && m_settings.depthBits >= requested.depthBits &&
        (m_settings.sRgbCapable || !requested.sRgbCapable);
    if (meetsRequest)
        return;

    err() << "Warning: The created OpenGL context does not fully meet the settings that were requested" << std::endl;
    writeSettingsLine("Requested: ", requested);
    writeSettingsLine("Created: ", m_settings);
}
} // namespace priv
} // namespace qv
