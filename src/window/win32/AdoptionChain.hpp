#pragma once

#include <windows.h>

namespace qv
{
namespace priv
{
class WindowImplWin32;
struct AdoptionRecord;

// The library's place in a window's subclass chain. Each adoption of a window
// takes a slot (see AdoptionRecord), whose procedure it puts in front of the
// window's; the procedure translates each message for its owner and hands it
// on, unchanged, to the procedure the adoption found.
//
// At release the found procedure is put back when the slot's procedure is
// still the window's; when the application has subclassed the window since,
// the slot's procedure stays in the chain and only passes messages on, until
// the window is destroyed or the application's subclass hands the window back
// to it. A procedure that is no longer in the chain at release (comctl32's
// RemoveWindowSubclass, say, put back what it had found before the library
// came) takes its record with it.
class AdoptionChain
{
public:
    // Installs the procedure of a free slot with a record for owner; null,
    // after writing why, when the window takes no further adoption.
    static AdoptionRecord* adopt(HWND window, WindowImplWin32& owner);

    // The adoption's procedure only passes messages on from here; it steps
    // out of the chain at once when it is the window's procedure.
    static void release(HWND window, AdoptionRecord* adoption);

    // When the library is a DLL, takes every pass-through of the module out
    // of the chain it is in, since the module may be unloaded next; where a
    // procedure installed over one still calls it, the module pins itself
    // and says so. Called when the last resource goes, and so when a DLL
    // that released everything unloads.
    static void leaveEveryChain();

    // The procedure of a slot; slot 0's is WindowImplWin32::windowProc.
    static WNDPROC slotProcedure(unsigned int slot);

    // What the procedure of a slot does with one message.
    static LRESULT routeMessage(unsigned int slot, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    template <unsigned int Slot>
    static LRESULT CALLBACK slotProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT answerUnadopted(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static int slotOfProcedure(LONG_PTR procedure);
    static void forgetDestroyedWindow(HWND window, unsigned int slot);
    static void unhookIdlePassThroughs(HWND window);
    static bool leaveChain(HWND window);
    static bool isInChain(HWND window, AdoptionRecord* adoption);
};
} // namespace priv
} // namespace qv
