#include <qova/graphics/RenderTexture.hpp>

#include "graphics/GlExtensionLoader.hpp"
#include "window/GlContext.hpp"
#include "window/GlHeaders.hpp"

#include <qova/system/Err.hpp>
#include <qova/window/TransientContextLock.hpp>

namespace qv
{
namespace
{
// The few framebuffer entry points used here, looked up by name once the
// loader has said that the extension is there.
struct FramebufferFunctions
{
    void(QOVA_GL_CALL* genFramebuffers)(GLsizei, GLuint*) = nullptr;
    void(QOVA_GL_CALL* deleteFramebuffers)(GLsizei, const GLuint*) = nullptr;
    void(QOVA_GL_CALL* bindFramebuffer)(GLenum, GLuint) = nullptr;
    void(QOVA_GL_CALL* framebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint) = nullptr;
    GLenum(QOVA_GL_CALL* checkFramebufferStatus)(GLenum) = nullptr;

    bool complete() const
    {
        return genFramebuffers && deleteFramebuffers && bindFramebuffer && framebufferTexture2D &&
               checkFramebufferStatus;
    }
};

template <typename Pointer>
void lookUp(Pointer& pointer, const char* name)
{
    pointer = reinterpret_cast<Pointer>(priv::GlContext::getFunction(name));
}

// Null when the driver has no framebuffer objects. Asked with a context current.
const FramebufferFunctions* framebufferFunctions()
{
    static const FramebufferFunctions functions = [] {
        FramebufferFunctions f;
        priv::GlExtensionLoader::ensureLoaded();
        if (!priv::GlExtensions::EXT_framebuffer_object)
            return f;
        lookUp(f.genFramebuffers, "glGenFramebuffersEXT");
        lookUp(f.deleteFramebuffers, "glDeleteFramebuffersEXT");
        lookUp(f.bindFramebuffer, "glBindFramebufferEXT");
        lookUp(f.framebufferTexture2D, "glFramebufferTexture2DEXT");
        lookUp(f.checkFramebufferStatus, "glCheckFramebufferStatusEXT");
        return f;
    }();
    return functions.complete() ? &functions : nullptr;
}
} // namespace

// The framebuffer's first row is the texture's first row, its top.
RenderTexture::RenderTexture()
{
    setTopRowFirst(true);
}

RenderTexture::~RenderTexture()
{
    if (!m_context)
        return;
    if (m_frameBuffer && m_context->setActive(true))
    {
        const GLuint name = m_frameBuffer;
        framebufferFunctions()->deleteFramebuffers(1, &name);
    }
}

bool RenderTexture::create(std::uint32_t width, std::uint32_t height)
{
    bool available = false;
    {
        TransientContextLock lock;
        available = framebufferFunctions() != nullptr;
    }
    if (!available)
    {
        err() << "Failed to create render texture: framebuffer objects are not available" << std::endl;
        return false;
    }

    if (!m_texture.create(width, height))
        return false;

    // The framebuffer lives in a context of its own: framebuffers are not
    // shared between contexts, textures are.
    if (!m_context)
        m_context.reset(priv::GlContext::create());
    if (!m_context->setActive(true))
        return false;

    const FramebufferFunctions& fbo = *framebufferFunctions();
    if (!m_frameBuffer)
    {
        GLuint name = 0;
        fbo.genFramebuffers(1, &name);
        m_frameBuffer = name;
    }
    fbo.bindFramebuffer(GL_FRAMEBUFFER_EXT, m_frameBuffer);
    fbo.framebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, m_texture.getNativeHandle(),
                             0);
    if (fbo.checkFramebufferStatus(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT)
    {
        fbo.bindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
        err() << "Failed to create render texture: the framebuffer is incomplete" << std::endl;
        return false;
    }

    initialize();
    return true;
}

// Drawing happened in another context: flushed, the texture holds it for all.
void RenderTexture::display()
{
    if (m_frameBuffer && activate(true))
        glFlush();
}

Vector2u RenderTexture::getSize() const
{
    return m_texture.getSize();
}

bool RenderTexture::activate(bool active)
{
    return m_context && m_context->setActive(active);
}
} // namespace qv
