#include "support/ImportSpy.hpp"

// Logs the wglMakeCurrent calls, which every test executable of this folder
// counts.
QOVA_IMPORT_SPY("opengl32.dll", BOOL, wglMakeCurrent, (HDC deviceContext, HGLRC context))
{
    qv::test::callLog().record("wglMakeCurrent");
    return real(deviceContext, context);
}
