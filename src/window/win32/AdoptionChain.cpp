#include "window/win32/AdoptionChain.hpp"

#include "system/win32/Win32ErrorText.hpp"
#include "window/win32/AdoptionRecord.hpp"
#include "window/win32/WindowImplWin32.hpp"

#include <qova/system/Err.hpp>

#include <atomic>

namespace qv
{
namespace priv
{
namespace
{
// The wParam of the WM_NULL that probes the chain; its lParam is the record
// looked for. Every procedure hands WM_NULL on and Windows answers it with 0.
constexpr WPARAM chainProbe = 0x51564150;

bool isProbeFor(const AdoptionRecord* adoption, UINT message, WPARAM wParam, LPARAM lParam)
{
    return message == WM_NULL && wParam == chainProbe && lParam == reinterpret_cast<LPARAM>(adoption);
}

// The module that holds this code: a DLL, or the program itself.
HMODULE thisModule(DWORD flags)
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | flags, reinterpret_cast<LPCWSTR>(&thisModule), &module);
    return module;
}

// Process-wide, lock-free: set once the module has pinned itself.
std::atomic<bool> pinned(false);

// NOTE: once pinned, FreeLibrary leaves the module mapped until the process
// ends, so the procedures that other procedures still call stay code.
void stayLoaded()
{
    if (pinned.exchange(true))
        return;
    thisModule(GET_MODULE_HANDLE_EX_FLAG_PIN);
    err() << "QOVA stays loaded until the process ends: a window procedure installed over QOVA's still calls it "
             "(remove it before the last QOVA object goes)"
          << std::endl;
}
} // namespace

AdoptionRecord* AdoptionChain::adopt(HWND window, WindowImplWin32& owner)
{
    const int slot = freeAdoptionSlot(window);
    if (slot < 0)
    {
        err() << "Failed to adopt the window: it carries " << AdoptionSlotCount << " adoptions already" << std::endl;
        return nullptr;
    }

    // The record goes first, so that the first message reaching the new
    // procedure already finds it.
    const auto index = static_cast<unsigned int>(slot);
    auto* const adoption = new AdoptionRecord{&owner, nullptr, index, false, nullptr, nullptr};
    LONG_PTR previous = 0;
    if (attachAdoption(window, index, adoption))
        previous = SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(slotProcedure(index)));
    if (!previous)
    {
        const DWORD code = GetLastError();
        discardAdoption(window, index, adoption);
        err() << "Failed to adopt the window: "
              << describeWin32Failure(code, "its procedure could not be replaced", Win32TextLines::Joined) << std::endl;
        return nullptr;
    }
    adoption->previous = reinterpret_cast<WNDPROC>(previous);
    return adoption;
}

void AdoptionChain::release(HWND window, AdoptionRecord* adoption)
{
    disownAdoption(adoption);
    const unsigned int slot = adoption->slot;
    if (!IsWindow(window))
    {
        // Destroyed while the slot's procedure was out of the chain.
        discardAdoption(window, slot, adoption);
        return;
    }
    unhookIdlePassThroughs(window);
    if (findAdoption(window, slot) == adoption && !isInChain(window, adoption))
        discardAdoption(window, slot, adoption);
}

// NOTE: a DLL's procedures must not outlive it in a chain: once the module is
// unloaded, the next message would call unmapped code. A program never
// unloads, and its pass-throughs keep stepping out at their next message.
void AdoptionChain::leaveEveryChain()
{
    if (thisModule(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) == GetModuleHandleW(nullptr))
        return;
    bool stillCalled = false;
    for (const HWND window : windowsWithPassThroughs())
        stillCalled = leaveChain(window) || stillCalled;
    if (stillCalled)
        stayLoaded();
}

// The window's pass-throughs leave its chain where they can; true when one
// stays, under a procedure installed over it (or, on a window of another
// thread, possibly so).
bool AdoptionChain::leaveChain(HWND window)
{
    const bool exists = IsWindow(window) != FALSE;
    if (exists)
        unhookIdlePassThroughs(window);
    bool stays = false;
    for (unsigned int slot = 0; slot < AdoptionSlotCount; ++slot)
    {
        AdoptionRecord* const adoption = findPassThrough(window, slot);
        if (!adoption)
            continue;
        if (exists && isInChain(window, adoption))
            stays = true;
        else
            discardAdoption(window, slot, adoption);
    }
    return stays;
}

