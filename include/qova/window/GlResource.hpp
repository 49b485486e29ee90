#pragma once

namespace qv
{
// Base of every object that needs OpenGL: the first live resource brings the
// hidden shared context into being, the last one takes it down.
class GlResource
{
protected:
    GlResource();
    ~GlResource();

    GlResource(const GlResource&) = delete;
    GlResource& operator=(const GlResource&) = delete;
};
} // namespace qv
