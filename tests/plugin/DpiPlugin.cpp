// A plugin with QOVA linked in that adopts the pane its host hands it, and
// tells how often the copy of QOVA inside it called the process-wide DPI
// awareness setters.

#include <qova/window/Window.hpp>

#include "DpiSetterSpy.hpp"

#include <windows.h>

// Adopts pane under the policy (a Window::DpiAwarenessPolicy value), lets it
// go, and returns the setter calls that the adoption made.
extern "C" __declspec(dllexport) int adoptAndCountDpiCalls(HWND pane, int policy)
{
    qv::test::clearDpiSetterCalls();
    qv::Window::setDpiAwarenessPolicy(static_cast<qv::Window::DpiAwarenessPolicy>(policy));
    {
        qv::Window window;
        window.create(pane);
    }
    const qv::test::DpiSetterCalls calls = qv::test::dpiSetterCalls();
    return calls.setProcessDpiAwareness + calls.setProcessDpiAware + calls.setProcessDpiAwarenessContext;
}