// NOTE: a procedure can be taken out of the chain without a word, by one that
// puts back what it found before the library came. Only a message sent
// through the chain tells. From a thread that does not own the window the
// message would wait for that thread, so the record is kept there, as a
// pass-through.
bool AdoptionChain::isInChain(HWND window, AdoptionRecord* adoption)
{
    if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId())
        return true;
    adoption->reached = false;
    SendMessageW(window, WM_NULL, chainProbe, reinterpret_cast<LPARAM>(adoption));
    return adoption->reached;
}

template <unsigned int Slot>
LRESULT CALLBACK AdoptionChain::slotProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return routeMessage(Slot, window, message, wParam, lParam);
}

// Each adoption of a window has a procedure of its own, so that a procedure
// always knows which record it serves, however the chain was built.
WNDPROC AdoptionChain::slotProcedure(unsigned int slot)
{
    static_assert(AdoptionSlotCount == 8, "one procedure per slot");
    // clang-format off
    static const WNDPROC procedures[AdoptionSlotCount] = {
        &WindowImplWin32::windowProc, &slotProc<1>, &slotProc<2>, &slotProc<3>,
        &slotProc<4>,                 &slotProc<5>, &slotProc<6>, &slotProc<7>};
    // clang-format on
    return procedures[slot];
}

int AdoptionChain::slotOfProcedure(LONG_PTR procedure)
{
    for (unsigned int slot = 0; slot < AdoptionSlotCount; ++slot)
    {
        if (procedure == reinterpret_cast<LONG_PTR>(slotProcedure(slot)))
            return static_cast<int>(slot);
    }
    return -1;
}

LRESULT AdoptionChain::routeMessage(unsigned int slot, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    AdoptionRecord* const adoption = window ? findAdoption(window, slot) : nullptr;
    if (!adoption || !adoption->previous)
        return answerUnadopted(window, message, wParam, lParam);

    // NOTE: the application's procedure may release this adoption while it
    // handles the message, so nothing of the record is read after the call.
    const WNDPROC previous = adoption->previous;
    if (isProbeFor(adoption, message, wParam, lParam))
        adoption->reached = true;
    LRESULT added = 0;
    if (WindowImplWin32* const owner = adoption->owner)
    {
        owner->handleMessage(message, wParam, lParam);
        LRESULT answer = 0;
        if (owner->answersItself(message, wParam, lParam, answer))
            return answer;
        added = owner->addsToAnswer(message, wParam, lParam);
        lParam = owner->forwardedParameter(message, wParam, lParam);
    }
    else
    {
        unhookIdlePassThroughs(window);
    }

    const LRESULT result = CallWindowProcW(previous, window, message, wParam, lParam) | added;
    if (message == WM_NCDESTROY)
        forgetDestroyedWindow(window, slot);
    return result;
}

// A window without a record: closing is the application's decision, and Alt
// alone must not open the system menu. NOTE: the low four bits of a
// WM_SYSCOMMAND wParam are Windows' own.
LRESULT AdoptionChain::answerUnadopted(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE)
        return 0;
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU)
        return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

// Pass-through procedures that are the window's procedure give the window
// the procedures they found, from the top of the chain down.
void AdoptionChain::unhookIdlePassThroughs(HWND window)
{
    for (;;)
    {
        const int slot = slotOfProcedure(GetWindowLongPtrW(window, GWLP_WNDPROC));
        if (slot < 0)
            return;
        const auto index = static_cast<unsigned int>(slot);
        AdoptionRecord* const adoption = findAdoption(window, index);
        if (!adoption || adoption->owner)
            return;
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(adoption->previous));
        discardAdoption(window, index, adoption);
    }
}

// The last message of a window: its record goes, and an adoption still alive
// keeps only its handle.
void AdoptionChain::forgetDestroyedWindow(HWND window, unsigned int slot)
{
    AdoptionRecord* const adoption = findAdoption(window, slot);
    if (!adoption)
        return;
    if (adoption->owner)
        adoption->owner->m_adoption = nullptr;
    discardAdoption(window, slot, adoption);
}
} // namespace priv
} // namespace qv
