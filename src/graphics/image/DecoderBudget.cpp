#include "graphics/image/DecoderBudget.hpp"

#include <qova/system/ThreadLocal.hpp>

#include <cstddef>
#include <cstdlib>
#include <cstring>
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

// Each block carries its size before it, so that a release knows what it
// gives back; the header keeps the block aligned as malloc's are.
const std::size_t headerSize = alignof(std::max_align_t) < sizeof(std::size_t) ? sizeof(std::size_t)
                                                                                : alignof(std::max_align_t);

std::size_t sizeOf(void* block)
{
    std::size_t size = 0;
    std::memcpy(&size, static_cast<char*>(block) - headerSize, sizeof size);
    return size;
}

void* withSize(void* raw, std::size_t size)
{
    if (!raw)
        return nullptr;
    std::memcpy(raw, &size, sizeof size);
    return static_cast<char*>(raw) + headerSize;
}

// The live bytes once freed ones go and taken ones come. NOTE: a block
// taken under another budget (or none) may be given back under this one.
std::uint64_t liveAfter(std::uint64_t live, std::size_t taken, std::size_t freed)
{
    return (live > freed ? live - freed : 0) + taken;
}
} // namespace

DecoderBudget::DecoderBudget() : DecoderBudget(std::numeric_limits<std::uint64_t>::max())
{
}

DecoderBudget::DecoderBudget(std::uint64_t liveBytes)
    : m_liveAllowed(liveBytes), m_live(0), m_peak(0), m_firstRefused(0), m_failureReason(nullptr),
      m_enclosing(currentBudget())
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

std::uint64_t DecoderBudget::peakBytes() const
{
    return m_peak;
}

const char** DecoderBudget::failureReason()
{
    DecoderBudget* const budget = currentBudget();
    return budget ? &budget->m_failureReason : &reasonOutsideBudgets;
}

bool DecoderBudget::allows(std::size_t taken, std::size_t freed)
{
    if (taken > std::numeric_limits<std::size_t>::max() - headerSize)
        return false;
    DecoderBudget* const budget = currentBudget();
    if (!budget || liveAfter(budget->m_live, taken, freed) <= budget->m_liveAllowed)
        return true;
    if (budget->m_firstRefused == 0)
        budget->m_firstRefused = taken;
    return false;
}

void DecoderBudget::account(std::size_t taken, std::size_t freed)
{
    if (DecoderBudget* const budget = currentBudget())
    {
        budget->m_live = liveAfter(budget->m_live, taken, freed);
        if (budget->m_live > budget->m_peak)
            budget->m_peak = budget->m_live;
    }
}

// NOTE: the decoder leaves part of its output unwritten for some damaged
// files it accepts; zeroed allocations make those parts black and
// transparent instead of whatever the heap held.
void* DecoderBudget::allocate(std::size_t size)
{
    if (!allows(size, 0))
        return nullptr;
    void* block = withSize(std::calloc(1, headerSize + size), size);
    if (block)
        account(size, 0);
    return block;
}

void* DecoderBudget::reallocate(void* pointer, std::size_t size)
{
    if (!pointer)
        return allocate(size);
    const std::size_t old = sizeOf(pointer);
    if (!allows(size, old))
        return nullptr;
    void* block = withSize(std::realloc(static_cast<char*>(pointer) - headerSize, headerSize + size), size);
    if (block)
        account(size, old);
    return block;
}

void DecoderBudget::release(void* pointer)
{
    if (!pointer)
        return;
    account(0, sizeOf(pointer));
    std::free(static_cast<char*>(pointer) - headerSize);
}
} // namespace priv
} // namespace qv
