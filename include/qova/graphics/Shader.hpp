#pragma once

#include <qova/Config.hpp>
#include <qova/system/NonCopyable.hpp>

#include <cstdint>
#include <map>

namespace qv
{
class Texture;

/// Puts a shader program in force for a draw. The library creates no program
/// itself: a shader wraps the handle of a program made elsewhere, with the
/// sampler uniforms it feeds.
class QOVA_GRAPHICS_API Shader : NonCopyable
{
public:
    /// A shader with no program (handle 0).
    Shader();
    /// A shader for the OpenGL program programHandle.
    explicit Shader(std::uint32_t programHandle);

    /// Sets the OpenGL program handle.
    void setProgramHandle(std::uint32_t programHandle) { m_programHandle = programHandle; }
    /// The OpenGL program handle; 0 for none.
    std::uint32_t getProgramHandle() const { return m_programHandle; }

    /// The sampler uniform that receives the texture being drawn; -1 for none.
    void setCurrentTextureLocation(std::int32_t location) { m_currentTextureLocation = location; }

    /// Binds texture to the sampler at location (texture units 1, 2, ... in
    /// ascending order of location). The texture must outlive the shader.
    void setTexture(std::int32_t location, const Texture& texture);

    /// Whether the OpenGL implementation supports shaders; computed once.
    static bool isAvailable();

    /// Makes shader's program current, or switches shading off for null.
    static void bind(const Shader* shader);

private:
    std::uint32_t m_programHandle = 0;
    std::int32_t m_currentTextureLocation = -1;
    std::map<std::int32_t, const Texture*> m_textureTable;
};
} // namespace qv
