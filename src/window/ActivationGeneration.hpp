#pragma once

#include "system/win32/ThreadLocalImpl.hpp"

#include <cstdint>

namespace qv
{
namespace priv
{
// A number per thread that the library changes whenever it changes which
// context is current on the thread, or which render target draws in that
// context. A target that remembers the number it saw after activating itself
// is still active while the thread's number is the same and the platform
// still has the same context current (PlatformContext): two thread-local
// reads, inline, instead of the whole activation. Numbers are never given
// twice, to any thread, and a thread starts at 0, which no target keeps.
class ActivationGeneration
{
public:
    // What a target keeps while it is not known to be active anywhere.
    static constexpr std::uintptr_t None = ~std::uintptr_t(0);

    static std::uintptr_t current() { return reinterpret_cast<std::uintptr_t>(s_slot.getValue()); }

    // Gives the calling thread a number never used before.
    static void advance();

private:
    static ThreadLocalImpl s_slot;
};
} // namespace priv
} // namespace qv
