#pragma once

#include <cstddef>
#include <cstdint>

namespace qv
{
namespace priv
{
// The most the decoder may hold at once, all its live allocations together,
// while it decodes on this thread. Each decode sets the budget from the
// picture's declared size, its format and the file's size, so that a file
// that a check misreads is refused for want of memory instead of taking
// gigabytes. Outside a decode there is no limit; a budget made inside
// another's holds until it goes, and then the outer one holds again. The
// budget also keeps the decoder's failure reason for the thread.
class DecoderBudget
{
public:
    // The budget for one decode on this thread, until destruction; without a
    // size, no limit.
    DecoderBudget();
    explicit DecoderBudget(std::uint64_t liveBytes);
    ~DecoderBudget();
    DecoderBudget(const DecoderBudget&) = delete;
    DecoderBudget& operator=(const DecoderBudget&) = delete;

    // The size of the first allocation refused since construction, 0 if none.
    std::uint64_t refusedSize() const;

    // The most bytes held at once since construction.
    std::uint64_t peakBytes() const;

    // The decoder's allocation functions. Every block they give out carries
    // its size, so any block of theirs must go back through them (on any
    // thread, at any time).
    static void* allocate(std::size_t size);
    static void* reallocate(void* pointer, std::size_t size);
    static void release(void* pointer);

    // Where the decoder keeps its failure reason on this thread: in the
    // thread's innermost budget.
    static const char** failureReason();

private:
    // Whether the thread's budget, if it has one, lets its live bytes go
    // from giving back freed to taking taken; a refusal is counted.
    static bool allows(std::size_t taken, std::size_t freed);
    // Counts the change in the thread's budget, if it has one.
    static void account(std::size_t taken, std::size_t freed);

    std::uint64_t m_liveAllowed;
    std::uint64_t m_live;
    std::uint64_t m_peak;
    std::uint64_t m_firstRefused;
    const char* m_failureReason;
    DecoderBudget* m_enclosing;
};
} // namespace priv
} // namespace qv
