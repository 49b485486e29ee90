#include "support/ImportSpy.hpp"

#include <cstring>

// A driver without pbuffers: WGL_ARB_pbuffer loses an entry point, so it
// counts as absent.
QOVA_IMPORT_SPY("opengl32.dll", PROC, wglGetProcAddress, (LPCSTR name))
{
    if (name && std::strcmp(name, "wglCreatePbufferARB") == 0)
        return nullptr;
    return real(name);
}
