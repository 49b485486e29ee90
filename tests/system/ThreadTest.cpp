#include <qova/system/Lock.hpp>
#include <qova/system/Mutex.hpp>
#include <qova/system/ThreadLocal.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace
{
// Another thread that takes the mutex. It is joined at destruction, so the
// mutex must be free by then: a thread left waiting on a mutex that the test
// has destroyed would fault at exit.
class Contender
{
public:
    explicit Contender(qv::Mutex& mutex)
        : m_thread([this, &mutex] {
              qv::Lock lock(mutex);
              m_acquired.set_value();
          })
    {
    }

    ~Contender() { m_thread.join(); }

    // True when it took the mutex within a bounded wait.
    bool acquires() { return m_done.wait_for(std::chrono::seconds(5)) == std::future_status::ready; }

private:
    std::promise<void> m_acquired;
    std::future<void> m_done = m_acquired.get_future();
    std::thread m_thread;
};

TEST(Mutex, IsRecursiveAndFreedByMatchingUnlocks)
{
    qv::Mutex mutex;
    mutex.lock();
    mutex.lock();
    mutex.unlock();
    {
        Contender waiting(mutex);
        EXPECT_FALSE(waiting.acquires()) << "one level is still held";
        mutex.unlock();
        EXPECT_TRUE(waiting.acquires()) << "the last unlock lets it in";
    }
    EXPECT_TRUE(Contender(mutex).acquires());
}

TEST(Lock, ReleasesOnScopeExit)
{
    qv::Mutex mutex;
    {
        qv::Lock outer(mutex);
        qv::Lock inner(mutex);
    }
    EXPECT_TRUE(Contender(mutex).acquires());
}

TEST(ThreadLocal, EachThreadSeesItsOwnValue)
{
    int first = 1;
    int second = 2;
    qv::ThreadLocal slot(&first);
    EXPECT_EQ(slot.getValue(), &first);

    void* seenByOther = &second;
    std::thread([&] { seenByOther = slot.getValue(); }).join();
    EXPECT_EQ(seenByOther, nullptr);

    std::thread([&] {
        slot.setValue(&second);
        seenByOther = slot.getValue();
    }).join();
    EXPECT_EQ(seenByOther, &second);
    EXPECT_EQ(slot.getValue(), &first);

    slot.setValue(nullptr);
    EXPECT_EQ(slot.getValue(), nullptr);
}
} // namespace
