// The library's thread-local slot, for native builds: the fuzzer and the
// measuring program decode on one thread, so one value serves.

#include <qova/system/ThreadLocal.hpp>

namespace qv
{
namespace priv
{
class ThreadLocalImpl
{
public:
    void* value = nullptr;
};
} // namespace priv

ThreadLocal::ThreadLocal(void* value) : m_impl(new priv::ThreadLocalImpl)
{
    setValue(value);
}

ThreadLocal::~ThreadLocal() = default;

void ThreadLocal::setValue(void* value)
{
    m_impl->value = value;
}

void* ThreadLocal::getValue() const
{
    return m_impl->value;
}
} // namespace qv
