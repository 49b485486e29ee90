#pragma once

namespace qv
{
namespace priv
{
// Runs a function on each thread that asked for it, when that thread ends,
// through a fibre-local storage slot with a callback (a thread-local slot has
// none, and a DLL's thread-detach notice never reaches a static library).
// Process-wide; the slot exists from install() to uninstall(), so that no
// callback of this module stays registered once the library's last resource
// has gone (a DLL built on it may then be unloaded).
// The function runs on the ending thread, where the system may hold its lock
// of fibre-local storage: it must wait for nothing that a thread holds while
// it calls a fibre-local function (see the lock order in GlContext.cpp).
class ThreadExitNotice
{
public:
    using Function = void (*)();

    // Creates the slot; function runs on every armed thread at its exit.
    // Nothing when the slot exists already. False when the system refuses.
    static bool install(Function function);

    // Frees the slot; armed threads that end later are not told. It calls
    // no function of the library: the system hands the values of every
    // thread to the callback, which ignores them meanwhile.
    static void uninstall();

    // Asks for the notice at the calling thread's exit; cheap once armed.
    static void arm();
};
} // namespace priv
} // namespace qv
