#include "graphics/image/DecoderBudget.hpp"

#include <cstdlib>
#include <limits>

namespace qv
{
namespace priv
{
namespace
{
// Per thread, since pictures may be decoded on several threads at once; plain
// values, so that nothing is built or destroyed with the thread.
thread_local std::uint64_t largestAllowed = std::numeric_limits<std::uint64_t>::max();
thread_local std::uint64_t firstRefused = 0;

bool allowed(std::size_t size)
{
    if (size <= largestAllowed)
        return true;
    if (firstRefused == 0)
        firstRefused = size;
    return false;
}
} // namespace

DecoderBudget::DecoderBudget(std::uint64_t largestAllocation)
{
    largestAllowed = largestAllocation;
    firstRefused = 0;
}

DecoderBudget::~DecoderBudget()
{
    largestAllowed = std::numeric_limits<std::uint64_t>::max();
}

std::uint64_t DecoderBudget::refusedSize() const
{
    return firstRefused;
}

// NOTE: the decoder leaves part of its output unwritten for some damaged
// files it accepts; zeroed allocations make those parts black and
// transparent instead of whatever the heap held.
void* DecoderBudget::allocate(std::size_t size)
{
    return allowed(size) ? std::calloc(1, size) : nullptr;
}

void* DecoderBudget::reallocate(void* pointer, std::size_t size)
{
    return allowed(size) ? std::realloc(pointer, size) : nullptr;
}

void DecoderBudget::release(void* pointer)
{
    std::free(pointer);
}
} // namespace priv
} // namespace qv
