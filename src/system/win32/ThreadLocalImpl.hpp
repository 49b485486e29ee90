#pragma once

#include <windows.h>

namespace qv
{
namespace priv
{
class ThreadLocalImpl
{
public:
    ThreadLocalImpl();
    ~ThreadLocalImpl();

    ThreadLocalImpl(const ThreadLocalImpl&) = delete;
    ThreadLocalImpl& operator=(const ThreadLocalImpl&) = delete;

    // Without a slot, stores are dropped and every thread reads null.
    void setValue(void* value);
    // Inline: the activation check of every draw reads a slot.
    void* getValue() const { return hasSlot() ? TlsGetValue(m_index) : nullptr; }

    bool hasSlot() const { return m_index != TLS_OUT_OF_INDEXES; }

private:
    DWORD m_index;
};
} // namespace priv
} // namespace qv
