#pragma once

namespace qv
{
class Mutex;
class TransientContextLock;

// Base of every object that needs OpenGL: the first live resource brings the
// hidden shared context into being, the last one takes it down.
class GlResource
{
protected:
    GlResource();
    ~GlResource();

    GlResource(const GlResource&) = delete;
    GlResource& operator=(const GlResource&) = delete;

private:
    friend class TransientContextLock;

    // A transient lock decides under this mutex whether any resource lives.
    static Mutex& getResourceMutex();
    static bool hasResources();
};
} // namespace qv
