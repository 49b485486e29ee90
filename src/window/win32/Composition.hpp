#pragma once

namespace qv
{
namespace priv
{
// The desktop compositor (DWM), reached through dwmapi.dll, looked up at run
// time: a system without it (or whose compositor is off) presents each
// window's buffers at its own vertical blank.
class Composition
{
public:
    // Whether the compositor composes the desktop now.
    static bool isEnabled();
    // Waits for the compositor's next frame; false when it cannot.
    static bool waitForFrame();
};
} // namespace priv
} // namespace qv
