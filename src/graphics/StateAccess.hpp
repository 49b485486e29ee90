#pragma once

#include <qova/graphics/Texture.hpp>
#include <qova/window/GlResource.hpp>

#include <cstdint>

namespace qv
{
namespace priv
{
// Read access to two private figures that no public call reports: a
// texture's content id, which only render targets compare, and whether any
// OpenGL-backed object, and so the hidden shared context, lives.
class StateAccess
{
public:
    static std::uint64_t cacheId(const Texture& texture) { return texture.m_cacheId; }
    static bool resourcesLive() { return GlResource::hasResources(); }
};
} // namespace priv
} // namespace qv
