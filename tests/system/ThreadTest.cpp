#include <qova/system/Lock.hpp>
#include <qova/system/Mutex.hpp>
#include <qova/system/ThreadLocal.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace
{
// True when another thread manages to take the mutex within a bounded wait.
bool otherThreadCanLock(qv::Mutex& mutex)
{
    std::packaged_task<void()> task([&mutex] { qv::Lock lock(mutex); });
    std::future<void> done = task.get_future();
    std::thread thread(std::move(task));
    const bool acquired = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (acquired)
        thread.join();
    else
        thread.detach();
    return acquired;
}

TEST(Mutex, IsRecursiveAndFreedByMatchingUnlocks)
{
    qv::Mutex mutex;
    mutex.lock();
    mutex.lock();
    mutex.unlock();
    EXPECT_FALSE(otherThreadCanLock(mutex)) << "one level is still held";
    mutex.unlock();
    EXPECT_TRUE(otherThreadCanLock(mutex));
}

TEST(Lock, ReleasesOnScopeExit)
{
    qv::Mutex mutex;
    {
        qv::Lock outer(mutex);
        qv::Lock inner(mutex);
    }
    EXPECT_TRUE(otherThreadCanLock(mutex));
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
