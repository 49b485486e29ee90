#pragma once

#include <qova/Config.hpp>
#include <qova/graphics/RenderStates.hpp>

namespace qv
{
class RenderTarget;

/// Anything that can draw itself into a render target: target.draw(drawable).
class QOVA_GRAPHICS_API Drawable
{
public:
    virtual ~Drawable() = default;

protected:
    friend class RenderTarget;

    /// Draws into target; states is the caller's copy: combine it with the
    /// drawable's own and draw.
    virtual void draw(RenderTarget& target, RenderStates states) const = 0;
};
} // namespace qv
