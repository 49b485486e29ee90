#pragma once

#include <windows.h>

#include <vector>

namespace qv
{
namespace priv
{
class WindowImplWin32;

// How many adoptions one window can carry at the same time; each has a slot
// with a window procedure and a window property of its own.
constexpr unsigned int AdoptionSlotCount = 8;

// One adoption of a native window, kept in the window property of its slot
// and in this copy of the library's list of its adoptions.
struct AdoptionRecord
{
    // Null once the implementation is gone: the slot's procedure then only
    // passes messages on. Cleared through disownAdoption.
    WindowImplWin32* owner;
    // The procedure the adoption found.
    WNDPROC previous;
    // The slot whose property holds the record.
    unsigned int slot;
    // Set by the slot's procedure when a probe for this record reaches it.
    bool reached;
    // The adopted window, and the next record of the list (see
    // AdoptionRecord.cpp); both set by attachAdoption.
    HWND window;
    AdoptionRecord* next;
};

// The record of the window's adoption in the slot, or null.
AdoptionRecord* findAdoption(HWND window, unsigned int slot);

// The same, but only a record without an owner.
AdoptionRecord* findPassThrough(HWND window, unsigned int slot);

// Stores the record in the window's property for the slot and in the list;
// false when the window takes no property.
bool attachAdoption(HWND window, unsigned int slot, AdoptionRecord* adoption);

// The record's procedure only passes messages on from here.
void disownAdoption(AdoptionRecord* adoption);

// Removes the slot's property from the window and the record from the list,
// and deletes the record.
void discardAdoption(HWND window, unsigned int slot, AdoptionRecord* adoption);

// The first slot that carries no adoption of the window, or -1.
int freeAdoptionSlot(HWND window);

// The windows that carry a record without an owner, each once.
std::vector<HWND> windowsWithPassThroughs();
} // namespace priv
} // namespace qv
