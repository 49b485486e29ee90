#include "SlowLookupSpy.hpp"

#include "support/ImportSpy.hpp"

#include <atomic>

namespace
{
std::atomic<unsigned int> nextLookupDelay(0);
} // namespace

// The library's lookups in this executable come through here.
QOVA_IMPORT_SPY("opengl32.dll", PROC, wglGetProcAddress, (LPCSTR name))
{
    if (const unsigned int delay = nextLookupDelay.exchange(0))
        Sleep(delay);
    return real(name);
}

namespace qv
{
namespace test
{
void slowDownNextLookup(unsigned int milliseconds)
{
    nextLookupDelay = milliseconds;
}
} // namespace test
} // namespace qv
