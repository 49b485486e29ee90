#pragma once

#include <qova/window/GlResource.hpp>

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
    GlContext* m_context;
};
} // namespace priv
} // namespace qv
