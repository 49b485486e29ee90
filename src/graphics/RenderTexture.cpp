#include <qova/graphics/RenderTexture.hpp>

#include "window/ActivationGeneration.hpp"
#include "window/FramebufferFunctions.hpp"
#include "window/GlContext.hpp"
#include "window/GlHeaders.hpp"

#include <qova/system/Err.hpp>
#include <qova/system/Lock.hpp>
#include <qova/window/TransientContextLock.hpp>

namespace qv
{
// The framebuffer's first row is the texture's first row, its top.
RenderTexture::RenderTexture()
{
    setTopRowFirst(true);
}

RenderTexture::~RenderTexture()
{
    releaseFramebuffers();
}

bool RenderTexture::create(std::uint32_t width, std::uint32_t height)
{
    m_createCalled = true;
    m_created = false;
    m_mipmapped = false;

    // One context for the whole creation: the thread's own, or the shared
    // one, borrowed once for all the steps.
    TransientContextLock lock;
    if (!priv::FramebufferFunctions::get())
    {
        err() << "Failed to create render texture: framebuffer objects are not available" << std::endl;
        return false;
    }

    // New storage: every context makes its framebuffer again.
    releaseFramebuffers();
    if (!m_texture.create(width, height))
        return false;

    priv::GlContext* context = priv::GlContext::getActiveContext();
    if (!context || !framebufferIn(*context))
        return false;

    m_created = true;
    initialize();
    return true;
}

// Drawing happened in one context and the texture may be drawn in another:
// flushed, and under a new content id, so that every target binds it again.
void RenderTexture::display()
{
    if (!beginOperation())
        return;
    fillPadding();
    // Drawing changed the first level only: the others follow it.
    if (m_mipmapped)
        m_texture.generateMipmap();
    glFlush();
    m_texture.m_cacheId = Texture::nextCacheId();
    endOperation();
}

bool RenderTexture::generateMipmap()
{
    if (!m_created)
    {
        err() << "Failed to generate mipmaps: the texture has not been created" << std::endl;
        return false;
    }
    if (!beginOperation())
        return false;
    // In the context it draws in, after what was drawn there, for every context.
    m_mipmapped = m_texture.generateMipmap();
    glFlush();
    m_texture.m_cacheId = Texture::nextCacheId();
    endOperation();
    return m_mipmapped;
}

Vector2u RenderTexture::getSize() const
{
    return m_texture.getSize();
}

bool RenderTexture::activate(bool active)
{
    // Only the end of an operation that borrowed a context releases.
    if (!active)
    {
        priv::GlContext::releaseTransientContext(true);
        return true;
    }

    if (!m_created)
    {
        // After a failed create, its own line said why.
        if (!m_createCalled && !m_unusableReported)
        {
            err() << "Failed to use render texture: create() was not called" << std::endl;
            m_unusableReported = true;
        }
        return false;
    }

    priv::GlContext* context = priv::GlContext::getActiveContext();
    if (!context)
    {
        setContextBorrowed(priv::GlContext::acquireTransientContext());
        context = priv::GlContext::getActiveContext();
        if (!context)
            return false;
    }
    const std::uint32_t name = framebufferIn(*context);
    if (!name)
        return false;
    context->bindFramebuffer(name);
    return true;
}

// NOTE: the list is read and extended under its own lock, and nothing else
// is done under it: two threads that draw the texture at once must not
// corrupt it, and the calls below may take the shared-context mutex, which a
// borrowing thread holds while it comes here.
std::uint32_t RenderTexture::framebufferIn(priv::GlContext& context)
{
    {
        Lock lock(m_framebuffersMutex);
        for (const Framebuffer& framebuffer : m_framebuffers)
        {
            if (framebuffer.context == context.getId())
                return framebuffer.name;
        }
    }

    // Framebuffer objects are not shared between contexts; textures are.
    const priv::FramebufferFunctions& functions = *priv::FramebufferFunctions::get();
    context.deleteLeftoverFramebuffers();
    GLuint name = 0;
    functions.genFramebuffers(1, &name);
    context.bindFramebuffer(name);
    // Whichever target is active in the context now (a window, during
    // create()) must bind its own framebuffer again before it clears or draws.
    priv::ActivationGeneration::advance();
    functions.framebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                   m_texture.getNativeHandle(), 0);
    if (functions.checkFramebufferStatus(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT)
    {
        priv::GlContext::releaseFramebuffer(context.getId(), name);
        err() << "Failed to create render texture: the framebuffer is incomplete" << std::endl;
        return 0;
    }
    Lock lock(m_framebuffersMutex);
    m_framebuffers.push_back({context.getId(), name});
    return name;
}

void RenderTexture::releaseFramebuffers()
{
    std::vector<Framebuffer> released;
    {
        Lock lock(m_framebuffersMutex);
        released.swap(m_framebuffers);
    }
    for (const Framebuffer& framebuffer : released)
        priv::GlContext::releaseFramebuffer(framebuffer.context, framebuffer.name);
}

// The framebuffer is bound: the edge column and row are copied from it into
// the texture beside themselves (the regions never overlap). The binding of
// GL_TEXTURE_2D is put back, so the target's cache stays right.
void RenderTexture::fillPadding()
{
    const Vector2u size = m_texture.getSize();
    const Vector2u storage = m_texture.m_actualSize;
    const bool right = storage.x > size.x;
    const bool bottom = storage.y > size.y;
    if (!right && !bottom)
        return;

    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, m_texture.getNativeHandle());
    const GLint width = static_cast<GLint>(size.x);
    const GLint height = static_cast<GLint>(size.y);
    if (right)
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, width, 0, width - 1, 0, 1, height);
    if (bottom)
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, height, 0, height - 1, width + (right ? 1 : 0), 1);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}
} // namespace qv
