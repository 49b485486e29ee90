#pragma once

#include <qova/window/GlResource.hpp>

#include <memory>

namespace qv
{
namespace priv
{
class GlContext;

// A resource with a private offscreen context, current on the creating thread
// for the object's whole life.
class OffscreenContext : public GlResource
{
public:
    OffscreenContext();
    ~OffscreenContext();

private:
    std::unique_ptr<GlContext> m_context;
};
} // namespace priv
} // namespace qv
