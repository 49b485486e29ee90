#include "window/ActivationGeneration.hpp"

#include <atomic>

namespace qv
{
namespace priv
{
namespace
{
// Process-wide, lock-free: the last number handed out.
std::atomic<std::uintptr_t> lastGeneration(0);
} // namespace

ThreadLocalImpl ActivationGeneration::s_slot;

void ActivationGeneration::advance()
{
    const std::uintptr_t next = lastGeneration.fetch_add(1, std::memory_order_relaxed) + 1;
    s_slot.setValue(reinterpret_cast<void*>(next));
}
} // namespace priv
} // namespace qv
