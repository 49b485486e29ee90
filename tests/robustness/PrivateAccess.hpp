#pragma once

// Read access, for the checks of the robustness suites, to two private
// members that have no accessor: a texture's content id and whether any
// OpenGL-backed resource lives. It uses the rule that the template
// arguments of an explicit instantiation are not access-checked, so it is
// standard C++ and changes nothing in the library.

#include <qova/graphics/Texture.hpp>
#include <qova/window/GlResource.hpp>

#include <cstdint>

namespace qv
{
namespace test
{
namespace access
{
struct TextureCacheId
{
    using type = std::uint64_t Texture::*;
};
struct ResourcesLive
{
    using type = bool (*)();
};

TextureCacheId::type member(TextureCacheId);
ResourcesLive::type member(ResourcesLive);

template <typename Tag, typename Tag::type Pointer>
struct Grant
{
    friend typename Tag::type member(Tag) { return Pointer; }
};

template struct Grant<TextureCacheId, &Texture::m_cacheId>;
template struct Grant<ResourcesLive, &GlResource::hasResources>;
} // namespace access

inline std::uint64_t cacheIdOf(const Texture& texture)
{
    return texture.*member(access::TextureCacheId());
}

// True while any window, texture or other OpenGL-backed object exists, and
// so while the hidden shared context exists.
inline bool resourcesLive()
{
    return member(access::ResourcesLive())();
}
} // namespace test
} // namespace qv
