#pragma once

#include <qova/Config.hpp>
#include <qova/graphics/BlendMode.hpp>
#include <qova/graphics/Transform.hpp>

namespace qv
{
class Shader;
class Texture;

/// Everything a draw needs besides its vertices. The texture and the shader
/// are not owned and may be null.
struct QOVA_GRAPHICS_API RenderStates
{
    /// The same as Default.
    RenderStates() = default;
    /// The four states in order.
    RenderStates(const BlendMode& theBlendMode, const Transform& theTransform, const Texture* theTexture,
                 const Shader* theShader)
        : blendMode(theBlendMode), transform(theTransform), texture(theTexture), shader(theShader)
    {
    }

    /// Alpha blending, the identity transform, no texture and no shader.
    static const RenderStates Default;

    BlendMode blendMode;              ///< How the colours are blended.
    Transform transform;              ///< Applied to the vertices' positions.
    const Texture* texture = nullptr; ///< The texture, or null for none.
    const Shader* shader = nullptr;   ///< The shader, or null for none.
};
} // namespace qv
