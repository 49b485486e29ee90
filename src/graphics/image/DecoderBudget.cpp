#include "graphics/image/DecoderBudget.hpp"

#include <qova/system/ThreadLocal.hpp>

#include <cstdlib>
#include <limits>

namespace qv
{
namespace priv
{
namespace
{
// Per thread, since pictures may be decoded on several threads at once: the
// budget of the decode under way on the thread, or null. A slot of the
// library's own (no thread_local: MinGW's emulated TLS would leave a
// destructor of this module with the thread library, which runs it at each
// thread's exit even after a DLL holding this code was unloaded). It holds a
// pointer to an object on the decoding thread's stack, so nothing is built or
// freed with a thread. Built at the first decode, so before any decode however
// the statics are ordered; building and destroying it only take and free the
// slot (TlsAlloc, TlsFree), which waits for no other thread.
ThreadLocal& budgetSlot()
{
    static ThreadLocal slot(nullptr);
    return slot;
}

DecoderBudget* currentBudget()
{
    return static_cast<DecoderBudget*>(budgetSlot().getValue());
}

// Written only by decoder calls outside every budget, which the loader does
// not make.
const char* reasonOutsideBudgets = nullptr;
} // namespace

DecoderBudget::DecoderBudget() : DecoderBudget(std::numeric_limits<std::uint64_t>::max())
{
}

DecoderBudget::DecoderBudget(std::uint64_t largestAllocation)
    : m_largestAllowed(largestAllocation), m_firstRefused(0), m_failureReason(nullptr), m_enclosing(currentBudget())
{
    budgetSlot().setValue(this);
}

DecoderBudget::~DecoderBudget()
{
    budgetSlot().setValue(m_enclosing);
}

std::uint64_t DecoderBudget::refusedSize() const
{
    return m_firstRefused;
}

const char** DecoderBudget::failureReason()
{
    DecoderBudget* const budget = currentBudget();
    return budget ? &budget->m_failureReason : &reasonOutsideBudgets;
}

bool DecoderBudget::allows(std::size_t size)
{
    DecoderBudget* const budget = currentBudget();
    if (!budget || size <= budget->m_largestAllowed)
        return true;
    if (budget->m_firstRefused == 0)
        budget->m_firstRefused = size;
    return false;
}

// NOTE: the decoder leaves part of its output unwritten for some damaged
// files it accepts; zeroed allocations make those parts black and
// transparent instead of whatever the heap held.
void* DecoderBudget::allocate(std::size_t size)
{
    return allows(size) ? std::calloc(1, size) : nullptr;
}

void* DecoderBudget::reallocate(void* pointer, std::size_t size)
{
    return allows(size) ? std::realloc(pointer, size) : nullptr;
}

void DecoderBudget::release(void* pointer)
{
    std::free(pointer);
}
} // namespace priv
} // namespace qv
