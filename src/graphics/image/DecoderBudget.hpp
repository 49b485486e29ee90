#pragma once

#include <cstddef>
#include <cstdint>

namespace qv
{
namespace priv
{
// The most the decoder may take in one allocation while it decodes on this
// thread. Each decode sets the budget from the picture's declared size and
// its format, so that a file that a check misreads is refused for want of
// memory instead of taking gigabytes. Outside a decode there is no limit; a
// budget made inside another's holds until it goes, and then the outer one
// holds again. The budget also keeps the decoder's failure reason for the
// thread.
class DecoderBudget
{
public:
    // The budget for one decode on this thread, until destruction; without a
    // size, no limit.
    DecoderBudget();
    explicit DecoderBudget(std::uint64_t largestAllocation);
    ~DecoderBudget();
    DecoderBudget(const DecoderBudget&) = delete;
    DecoderBudget& operator=(const DecoderBudget&) = delete;

    // The size of the first allocation refused since construction, 0 if none.
    std::uint64_t refusedSize() const;

    // The decoder's allocation functions.
    static void* allocate(std::size_t size);
    static void* reallocate(void* pointer, std::size_t size);
    static void release(void* pointer);

    // Where the decoder keeps its failure reason on this thread: in the
    // thread's innermost budget.
    static const char** failureReason();

private:
    // Counts a refusal against the thread's budget, if it has one.
    static bool allows(std::size_t size);

    std::uint64_t m_largestAllowed;
    std::uint64_t m_firstRefused;
    const char* m_failureReason;
    DecoderBudget* m_enclosing;
};
} // namespace priv
} // namespace qv
