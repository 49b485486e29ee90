#include <qova/graphics/Shader.hpp>

#include "graphics/GlExtensionLoader.hpp"
#include "window/GlHeaders.hpp"

#include <qova/graphics/Texture.hpp>
#include <qova/system/Err.hpp>
#include <qova/system/Lock.hpp>
#include <qova/system/Mutex.hpp>
#include <qova/window/TransientContextLock.hpp>

#include <atomic>

namespace qv
{
namespace
{
// The answer is written once, and the flag after it.
Mutex availabilityMutex;
std::atomic<bool> availabilityChecked(false);
bool shadersAvailable = false;

using namespace priv::GlExtensions;

// NOTE: an extension whose status word is above 1 counts as offered although
// some of its entry points are null; each call checks its pointer, and a
// missing one is treated like a missing extension.
void useProgram(unsigned int programHandle)
{
    if (glUseProgramObjectARB)
        glUseProgramObjectARB(programHandle);
}

void setSampler(GLint location, GLint unit)
{
    if (glUniform1iARB)
        glUniform1iARB(location, unit);
}

void activateUnit(GLint unit)
{
    if (glActiveTextureARB)
        glActiveTextureARB(GL_TEXTURE0_ARB + static_cast<GLenum>(unit));
}
} // namespace

Shader::Shader() = default;

Shader::Shader(std::uint32_t programHandle) : m_programHandle(programHandle)
{
}

void Shader::setTexture(std::int32_t location, const Texture& texture)
{
    m_textureTable[location] = &texture;
}

// NOTE: the context is had before the mutex is taken, never under it. A
// thread that borrows the shared context and asks (Shader::bind does) would
// otherwise wait for the mutex while its holder waits for the shared context.
bool Shader::isAvailable()
{
    if (availabilityChecked.load(std::memory_order_acquire))
        return shadersAvailable;

    TransientContextLock contextLock;
    priv::GlExtensionLoader::ensureLoaded();
    Lock lock(availabilityMutex);
    if (!availabilityChecked.load(std::memory_order_relaxed))
    {
        shadersAvailable = ARB_multitexture && ARB_shading_language_100 && ARB_shader_objects && ARB_vertex_shader &&
                           ARB_fragment_shader;
        availabilityChecked.store(true, std::memory_order_release);
    }
    return shadersAvailable;
}

void Shader::bind(const Shader* shader)
{
    TransientContextLock lock;

    if (!isAvailable())
    {
        err() << "Failed to bind or unbind shader: your system doesn't support shaders "
              << "(you should test Shader::isAvailable() before trying to use the Shader class)" << std::endl;
        return;
    }

    if (!shader || !shader->m_programHandle)
    {
        useProgram(0);
        return;
    }

    useProgram(shader->m_programHandle);

    // Units 1, 2, ... in ascending order of location; unit 0 stays for the
    // texture being drawn.
    GLint unit = 1;
    for (const auto& entry : shader->m_textureTable)
    {
        setSampler(entry.first, unit);
        activateUnit(unit);
        Texture::bind(entry.second, Texture::Normalized);
        ++unit;
    }
    activateUnit(0);

    if (shader->m_currentTextureLocation != -1)
        setSampler(shader->m_currentTextureLocation, 0);
}
} // namespace qv
