#include "window/win32/AdoptionRecord.hpp"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>

namespace qv
{
namespace priv
{
namespace
{
// Its address tells this copy of the library from any other in the process.
const char copyMarker = 0;

// Each slot's property is named after this copy of the library, so that two
// copies in one process never read each other's records. Made at each use,
// with nothing static: the last resource may go in a DLL's unload, after the
// library's statics.
struct PropertyName
{
    explicit PropertyName(unsigned int slot)
    {
        std::wostringstream name;
        name << L"QOVA.Adoption." << std::hex << reinterpret_cast<std::uintptr_t>(&copyMarker) << L"." << slot;
        text = name.str();
    }
    std::wstring text;
};

// Every record of this copy of the library, for the window procedures (which
// look a record up at every message: a short walk, where GetPropW may cost a
// trip to the window server) and for the last resource's release, which
// takes every procedure of the module out of the chains it is still in.
// Guarded by listLock, taken alone and held for the walk only (never around a
// call out). Both are constant-initialised: they work before the statics are
// built and after they are destroyed, and nothing stays with a thread.
SRWLOCK listLock = SRWLOCK_INIT;
AdoptionRecord* firstRecord = nullptr;

// Takes the record out of the list; false when it was not in it.
bool unlink(AdoptionRecord* adoption)
{
    AcquireSRWLockExclusive(&listLock);
    AdoptionRecord** link = &firstRecord;
    while (*link && *link != adoption)
        link = &(*link)->next;
    const bool found = *link != nullptr;
    if (found)
        *link = adoption->next;
    ReleaseSRWLockExclusive(&listLock);
    return found;
}
} // namespace

AdoptionRecord* findAdoption(HWND window, unsigned int slot)
{
    AcquireSRWLockShared(&listLock);
    AdoptionRecord* adoption = firstRecord;
    while (adoption && (adoption->window != window || adoption->slot != slot))
        adoption = adoption->next;
    ReleaseSRWLockShared(&listLock);
    return adoption;
}

AdoptionRecord* findPassThrough(HWND window, unsigned int slot)
{
    AcquireSRWLockShared(&listLock);
    AdoptionRecord* adoption = firstRecord;
    while (adoption && (adoption->window != window || adoption->slot != slot))
        adoption = adoption->next;
    if (adoption && adoption->owner)
        adoption = nullptr;
    ReleaseSRWLockShared(&listLock);
    return adoption;
}

bool attachAdoption(HWND window, unsigned int slot, AdoptionRecord* adoption)
{
    adoption->window = window;
    AcquireSRWLockExclusive(&listLock);
    adoption->next = firstRecord;
    firstRecord = adoption;
    ReleaseSRWLockExclusive(&listLock);
    return SetPropW(window, PropertyName(slot).text.c_str(), adoption) != FALSE;
}

void disownAdoption(AdoptionRecord* adoption)
{
    AcquireSRWLockExclusive(&listLock);
    adoption->owner = nullptr;
    ReleaseSRWLockExclusive(&listLock);
}

void discardAdoption(HWND window, unsigned int slot, AdoptionRecord* adoption)
{
    RemovePropW(window, PropertyName(slot).text.c_str());
    if (unlink(adoption))
        delete adoption;
}

int freeAdoptionSlot(HWND window)
{
    for (unsigned int slot = 0; slot < AdoptionSlotCount; ++slot)
    {
        if (!findAdoption(window, slot))
            return static_cast<int>(slot);
    }
    return -1;
}

std::vector<HWND> windowsWithPassThroughs()
{
    std::vector<HWND> windows;
    AcquireSRWLockShared(&listLock);
    for (const AdoptionRecord* adoption = firstRecord; adoption; adoption = adoption->next)
    {
        if (!adoption->owner && std::find(windows.begin(), windows.end(), adoption->window) == windows.end())
            windows.push_back(adoption->window);
    }
    ReleaseSRWLockShared(&listLock);
    return windows;
}
} // namespace priv
} // namespace qv
