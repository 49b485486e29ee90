#include "support/ImportSpy.hpp"

#include <cstdint>

// Logs the fibre-local slots made and freed, with their index, so that a test
// can tell that no callback of the library stays registered.
QOVA_IMPORT_SPY("kernel32.dll", DWORD, FlsAlloc, (PFLS_CALLBACK_FUNCTION callback))
{
    const DWORD index = real(callback);
    qv::test::callLog().record("FlsAlloc", {static_cast<double>(index)});
    return index;
}

QOVA_IMPORT_SPY("kernel32.dll", BOOL, FlsFree, (DWORD index))
{
    qv::test::callLog().record("FlsFree", {static_cast<double>(index)});
    return real(index);
}
