#include "window/win32/AdoptionRecord.hpp"

#include <atomic>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace qv
{
namespace priv
{
namespace
{
// Its address tells this copy of the library from any other in the process.
const char copyMarker = 0;

// Each slot's property is named after this copy of the library, so that two
// copies in one process never read each other's records.
const wchar_t* propertyName(unsigned int slot)
{
    static const std::vector<std::wstring> names = [] {
        std::vector<std::wstring> built;
        for (unsigned int index = 0; index < AdoptionSlotCount; ++index)
        {
            std::wostringstream name;
            name << L"QOVA.Adoption." << std::hex << reinterpret_cast<std::uintptr_t>(&copyMarker) << L"." << index;
            built.push_back(name.str());
        }
        return built;
    }();
    return names[slot].c_str();
}

// NOTE: GetPropW may cost a trip to the window server, and the window
// procedure reads the record for every message. So each thread remembers,
// per slot, the last record it found, and every change of any record makes
// all remembered ones stale.
std::atomic<unsigned long> recordGeneration(0);

struct RememberedAdoption
{
    HWND window;
    AdoptionRecord* adoption;
    unsigned long generation;
};
thread_local RememberedAdoption remembered[AdoptionSlotCount];
} // namespace

AdoptionRecord* findAdoption(HWND window, unsigned int slot)
{
    RememberedAdoption& memo = remembered[slot];
    const unsigned long generation = recordGeneration.load();
    if (memo.window == window && memo.generation == generation)
        return memo.adoption;
    auto* const adoption = static_cast<AdoptionRecord*>(GetPropW(window, propertyName(slot)));
    memo = RememberedAdoption{window, adoption, generation};
    return adoption;
}

bool attachAdoption(HWND window, unsigned int slot, AdoptionRecord* adoption)
{
    const bool attached = SetPropW(window, propertyName(slot), adoption) != FALSE;
    ++recordGeneration;
    return attached;
}

void discardAdoption(HWND window, unsigned int slot, AdoptionRecord* adoption)
{
    RemovePropW(window, propertyName(slot));
    ++recordGeneration;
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
} // namespace priv
} // namespace qv
